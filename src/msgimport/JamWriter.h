#pragma once
// Writes a new JAM message base (JAM-001: .jhr, .jdt, .jdx and an empty
// .jlr) from stored messages, one at a time, so memory stays bounded by one
// message. The files are written under temporary names and take their
// names only when Finish has flushed them all, so a broken-off export
// leaves no half base behind; an existing base is never overwritten.
//
// A message's kludges become the subfields JAM has for them (MSGID, REPLY,
// PID, TZUTC, FLAGS, others as FTS kludges; INTL, FMPT and TOPT are left
// to the address subfields), SEEN-BY and PATH lines their subfields, the
// AREA line is dropped and the rest is the stored text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class TAreaFile;
class TMail;

class TJamWriter {
public:
  // `base`: the new base's path without extension. Throws EIoError when a
  // file of that base exists or the files cannot be made.
  explicit TJamWriter(std::filesystem::path base);
  ~TJamWriter();

  void Add(const TMail& mail);
  // Writes the base header, flushes and names the files. Throws EIoError.
  void Finish();
  uint32_t Count() const { return count_; }

private:
  std::filesystem::path File(const char* extension, bool temporary) const;

  std::filesystem::path base_;
  std::unique_ptr<TAreaFile> headers_, texts_, index_;
  uint64_t headerEnd_ = 0;
  uint64_t textEnd_ = 0;
  uint32_t count_ = 0;
  bool finished_ = false;
};
