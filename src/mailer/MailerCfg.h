#pragma once
// The mailer's own settings: this system's identification for the
// handshakes (name, sysop, location, phone), the redial policy, the
// protocols a session may offer, whether an empty batch carries a dummy
// packet, who may call and what a caller may deliver, how many callers
// are served at once, the ordered modem devices with their capability
// flags and the dial translations. Loading gives every missing value its default, so a
// store without a "Mailer" key reads as a fresh configuration.
#include <string>
#include <vector>

#include "core/ObjectView.h"

class TWinRegistry;

class TMailerCfg {
public:
  static constexpr const char* Key = "Mailer";
  static constexpr const char* DialTransKey = "DialTrans";
  static constexpr const char* Unpublished = "-Unpublished-";

  // The defaults for a user whose first sysop name is `sysop` (empty: none).
  explicit TMailerCfg(const std::string& sysop = {});
  ~TMailerCfg() {
    if (PropertiesWindow) PropertiesWindow->CloseView();
  }
  TMailerCfg(const TMailerCfg&) = delete;
  TMailerCfg& operator=(const TMailerCfg&) = delete;

  int ReDials = 0;
  int ReDialWait = 30;  // seconds
  bool SendDummy = true;
  std::string Location = Unpublished;
  std::string Name;
  std::string Phone = Unpublished;
  std::string Sysop;
  bool ZedZap = true;
  bool Hydra = true;
  // Callers without a configured session password; off: refused.
  bool AllowUnprotected = false;
  // What one caller may deliver, in MiB (0: no limit), and the free space
  // kept on the inbound's file system, and the number of files one session
  // may deliver (0: no limit); for protected sessions and for unprotected
  // ones.
  struct TReceiveLimitsMB {
    int MaxFile = 0, MaxSession = 0, MinFree = 0, MaxFiles = 0;
  };
  TReceiveLimitsMB Protected{0, 0, 50, 0};
  TReceiveLimitsMB Unprotected{10, 50, 500, 200};
  // The answering side: sessions at once, from one IP address at once,
  // and the seconds a caller has to log in.
  int MaxSessions = 8;
  int MaxSessionsPerIp = 2;
  int LoginTimeout = 30;
  std::vector<std::string> DeviceNames;
  std::vector<std::string> DeviceFlags;  // parallel to DeviceNames
  std::vector<std::string> DialTrans;    // "from to", one rule a line
  // The open settings window; at most one, null when none is open.
  TObjectView* PropertiesWindow = nullptr;

  // `sysop` gives the defaults of the values the store lacks.
  void Load(const TWinRegistry& store, const std::string& key, const std::string& sysop);
  void Save(TWinRegistry& store, const std::string& key) const;

  // The first device, in the configured order, sharing a flag with
  // `nodeFlags` once these are completed (V32T adds V32b, ...); empty
  // when none does.
  std::string FindDevice(const std::string& nodeFlags) const;
  // `number` with the prefix of the first matching rule replaced.
  std::string TranslateNumber(const std::string& number) const;
  // The flags of all devices, sorted, empty ones left out, joined by ",".
  std::string AllDeviceFlags() const;
};

// What FindDevice and TranslateNumber do, for lists held elsewhere
// (`flags` parallel to `names`; `rules` one "from to" a line).
std::string FindModemDevice(const std::vector<std::string>& names, const std::vector<std::string>& flags,
                            const std::string& nodeFlags);
std::string TranslateDialNumber(const std::vector<std::string>& rules, const std::string& number);

// The sysop the mailer names when the user configured none.
inline constexpr const char* DefaultMailerSysop = "Dr. No";
