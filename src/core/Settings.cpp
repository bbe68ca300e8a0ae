#include "core/Settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/Language.h"
#include "core/Log.h"
#include "core/Utf8OrAnsi.h"
#include "core/WinRegistry.h"

namespace {
// Reads an integer choice; a value outside [lo, hi] is logged and reads as
// the default, so a damaged store never selects an option that isn't there.
int32_t ReadChoice(const TWinRegistry& reg, const char* key, const char* name, int32_t def,
                   int32_t lo, int32_t hi) {
  int32_t value = reg.ReadInteger(key, name, def);
  if (value >= lo && value <= hi) return value;
  LogWarning(std::string("configuration value ") + key + "\\" + name + " is out of range (" +
             std::to_string(value) + "); using " + std::to_string(def));
  return def;
}

struct TFontKey {
  const char* key;
  TFontSetting TSettings::*font;
};
constexpr TFontKey FontKeys[] = {{"Fonts\\Filelist", &TSettings::FilelistFont},
                                 {"Fonts\\Maileditor", &TSettings::MaileditorFont},
                                 {"Fonts\\Mailreader", &TSettings::MailreaderFont}};

struct TPathKey {
  const char* name;
  const char* defaultSubdir;
  std::string TSettings::*path;
};
constexpr TPathKey PathKeys[] = {{"Inbound", "Inbound/", &TSettings::Inbound},
                                 {"Outbound", "Outbound/", &TSettings::Outbound},
                                 {"FTSLists", "DistribNL/", &TSettings::FTSLists},
                                 {"HBLists", "HBNL/", &TSettings::HBLists},
                                 {"Filebase", "Filebase/", &TSettings::Filebase},
                                 {"Messagebase", "Msgbase/", &TSettings::Messagebase},
                                 {"Unprotected", "Unprotected/", &TSettings::Unprotected}};

struct TColourKey {
  const char* name;
  TColorValue TSettings::*colour;
};
constexpr TColourKey ColourKeys[] = {{"XQuoteCol", &TSettings::XQuoteCol},
                                     {"XKludgeCol", &TSettings::XKludgeCol},
                                     {"XTextCol", &TSettings::XTextCol},
                                     {"XBGCol", &TSettings::XBGCol},
                                     {"XEditorFGCol", &TSettings::XEditorFGCol},
                                     {"XEditorBGCol", &TSettings::XEditorBGCol},
                                     {"XEditorQuoteCol", &TSettings::XEditorQuoteCol}};

struct TReportKey {
  const char* name;
  bool TSettings::*flag;
};
constexpr TReportKey ReportKeys[] = {{"Import", &TSettings::ReportImport},
                                     {"Export", &TSettings::ReportExport},
                                     {"Process", &TSettings::ReportProcess},
                                     {"Mailer", &TSettings::ReportMailer}};

struct TChoiceKey {
  const char* name;
  int32_t TSettings::*value;
  int32_t def, lo, hi;
};
constexpr TChoiceKey TosserKeys[] = {{"AutoImport", &TSettings::AutoImport, 1, 0, 1},
                                     {"Dupes", &TSettings::Dupes, 0, 0, 2},
                                     {"OnNewArea", &TSettings::OnNewArea, 0, 0, 1},
                                     {"UnprotectedArea", &TSettings::UnprotectedArea, 0, 0, 1},
                                     {"Zone", &TSettings::Zone, 2, 1, 65535},
                                     {"Optimize", &TSettings::Optimize, 0, 0, 3},
                                     {"Maintain", &TSettings::Maintain, 0, 0, 3},
                                     {"TIC", &TSettings::TIC, 0, 0, 1},
                                     {"MaxUnpackMB", &TSettings::MaxUnpackMB, 1024, 1, 65535},
                                     {"KillOldBusyHours", &TSettings::KillOldBusyHours, 12, 0, 8760},
                                     {"MaxNewAreas", &TSettings::MaxNewAreas, 200, 0, 65535},
                                     {"MaxAutoAnswers", &TSettings::MaxAutoAnswers, 50, 0, 65535}};

constexpr const char* GatewayKey = "Uplinks\\UUCP";

// A value written on Windows: one with a drive letter ("C:\Mail"), or one
// from the root of the drive or a network share ("\Mail", "\\server\share").
bool IsWindowsPath(std::string_view value) {
  return (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':') ||
         value.starts_with('\\');
}

bool SameText(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A Windows path as its drive and its named components; "." and ".." are
// left out, so that no component climbs above the drive.
struct TWindowsPath {
  std::string Drive;
  std::vector<std::string> Parts;
};

TWindowsPath SplitWindowsPath(std::string_view value) {
  TWindowsPath path;
  if (value.size() >= 2 && value[1] == ':') {
    path.Drive = value.substr(0, 2);
    value.remove_prefix(2);
  }
  while (!value.empty()) {
    const size_t end = std::min(value.find_first_of("\\/"), value.size());
    const std::string_view part = value.substr(0, end);
    if (!part.empty() && part != "." && part != "..") path.Parts.emplace_back(part);
    value.remove_prefix(std::min(end + 1, value.size()));
  }
  return path;
}

bool StartsWithDirectory(const TWindowsPath& path, const TWindowsPath& dir) {
  return SameText(path.Drive, dir.Drive) && path.Parts.size() >= dir.Parts.size() &&
         std::equal(dir.Parts.begin(), dir.Parts.end(), path.Parts.begin(), SameText);
}

// The program directory of a configuration written on Windows: the parent of
// the first value that names its default directory.
std::optional<TWindowsPath> OldProgramDir(const TWinRegistry& reg) {
  for (const auto& k : PathKeys) {
    const std::string value = reg.ReadString("Paths", k.name, "");
    if (!IsWindowsPath(value)) continue;
    TWindowsPath path = SplitWindowsPath(value);
    std::string_view defaultName = k.defaultSubdir;
    defaultName.remove_suffix(1);  // the "/"
    if (!path.Parts.empty() && SameText(path.Parts.back(), defaultName)) {
      path.Parts.pop_back();
      return path;
    }
  }
  return std::nullopt;
}

std::string ProfileForm(const TWindowsPath& path, const std::optional<TWindowsPath>& programDir) {
  const size_t skip = programDir && StartsWithDirectory(path, *programDir) ? programDir->Parts.size() : 0;
  std::string relative;
  for (size_t i = skip; i < path.Parts.size(); ++i) relative += path.Parts[i] + "/";
  return relative.empty() ? "./" : relative;
}

std::string WithTrailingSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool SameDirectory(const std::string& a, const std::string& b) { return WithTrailingSlash(a) == WithTrailingSlash(b); }
}  // namespace

std::string ResolveDirectory(const std::string& stored, const std::string& programDir) {
  const std::filesystem::path path(stored);
  return (path.is_absolute() ? path : std::filesystem::path(programDir) / path).lexically_normal().string();
}

std::vector<TMappedPath> WindowsPathsOf(const TWinRegistry& reg) {
  const std::optional<TWindowsPath> programDir = OldProgramDir(reg);
  std::vector<TMappedPath> mapped;
  for (const auto& k : PathKeys) {
    const std::string value = reg.ReadString("Paths", k.name, "");
    if (IsWindowsPath(value)) mapped.push_back({k.name, value, ProfileForm(SplitWindowsPath(value), programDir)});
  }
  return mapped;
}

std::vector<TMappedPath> MapWindowsPaths(TWinRegistry& reg) {
  std::vector<TMappedPath> mapped = WindowsPathsOf(reg);
  for (const TMappedPath& m : mapped) reg.WriteString("Paths", m.Name, m.To);
  return mapped;
}

std::string NormaliseDirectory(const std::string& dir) {
  if (dir.empty()) return dir;
  std::string base = dir;
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::error_code ec;
  std::filesystem::create_directories(base, ec);
  if (ec) LogError("cannot create directory " + base + ": " + ec.message());
  return base == "/" ? base : base + "/";
}

void TSettings::LoadTosser(const TWinRegistry& reg) {
  for (const auto& k : TosserKeys) this->*k.value = ReadChoice(reg, "Tosser", k.name, k.def, k.lo, k.hi);
}

void TSettings::LoadPaths(const TWinRegistry& reg, const std::string& programDir) {
  const std::vector<TMappedPath> windowsPaths = WindowsPathsOf(reg);
  storedPaths_.clear();
  for (const auto& k : PathKeys) {
    std::string stored = reg.ReadString("Paths", k.name, k.defaultSubdir);
    const auto mapped = std::ranges::find(windowsPaths, std::string(k.name), &TMappedPath::Name);
    if (mapped != windowsPaths.end()) {
      stored = mapped->To;
      LogWarning(std::string("configuration value Paths\\") + k.name + " is the Windows path " + mapped->From +
                 "; using " + ResolveDirectory(stored, programDir));
    } else if (SameDirectory(stored, programDir + k.defaultSubdir)) {
      // Earlier versions stored the default directories as absolute paths;
      // relative, the profile can move.
      stored = k.defaultSubdir;
    }
    stored = WithTrailingSlash(stored);
    const std::string dir = NormaliseDirectory(ResolveDirectory(stored.empty() ? k.defaultSubdir : stored, programDir));
    this->*k.path = dir;
    storedPaths_[k.name] = {stored, dir};
  }
}

void TSettings::LoadGateway(const TWinRegistry& reg) {
  GatewayEnabled = reg.ReadBool(GatewayKey, "Enabled", false);
  GatewayAddress = reg.ReadString(GatewayKey, "Address", "");
  GatewayName = Utf8OrAnsi(reg.ReadString(GatewayKey, "Name", ""));
}

void TSettings::LoadFonts(const TWinRegistry& reg) {
  for (const auto& k : FontKeys) {
    TFontSetting& font = this->*k.font;
    font.Name = reg.ReadString(k.key, "Name", font.Name);
    font.Size = ReadChoice(reg, k.key, "Size", font.Size, 1, 200);
    font.Charset = ReadChoice(reg, k.key, "Charset", font.Charset, 0, 255);
    font.Style = ReadChoice(reg, k.key, "Style", font.Style, 0, 15);
  }
}

void TSettings::LoadNames(const TWinRegistry& reg) {
  Names.clear();
  int32_t count = reg.ReadCount("Names", "Name");
  for (int32_t n = 1; n <= count; ++n) {
    // A Windows configuration keeps the names in its ANSI code page.
    std::string name = Utf8OrAnsi(reg.ReadString("Names", "Name" + std::to_string(n), "Sysop"));
    if (name != "SysopNames") Names.push_back(name);
  }
}

void TSettings::LoadAutomatic(const TWinRegistry& reg) {
  Diff = ReadChoice(reg, "Automatic", "Diff", 0, 0, 1);
  MaxListMB = ReadChoice(reg, "Automatic", "MaxListMB", 50, 1, 4095);
  MaxListEntries = ReadChoice(reg, "Automatic", "MaxListEntries", 500000, 1, 50000000);
}

void TSettings::LoadDisplay(const TWinRegistry& reg) {
  if (reg.ValueExists("Display", "DefaultMsgEncoding")) {
    DefaultMsgEncoding = reg.ReadInteger("Display", "DefaultMsgEncoding", 2) & 0x7F;
  } else {
    int32_t legacy = reg.ReadInteger("Display", "DefaultEncoding", 0);
    DefaultMsgEncoding = legacy >= 0 && legacy <= 5 ? legacy + 2 : 2;
  }
  FLANSI = reg.ReadBool("Display", "FLANSI", true);
  CloseToTray = reg.ReadBool("Display", "CloseToTray", false);
  for (const auto& k : ColourKeys)
    this->*k.colour = static_cast<TColorValue>(
        reg.ReadInteger("Display", k.name, static_cast<int32_t>(this->*k.colour)));
}

void TSettings::LoadReport(const TWinRegistry& reg) {
  for (const auto& k : ReportKeys) this->*k.flag = reg.ReadBool("Report", k.name, true);
}

void TSettings::LoadLanguage(const TWinRegistry& reg) { Language = StoredLanguage(reg).value_or(LanguageForLocale()); }

std::optional<std::string> StoredLanguage(const TWinRegistry& reg) {
  if (!reg.ValueExists("Display", "Language")) return std::nullopt;
  return reg.ReadString("Display", "Language", "");
}

bool StoreFirstLanguage(TWinRegistry& reg) {
  if (StoredLanguage(reg)) return false;
  reg.WriteString("Display", "Language", LanguageForLocale());
  return true;
}

void TSettings::SaveDisplayLanguage(TWinRegistry& reg) const {
  reg.WriteString("Display", "Language", Language);
  reg.WriteInteger("Display", "DefaultMsgEncoding", DefaultMsgEncoding & 0x7F);
}

void TSettings::SaveNames(TWinRegistry& reg) const {
  const int count = static_cast<int>(Names.size());
  for (int n = 1; n <= count; ++n) reg.WriteString("Names", "Name" + std::to_string(n), Names[n - 1]);
  reg.WriteInteger("Names", "Count", count);
  for (int n = count + 1; reg.ValueExists("Names", "Name" + std::to_string(n)); ++n)
    reg.DeleteValue("Names", "Name" + std::to_string(n));
}

void TSettings::SaveFonts(TWinRegistry& reg) const {
  for (const auto& k : FontKeys) {
    const TFontSetting& font = this->*k.font;
    reg.WriteString(k.key, "Name", font.Name);
    reg.WriteInteger(k.key, "Size", font.Size);
    reg.WriteInteger(k.key, "Charset", font.Charset);
    reg.WriteInteger(k.key, "Style", font.Style);
  }
}

void TSettings::SavePaths(TWinRegistry& reg) const {
  for (const auto& k : PathKeys) {
    const std::string& dir = this->*k.path;
    const auto loaded = storedPaths_.find(k.name);
    const bool unchanged = loaded != storedPaths_.end() && loaded->second.Dir == dir;
    reg.WriteString("Paths", k.name, unchanged ? loaded->second.Stored : dir);
  }
}

std::string TSettings::NextStartPath(const std::string& name) const {
  const auto loaded = storedPaths_.find(name);
  return loaded != storedPaths_.end() ? loaded->second.Stored : std::string();
}

void TSettings::SetNextStartPath(const std::string& name, const std::string& stored) {
  for (const auto& k : PathKeys)
    if (name == k.name) storedPaths_[k.name] = {stored, this->*k.path};
}

void TSettings::SaveReport(TWinRegistry& reg) const {
  for (const auto& k : ReportKeys) reg.WriteBool("Report", k.name, this->*k.flag);
}

void TSettings::SaveAutomatic(TWinRegistry& reg) const {
  reg.WriteInteger("Automatic", "Diff", Diff);
  reg.WriteInteger("Automatic", "MaxListMB", MaxListMB);
  reg.WriteInteger("Automatic", "MaxListEntries", MaxListEntries);
}

void TSettings::SaveTosser(TWinRegistry& reg) const {
  for (const auto& k : TosserKeys) reg.WriteInteger("Tosser", k.name, this->*k.value);
}

void TSettings::SaveDisplayColours(TWinRegistry& reg) const {
  reg.WriteBool("Display", "FLANSI", FLANSI);
  reg.WriteBool("Display", "CloseToTray", CloseToTray);
  for (const auto& k : ColourKeys)
    reg.WriteInteger("Display", k.name, static_cast<int32_t>(this->*k.colour));
}

void TSettings::SaveGateway(TWinRegistry& reg) const {
  reg.WriteBool(GatewayKey, "Enabled", GatewayEnabled);
  reg.WriteString(GatewayKey, "Address", GatewayAddress);
  reg.WriteString(GatewayKey, "Name", GatewayNameUsed() ? GatewayName : std::string());
}

bool UpdateMarker(const TWinRegistry& reg, const std::string& name) {
  return reg.ReadBool("Updates", name, false);
}

void SetUpdateMarker(TWinRegistry& reg, const std::string& name) { reg.WriteBool("Updates", name, true); }
