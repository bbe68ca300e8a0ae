#include "mailer/MailerCfg.h"

#include <algorithm>
#include <cctype>
#include <tuple>
#include <utility>

#include "core/TextHelpers.h"
#include "core/Utf8OrAnsi.h"
#include "core/WinRegistry.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> SplitFlags(const std::string& text) {
  std::vector<std::string> flags;
  size_t start = 0;
  for (size_t comma = text.find(','); ; comma = text.find(',', start)) {
    flags.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return flags;
}

bool HoldsFlag(const std::vector<std::string>& flags, const std::string& flag) {
  return std::any_of(flags.begin(), flags.end(), [&](const std::string& f) { return Upper(f) == Upper(flag); });
}

// What a modem kind implies: a node with the key speaks the value too.
constexpr std::pair<const char*, const char*> FlagCompletion[] = {
    {"V32B", "V32"}, {"HST", "MNP"}, {"H14", "HST"},  {"H16", "H14"},  {"H16", "V42b"},
    {"ZYX", "V42b"}, {"ZYX", "V32b"}, {"V32T", "V32b"}, {"VFC", "V42b"}, {"VFC", "V32b"},
};

std::vector<std::string> CompletedFlags(const std::string& nodeFlags) {
  std::vector<std::string> flags = SplitFlags(nodeFlags);
  for (size_t i = 0; i < flags.size(); ++i) {
    for (const auto& [key, implied] : FlagCompletion) {
      if (Upper(flags[i]) == key && !HoldsFlag(flags, implied)) flags.emplace_back(implied);
    }
  }
  return flags;
}

std::string FirstParam(std::string& text) {
  std::string word;
  ExtractParam(text, word);
  return word;
}

std::string DefaultSysop(const std::string& sysop) { return sysop.empty() ? DefaultMailerSysop : sysop; }

std::string DefaultName(const std::string& sysop) {
  std::string text = DefaultSysop(sysop);
  return FirstParam(text) + "'s Point";
}

}  // namespace

TMailerCfg::TMailerCfg(const std::string& sysop) : Name(DefaultName(sysop)), Sysop(DefaultSysop(sysop)) {}

void TMailerCfg::Load(const TWinRegistry& store, const std::string& key, const std::string& sysop) {
  const TMailerCfg defaults(sysop);  // only the values, never a window
  ReDials = store.ReadInteger(key, "ReDials", defaults.ReDials);
  ReDialWait = store.ReadInteger(key, "ReDialWait", defaults.ReDialWait);
  SendDummy = store.ReadBool(key, "SendDummy", defaults.SendDummy);
  Location = Utf8OrAnsi(store.ReadString(key, "Location", defaults.Location));
  Name = Utf8OrAnsi(store.ReadString(key, "Name", defaults.Name));
  Phone = store.ReadString(key, "Phone", defaults.Phone);
  Sysop = Utf8OrAnsi(store.ReadString(key, "Sysop", defaults.Sysop));
  ZedZap = store.ReadBool(key, "ZedZap", defaults.ZedZap);
  Hydra = store.ReadBool(key, "Hydra", defaults.Hydra);
  AllowUnprotected = store.ReadBool(key, "AllowUnprotected", defaults.AllowUnprotected);
  for (const auto& [prefix, limits, fallback] : {std::tuple{"", &Protected, defaults.Protected},
                                                std::tuple{"Unprotected", &Unprotected, defaults.Unprotected}}) {
    limits->MaxFile = std::max(0, store.ReadInteger(key, std::string(prefix) + "MaxFileMB", fallback.MaxFile));
    limits->MaxSession = std::max(0, store.ReadInteger(key, std::string(prefix) + "MaxSessionMB", fallback.MaxSession));
    limits->MinFree = std::max(0, store.ReadInteger(key, std::string(prefix) + "MinFreeMB", fallback.MinFree));
    limits->MaxFiles = std::max(0, store.ReadInteger(key, std::string(prefix) + "MaxFiles", fallback.MaxFiles));
  }
  MaxSessions = std::max(1, store.ReadInteger(key, "MaxSessions", defaults.MaxSessions));
  MaxSessionsPerIp = std::max(1, store.ReadInteger(key, "MaxSessionsPerIp", defaults.MaxSessionsPerIp));
  LoginTimeout = std::max(1, store.ReadInteger(key, "LoginTimeout", defaults.LoginTimeout));
  DeviceNames.clear();
  DeviceFlags.clear();
  store.ReadStringList(key + "\\DeviceNames", DeviceNames);
  store.ReadStringList(key + "\\DeviceFlags", DeviceFlags);
  DeviceFlags.resize(DeviceNames.size());
  DialTrans.clear();
  const int count = store.ReadCount(DialTransKey, "DialTrans");
  for (int n = 1; n <= count; ++n)
    DialTrans.push_back(store.ReadString(DialTransKey, "DialTrans" + std::to_string(n), ""));
}

void TMailerCfg::Save(TWinRegistry& store, const std::string& key) const {
  store.WriteInteger(key, "ReDials", ReDials);
  store.WriteInteger(key, "ReDialWait", ReDialWait);
  store.WriteBool(key, "SendDummy", SendDummy);
  store.WriteString(key, "Location", Location);
  store.WriteString(key, "Name", Name);
  store.WriteString(key, "Phone", Phone);
  store.WriteString(key, "Sysop", Sysop);
  store.WriteBool(key, "ZedZap", ZedZap);
  store.WriteBool(key, "Hydra", Hydra);
  store.WriteBool(key, "AllowUnprotected", AllowUnprotected);
  for (const auto& [prefix, limits] : {std::pair{"", &Protected}, std::pair{"Unprotected", &Unprotected}}) {
    store.WriteInteger(key, std::string(prefix) + "MaxFileMB", limits->MaxFile);
    store.WriteInteger(key, std::string(prefix) + "MaxSessionMB", limits->MaxSession);
    store.WriteInteger(key, std::string(prefix) + "MinFreeMB", limits->MinFree);
    store.WriteInteger(key, std::string(prefix) + "MaxFiles", limits->MaxFiles);
  }
  store.WriteInteger(key, "MaxSessions", MaxSessions);
  store.WriteInteger(key, "MaxSessionsPerIp", MaxSessionsPerIp);
  store.WriteInteger(key, "LoginTimeout", LoginTimeout);
  store.WriteStringList(key + "\\DeviceNames", DeviceNames);
  store.WriteStringList(key + "\\DeviceFlags", DeviceFlags);
  const int count = static_cast<int>(DialTrans.size());
  for (int n = 1; n <= count; ++n)
    store.WriteString(DialTransKey, "DialTrans" + std::to_string(n), DialTrans[static_cast<size_t>(n - 1)]);
  store.WriteInteger(DialTransKey, "Count", count);
  for (int n = count + 1; store.ValueExists(DialTransKey, "DialTrans" + std::to_string(n)); ++n)
    store.DeleteValue(DialTransKey, "DialTrans" + std::to_string(n));
}

std::string TMailerCfg::FindDevice(const std::string& nodeFlags) const {
  return FindModemDevice(DeviceNames, DeviceFlags, nodeFlags);
}

std::string TMailerCfg::TranslateNumber(const std::string& number) const {
  return TranslateDialNumber(DialTrans, number);
}

std::string FindModemDevice(const std::vector<std::string>& names, const std::vector<std::string>& flags,
                            const std::string& nodeFlags) {
  const std::vector<std::string> node = CompletedFlags(nodeFlags);
  for (size_t i = 0; i < names.size() && i < flags.size(); ++i) {
    for (const std::string& flag : SplitFlags(flags[i])) {
      if (!flag.empty() && HoldsFlag(node, flag)) return names[i];
    }
  }
  return {};
}

std::string TranslateDialNumber(const std::vector<std::string>& rules, const std::string& number) {
  for (std::string rule : rules) {
    const std::string from = FirstParam(rule);
    const std::string to = FirstParam(rule);
    if (!from.empty() && number.starts_with(from)) return to + number.substr(from.size());
  }
  return number;
}

std::string TMailerCfg::AllDeviceFlags() const {
  std::vector<std::string> all;
  for (const std::string& list : DeviceFlags) {
    for (std::string& flag : SplitFlags(list)) {
      if (!flag.empty()) all.push_back(std::move(flag));
    }
  }
  std::sort(all.begin(), all.end());
  std::string joined;
  for (const std::string& flag : all) joined += (joined.empty() ? "" : ",") + flag;
  return joined;
}
