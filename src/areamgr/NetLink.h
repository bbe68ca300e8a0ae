#pragma once
// One uplink: the boss system in one FidoNet-technology network, the user's
// own name and address there, the passwords for packets, sessions, AreaFix
// and FileScan, the mailbox through which the boss is polled, and how the
// boss's robots and their area lists look.
//
// Every numeric field stays inside its range (the Min/Max constants below)
// whether it was set by a window or read from the store. Passwords are kept
// only here and in the configuration store; nothing in this class logs them.
#include <string>
#include <vector>

#include "core/FidoAddr.h"
#include "core/ObjectView.h"

class TWinRegistry;

class TNetLink {
public:
  // Column and line ranges of the area-list layout.
  static constexpr int MinNameColumn = 1;
  static constexpr int MaxNameColumn = 80;
  static constexpr int MinDescColumn = 0;
  static constexpr int MaxDescColumn = 80;
  static constexpr int MinDescLine = -5;
  static constexpr int MaxDescLine = 5;

  TNetLink();
  ~TNetLink();
  TNetLink(const TNetLink&) = delete;
  TNetLink& operator=(const TNetLink&) = delete;

  std::u16string Name = u"Heaven";
  std::u16string Sysop = u"Jon Doe";
  TFidoAddr UplinkAddress{0, 8, 15, 0};
  std::string Domain = "fidonet";
  TFidoAddr SysopAddress{0, 8, 15, 0};
  std::string Password;  // packet password
  std::string Session;   // session password
  int Mailbox = -1;      // position in the mailbox list; -1 none
  bool Active = true;
  bool UsePacker = false;
  std::string Packer;

  std::string AreaFix;  // AreaFix password
  std::u16string AFReceiver = u"AreaFix";
  std::u16string AFSender = u"AreaFix";
  int AFNameO = 3;
  int AFDescO = 41;
  int AFDescL = 0;
  std::vector<std::u16string> AreaFixTitles;

  std::string FileScan;  // FileScan password
  std::u16string FSReceiver = u"FileScan";
  std::u16string FSSender = u"FileScan";
  int FSNameO = 1;
  int FSDescO = 2;
  int FSDescL = 1;
  std::vector<std::u16string> FileScanTitles;

  // At most one open properties window; null when none is open.
  TObjectView* PropertiesWindow = nullptr;

  // Reads the uplink stored under `key`; missing values keep the current
  // ones. `wide` selects the current form (people's texts as wide texts) or
  // the legacy one (every text single-byte).
  void Load(const TWinRegistry& store, const std::string& key, bool wide);
  // Writes the uplink under `key` in the current form.
  void Save(TWinRegistry& store, const std::string& key) const;
  // Brings every numeric field into its range.
  void ClampRanges();
};
