#include "msgbase/storage/AreaSettings.h"

#include <algorithm>

#include "core/LittleEndian.h"
#include "core/SafeFileName.h"
#include "core/WinRegistry.h"
#include "msgbase/model/MailHeader.h"

namespace {
namespace Offset {
constexpr size_t MaxAge = 0;
constexpr size_t MaxNumber = 4;
constexpr size_t Textgroup = 8;
constexpr size_t Type = 12;
constexpr size_t Uplink = 16;
constexpr size_t Name = 20;
constexpr size_t Filename = 276;
constexpr size_t TabsToSpaces = 532;
constexpr size_t NoSZ = 533;
constexpr size_t NoUmlaute = 534;
constexpr size_t Reflow = 535;
constexpr size_t ApplyAge = 536;
constexpr size_t ApplyNumber = 537;
constexpr size_t Maintain = 538;
}  // namespace Offset

constexpr size_t ShortStringSize = 256;

// Stored form of a search request that tests the status flags only: apply
// switches off, then the flag mask and the flag values.
constexpr size_t MaskRecordSize = 12;
constexpr uint32_t MaintenanceFlagMask =
    MailStatus::Hold | MailStatus::Unread | MailStatus::ToUser | MailStatus::Unsent | MailStatus::Sent;

void PutShortString(uint8_t* p, std::string_view s) {
  s = s.substr(0, ShortStringSize - 1);
  p[0] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), p + 1);
}

std::string GetShortString(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string MaintainKey(const std::string& key) { return key + "\\Maintain"; }
std::string DisplayMaskKey(const std::string& key) { return key + "\\DisplayMask"; }

void ReadMasks(const TWinRegistry& store, const std::string& key, TAreaMasks& masks) {
  if (store.KeyExists(MaintainKey(key))) masks.MaintenanceMask = TStoredKey::Read(store, MaintainKey(key));
  if (store.KeyExists(DisplayMaskKey(key))) masks.DisplayMask = TStoredKey::Read(store, DisplayMaskKey(key));
}

void ReadLegacyValues(const TWinRegistry& store, const std::string& key, TAreaSettings& s) {
  s.Textgroup = store.ReadInteger(key, "Textgroup", -1);
  s.ApplyAge = store.ReadBool(key, "ApplyAge", true);
  s.ApplyNumber = store.ReadBool(key, "ApplyNumber", true);
  s.TabsToSpaces = store.ReadBool(key, "TabsToSpaces", true);
  s.NoSZ = store.ReadBool(key, "NoSZ", true);
  s.NoUmlaute = store.ReadBool(key, "NoUmlaute", true);
  s.Reflow = store.ReadBool(key, "Reflow", true);
  s.Maintain = store.ReadBool(key, "Maintain", true);
  s.Type = static_cast<uint8_t>(store.ReadInteger(key, "Type", AreaType::Echomail));
  s.Uplink = store.ReadInteger(key, "Uplink", 0);
  s.MaxNumber = store.ReadInteger(key, "MaxNumber", 1000);
  s.MaxAge = store.ReadInteger(key, "MaxAge", 90);
}
}  // namespace

TStoredKey TAreaMasks::DefaultMaintenanceMask() {
  TRegValue packed;
  packed.Kind = TRegValueKind::Binary;
  packed.Data.assign(MaskRecordSize, 0);
  PutLE32(packed.Data.data() + 4, MaintenanceFlagMask);
  TStoredKey mask;
  mask.SetValue("Packed", std::move(packed));
  return mask;
}

void TAreaSettings::CopyFromPrototype(const TAreaSettings& prototype) {
  const uint8_t type = Type;
  const int32_t uplink = Uplink;
  *this = prototype;
  Type = type;
  Uplink = uplink;
}

TAreaRecord PackAreaRecord(const TStoredArea& area) {
  const TAreaSettings& s = area.Settings;
  TAreaRecord r{};
  PutLE32(&r[Offset::MaxAge], static_cast<uint32_t>(s.MaxAge));
  PutLE32(&r[Offset::MaxNumber], static_cast<uint32_t>(s.MaxNumber));
  PutLE32(&r[Offset::Textgroup], static_cast<uint32_t>(s.Textgroup));
  PutLE32(&r[Offset::Type], s.Type);
  PutLE32(&r[Offset::Uplink], static_cast<uint32_t>(s.Uplink));
  PutShortString(&r[Offset::Name], area.Name);
  PutShortString(&r[Offset::Filename], area.Filename);
  r[Offset::TabsToSpaces] = s.TabsToSpaces;
  r[Offset::NoSZ] = s.NoSZ;
  r[Offset::NoUmlaute] = s.NoUmlaute;
  r[Offset::Reflow] = s.Reflow;
  r[Offset::ApplyAge] = s.ApplyAge;
  r[Offset::ApplyNumber] = s.ApplyNumber;
  r[Offset::Maintain] = s.Maintain;
  return r;
}

void UnpackAreaRecord(std::span<const uint8_t, AreaRecordSize> r, TStoredArea& area) {
  TAreaSettings& s = area.Settings;
  s.MaxAge = static_cast<int32_t>(GetLE32(&r[Offset::MaxAge]));
  s.MaxNumber = static_cast<int32_t>(GetLE32(&r[Offset::MaxNumber]));
  s.Textgroup = static_cast<int32_t>(GetLE32(&r[Offset::Textgroup]));
  s.Type = static_cast<uint8_t>(GetLE32(&r[Offset::Type]));
  s.Uplink = static_cast<int32_t>(GetLE32(&r[Offset::Uplink]));
  area.Name = GetShortString(&r[Offset::Name]);
  area.Filename = GetShortString(&r[Offset::Filename]);
  s.TabsToSpaces = r[Offset::TabsToSpaces] != 0;
  s.NoSZ = r[Offset::NoSZ] != 0;
  s.NoUmlaute = r[Offset::NoUmlaute] != 0;
  s.Reflow = r[Offset::Reflow] != 0;
  s.ApplyAge = r[Offset::ApplyAge] != 0;
  s.ApplyNumber = r[Offset::ApplyNumber] != 0;
  s.Maintain = r[Offset::Maintain] != 0;
}

std::string SanitizeFileName(std::string_view text) {
  std::string name(text);
  for (char& c : name)
    if (std::string_view("<>/\\:?*\"|").find(c) != std::string_view::npos) c = '.';
  return name;
}

std::string StoredAreaFileName(std::string_view text) { return SafeFileNameComponent(SanitizeFileName(text)); }

std::string AreaFileName(std::string_view text) {
  std::string name = StoredAreaFileName(text);
  if (name.front() == '.') name.front() = '_';
  return name;
}

void LoadStoredArea(const TWinRegistry& store, const std::string& key, TStoredArea& area, int32_t defaultEncoding) {
  TAreaSettings& s = area.Settings;
  if (!store.KeyExists(key)) {
    // Nothing stored: the area keeps the settings of a new area.
    s.DefaultEncoding = defaultEncoding;
    return;
  }
  area.LastRead = store.ReadInteger(key, "LastRead", 0);
  area.LastImport = store.ReadInteger(key, "LastImport", -1);
  TAreaRecord record;
  if (store.DataSize(key, "Packed") == static_cast<long>(AreaRecordSize) &&
      store.ReadBinary(key, "Packed", record.size(), record.data()) == record.size()) {
    UnpackAreaRecord(record, area);
    ReadMasks(store, key, s.Masks);
  } else {
    area.Name = store.ReadString(key, "Name", area.Name);
    area.Filename = store.ReadString(key, "Filename", area.Filename);
    if (!area.Name.empty()) {
      ReadLegacyValues(store, key, s);
      ReadMasks(store, key, s.Masks);
    }
  }
  if (area.Filename.empty()) area.Filename = area.Name;
  area.Filename = StoredAreaFileName(area.Filename);
  s.RandomOrig = store.ReadBool(key, "RandomOrig", s.RandomOrig);
  s.NoRex = store.ReadBool(key, "NoRex", s.NoRex);
  s.DefaultEncoding = store.ReadInteger(key, "DefaultEncoding", defaultEncoding);
}

void SaveStoredArea(TWinRegistry& store, const std::string& key, const TStoredArea& area) {
  const TAreaSettings& s = area.Settings;
  store.WriteBool(key, "NoRex", s.NoRex);
  store.WriteBool(key, "RandomOrig", s.RandomOrig);
  TAreaRecord record = PackAreaRecord(area);
  store.WriteBinary(key, "Packed", record.size(), record.data());
  store.WriteInteger(key, "LastRead", area.LastRead);
  store.WriteInteger(key, "LastImport", area.LastImport);
  store.WriteInteger(key, "DefaultEncoding", s.DefaultEncoding);
  s.Masks.MaintenanceMask.Write(store, MaintainKey(key));
  s.Masks.DisplayMask.Write(store, DisplayMaskKey(key));
}
