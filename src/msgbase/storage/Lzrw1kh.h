#pragma once
// LZRW1-KH, the compression of the area files. One call compresses or
// decompresses one chunk of at most 32768 source bytes. The first byte of a
// chunk says whether the rest is compressed (0x40) or stored unchanged
// (0x80). The output depends only on the source, never on earlier calls, and
// any thread may call at any time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Errors.h"

inline constexpr size_t Lzrw1khMaxSource = 32768;
// A chunk is never longer than its source plus the flag byte.
inline constexpr size_t Lzrw1khMaxChunk = Lzrw1khMaxSource + 1;

// The compressor was given an empty chunk or one longer than Lzrw1khMaxSource.
class ELzrw1KHCompressor : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// A chunk that does not decompress: bad flag, an item cut off, a distance
// before the start of the output or more output than the caller allows.
class ELzrw1KHData : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// Appends the chunk data for `source` (1 to Lzrw1khMaxSource bytes) to `out`.
void Lzrw1khCompress(std::span<const uint8_t> source, std::vector<uint8_t>& out);

// Decompresses `chunk` into `out`, which must hold the whole result: a chunk
// that would produce more than out.size() bytes is rejected. Returns the
// number of bytes produced; bytes of `out` past them may have been written
// too. Never reads or writes outside `chunk` and `out`, whatever the chunk.
size_t Lzrw1khDecompress(std::span<const uint8_t> chunk, std::span<uint8_t> out);
