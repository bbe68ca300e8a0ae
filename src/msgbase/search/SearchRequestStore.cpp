/*
 * Moves search requests between TSearchRequest and a key of the configuration store. LoadRequest
 * and SaveRequest handle the flags block and delegate each text and date criterion to its own
 * subkey. Loading accepts the current form and older forms; saving writes only the current form
 * and deletes the older string values it replaces. RequestFromStoredKey and StoredKeyFromRequest
 * reuse the same two routines by copying a TStoredKey under the "Request" key of a separate
 * TWinRegistry instance.
 */
#include "msgbase/search/SearchRequestStore.h"

#include <array>

#include "core/CodePages.h"
#include "core/LittleEndian.h"
#include "core/WinRegistry.h"

namespace {
constexpr size_t PackedSize = 12;
constexpr size_t LegacyStringSize = 258;
const std::string Scratch = "Request";

std::u16string FromSingleByte(std::string_view bytes) {
  std::u16string text;
  // Each byte is mapped through the Cp1252Unicode table, giving one UTF-16 unit per byte.
  for (unsigned char c : bytes) text += Cp1252Unicode[c];
  return text;
}

std::string Sub(const std::string& key, const char* name) { return key + "\\" + name; }

void LoadString(const TWinRegistry& store, const std::string& key, const char* name, TSearchString& s) {
  const std::string sub = Sub(key, name);
  // The order of precedence is WideText, then the single-byte Text value, then the legacy packed
  // value. When none of the three is present, `s` keeps every field it had.
  if (store.ValueExists(sub, "WideText") || store.ValueExists(sub, "Text")) {
    s.Text = store.ValueExists(sub, "WideText") ? store.ReadWideString(sub, "WideText", {})
                                                : FromSingleByte(store.ReadString(sub, "Text", {}));
    // The current values serve as defaults, so a missing switch does not reset the criterion.
    s.CaseSensitive = store.ReadBool(sub, "CaseSensitive", s.CaseSensitive);
    s.SubstringMatch = store.ReadBool(sub, "SubstringMatch", s.SubstringMatch);
    return;
  }
  const std::string packedName = std::string(name) + ".packed";
  // The legacy value must be exactly 258 bytes and must be read whole, or the criterion is left
  // unchanged.
  std::array<uint8_t, LegacyStringSize> p{};
  if (store.DataSize(key, packedName) != static_cast<long>(p.size()) ||
      store.ReadBinary(key, packedName, p.size(), p.data()) != p.size())
    return;
  s.CaseSensitive = p[0] != 0;
  // Byte 1 holds the text length and the text starts at byte 2. A length of at most 255 ends at
  // byte 256, so the read stays within the 258 bytes, and byte 257 holds the substring switch.
  s.Text = FromSingleByte(std::string_view(reinterpret_cast<const char*>(&p[2]), p[1]));
  s.SubstringMatch = p[257] != 0;
}

void SaveString(TWinRegistry& store, const std::string& key, const char* name, const TSearchString& s) {
  const std::string sub = Sub(key, name);
  store.WriteWideString(sub, "WideText", s.Text);
  store.WriteBool(sub, "CaseSensitive", s.CaseSensitive);
  store.WriteBool(sub, "SubstringMatch", s.SubstringMatch);
  // Deleting both older forms leaves only the subkey form behind, so a later load cannot pick up
  // stale text.
  store.DeleteValue(sub, "Text");
  store.DeleteValue(key, std::string(name) + ".packed");
}

void LoadDate(const TWinRegistry& store, const std::string& key, const char* name, TDateSearch& d) {
  const std::string sub = Sub(key, name);
  // Missing values default to 0 rather than to the request's current values, so a date criterion
  // that is not stored becomes Any with no bounds. A Mode above 255 is cut to its low byte.
  d.Mode = static_cast<uint8_t>(store.ReadInteger(sub, "Mode", 0));
  d.Limit = store.ReadInteger(sub, "Limit", 0);
  d.Start = static_cast<uint32_t>(store.ReadInteger(sub, "Start", 0));
  d.End = static_cast<uint32_t>(store.ReadInteger(sub, "End", 0));
}

void SaveDate(TWinRegistry& store, const std::string& key, const char* name, const TDateSearch& d) {
  const std::string sub = Sub(key, name);
  store.WriteInteger(sub, "Mode", d.Mode);
  store.WriteInteger(sub, "Limit", d.Limit);
  // Example: Start 3,000,000,000 is written as -1,294,967,296, and the cast in LoadDate turns it
  // back into 3,000,000,000.
  store.WriteInteger(sub, "Start", static_cast<int32_t>(d.Start));
  store.WriteInteger(sub, "End", static_cast<int32_t>(d.End));
}
}  // namespace

void LoadRequest(const TWinRegistry& store, const std::string& key, TSearchRequest& r) {
  std::array<uint8_t, PackedSize> p{};
  // Only a value of exactly 12 bytes that reads whole counts as the packed form; any other length
  // falls back to the separate values.
  if (store.DataSize(key, "Packed") == static_cast<long>(p.size()) &&
      store.ReadBinary(key, "Packed", p.size(), p.data()) == p.size()) {
    // The layout is four switch bytes, then the flag mask and flag values as little-endian 32-bit
    // words at offsets 4 and 8.
    r.ApplyReceiver = p[0] != 0;
    r.ApplySender = p[1] != 0;
    r.ApplySubject = p[2] != 0;
    r.ApplyText = p[3] != 0;
    r.FlagMask = GetLE32(&p[4]);
    r.FlagValues = GetLE32(&p[8]);
  } else {
    // The separate older values use the request's current values as defaults.
    r.FlagValues = static_cast<uint32_t>(store.ReadInteger(key, "Flags", static_cast<int32_t>(r.FlagValues)));
    r.FlagMask = static_cast<uint32_t>(store.ReadInteger(key, "FlagMask", static_cast<int32_t>(r.FlagMask)));
    r.ApplyReceiver = store.ReadBool(key, "ApplyDestination", r.ApplyReceiver);
    r.ApplySender = store.ReadBool(key, "ApplyOrigin", r.ApplySender);
    r.ApplySubject = store.ReadBool(key, "ApplySubject", r.ApplySubject);
    r.ApplyText = store.ReadBool(key, "ApplyText", r.ApplyText);
  }
  LoadString(store, key, "Destination", r.Destination);
  LoadString(store, key, "Origin", r.Origin);
  LoadString(store, key, "Subject", r.Subject);
  LoadString(store, key, "Text", r.Text);
  LoadDate(store, key, "CreationDate", r.CreationDate);
  LoadDate(store, key, "TossDate", r.TossDate);
}

void SaveRequest(TWinRegistry& store, const std::string& key, const TSearchRequest& r) {
  std::array<uint8_t, PackedSize> p{};
  // The Show switches are not stored, so on loading they come from the request passed in.
  p[0] = r.ApplyReceiver;
  p[1] = r.ApplySender;
  p[2] = r.ApplySubject;
  p[3] = r.ApplyText;
  PutLE32(&p[4], r.FlagMask);
  PutLE32(&p[8], r.FlagValues);
  store.WriteBinary(key, "Packed", p.size(), p.data());
  SaveString(store, key, "Destination", r.Destination);
  SaveString(store, key, "Origin", r.Origin);
  SaveString(store, key, "Subject", r.Subject);
  SaveString(store, key, "Text", r.Text);
  SaveDate(store, key, "CreationDate", r.CreationDate);
  SaveDate(store, key, "TossDate", r.TossDate);
}

TSearchRequest RequestFromStoredKey(const TStoredKey& stored, TSearchRequest defaults) {
  TWinRegistry scratch;
  // The stored key is copied under "Request" so that LoadRequest can read it like any other key.
  // `defaults` supplies every value, including the Show switches, that the key does not hold.
  stored.Write(scratch, Scratch);
  LoadRequest(scratch, Scratch, defaults);
  return defaults;
}

TStoredKey StoredKeyFromRequest(const TStoredKey& stored, const TSearchRequest& request) {
  TWinRegistry scratch;
  // The old key is written first, so values that SaveRequest does not touch survive in the key
  // that is read back.
  stored.Write(scratch, Scratch);
  SaveRequest(scratch, Scratch, request);
  return TStoredKey::Read(scratch, Scratch);
}
