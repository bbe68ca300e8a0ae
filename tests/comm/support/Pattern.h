#pragma once
// Test file contents: `size` bytes running through every byte value from
// a start given by `seed`, so escaping and framing see all of them.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

inline std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 256);
  return bytes;
}

// Test file contents that do not compress: `size` random bytes, the same
// for the same seed.
inline std::string Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}
