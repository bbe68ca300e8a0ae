#include "tosser/HatchDescription.h"

#include <fstream>

#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetNames.h"
#include "outbound/PacketName.h"
#include "tosser/PckList.h"

namespace fs = std::filesystem;

namespace {
// A new, private directory below `root`; empty when none can be made.
fs::path MakeWorkDirectory(const fs::path& root) {
  if (root.empty()) return {};
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path work = root / ("~HBHatch" + NewPacketName() + ".tmp");
    std::error_code ec;
    if (fs::create_directory(work, ec)) {
      fs::permissions(work, fs::perms::owner_all, ec);
      return work;
    }
    if (!fs::exists(work, ec)) return {};
  }
  return {};
}

std::vector<std::u16string> ReadDiz(const fs::path& work) {
  std::error_code ec;
  for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "file_id.diz" || !it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text(MaxDescriptionBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(DecodeCharset(line, meIBMPC));
      start = end + 1;
    }
    return lines;
  }
  return {};
}
}  // namespace

std::optional<std::vector<std::u16string>> ArchiveDescription(const fs::path& file, const TPckList& packers,
                                                              const fs::path& workRoot) {
  const TPacker* packer = packers.FindUnpacker(file);
  if (packer == nullptr) return std::nullopt;
  const fs::path work = MakeWorkDirectory(workRoot);
  if (work.empty()) return std::nullopt;
  std::vector<std::u16string> lines;
  if (packers.Unpack(*packer, file, work)) lines = ReadDiz(work);
  std::error_code ec;
  fs::remove_all(work, ec);
  return lines;
}
