#pragma once
// Test file contents: `size` bytes running through every byte value from
// a start given by `seed`, so escaping and framing see all of them.
#include <cstddef>
#include <string>

inline std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 256);
  return bytes;
}
