#include "tosser/TicImport.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/SafeFileName.h"
#include "core/TextHelpers.h"
#include "tosser/InboundFiles.h"
#include "tosser/TicFile.h"
#include "tosser/TossRun.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_BADTIC", u"TIC-Datei %s ist fehlerhaft."},
    {"MSG_TICCED", u"Datei %s wurde in Area %s einsortiert."},
    {"MSG_TICCopyERR", u"Datei %s konnte nicht in Area %s einsortiert werden."},
    {"MSG_TICUnsafeName", u"TIC-Datei %s nennt den unzulässigen Namen \"%s\" und wurde als %s beiseitegelegt."},
    {"MSG_TICMailName", u"TIC-Datei %s nennt die Maildatei %s und wurde als %s beiseitegelegt."},
    {"MSG_TICTooLong", u"TIC-Datei %s ist zu lang und wurde als %s beiseitegelegt."},
    {"MSG_TICNotFromUplink", u"TIC-Datei %s kommt von keiner Verbindung (From %s, Origin %s); sie bleibt mit %s im "
                             "Inbound."},
    {"MSG_TICPassword", u"TIC-Datei %s trägt nicht das Passwort der Verbindung; sie bleibt mit %s im Inbound."},
    {"MSG_TICSize", u"Datei %s hat %s Bytes, die TIC-Datei %s nennt %s; beide bleiben im Inbound."},
    {"MSG_TICCrc", u"Die CRC der Datei %s passt nicht zur TIC-Datei %s; beide bleiben im Inbound."},
};
const TsmlMsgLangRes Messages("TTicImport", Texts);

std::u16string Wide(std::string_view utf8) { return Utf8ToUtf16(utf8); }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool HasTicExtension(const std::string& name) {
  return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".TIC";
}

// The regular file of the directory named `name`, in any case; the exact
// name first.
std::optional<fs::path> FindFile(const fs::path& directory, const std::string& name) {
  std::error_code ec;
  if (fs::is_regular_file(directory / name, ec)) return directory / name;
  const std::string wanted = Upper(name);
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
    if (Upper(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path();
  return std::nullopt;
}

std::optional<std::string> ReadTic(const fs::path& file, bool& tooLong) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(TicMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  tooLong = text.size() > TicMaxBytes;
  return text;
}

// Copies `source` to `target` through a temporary file beside it, replacing
// `target` only when it exists by then (the caller decides that it may).
void CopyInto(const fs::path& source, const fs::path& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw EIoError("open", source, errno);
  TAtomicFile out(target);
  std::vector<char> block(size_t{1} << 16);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    out.Write(block.data(), static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw EIoError("read", source, errno);
  out.Commit();
}

std::string DescriptionText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}
}  // namespace

fs::path TicDescriptionPath(const fs::path& areaDir, const std::string& file) {
  return areaDir / TicDescriptionDirName / (file + ".Txt");
}

bool IsMailFileName(std::string_view name) {
  if (IsPacketName(name) || BundleDay(name) >= 0) return true;
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = Upper(std::string(name.substr(dot + 1)));
  if (ext == "TIC" || ext == "REQ") return true;
  const bool flavoured = ext.size() == 3 && std::string_view("FCDHI").find(ext[0]) != std::string_view::npos;
  return flavoured && (ext.substr(1) == "LO" || ext.substr(1) == "UT");
}

bool TTicImport::HasTics(const fs::path& inbound) const {
  std::error_code ec;
  for (fs::directory_iterator it(inbound, ec), end; !ec && it != end; it.increment(ec))
    if (HasTicExtension(it->path().filename().string()) && it->is_regular_file(ec)) return true;
  return false;
}

void TTicImport::ProcessTics(const fs::path& inbound, const TReportLine& report, std::stop_token stop) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(inbound, ec), end; !ec && it != end; it.increment(ec))
    if (HasTicExtension(it->path().filename().string()) && it->is_regular_file(ec))
      names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (stop.stop_requested()) break;
    ImportTic(inbound, name, report);
  }
}

void TTicImport::ImportTic(const fs::path& inbound, const std::string& ticName, const TReportLine& report) {
  auto say = [&](std::string_view key, const std::vector<std::u16string>& args) {
    report(Messages.Format(key, args));
  };
  auto setAside = [&](std::string_view key, std::vector<std::u16string> args) {
    const fs::path refused = inbound / RefusedDirName;
    std::string placed = ticName;
    try {
      fs::create_directories(refused);
      placed = std::string(RefusedDirName) + "/" + MoveFileUnique(inbound / ticName, refused);
      SyncDirectory(refused);
      SyncDirectory(inbound);
    } catch (const std::exception& e) {
      report(Wide(e.what()));
    }
    args.push_back(Wide(placed));
    say(key, args);
  };

  bool tooLong = false;
  const std::optional<std::string> text = ReadTic(inbound / ticName, tooLong);
  if (!text) return;
  if (tooLong) return setAside("MSG_TICTooLong", {Wide(ticName)});
  const TTicFile tic = ParseTic(*text);
  if (tic.File.empty() || tic.Area.empty()) return say("MSG_BADTIC", {Wide(ticName)});
  for (const std::string* name : {&tic.Area, &tic.File, &tic.Replaces})
    if (!name->empty() && !IsPlainFileName(*name)) return setAside("MSG_TICUnsafeName", {Wide(ticName), Wide(*name)});
  if (IsMailFileName(tic.File)) return setAside("MSG_TICMailName", {Wide(ticName), Wide(tic.File)});

  const TTicUplink* uplink = nullptr;
  for (const std::string* sender : {&tic.From, &tic.Origin}) {
    TFidoAddr addr;
    if (uplink != nullptr || !StrToAddr(*sender, addr)) continue;
    for (const TTicUplink& u : config_.Uplinks)
      if (u.Address == addr) uplink = &u;
  }
  if (uplink == nullptr)
    return say("MSG_TICNotFromUplink", {Wide(ticName), Wide(tic.From), Wide(tic.Origin), Wide(tic.File)});
  if (!uplink->Password.empty() && Upper(uplink->Password) != Upper(tic.Pw))
    return say("MSG_TICPassword", {Wide(ticName), Wide(tic.File)});

  const std::optional<fs::path> source = FindFile(inbound, tic.File);
  if (!source) return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
  std::error_code ec;
  const uintmax_t size = fs::file_size(*source, ec);
  if (tic.Size && !ec && *tic.Size != size)
    return say("MSG_TICSize", {Wide(tic.File), NumberText(static_cast<long long>(size)), Wide(ticName),
                               NumberText(static_cast<long long>(*tic.Size))});
  if (!tic.Crc || FileCrc32(*source) != tic.Crc) return say("MSG_TICCrc", {Wide(tic.File), Wide(ticName)});

  const fs::path areaDir = fs::path(config_.Filebase) / tic.Area;
  const fs::path target = areaDir / tic.File;
  const bool replacesItself = tic.Replaces == tic.File;
  try {
    fs::create_directories(areaDir / TicDescriptionDirName);
    if (fs::exists(fs::symlink_status(target)) && !replacesItself)
      return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
    CopyInto(*source, target);
    WriteFileAtomically(TicDescriptionPath(areaDir, tic.File), DescriptionText(tic.DescriptionLines()));
  } catch (const std::exception& e) {
    LogWarning(std::string("TIC ") + ticName + ": " + e.what());
    return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
  }
  if (!tic.Replaces.empty() && !replacesItself) {
    fs::remove(areaDir / tic.Replaces, ec);
    fs::remove(TicDescriptionPath(areaDir, tic.Replaces), ec);
  }
  fs::remove(*source, ec);
  fs::remove(inbound / ticName, ec);
  SyncDirectory(inbound);
  say("MSG_TICCED", {Wide(tic.File), Wide(tic.Area)});
}
