// A search pattern and a message text from arbitrary bytes: the first byte
// gives the character set, the second whether case counts and whether the
// whole text must equal the pattern, then the pattern (UTF-8) up to a NUL
// and the stored text after it. The prepared criterion must answer as the
// plain one, for every character set.
#include <cstdint>
#include <string_view>

#include "core/TextHelpers.h"
#include "msgbase/search/BodyTextMatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t charset = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t nul = rest.find('\0');
  if (nul == std::string_view::npos) return 0;
  const TSearchString criterion{(data[1] & 1) != 0, Utf8ToUtf16(rest.substr(0, nul)), (data[1] & 2) == 0};
  const std::string_view text = rest.substr(nul + 1);
  if (text.find('\0') != std::string_view::npos) return 0;  // a stored text ends at its NUL
  TBodyTextMatcher matcher(criterion);
  if (matcher.Matches(text, charset) != MatchesText(criterion, text, charset)) __builtin_trap();
  return 0;
}
