#pragma once
// Reads a JAM message base (.jhr headers, .jdt texts, .jlr lastread) one
// message at a time, in the order the headers lie in the .jhr file, so a
// missing or damaged .jdx costs nothing. Every size and offset read from the
// files is checked against the file it points into; a header that cannot be
// read is named and the reader searches forward for the next header
// signature, a message whose text lies outside the .jdt is named and
// skipped. Deleted messages are left out silently.
//
// The text is rebuilt as a packet carries it: MSGID, REPLY, PID, TZUTC,
// FLAGS and the other kludges of the subfields first, then the stored text,
// then the SEEN-BY and PATH lines of the subfields.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "msgimport/ImportedMessage.h"

class TAreaFile;

class TJamReader : public TBaseReader {
public:
  // `base`: the base's path without extension. `userName`: whose lastread
  // record marks messages read. Throws EIoError when the .jhr or .jdt
  // cannot be opened, EBaseFormat when the .jhr has no JAM base header.
  TJamReader(const std::filesystem::path& base, std::string_view userName, TDamageSink damaged);
  ~TJamReader() override;

  bool Next(TImportedMessage& message) override;

private:
  // Reads the header at pos_; false (named) when it cannot be a message.
  bool ReadAt(TImportedMessage& message, uint64_t& next);
  // The next header signature after `from`, or the end of the file.
  uint64_t FindSignature(uint64_t from) const;
  uint32_t ReadLastRead(const std::filesystem::path& file, std::string_view userName) const;

  std::filesystem::path base_;
  std::unique_ptr<TAreaFile> headers_;
  std::unique_ptr<TAreaFile> texts_;
  TDamageSink damaged_;
  uint64_t headerSize_ = 0;
  uint64_t textSize_ = 0;
  uint64_t pos_ = 0;
  uint32_t lastRead_ = 0;
};
