// Reads arbitrary bytes as a body file: the first four bytes give the
// message length the index would claim, the rest is the file; every block
// from the start is read in turn.
#include <cstdint>
#include <span>

#include "core/Crc32.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/PackedBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t bodyLength = GetLE32(data);
  std::span<const uint8_t> file(data + 4, size - 4);
  size_t pos = PackedBodyHeaderSize;
  while (pos + BodyBlockHeaderSize <= file.size()) {
    try {
      TBodyBlockHeader header = ParseBodyBlockHeader(file.subspan(pos).first<BodyBlockHeaderSize>());
      if (header.PayloadLength > file.size() - pos - BodyBlockHeaderSize) return 0;
      std::span<const uint8_t> payload = file.subspan(pos + BodyBlockHeaderSize, header.PayloadLength);
      try {
        DecodeBodyPayload(payload, header.Crc, bodyLength);
      } catch (const EAreaFormat&) {
      }
      // Past the CRC, so that the chunks themselves are explored.
      std::string stored = DecodeBodyPayload(payload, Crc32(payload.data(), payload.size()), bodyLength);
      if (stored.size() != bodyLength) __builtin_trap();
      pos += BodyBlockHeaderSize + header.PayloadLength;
    } catch (const EAreaFormat&) {
      return 0;
    }
  }
  return 0;
}
