/*
 * Frames each message's chunks as a body block and reads blocks back. Readers parse the header,
 * bound the block by the file size, then check the CRC and decompress. ReadBodyBlock does two
 * reads per block, while TBodyBlockReader serves blocks in file order from a window it refills
 * only when a block leaves it.
 */
#include "msgbase/storage/PackedBody.h"

#include <algorithm>
#include <cstring>

#include "core/Crc32.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/Lzrw1kh.h"

void AppendBodyBlock(std::span<const uint8_t> stored, std::vector<uint8_t>& out) {
  size_t start = out.size();
  // Header space comes first, because the length and the CRC are known only once the chunks are
  // appended.
  out.resize(start + BodyBlockHeaderSize);
  AppendChunks(stored, out);
  // Taken only after AppendChunks, which may reallocate `out`; a pointer taken earlier could
  // dangle.
  uint8_t* header = out.data() + start;
  size_t payloadLength = out.size() - start - BodyBlockHeaderSize;
  std::memcpy(header, BodyBlockMagic, 4);
  PutLE32(header + 4, static_cast<uint32_t>(payloadLength));
  PutLE32(header + 8, Crc32(header + BodyBlockHeaderSize, payloadLength));
  PutLE32(header + 12, 0);
}

TBodyBlockHeader ParseBodyBlockHeader(std::span<const uint8_t, BodyBlockHeaderSize> bytes) {
  if (std::memcmp(bytes.data(), BodyBlockMagic, 4) != 0) throw EAreaFormat("Message block: wrong magic");
  TBodyBlockHeader header;
  header.PayloadLength = GetLE32(bytes.data() + 4);
  header.Crc = GetLE32(bytes.data() + 8);
  // Only the magic and the length are checked here; these 16 bytes hold no payload, so the CRC is
  // left to PayloadIntact.
  if (header.PayloadLength >= BodyBlockPayloadLimit) throw EAreaFormat("Message block: payload length out of range");
  return header;
}

bool PayloadIntact(std::span<const uint8_t> payload, uint32_t crc) { return Crc32(payload.data(), payload.size()) == crc; }

std::span<const uint8_t> DecompressBodyPayload(std::span<const uint8_t> payload, uint32_t bodyLength,
                                               std::vector<uint8_t>& buffer) {
  // Each chunk goes straight to its place, with a whole chunk's room: the
  // last may give more than the bytes still missing. The buffer grows with
  // what the chunks give, never by what a damaged record claims.
  static const std::string what = "Message block";
  size_t done = 0;
  size_t pos = 0;
  while (done < bodyLength) {
    // Example: bodyLength 40000 from an empty buffer: it grows to 32768 and a chunk gives 32768;
    // then it grows to 65536, the next chunk gives say 7232, and the loop ends at 40000.
    if (buffer.size() < done + Lzrw1khMaxSource) buffer.resize(std::max(2 * buffer.size(), done + Lzrw1khMaxSource));
    done += DecompressChunk(payload, pos, std::span(buffer).subspan(done, Lzrw1khMaxSource), what);
  }
  return std::span<const uint8_t>(buffer.data(), bodyLength);
}

std::string DecodeBodyPayload(std::span<const uint8_t> payload, uint32_t crc, uint32_t bodyLength) {
  // The CRC is checked before any chunk is decompressed.
  if (!PayloadIntact(payload, crc)) throw EAreaFormat("Message block: CRC mismatch");
  std::vector<uint8_t> buffer;
  const std::span<const uint8_t> stored = DecompressBodyPayload(payload, bodyLength, buffer);
  return std::string(stored.begin(), stored.end());
}

namespace {
// The length of the whole block whose header is `header`, at `pos` of a
// body file of `fileSize` bytes; the payload must end inside the file.
uint64_t BodyBlockLength(std::span<const uint8_t, BodyBlockHeaderSize> header, uint64_t pos, uint64_t fileSize) {
  const uint64_t length = BodyBlockHeaderSize + ParseBodyBlockHeader(header).PayloadLength;
  if (pos + length > fileSize) throw EAreaFormat("Message block: payload past the end of the file");
  return length;
}
}  // namespace

std::vector<uint8_t> ReadBodyBlock(const TAreaFile& body, uint64_t pos) {
  std::vector<uint8_t> block(BodyBlockHeaderSize);
  if (!body.ReadAt(pos, block.data(), block.size())) throw EAreaFormat("Message block: header past the end of the file");
  // The header bytes stay in place as the vector grows to the whole block, and the payload is then
  // read behind them.
  block.resize(BodyBlockLength(std::span<const uint8_t, BodyBlockHeaderSize>(block.data(), BodyBlockHeaderSize), pos,
                               body.Size()));
  if (!body.ReadAt(pos + BodyBlockHeaderSize, block.data() + BodyBlockHeaderSize, block.size() - BodyBlockHeaderSize))
    throw EAreaFormat("Message block: payload past the end of the file");
  return block;
}

std::string ReadBodyMessage(const TAreaFile& body, uint64_t pos, uint32_t bodyLength) {
  std::vector<uint8_t> block = ReadBodyBlock(body, pos);
  // Parsed again only to get the CRC; ReadBodyBlock has already checked this header.
  TBodyBlockHeader header = ParseBodyBlockHeader(std::span<const uint8_t, BodyBlockHeaderSize>(block.data(), BodyBlockHeaderSize));
  return DecodeBodyPayload(std::span(block).subspan(BodyBlockHeaderSize), header.Crc, bodyLength);
}

TBodyBlockReader::TBodyBlockReader(const TAreaFile& body, size_t window)
    : body_(body), fileSize_(body.Size()), windowSize_(window) {}

void TBodyBlockReader::Cover(uint64_t pos, size_t need) {
  // Nothing is read when the range already lies in the window, as for most blocks of a run in file
  // order.
  if (pos >= start_ && pos + need <= start_ + window_.size()) return;
  if (pos + need > fileSize_) throw EAreaFormat("Message block: header past the end of the file");
  // Example: a 1 MiB window at 2.5 MiB of a 3 MiB file reads 0.5 MiB; a block larger than the
  // window makes the window as large as the block.
  window_.resize(static_cast<size_t>(std::min<uint64_t>(std::max(windowSize_, need), fileSize_ - pos)));
  start_ = pos;
  if (!body_.ReadAt(pos, window_.data(), window_.size())) throw EAreaFormat("Message block: past the end of the file");
}

std::span<const uint8_t> TBodyBlockReader::Block(uint64_t pos) {
  Cover(pos, BodyBlockHeaderSize);
  const uint8_t* header = window_.data() + (pos - start_);
  const auto length = static_cast<size_t>(
      BodyBlockLength(std::span<const uint8_t, BodyBlockHeaderSize>(header, BodyBlockHeaderSize), pos, fileSize_));
  // The header was covered first to learn the length; this second call reads again, from `pos`,
  // only when the block runs past the window.
  Cover(pos, length);
  return std::span<const uint8_t>(window_.data() + (pos - start_), length);
}
