#include "tosser/TicImport.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "comm/Secrets.h"
#include "core/AtomicFile.h"
#include "core/Crc32.h"
#include "core/InboundNames.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/RegularFile.h"
#include "core/SafeFileName.h"
#include "core/TextHelpers.h"
#include "tosser/InboundFiles.h"
#include "tosser/TicFile.h"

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
    {"MSG_TICNotRegular", u"TIC-Datei %s ist keine gewöhnliche Datei (sondern etwa ein Verweis) und bleibt ungelesen im "
                          "Inbound."},
    {"MSG_TICFileNotRegular", u"Datei %s der TIC-Datei %s ist keine gewöhnliche Datei (sondern etwa ein Verweis); beide "
                              "bleiben im Inbound."},
    {"MSG_TICTargetNotRegular", u"%s in Area %s ist keine gewöhnliche Datei (sondern etwa ein Verweis) und wird nicht "
                                "ersetzt; die TIC-Datei %s bleibt mit ihrer Datei im Inbound."},
    {"MSG_TICUnprotected", u"TIC-Datei %s kam von einem Anrufer ohne Passwort und trägt nicht das Passwort der "
                           "Verbindung; sie wurde als %s beiseitegelegt."},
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

// The TIC's text; a read error ends it with what was read.
std::string ReadTic(TRegularFile& file, bool& tooLong) {
  std::string text(TicMaxBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = file.Read(text.data() + got, text.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  tooLong = text.size() > TicMaxBytes;
  return text;
}

// The CRC-32 of the file's content, read from its start; none on a read error.
std::optional<uint32_t> ContentCrc(TRegularFile& file) {
  std::vector<char> block(size_t{1} << 16);
  uint32_t crc = 0;
  for (;;) {
    const ssize_t n = file.Read(block.data(), block.size());
    if (n < 0) return std::nullopt;
    if (n == 0) return crc;
    crc = Crc32Continue(crc, block.data(), static_cast<size_t>(n));
  }
}

// Copies `source` from its start to `target` through a temporary file beside
// it, replacing `target` only when it exists by then (the caller decides
// that it may, and that it is no link).
void CopyInto(TRegularFile& source, const fs::path& sourcePath, const fs::path& target) {
  if (!source.Rewind()) throw EIoError("read", sourcePath, errno);
  TAtomicFile out(target);
  std::vector<char> block(size_t{1} << 16);
  for (;;) {
    const ssize_t n = source.Read(block.data(), block.size());
    if (n < 0) throw EIoError("read", sourcePath, errno);
    if (n == 0) break;
    out.Write(block.data(), static_cast<size_t>(n));
  }
  out.Commit();
}

// True when `path` holds something that is not a regular file (a link, a
// directory, a pipe): the import neither replaces nor writes through it.
bool HoldsNoRegularFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  return fs::exists(status) && !fs::is_regular_file(status);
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
  for (fs::directory_iterator it(inbound, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (HasTicExtension(it->path().filename().string()) &&
        it->symlink_status(typeError).type() != fs::file_type::directory)
      return true;
  }
  return false;
}

void TTicImport::ProcessTics(const fs::path& inbound, bool fromUnprotected, const TReportLine& report,
                             std::stop_token stop) {
  TInboundIndex index(inbound);
  for (const TInboundIndex::TEntry& entry : index.Entries()) {
    if (stop.stop_requested()) break;
    if (HasTicExtension(entry.Name)) ImportTic(inbound, index, entry, fromUnprotected, report);
  }
}

void TTicImport::ImportTic(const fs::path& inbound, TInboundIndex& index, const TInboundIndex::TEntry& ticEntry,
                           bool fromUnprotected, const TReportLine& report) {
  const std::string& ticName = ticEntry.Name;
  auto say = [&](std::string_view key, const std::vector<std::u16string>& args) {
    report(Messages.Format(key, args));
  };
  auto setAside = [&](std::string_view key, std::vector<std::u16string> args) {
    const fs::path refused = inbound / RefusedDirName;
    std::string placed = ticName;
    try {
      fs::create_directories(refused);
      placed = std::string(RefusedDirName) + "/" + MoveFileUnique(inbound / ticName, refused);
      index.Remove(ticName);
      SyncDirectory(refused);
      SyncDirectory(inbound);
    } catch (const std::exception& e) {
      report(Wide(e.what()));
    }
    args.push_back(Wide(placed));
    say(key, args);
  };

  if (!ticEntry.Regular) return say("MSG_TICNotRegular", {Wide(ticName)});
  TRegularFile ticFile(inbound / ticName);
  if (!ticFile.IsOpen()) return;
  bool tooLong = false;
  const std::string text = ReadTic(ticFile, tooLong);
  if (tooLong) return setAside("MSG_TICTooLong", {Wide(ticName)});
  const TTicFile tic = ParseTic(text);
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
  const bool passwordHolds = SameSecret(Upper(uplink->Password), Upper(tic.Pw));
  // Without a password session anybody may claim to be the uplink: only its
  // password proves it.
  if (fromUnprotected && (uplink->Password.empty() || !passwordHolds))
    return setAside("MSG_TICUnprotected", {Wide(ticName)});
  if (!uplink->Password.empty() && !passwordHolds) return say("MSG_TICPassword", {Wide(ticName), Wide(tic.File)});

  const std::optional<TInboundIndex::TEntry> found = index.Find(tic.File);
  if (!found) return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
  if (!found->Regular) return say("MSG_TICFileNotRegular", {Wide(found->Name), Wide(ticName)});
  const fs::path sourcePath = inbound / found->Name;
  TRegularFile source(sourcePath);
  if (!source.IsOpen()) return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
  if (tic.Size && *tic.Size != source.Size())
    return say("MSG_TICSize", {Wide(tic.File), NumberText(static_cast<long long>(source.Size())), Wide(ticName),
                               NumberText(static_cast<long long>(*tic.Size))});
  if (!tic.Crc || ContentCrc(source) != tic.Crc) return say("MSG_TICCrc", {Wide(tic.File), Wide(ticName)});

  const fs::path areaDir = fs::path(config_.Filebase) / tic.Area;
  const fs::path target = areaDir / tic.File;
  const fs::path description = TicDescriptionPath(areaDir, tic.File);
  const bool replacesItself = tic.Replaces == tic.File;
  std::error_code ec;
  try {
    fs::create_directories(areaDir / TicDescriptionDirName);
    if (fs::exists(fs::symlink_status(target)) && !replacesItself)
      return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
    for (const fs::path& written : {target, description})
      if (HoldsNoRegularFile(written))
        return say("MSG_TICTargetNotRegular",
                   {Wide(written.lexically_relative(areaDir).string()), Wide(tic.Area), Wide(ticName)});
    CopyInto(source, sourcePath, target);
    WriteFileAtomically(description, DescriptionText(tic.DescriptionLines()));
  } catch (const std::exception& e) {
    LogWarning(std::string("TIC ") + ticName + ": " + e.what());
    return say("MSG_TICCopyERR", {Wide(tic.File), Wide(tic.Area)});
  }
  if (!tic.Replaces.empty() && !replacesItself) {
    fs::remove(areaDir / tic.Replaces, ec);
    fs::remove(TicDescriptionPath(areaDir, tic.Replaces), ec);
  }
  fs::remove(sourcePath, ec);
  fs::remove(inbound / ticName, ec);
  index.Remove(found->Name);
  index.Remove(ticName);
  SyncDirectory(inbound);
  say("MSG_TICCED", {Wide(tic.File), Wide(tic.Area)});
}
