#include "tosser/Hatch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "core/Version.h"
#include "msgbase/text/Charset.h"
#include "outbound/Outbound.h"
#include "outbound/PacketName.h"
#include "tosser/TicFile.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_NoFile", u"Datei existiert nicht!"},
    {"MSG_Unreadable", u"Datei kann nicht gelesen werden!"},
};
const TsmlMsgLangRes Messages("THatch", Texts);

// The file's last change in seconds since 1970-01-01 00:00 UTC.
std::optional<int64_t> UnixSeconds(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<int64_t>(info.st_mtime);
}

// Writes `text` under a fresh "xxxxxxxx.tic" name of `directory`: a
// temporary file first, then a hard link under a name not yet in use.
fs::path WriteNewTic(const fs::path& directory, const std::string& text) {
  const fs::path temp = directory / (AsciiLower(NewPacketName()) + ".tic.tmp");
  {
    TAtomicFile file(temp);
    file.Write(text);
    file.Commit();
  }
  for (;;) {
    const fs::path tic = directory / (AsciiLower(NewPacketName()) + ".tic");
    if (::link(temp.c_str(), tic.c_str()) == 0) {
      fs::remove(temp);
      SyncDirectory(directory);
      return tic;
    }
    if (errno != EEXIST) {
      const int error = errno;
      std::error_code ec;
      fs::remove(temp, ec);
      throw EIoError("link", tic, error);
    }
  }
}
}  // namespace

fs::path Hatch(TOutbound& outbound, const THatchUplink& uplink, const THatchRequest& request) {
  std::error_code ec;
  if (!fs::is_regular_file(request.File, ec)) throw EHarbinet(Utf16ToUtf8(Messages.Msg("MSG_NoFile")));
  const fs::path file = fs::absolute(request.File);
  TTicFile tic;
  tic.Area = request.Area;
  tic.File = file.filename().string();
  tic.To = AddrToStr(uplink.Address);
  tic.From = tic.Origin = AddrToStr(uplink.Own);
  tic.Size = fs::file_size(file, ec);
  tic.Date = UnixSeconds(file);
  tic.Crc = FileCrc32(file);
  if (ec || !tic.Crc || !tic.Date) throw EHarbinet(Utf16ToUtf8(Messages.Msg("MSG_Unreadable")));
  tic.Replaces = request.Replaces;
  tic.Magic = request.Magic;
  tic.CreatedBy = std::string(ProgramId);
  tic.Pw = uplink.Password;
  // The file starts here: this system is its path, and it and the uplink
  // have seen it.
  tic.Path = {TicPathEntry(tic.From, static_cast<int64_t>(std::time(nullptr)))};
  tic.Seenby = {tic.From, tic.To};
  std::vector<std::string> description;
  for (const std::u16string& line : request.Description) description.push_back(EncodeCharset(line, meIBMPC));

  const fs::path directory = outbound.GetDirectory(uplink.Address.Zone).Path();
  const fs::path ticPath = WriteNewTic(directory, TicText(tic, description));
  try {
    outbound.AddToFlow(uplink.Address, {{request.KillSource ? TDisposition::Delete : TDisposition::Keep, file.string()},
                                        {TDisposition::Delete, ticPath.string()}});
  } catch (...) {
    fs::remove(ticPath, ec);
    throw;
  }
  return ticPath;
}
