// Feeds arbitrary bytes to the registry import: it must either merge them or
// refuse them with ERegistryFormat, and whatever it accepted must survive a
// round trip through the store's own text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/WinRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWinRegistry reg;
  try {
    reg.ImportText(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const ERegistryFormat&) {
    return 0;
  }
  const std::string text = reg.ExportText();
  TWinRegistry back;
  back.ImportText(text);
  if (back.ExportText() != text) std::abort();
  return 0;
}
