#pragma once
// The import of TIC files: every "*.TIC" of the inbound that announces a
// file of a file area sorts that file into the area's directory in the file
// base and keeps its description apart (in the area's ".desc" directory,
// "<file>.Txt", so no description ever takes the place of a real file).
//
// The names in a TIC file come from a remote system and are trusted only as
// single plain file name components (IsPlainFileName); a TIC that names
// anything else, or names a mail file (packet, bundle, TIC, flow or request
// file, which would take mail out of the import), is set aside below the
// inbound's "Refused" directory. A TIC is filed only when it comes from a
// configured uplink (From or Origin), carries that uplink's password when
// one is set, and its Crc (and Size, when given) match the file; otherwise
// both files stay in the inbound and the report says why. From the inbound
// of callers without a password a TIC is filed (or replaces a file) only
// when the uplink has a password and the TIC carries it; otherwise it is
// set aside below "Refused".
//
// Only regular files are read or replaced: a TIC, an announced file or an
// entry of the file base that is a symbolic link (or a pipe, a device)
// stays as it is, with a report line, so no import reads or writes through
// a link to a place outside the inbound and the file base. The inbound is
// listed once per run (TInboundIndex), so TICs whose files have not come
// yet cost no listing each.
//
// Filing never loses a file: the file is copied under a temporary name into
// the area and renamed to its name (never over another file unless the TIC
// replaces that name); a replaced older file goes only after the new one is
// in place; the inbound copy and the TIC are deleted last.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/FidoAddr.h"
#include "tosser/InboundIndex.h"
#include "tosser/TossSteps.h"

// Below an area's directory: the description files of its files.
inline constexpr std::string_view TicDescriptionDirName = ".desc";

struct TTicUplink {
  TFidoAddr Address;     // the uplink's address, as From or Origin names it
  std::string Password;  // its TIC password; empty: none is asked for
};

struct TTicConfig {
  std::filesystem::path Filebase;
  std::vector<TTicUplink> Uplinks;
};

// The description file of `file` in the area directory `areaDir`.
std::filesystem::path TicDescriptionPath(const std::filesystem::path& areaDir, const std::string& file);

// True for names the import takes as mail, never as a file of an area.
bool IsMailFileName(std::string_view name);

class TTicImport : public TTicStep {
public:
  explicit TTicImport(TTicConfig config) : config_(std::move(config)) {}

  bool HasTics(const std::filesystem::path& inbound) const override;
  // The TIC files in name order, until a stop is asked for.
  void ProcessTics(const std::filesystem::path& inbound, bool fromUnprotected, const TReportLine& report,
                   std::stop_token stop) override;

private:
  void ImportTic(const std::filesystem::path& inbound, TInboundIndex& index, const TInboundIndex::TEntry& tic,
                 bool fromUnprotected, const TReportLine& report);

  TTicConfig config_;
};
