#pragma once
// Reads a Squish message base (.sqd frames, .sqi index) one message at a
// time in the order of the index, so one damaged frame costs only its own
// message. Without an index the frames are followed from the first along
// their links, each visited once. Every offset and length read from the
// files is checked against the data file; a frame that is no message
// frame, runs past the end or holds more than any message is named and
// skipped. The text is rebuilt as a packet carries it: the kludges of the
// control information first (one line each), then the stored text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>

#include "msgimport/ImportedMessage.h"

class TAreaFile;

class TSquishReader : public TBaseReader {
public:
  // `base`: the base's path without extension. Throws EIoError when the
  // .sqd cannot be opened, EBaseFormat when its header is not Squish's.
  TSquishReader(const std::filesystem::path& base, TDamageSink damaged);
  ~TSquishReader() override;

  bool Next(TImportedMessage& message) override;

private:
  // The frame offset of the next message; false at the end.
  bool NextFrame(uint64_t& frame);
  bool ReadFrame(uint64_t frame, TImportedMessage& message);

  std::unique_ptr<TAreaFile> data_;
  std::unique_ptr<TAreaFile> index_;  // null without an index file
  TDamageSink damaged_;
  uint64_t dataSize_ = 0;
  uint64_t indexRecords_ = 0;
  uint64_t nextRecord_ = 0;  // with an index
  uint64_t nextFrame_ = 0;   // without one: the next frame of the chain, 0 at its end
  std::unordered_set<uint64_t> visited_;
  uint32_t number_ = 0;  // the position of the message in the base
};
