#pragma once
// The disk as the mailer's protocols see it: a received file gets its
// final name only after its bytes and then the rename itself are on the
// disk, so after a crash the inbound never holds a final name over a
// half file; the part file under its temporary name stays for a resume.
// The protocols call Sync before they name files and SyncDirectory after.
#include "comm/FileSystem.h"

class TMailerFiles : public TQLDiskFiles {
public:
  // Starts the write-back of every file, then waits for each, so the
  // writes of a group of small files overlap.
  bool Sync(const std::vector<std::string>& paths) override;
  void SyncDirectory(const std::string& directory) override;
};
