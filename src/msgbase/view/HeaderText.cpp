#include "msgbase/view/HeaderText.h"

#include <ctime>
#include <mutex>
#include <unordered_map>

#include "msgbase/text/Charset.h"

std::u16string HeaderText(const TMailHeader& entry, std::string_view bytes) {
  if (entry.Has(MailStatus::HeaderSet)) return DecodeCharset(bytes, entry.Charset);
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

namespace {
// Offset of local time from UTC, in seconds, during the hour that holds `t`.
int64_t OffsetAt(time_t t) {
  static std::mutex mutex;
  static std::unordered_map<int64_t, int64_t> offsets;
  int64_t hour = static_cast<int64_t>(t) / 3600;
  std::lock_guard lock(mutex);
  if (auto it = offsets.find(hour); it != offsets.end()) return it->second;
  std::tm local{};
  localtime_r(&t, &local);
  int64_t offset = local.tm_gmtoff;
  if (offsets.size() > 100000) offsets.clear();
  offsets.emplace(hour, offset);
  return offset;
}
}  // namespace

uint32_t LocalSeconds(uint32_t stored, bool utc) {
  if (stored == 0 || !utc) return stored;
  int64_t local = static_cast<int64_t>(stored) + OffsetAt(static_cast<time_t>(stored));
  if (local <= 0) return 1;
  if (local > UINT32_MAX) return UINT32_MAX;
  return static_cast<uint32_t>(local);
}
