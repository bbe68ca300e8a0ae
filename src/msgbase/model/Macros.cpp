/*
 * Expands macros in a single left-to-right scan and formats the date and time texts used as macro
 * values; each text is formatted into a narrow buffer with snprintf or strftime, then widened from
 * UTF-8.
 */
#include "msgbase/model/Macros.h"

#include <cstdio>
#include <ctime>

#include "core/TextHelpers.h"

std::u16string ExpandMacroList(std::u16string_view text, const std::vector<TMacro>& macros) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const TMacro* hit = nullptr;
    for (const TMacro& m : macros) {
      if (!m.Name.empty() && text.substr(i, m.Name.size()) == m.Name) {
        hit = &m;
        break;
      }
    }
    if (hit) {
      out += hit->Value;
      i += hit->Name.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::u16string ShortDateText(const TMsgDateTime& t) {
  char buf[32];
  // The year modulo 100 is made non-negative: for year -5, -5 % 100 is -5, and adding 100 and
  // taking modulo 100 again gives 95.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", t.Day, t.Month, ((t.Year % 100) + 100) % 100);
  return Utf8ToUtf16(buf);
}

std::u16string TimeText(const TMsgDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d", t.Hour, t.Minute, t.Second);
  return Utf8ToUtf16(buf);
}

std::u16string DayNameText(const TMsgDateTime& t) {
  // Only tm_wday is set, since that is the one field %A reads; an invalid date gives an empty
  // text.
  if (!IsValidDateTime(t)) return {};
  std::tm tm{};
  tm.tm_wday = DayOfWeek(t);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, "%A", &tm);
  return Utf8ToUtf16(std::string_view(buf, n));
}
