#include "core/SafeFileName.h"

#include <algorithm>
#include <cctype>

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

std::string NumberedSafeFileName(std::string_view name, uint64_t n) {
  static constexpr size_t MaxExtension = 16;
  const std::string safe = SafeFileNameComponent(name, name.size());
  size_t dot = safe.rfind('.');
  if (dot == std::string::npos || dot == 0 || safe.size() - dot > MaxExtension) dot = safe.size();
  const std::string suffix = n == 0 ? std::string() : "_" + std::to_string(n);
  const std::string extension = safe.substr(dot);
  const size_t room = SafeFileNameMaxBytes - extension.size() - suffix.size();
  return SafeFileNameComponent(safe.substr(0, std::min(dot, room)) + suffix + extension);
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || SafeFileNameComponent(name) != name) return false;
  if (name.find_first_of("\\:") != std::string_view::npos) return false;
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return false;
  const bool numbered = stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9';
  return !(numbered && (stem.starts_with("COM") || stem.starts_with("LPT")));
}
