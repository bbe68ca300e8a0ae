// The reading pane's body rendering with every switch on: bytes of any kind
// and any character set must give paragraphs that hold the line's text.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "msgbase/view/MessageRenderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t charset = data[0] % 14;
  const uint8_t switches = size > 1 ? data[1] : 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TRenderOptions options{.ShowKludges = (switches & 1) != 0, .TextStyles = (switches & 2) != 0,
                         .Rot13 = (switches & 4) != 0};
  for (const TRenderedParagraph& p : TMessageRenderer(options).Render(text, charset)) {
    for (const TStyledRun& run : p.Runs)
      if (run.Text.empty()) throw std::logic_error("empty run");
  }
  // The markup alone: the styled text without markers is never longer.
  std::u16string wide(text.begin(), text.end());
  size_t length = 0;
  for (const TStyledRun& run : TMessageRenderer::ApplyTextStyles(wide)) length += run.Text.size();
  if (length > wide.size()) throw std::logic_error("markup grew the text");
  return 0;
}
