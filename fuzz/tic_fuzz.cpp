// TIC files as a remote may send them, read and imported against an
// inbound holding a file. Reading gives description lines without line
// ends; the import writes nowhere but into the file base and the inbound
// and never removes a file outside the inbound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzWorkDir.h"
#include "tosser/TicFile.h"
#include "tosser/TicImport.h"

namespace fs = std::filesystem;

namespace {
void Check(bool condition) {
  if (!condition) std::abort();
}

const fs::path& WorkDir() { return FuzzWorkDir("tic-fuzz"); }

bool Inside(const fs::path& path, const fs::path& dir) {
  const std::string p = path.lexically_normal().string(), d = dir.lexically_normal().string() + "/";
  return p.starts_with(d);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TTicFile tic = ParseTic(text);
  for (const std::string& line : tic.DescriptionLines()) Check(line.find('\n') == std::string::npos);

  const fs::path inbound = WorkDir() / "in", files = WorkDir() / "files", keep = WorkDir() / "keep";
  fs::create_directories(inbound);
  std::ofstream(keep) << "keep";
  std::ofstream(inbound / "f") << "file";
  std::ofstream(inbound / "a.tic", std::ios::binary) << text;
  TTicImport({files, {{{2, 5020, 1, 0}, ""}}}).ProcessTics(inbound, false, [](const std::u16string&) {}, {});
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(WorkDir()))
    Check(entry.path() == keep || Inside(entry.path(), inbound) || Inside(entry.path(), files) ||
          entry.path() == inbound || entry.path() == files);
  Check(fs::exists(keep));
  fs::remove_all(inbound);
  fs::remove_all(files);
  return 0;
}
