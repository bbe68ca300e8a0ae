#pragma once
// Hatching: sending one file into a file area of an uplink. A TIC file that
// names the area, the file and its description is written into the
// uplink's zone directory of the outbound, and the file and the TIC are
// listed in the uplink's flow file, so the next session with the uplink
// sends both (the TIC is deleted after sending, the file when asked).
//
// A failed hatch leaves nothing behind: the TIC is written under a
// temporary name and takes its final name (eight lower-case hexadecimal digits, never
// one in use) only when complete, and it is removed again when the flow
// file cannot be written.
#include <filesystem>
#include <string>
#include <vector>

#include "core/FidoAddr.h"

class TOutbound;

struct THatchUplink {
  TFidoAddr Address;     // the uplink, "To"
  TFidoAddr Own;         // the user's address there, "From" and "Origin"
  std::string Password;  // the uplink's FileScan password, "Pw" when set
};

struct THatchRequest {
  std::filesystem::path File;
  std::string Area;
  std::vector<std::u16string> Description;  // written in code page 437
  std::string Replaces, Magic;
  bool KillSource = false;  // the file is deleted after it was sent
};

// Hatches the file; returns the TIC's path. Throws EHarbinet (the file is
// missing or cannot be read, said in the user's language) or EIoError; the
// outbound is then as it was.
std::filesystem::path Hatch(TOutbound& outbound, const THatchUplink& uplink, const THatchRequest& request);
