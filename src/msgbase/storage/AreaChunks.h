#pragma once
// Compressed chunks as both area files store them: a little-endian 16-bit
// length L, then L bytes of LZRW1-KH data that decompress to at most 32768
// bytes. A run of chunks carries one byte stream (the index records, or the
// bytes of one message) cut into pieces of 32768 bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/LittleEndian.h"

// An area file whose content cannot be read: wrong magic, a count or length
// that does not fit the data, a chunk that does not decompress. The text says
// what was wrong.
class EAreaFormat : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// Appends `source` to `out` as chunks of at most 32768 source bytes each.
// An empty source appends nothing.
void AppendChunks(std::span<const uint8_t> source, std::vector<uint8_t>& out);

// Decompresses the chunk at `pos` of `data` into `out` (which must have room
// for all it gives) and moves `pos` past it; returns the bytes it gave.
// Throws EAreaFormat (naming `what`) when no whole chunk is there or it is
// damaged.
size_t DecompressChunk(std::span<const uint8_t> data, size_t& pos, std::span<uint8_t> out, const std::string& what);

// Reads the byte stream that a run of chunks at the start of `data` carries,
// decompressing one chunk at a time. Memory use is one chunk, whatever the
// data claims. Throws EAreaFormat (naming `what`) when the chunks end before
// the bytes asked for, or one is damaged.
class TChunkReader {
public:
  TChunkReader(std::span<const uint8_t> data, std::string what);

  // Fills `out` completely.
  void Read(std::span<uint8_t> out);
  // Bytes of `data` taken by the chunks read so far.
  size_t Consumed() const { return pos_; }
  // Every byte of the chunks read so far has been handed out.
  bool AtChunkEnd() const { return next_ == filled_; }

private:
  void NextChunk();

  std::span<const uint8_t> data_;
  std::string what_;
  size_t pos_ = 0;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
  size_t filled_ = 0;
};
