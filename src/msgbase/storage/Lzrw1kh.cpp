#include "msgbase/storage/Lzrw1kh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {
constexpr uint8_t FlagCompressed = 0x40;
constexpr uint8_t FlagStored = 0x80;
constexpr size_t HashSize = 4096;
constexpr size_t MaxDistance = 4095;
constexpr size_t MinMatch = 3;
constexpr size_t MaxMatch = 18;
constexpr size_t MinRun = 16;
constexpr size_t MaxRun = 4095;
// The largest item (a run, 4 bytes) plus a new control word can follow the
// last check of the write position.
constexpr size_t Slack = 8;

// The position where each hash was seen last, kept per thread between calls.
// An entry holds the call's stamp plus the position, so entries of earlier
// calls (below the stamp) read as empty: no call has to clear the 16 KB
// table, which would cost more than compressing a short chunk.
struct THashTable {
  std::array<uint32_t, HashSize> Slots{};
  uint32_t Stamp = 0;

  void NextCall() {
    if (Stamp > UINT32_MAX - 2 * (Lzrw1khMaxSource + 1)) {
      Slots.fill(0);
      Stamp = 0;
    }
    Stamp += Lzrw1khMaxSource + 1;
  }
};

uint32_t Hash(uint32_t b0, uint32_t b1, uint32_t b2) { return ((((b0 << 4) ^ b1) << 4 ^ b2) * 40543u >> 4) & 0xFFF; }

// The hash of the three bytes at y; bytes past the end count as zero.
uint32_t Hash(const uint8_t* s, size_t n, size_t y) {
  if (y + 2 < n) return Hash(s[y], s[y + 1], s[y + 2]);
  return Hash(s[y], y + 1 < n ? s[y + 1] : 0, 0);
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The number of equal bytes at `a` and `b`, at most MaxMatch; `available`
// bytes may be read at `b` (and as many at `a`, which lies before it).
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t available) {
  size_t limit = std::min(MaxMatch, available);
  size_t length = 0;
  if (limit == MaxMatch && std::endian::native == std::endian::little) {
    for (; length + 8 <= MaxMatch; length += 8) {
      uint64_t diff = Load64(a + length) ^ Load64(b + length);
      if (diff != 0) return length + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

void PutControl(uint8_t* dst, uint16_t control) {
  dst[0] = static_cast<uint8_t>(control >> 8);
  dst[1] = static_cast<uint8_t>(control);
}

// Copies `count` bytes from `distance` bytes back to `at`, byte for byte as
// the format defines it (a copy may overlap what it writes). With room for
// a few bytes more, in whole words that never overlap themselves: one of 16
// bytes (and one of 8) when the source lies 16 bytes back or more, words of
// 8 when it lies 8 back or more. The bytes written past the copy are output
// space the next items overwrite.
void CopyMatch(uint8_t* at, size_t distance, size_t count, size_t room) {
  const uint8_t* from = at - distance;
  if (room >= MaxMatch + 6) {
    if (distance >= 16) {
      std::memcpy(at, from, 16);
      if (count > 16) std::memcpy(at + 16, from + 16, 8);
      return;
    }
    if (distance >= 8) {
      for (size_t k = 0; k < count; k += 8) std::memcpy(at + k, from + k, 8);
      return;
    }
  }
  for (size_t k = 0; k < count; ++k) at[k] = from[k];
}

[[noreturn]] void Corrupt(const char* what) { throw ELzrw1KHData(std::string("LZRW1KH : ") + what); }
}  // namespace

void Lzrw1khCompress(std::span<const uint8_t> source, std::vector<uint8_t>& out) {
  const size_t n = source.size();
  if (n == 0 || n > Lzrw1khMaxSource) throw ELzrw1KHCompressor("LZRW1KH : source chunk size out of range");
  thread_local THashTable hash;
  hash.NextCall();
  const uint32_t stamp = hash.Stamp;
  const uint8_t* s = source.data();

  const size_t base = out.size();
  out.resize(base + n + Slack);
  uint8_t* dst = out.data() + base;
  dst[0] = FlagCompressed;
  size_t controlPos = 1;
  size_t z = 3;
  size_t y = 0;
  int items = 0;
  uint16_t control = 0;
  while (y < n && z <= n) {
    if (items == 16) {
      PutControl(dst + controlPos, control);
      controlPos = z;
      z += 2;
      items = 0;
      control = 0;
    }
    size_t run = 1;
    while (run < MaxRun && y + run < n && s[y + run] == s[y]) ++run;
    if (run >= MinRun) {
      size_t count = run - MinRun;
      dst[z] = 0;
      dst[z + 1] = static_cast<uint8_t>(count >> 8);
      dst[z + 2] = static_cast<uint8_t>(count);
      dst[z + 3] = s[y];
      z += 4;
      control = static_cast<uint16_t>(control << 1 | 1);
      y += run;
    } else {
      uint32_t h = Hash(s, n, y);
      uint32_t entry = hash.Slots[h];
      hash.Slots[h] = stamp + static_cast<uint32_t>(y);
      size_t length = 0;
      size_t distance = 0;
      if (entry >= stamp && y - (entry - stamp) <= MaxDistance) {
        size_t c = entry - stamp;
        distance = y - c;
        length = MatchLength(s + c, s + y, n - y);
      }
      if (length >= MinMatch) {
        dst[z] = static_cast<uint8_t>(distance >> 4);
        dst[z + 1] = static_cast<uint8_t>((distance & 0x0F) << 4 | (length - MinMatch));
        z += 2;
        control = static_cast<uint16_t>(control << 1 | 1);
        y += length;
      } else {
        dst[z++] = s[y];
        control = static_cast<uint16_t>(control << 1);
        y += 1;
      }
    }
    ++items;
  }
  if (z > n) {
    dst[0] = FlagStored;
    std::memcpy(dst + 1, s, n);
    out.resize(base + n + 1);
    return;
  }
  PutControl(dst + controlPos, static_cast<uint16_t>(control << (16 - items)));
  out.resize(base + z);
}

size_t Lzrw1khDecompress(std::span<const uint8_t> chunk, std::span<uint8_t> out) {
  if (chunk.empty()) Corrupt("empty chunk");
  if (chunk[0] == FlagStored) {
    size_t n = chunk.size() - 1;
    if (n > out.size()) Corrupt("stored chunk larger than expected");
    std::memcpy(out.data(), chunk.data() + 1, n);
    return n;
  }
  if (chunk[0] != FlagCompressed) Corrupt("unknown chunk flag");
  const uint8_t* in = chunk.data();
  const size_t length = chunk.size();
  uint8_t* dst = out.data();
  const size_t capacity = out.size();
  size_t r = 1;
  size_t x = 0;
  while (r < length) {
    if (length - r < 2) Corrupt("control word cut off");
    // The control word's bits from the top: 0 a literal, 1 a copy or a run.
    uint32_t control = uint32_t{in[r]} << 24 | uint32_t{in[r + 1]} << 16;
    r += 2;
    if (r == length) Corrupt("control word without items");
    // The last control word of a chunk may have fewer items than bits.
    for (int items = 16; items > 0 && r < length;) {
      if ((control & 0x80000000u) == 0) {
        // The literals up to the next copy, bounded once for all of them.
        const size_t n = std::min({static_cast<size_t>(std::countl_zero(control)), static_cast<size_t>(items),
                                   length - r});
        if (n > capacity - x) Corrupt("output larger than expected");
        // A whole word of 16 where input and room allow, as with copies.
        if (length - r >= 16 && capacity - x >= 16)
          std::memcpy(dst + x, in + r, 16);
        else
          std::memcpy(dst + x, in + r, n);
        x += n;
        r += n;
        items -= static_cast<int>(n);
        control <<= n;
        continue;
      }
      control <<= 1;
      --items;
      if (length - r < 2) Corrupt("copy item cut off");
      const size_t distance = size_t{in[r]} << 4 | in[r + 1] >> 4;
      if (distance == 0) {
        if (length - r < 4) Corrupt("run item cut off");
        const size_t count = (size_t{in[r + 1]} << 8 | in[r + 2]) + MinRun;
        if (count > capacity - x) Corrupt("output larger than expected");
        std::memset(dst + x, in[r + 3], count);
        x += count;
        r += 4;
        continue;
      }
      const size_t count = (in[r + 1] & 0x0F) + MinMatch;
      if (distance > x) Corrupt("copy distance before the start of the output");
      if (count > capacity - x) Corrupt("output larger than expected");
      CopyMatch(dst + x, distance, count, capacity - x);
      x += count;
      r += 2;
    }
  }
  return x;
}
