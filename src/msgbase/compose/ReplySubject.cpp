#include "msgbase/compose/ReplySubject.h"

#include "core/TextHelpers.h"
#include "msgbase/view/SubjectStrip.h"

std::u16string ReplySubject(std::u16string_view subject, bool countReplies) {
  TStrippedSubject<char16_t> stripped = StripSubject(subject);
  if (!countReplies || stripped.Count == 0) return u"Re: " + stripped.Rest;
  return u"Re^" + Utf8ToUtf16(std::to_string(stripped.Count + 1)) + u": " + stripped.Rest;
}
