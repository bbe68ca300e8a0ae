#pragma once
// Reads the stored bytes of an area's messages one after another, for a run
// over many of them: the body file opened once and read through a window,
// each message decompressed into one buffer that is reused, so no message
// costs an allocation. The caller holds the area lock (shared at least)
// while it uses the reader, so the file does not change under it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "msgbase/model/MailHeader.h"

class TArea;
class TAreaFile;
class TBodyBlockReader;

class TAreaBodyReader {
public:
  // Without a readable body file every read gives nothing.
  explicit TAreaBodyReader(const TArea& area);
  ~TAreaBodyReader();
  TAreaBodyReader(const TAreaBodyReader&) = delete;
  TAreaBodyReader& operator=(const TAreaBodyReader&) = delete;

  // The message's stored bytes as its block's chunks give them, valid until
  // the next call; nothing when the block cannot be read or decompressed.
  // The block's CRC is left for Intact: where it fails, ReadMessage gives
  // the replacement message instead of these bytes.
  std::optional<std::span<const uint8_t>> StoredBytes(const TMailHeader& record);
  // Whether the block StoredBytes last gave bytes of passes its CRC check.
  bool Intact() const;

private:
  std::unique_ptr<TAreaFile> file_;
  std::unique_ptr<TBodyBlockReader> blocks_;
  std::vector<uint8_t> buffer_;
  std::span<const uint8_t> payload_;  // of the block last read
  uint32_t crc_ = 0;
};
