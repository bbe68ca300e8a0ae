#include "msgbase/search/MessageKey.h"

#include "msgbase/storage/Area.h"

TMessageKey KeyOf(const TMailHeader& record) { return {record.MsgIdKey, record.DateArrived, record.DateWritten}; }

int FindMessage(const TArea& area, const TMessageKey& key, int hint) {
  const int count = area.Count();
  if (hint >= 0 && hint < count && KeyOf(area.GetEntry(hint)) == key) return hint;
  for (int i = 0; i < count; ++i)
    if (KeyOf(area.GetEntry(i)) == key) return i;
  return -1;
}
