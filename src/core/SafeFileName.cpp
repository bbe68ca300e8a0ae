#include "core/SafeFileName.h"

#include <algorithm>

std::string SafeFileNameComponent(std::string_view name, size_t maxBytes) {
  std::string safe(name.substr(0, std::max<size_t>(maxBytes, 1)));
  for (char& c : safe) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/') c = '_';
  }
  if (safe.empty()) return "_";
  if (safe.front() == '-') safe.front() = '_';
  if (safe.find_first_not_of('.') == std::string::npos) std::fill(safe.begin(), safe.end(), '_');
  return safe;
}
