#pragma once
// Reads a *.MSG directory (FTS-0001 stored messages "1.msg", "2.msg" ...)
// one message at a time in the order of their numbers. A file that is too
// short for the stored header or longer than any message is named and
// skipped. Messages up to the number in the directory's "lastread" file
// (a 16-bit number) are read ones.
//
// Addresses: the header's net and node, completed by the INTL, FMPT and
// TOPT kludges of the text.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "msgimport/ImportedMessage.h"

class TMsgDirReader : public TBaseReader {
public:
  // Throws EIoError when `dir` cannot be listed.
  TMsgDirReader(const std::filesystem::path& dir, TDamageSink damaged);

  bool Next(TImportedMessage& message) override;

private:
  bool Read(const std::filesystem::path& file, uint32_t number, TImportedMessage& message);

  TDamageSink damaged_;
  std::vector<std::pair<uint32_t, std::filesystem::path>> files_;  // by number
  size_t next_ = 0;
  uint32_t lastRead_ = 0;
};
