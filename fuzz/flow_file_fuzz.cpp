// Flow files as another program may leave them: read, one line's file
// removed, a line appended. Reading never yields an empty line or a line
// end; a removal leaves exactly the lines naming other files and keeps the
// previous version beside it (a file left without lines goes, with that
// version); an append keeps every line and adds the new
// one last. Every input syncs files: TMPDIR on a memory file system
// (/dev/shm) runs it many times faster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzWorkDir.h"
#include "outbound/FlowFile.h"

namespace fs = std::filesystem;

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}

const fs::path& WorkDir() { return FuzzWorkDir("flow-fuzz"); }

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path flow = WorkDir() / "00010002.flo", old = WorkDir() / "00010002.flo.old";
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::ofstream(flow, std::ios::binary | std::ios::trunc) << original;
  const std::vector<std::string> lines = ReadFlowLines(flow);
  for (const std::string& line : lines) Check(!line.empty() && line.find('\n') == std::string::npos);
  std::vector<std::string> now = lines;
  if (!lines.empty()) {
    const fs::path named = FlowLinePath(flow, ParseFlowLine(lines.front()).Path);
    Check(RemoveFlowLines(flow, {named}));
    now.clear();
    for (const std::string& line : lines)
      if (FlowLinePath(flow, ParseFlowLine(line).Path) != named) now.push_back(line);
    Check(ReadFlowLines(flow) == now);
    // A flow file left with nothing to send goes, with its previous version.
    if (now.empty())
      Check(!fs::exists(flow) && !fs::exists(old));
    else
      Check(Bytes(old) == original);
  }
  const TFlowLine added{TDisposition::Delete, "/out/00010002.pkt"};
  AppendFlowLines(flow, {added});
  now.push_back(FlowLineText(added));
  Check(ReadFlowLines(flow) == now);
  fs::remove(flow);
  fs::remove(old);
  return 0;
}
