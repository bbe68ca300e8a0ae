#pragma once
// The settings of one message area and their stored form in the
// configuration store: the 539-byte "Packed" record (little-endian, no gaps,
// read and written field by field), the separate values beside it, the two
// search request subkeys, and the legacy values read when the record is
// missing or has another size.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/StoredKey.h"
#include "msgbase/storage/AreaType.h"

class TWinRegistry;

// The search requests of an area, kept in their stored form.
struct TAreaMasks {
  // Only messages that match it may be deleted by maintenance; by default
  // none with Hold, Unread, ToUser, Unsent or Sent.
  TStoredKey MaintenanceMask = DefaultMaintenanceMask();
  // Only messages that match it are listed; inactive by default.
  TStoredKey DisplayMask;

  static TStoredKey DefaultMaintenanceMask();
  friend bool operator==(const TAreaMasks&, const TAreaMasks&) = default;
};

struct TAreaSettings {
  uint8_t Type = AreaType::Echomail;
  int32_t Uplink = -1;           // position in the uplink list, -1 none
  int32_t Textgroup = 0;         // position in the text group list; -1 or out of range: none
  int32_t DefaultEncoding = 2;   // character set of messages without one, and of new ones
  bool TabsToSpaces = true;
  bool NoSZ = false;             // "ß" as "ss" where the message's character set lacks it
  bool NoUmlaute = false;        // "ä" as "ae" ... likewise
  bool NoRex = true;
  bool RandomOrig = true;        // new messages take a random origin of the text group
  bool Reflow = true;
  bool Maintain = true;
  bool ApplyAge = true;
  int32_t MaxAge = 90;           // days
  bool ApplyNumber = true;
  int32_t MaxNumber = 1000;
  TAreaMasks Masks;

  // The settings a new area takes over from the prototype: all but the type
  // and the uplink.
  void CopyFromPrototype(const TAreaSettings& prototype);
  friend bool operator==(const TAreaSettings&, const TAreaSettings&) = default;
};

// Everything stored under an area's key.
struct TStoredArea {
  std::string Name;
  std::string Filename;
  TAreaSettings Settings;
  int32_t LastRead = 0;
  int32_t LastImport = -1;
  friend bool operator==(const TStoredArea&, const TStoredArea&) = default;
};

inline constexpr size_t AreaRecordSize = 539;
using TAreaRecord = std::array<uint8_t, AreaRecordSize>;

// Name and Filename are cut to 255 bytes.
TAreaRecord PackAreaRecord(const TStoredArea& area);
// Takes every field of the record into `area` (the masks and the values
// stored beside the record are left as they are). The file name is taken as
// stored; the caller makes it a file name with StoredAreaFileName.
void UnpackAreaRecord(std::span<const uint8_t, AreaRecordSize> record, TStoredArea& area);

// Each of < > / \ : ? * " | becomes ".".
std::string SanitizeFileName(std::string_view text);
// A stored file name as the area's files have it: SanitizeFileName, then
// reduced to one safe file name component. A leading "." stays, so an area
// whose files an earlier version made hidden keeps them.
std::string StoredAreaFileName(std::string_view text);
// The file name of a new area: StoredAreaFileName, and visible: a leading "."
// becomes "_".
std::string AreaFileName(std::string_view text);

// Reads the area stored under `key` into `area`, whose current values are
// the defaults of the legacy values. `defaultEncoding` is the configured
// default message character set. When the key does not exist, `area` keeps
// its values (those of a new area) but for the character set. The uplink position is checked by the
// caller (the area list knows the uplinks).
void LoadStoredArea(const TWinRegistry& store, const std::string& key, TStoredArea& area, int32_t defaultEncoding);
// Writes the area's current form under `key`; legacy values are not written.
void SaveStoredArea(TWinRegistry& store, const std::string& key, const TStoredArea& area);
