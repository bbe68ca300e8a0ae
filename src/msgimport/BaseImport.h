#pragma once
// Stores the messages a reader of a foreign base hands out into one area,
// through the batches the toss stores with (the area's exclusive lock per
// batch, the messages marked as the area's last import). A message the
// area holds already (same MSGID, date written, sender and subject) is
// not stored again, so an import broken off can simply be run again.
// Memory: the keys of the area's messages and one batch.
#include <cstddef>
#include <string>
#include <vector>

#include "msgimport/ImportedMessage.h"

class TArea;

struct TBaseImportCounts {
  size_t Read = 0;    // messages the reader handed out
  size_t Stored = 0;  // new in the area (with a dry run: would be)
  size_t Known = 0;   // the area held them already
  bool StoreFailed = false;
};

struct TBaseImportConfig {
  std::string AreaTag;  // the tag echomail gets in its AREA line
  bool Echomail = true;
  bool DryRun = false;  // read and compare, store nothing
  std::vector<std::string> SysopNames;  // mail to these names is marked for the user
  size_t BatchBytes = size_t{32} << 20;
};

// Runs one import. Throws EHarbinet when the area cannot be opened.
TBaseImportCounts ImportBase(TBaseReader& reader, TArea& area, const TBaseImportConfig& config);
