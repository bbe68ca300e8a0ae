#pragma once
// The body file of an area (".PackedBody"): the magic "HBPB", then one block
// per stored message. A block is the magic "HBPM", the payload length P
// (below 0x4000000), the CRC-32 of the payload, four reserved zero bytes and
// P bytes of chunks that carry the message's stored bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TAreaFile;

inline constexpr uint8_t PackedBodyMagic[4] = {'H', 'B', 'P', 'B'};
inline constexpr uint8_t BodyBlockMagic[4] = {'H', 'B', 'P', 'M'};
inline constexpr size_t PackedBodyHeaderSize = 4;
inline constexpr size_t BodyBlockHeaderSize = 16;
inline constexpr uint32_t BodyBlockPayloadLimit = 0x4000000;

// Appends the whole block for a message's stored bytes to `out`.
void AppendBodyBlock(std::span<const uint8_t> stored, std::vector<uint8_t>& out);

struct TBodyBlockHeader {
  uint32_t PayloadLength = 0;
  uint32_t Crc = 0;
};
// Checks the magic and the payload limit (EAreaFormat otherwise).
TBodyBlockHeader ParseBodyBlockHeader(std::span<const uint8_t, BodyBlockHeaderSize> bytes);

// The stored bytes of a payload: the CRC must match and the chunks must
// deliver `bodyLength` bytes (EAreaFormat otherwise).
std::string DecodeBodyPayload(std::span<const uint8_t> payload, uint32_t crc, uint32_t bodyLength);
// Its two steps, for a reader that checks the CRC only where its answer
// depends on it: the CRC check, and the stored bytes the chunks give, into
// `buffer`, which only grows, so a run over many messages allocates nothing
// per message (valid until the buffer's next use).
bool PayloadIntact(std::span<const uint8_t> payload, uint32_t crc);
std::span<const uint8_t> DecompressBodyPayload(std::span<const uint8_t> payload, uint32_t bodyLength,
                                               std::vector<uint8_t>& buffer);

// The raw block (header and payload) at `pos`; the payload must lie inside
// the file. EAreaFormat when it does not, EIoError when reading fails.
std::vector<uint8_t> ReadBodyBlock(const TAreaFile& body, uint64_t pos);
// Reads the block at `pos` and decodes the stored bytes of the message.
std::string ReadBodyMessage(const TAreaFile& body, uint64_t pos, uint32_t bodyLength);

// Reads raw blocks of one body file through a window of consecutive bytes,
// so a run over the blocks in file order costs one read per window instead
// of two reads per block. Checks each block as ReadBodyBlock does.
class TBodyBlockReader {
public:
  explicit TBodyBlockReader(const TAreaFile& body, size_t window = size_t{1} << 20);
  // The raw block at `pos`; valid until the next call.
  std::span<const uint8_t> Block(uint64_t pos);

private:
  // Makes [pos, pos + need) part of the window, reading from `pos` on.
  void Cover(uint64_t pos, size_t need);

  const TAreaFile& body_;
  const uint64_t fileSize_;
  const size_t windowSize_;
  std::vector<uint8_t> window_;
  uint64_t start_ = 0;
};
