#include "msgbase/storage/PackedBody.h"

#include <algorithm>
#include <cstring>

#include "core/Crc32.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/Lzrw1kh.h"

void AppendBodyBlock(std::span<const uint8_t> stored, std::vector<uint8_t>& out) {
  size_t start = out.size();
  out.resize(start + BodyBlockHeaderSize);
  AppendChunks(stored, out);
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
  if (header.PayloadLength >= BodyBlockPayloadLimit) throw EAreaFormat("Message block: payload length out of range");
  return header;
}

std::string DecodeBodyPayload(std::span<const uint8_t> payload, uint32_t crc, uint32_t bodyLength) {
  if (Crc32(payload.data(), payload.size()) != crc) throw EAreaFormat("Message block: CRC mismatch");
  TChunkReader chunks(payload, "Message block");
  std::string stored;
  while (stored.size() < bodyLength) {
    size_t done = stored.size();
    stored.resize(done + std::min<size_t>(Lzrw1khMaxSource, bodyLength - done));
    chunks.Read(std::span(reinterpret_cast<uint8_t*>(stored.data()) + done, stored.size() - done));
  }
  return stored;
}

std::vector<uint8_t> ReadBodyBlock(const TAreaFile& body, uint64_t pos) {
  std::vector<uint8_t> block(BodyBlockHeaderSize);
  if (!body.ReadAt(pos, block.data(), block.size())) throw EAreaFormat("Message block: header past the end of the file");
  TBodyBlockHeader header = ParseBodyBlockHeader(std::span<const uint8_t, BodyBlockHeaderSize>(block.data(), BodyBlockHeaderSize));
  uint64_t size = body.Size();
  if (pos + BodyBlockHeaderSize + header.PayloadLength > size) throw EAreaFormat("Message block: payload past the end of the file");
  block.resize(BodyBlockHeaderSize + header.PayloadLength);
  if (!body.ReadAt(pos + BodyBlockHeaderSize, block.data() + BodyBlockHeaderSize, header.PayloadLength))
    throw EAreaFormat("Message block: payload past the end of the file");
  return block;
}

std::string ReadBodyMessage(const TAreaFile& body, uint64_t pos, uint32_t bodyLength) {
  std::vector<uint8_t> block = ReadBodyBlock(body, pos);
  TBodyBlockHeader header = ParseBodyBlockHeader(std::span<const uint8_t, BodyBlockHeaderSize>(block.data(), BodyBlockHeaderSize));
  return DecodeBodyPayload(std::span(block).subspan(BodyBlockHeaderSize), header.Crc, bodyLength);
}
