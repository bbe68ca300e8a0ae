#pragma once
// Small helpers the readers of foreign bases share: a base's file by its
// extension, and a fixed-size text field up to its first NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

inline std::filesystem::path BaseFile(const std::filesystem::path& base, const char* extension) {
  std::filesystem::path file = base;
  file += extension;
  return file;
}

inline std::string FieldText(const uint8_t* bytes, size_t size) {
  const auto* chars = reinterpret_cast<const char*>(bytes);
  return std::string(chars, std::find(chars, chars + size, '\0'));
}
