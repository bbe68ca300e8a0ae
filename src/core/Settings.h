#pragma once
// The top-level settings of the configuration store ("Display", "Names",
// "Fonts", "Paths", "Report", "Automatic", "Tosser", "Updates",
// "Uplinks\UUCP") with their defaults. Each group loads and saves on its own
// so that the settings model can interleave them with the configuration
// lists in the fixed start-up and shutdown order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/SettingChoices.h"

class TWinRegistry;

// Colours: 0x00BBGGRR, or 0xFF000000 plus a system colour number.
using TColorValue = uint32_t;
inline constexpr TColorValue SystemColor(uint32_t n) { return 0xFF000000u | n; }
inline constexpr uint32_t SysColorWindow = 5, SysColorWindowText = 8, SysColorHighlight = 13,
                          SysColorGrayText = 17;

struct TFontSetting {
  std::string Name;
  int32_t Size = 10;
  int32_t Charset = 0;
  int32_t Style = 0;  // bits: 1 bold, 2 underline, 4 italic, 8 strike-out
};

struct TSettings {
  // "Display"
  std::string Language = "Deutsch";
  int32_t DefaultMsgEncoding = 2;
  bool FLANSI = true;
  TColorValue XQuoteCol = SystemColor(SysColorHighlight);
  TColorValue XKludgeCol = SystemColor(SysColorGrayText);
  TColorValue XTextCol = SystemColor(SysColorWindowText);
  TColorValue XBGCol = SystemColor(SysColorWindow);
  TColorValue XEditorFGCol = SystemColor(SysColorWindowText);
  TColorValue XEditorBGCol = SystemColor(SysColorWindow);
  TColorValue XEditorQuoteCol = SystemColor(SysColorHighlight);
  // Closing the main window from its frame hides it in the system tray.
  bool CloseToTray = false;
  // "Names": the names under which the user receives mail.
  std::vector<std::string> Names;
  // "Fonts\Filelist", "Fonts\Maileditor", "Fonts\Mailreader"
  TFontSetting FilelistFont{"Monospace", 10, 0, 0};
  TFontSetting MaileditorFont{"Monospace", 10, 0, 0};
  TFontSetting MailreaderFont{"Monospace", 10, 0, 0};
  // "Paths": absolute directories, each with a trailing "/", as LoadPaths
  // resolved them against the profile's data directory. Every user of a
  // directory reads these members; the store keeps the values as written
  // (relative values relative), see SavePaths.
  std::string Inbound, Outbound, FTSLists, HBLists, Filebase, Messagebase;
  // "Unprotected": where callers without a session password deliver; the
  // toss takes it only when asked to.
  std::string Unprotected;
  // "Report"
  bool ReportImport = true, ReportExport = true, ReportProcess = true, ReportMailer = true;
  // "Automatic": 0 the nodelist update follows every import, 1 it runs on command only.
  int32_t Diff = 0;
  // The largest list or difference file the nodelist update reads, and the
  // most entries one compilation takes; a list beyond is refused.
  int32_t MaxListMB = 50;
  int32_t MaxListEntries = 500000;
  // "Tosser"
  // The stored codes of the choices (SettingChoices.h), within range when
  // loaded; read them through the readers below.
  int32_t AutoImport = 1;  // 0 no, 1 toss after a poll
  int32_t Dupes = 0;       // 0 toss to DUPES, 1 delete, 2 ignore
  int32_t OnNewArea = 0;   // 0 create automatically, 1 toss to BAD
  int32_t UnprotectedArea = 0;  // unknown tags without a password: 0 to BAD, 1 to UNPROTECTED
  int32_t Zone = 2;
  int32_t Optimize = 0;    // 0 never, 1 at start, 2 at end, 3 both
  int32_t Maintain = 0;    // same choices as Optimize
  int32_t TIC = 0;         // 0 process on import, 1 ignore
  TAutoImport AutoImportChoice() const { return static_cast<TAutoImport>(AutoImport); }
  TDupeAction DupesChoice() const { return static_cast<TDupeAction>(Dupes); }
  TNewAreaAction OnNewAreaChoice() const { return static_cast<TNewAreaAction>(OnNewArea); }
  TUnprotectedArea UnprotectedAreaChoice() const { return static_cast<TUnprotectedArea>(UnprotectedArea); }
  TTicFiles TicChoice() const { return static_cast<TTicFiles>(TIC); }
  TRunWhen OptimizeChoice() const { return static_cast<TRunWhen>(Optimize); }
  TRunWhen MaintainChoice() const { return static_cast<TRunWhen>(Maintain); }
  TListUpdateMode DiffChoice() const { return static_cast<TListUpdateMode>(Diff); }
  int32_t MaxUnpackMB = 1024;  // what one bundle may unpack to
  // A busy flag older than this is taken over whoever holds it; 0: never
  // by age (a flag whose process is gone is taken over in any case).
  int32_t KillOldBusyHours = 12;
  // At most this many areas are created by one import; the messages of
  // further new tags go to BAD, so a packet of invented tags cannot swell
  // the configuration without end.
  int32_t MaxNewAreas = 200;
  // At most this many automatic answers of the Secretary per import or
  // export; the senders beyond are reported, not answered.
  int32_t MaxAutoAnswers = 50;
  // "Uplinks\UUCP": the e-mail gateway.
  bool GatewayEnabled = false;
  std::string GatewayAddress;
  std::string GatewayName;
  bool GatewayNameUsed() const { return !GatewayName.empty(); }

  void LoadTosser(const TWinRegistry& reg);
  // Reads the directories and resolves them against `programDir` (the
  // profile's data directory, with a trailing "/"): a relative value lies
  // inside it, an empty or missing value is its default there, an absolute
  // value stays as it is. A Windows path is mapped into the profile (see
  // WindowsPathsOf) with a logged warning. Creates the directories.
  void LoadPaths(const TWinRegistry& reg, const std::string& programDir);
  void LoadGateway(const TWinRegistry& reg);
  void LoadFonts(const TWinRegistry& reg);
  void LoadNames(const TWinRegistry& reg);
  void LoadAutomatic(const TWinRegistry& reg);
  void LoadDisplay(const TWinRegistry& reg);
  void LoadReport(const TWinRegistry& reg);
  // The stored "Display\Language"; a store without one (whose first start
  // has not been) reads as the locale's language.
  void LoadLanguage(const TWinRegistry& reg);

  void SaveDisplayLanguage(TWinRegistry& reg) const;
  void SaveNames(TWinRegistry& reg) const;
  void SaveFonts(TWinRegistry& reg) const;
  // Writes each directory in the form it was read (a relative value stays
  // relative, an empty one empty); a directory changed since then is
  // written as it is now.
  void SavePaths(TWinRegistry& reg) const;
  // The "Paths" value `name` ("Inbound", "Outbound", "FTSLists", "HBLists",
  // "Filebase", "Messagebase", "Unprotected") as the next start reads it; empty before
  // LoadPaths.
  std::string NextStartPath(const std::string& name) const;
  // Makes `stored` the value the next start reads (see LoadPaths); the
  // directory used now stays until then.
  void SetNextStartPath(const std::string& name, const std::string& stored);
  void SaveReport(TWinRegistry& reg) const;
  void SaveAutomatic(TWinRegistry& reg) const;
  void SaveTosser(TWinRegistry& reg) const;
  void SaveDisplayColours(TWinRegistry& reg) const;
  void SaveGateway(TWinRegistry& reg) const;

private:
  // Each "Paths" value in its stored form and the directory it gave at load.
  struct TStoredPath {
    std::string Stored, Dir;
  };
  std::map<std::string, TStoredPath> storedPaths_;
};

// The directory a stored "Paths" value names: a relative value lies in
// `programDir`, an absolute one stays as it is. Lexically normal, not created.
std::string ResolveDirectory(const std::string& stored, const std::string& programDir);

// A "Paths" value written on Windows and its place in the profile: the drive
// letter and the old program directory dropped, "\" turned into "/", "."
// and ".." left out, so that `To` is a relative directory inside the
// profile's data directory ("C:\Harbinet\Inbound\" becomes "Inbound/").
struct TMappedPath {
  std::string Name, From, To;
};
// The Windows paths among the "Paths" values of `reg`. The old program
// directory is the parent of a value that names its default directory
// ("C:\Harbinet\" of "C:\Harbinet\Msgbase\").
std::vector<TMappedPath> WindowsPathsOf(const TWinRegistry& reg);
// Replaces those values in the store by their places in the profile.
std::vector<TMappedPath> MapWindowsPaths(TWinRegistry& reg);

// Normalises a directory value: one trailing "/" removed, the directory and
// its parents created, "/" appended again. An empty value stays empty.
std::string NormaliseDirectory(const std::string& dir);

// The language a profile has chosen ("Display\Language"); none before its
// first start.
std::optional<std::string> StoredLanguage(const TWinRegistry& reg);
// At a profile's first start (no language stored yet) writes the locale's
// language (LanguageForLocale) into `reg`, so the choice is made once and
// never guessed again; true when it wrote.
bool StoreFirstLanguage(TWinRegistry& reg);

// The "Updates" markers: one-time upgrade steps already done.
bool UpdateMarker(const TWinRegistry& reg, const std::string& name);
void SetUpdateMarker(TWinRegistry& reg, const std::string& name);
