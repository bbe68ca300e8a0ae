#pragma once
// The disk as the mailer's protocols see it: a received file gets its
// final name only after its bytes and then the rename itself are on the
// disk, so after a crash the inbound never holds a final name over a
// half file; the part file under its temporary name stays for a resume.
#include "comm/FileSystem.h"

class TMailerFiles : public TQLDiskFiles {
public:
  // Syncs `from`, renames it (never over an existing `to`) and syncs the
  // directory of `to`.
  bool Rename(const std::string& from, const std::string& to) override;
};
