#pragma once
// A mailbox: a remote system the user can call directly, with its name, the
// sysop, the main address, the phone numbers in calling order, a
// nodelist-style flag text (modem kinds, ISDN, host, protocol and port for
// Fido over IP) and the settings for reading the system's file list.
//
// The file-list numbers stay inside their ranges (the Min/Max constants)
// whether they come from a window or from the store.
#include <string>
#include <vector>

#include "core/FidoAddr.h"
#include "core/ObjectView.h"

class TWinRegistry;

class TMailBox {
public:
  static constexpr int MinAreaSize = 0;
  static constexpr int MaxAreaSize = 80;
  static constexpr int MinAreaColumn = 0;
  static constexpr int MaxAreaColumn = 255;
  static constexpr int MinAreaLine = -10;
  static constexpr int MaxAreaLine = 10;

  TMailBox();
  ~TMailBox();
  TMailBox(const TMailBox&) = delete;
  TMailBox& operator=(const TMailBox&) = delete;

  TObjectView* PropertiesWindow = nullptr;  // at most one; null when none is open
  std::u16string Sysop = u"Jon Doe";
  std::u16string Name = u"Unbenannt";
  std::string Filelist;              // path of the system's file list
  std::vector<std::string> Numbers;  // phone numbers, in calling order
  TFidonetAddress Address;
  std::u16string AreaIndicator;
  std::string Flags;  // comma-separated nodelist-style flags
  int AreaSize = 0;
  int AreaColumn = 0;
  int AreaLine = 0;
  // BinkP: whether the session password goes only as a CRAM-MD5 answer.
  // Unknown until a poll finds the system offering CRAM (then Required);
  // Allowed only when the user says so.
  enum class TCram : int { Unknown = -1, Allowed = 0, Required = 1 };
  TCram Cram = TCram::Unknown;
  // BinkP over TLS on its own port, instead of plain BinkP. The SHA-256
  // fingerprint of the uplink's certificate ("AB:CD:…") is pinned at the
  // first successful session when no trusted CA signed it; a different
  // one shown later is kept as offered until the user accepts it.
  static constexpr int DefaultTlsPort = 24553;
  bool Tls = false;
  int TlsPort = DefaultTlsPort;
  std::string TlsPinned;
  std::string TlsOffered;

  // Reads the mailbox stored under `key`; missing values keep the current
  // ones. `wide` selects the current form; the legacy form holds every text
  // single-byte and may carry Fido-over-IP hosts among the numbers, which
  // are moved into Flags.
  void Load(const TWinRegistry& store, const std::string& key, bool wide);
  void Save(TWinRegistry& store, const std::string& key) const;
  // Copies everything but Flags from `other`, then refreshes an open window.
  void Assign(const TMailBox& other);
  void ClampRanges();
  // Pins the offered fingerprint.
  void AcceptOfferedCertificate();
};

// A legacy number entry "host [IBN:port]" (or IFC, ITN) as a flag text
// "INA:host,IBN:port"; empty when the entry names no host. The blank before
// the marker stays part of the host.
std::string LegacyHostEntryToFlags(const std::string& entry);
