/*
 * Loads and saves a filter list from the registry-like store. Four tables pair each stored value
 * name with a TFilter member, one table per value kind, and both LoadFilter and SaveFilter walk
 * the same tables, so every listed field is read and written under one name. Load rebuilds the
 * list between BeginUpdate and EndUpdate. Save clears the list's key first and then writes the
 * count, the names and one subkey per filter.
 */
#include "automation/FilterList.h"

#include "automation/StoredText.h"
#include "core/TextHelpers.h"
#include "core/WinRegistry.h"

namespace {

// Paths are stored as wide text and kept in memory as UTF-8.
std::string ReadPath(const TWinRegistry& store, const std::string& key, const char* name) {
  return Utf16ToUtf8(ReadStoredText(store, key, name, u""));
}

struct TFlagField {
  const char* Name;
  bool TFilter::*Member;
};

// A bool member added here is both loaded and saved with no other change.
constexpr TFlagField FlagFields[] = {
    {"ApplyOrig", &TFilter::ApplyOrig},     {"ApplyDest", &TFilter::ApplyDest}, {"ApplySubj", &TFilter::ApplySubj},
    {"ApplyText", &TFilter::ApplyText},     {"ApplyArea", &TFilter::ApplyArea}, {"ApplyType", &TFilter::ApplyType},
    {"WholeOrig", &TFilter::WholeOrig},     {"ForwardCopy", &TFilter::ForwardCopy}, {"DoCopy", &TFilter::DoCopy},
    {"DoAdd", &TFilter::DoAdd},             {"DoRem", &TFilter::DoRem},         {"DoSave", &TFilter::DoSave},
    {"DoLaunch", &TFilter::DoLaunch},       {"DoAnswer", &TFilter::DoAnswer},   {"DoKill", &TFilter::DoKill},
};

struct TTextField {
  const char* Name;
  std::u16string TFilter::*Member;
};

constexpr TTextField TextFields[] = {
    {"Orig", &TFilter::Orig},         {"Dest", &TFilter::Dest}, {"Subj", &TFilter::Subj},
    {"Text", &TFilter::Text},         {"Area", &TFilter::Area}, {"CopyArea", &TFilter::CopyArea},
    {"List", &TFilter::List},         {"UnList", &TFilter::UnList},
};

struct TPathField {
  const char* Name;
  std::string TFilter::*Member;
};

constexpr TPathField PathFields[] = {
    {"Processor", &TFilter::Processor}, {"Answer", &TFilter::Answer}, {"SaveFile", &TFilter::SaveFile}};

struct TMaskField {
  const char* Name;
  uint16_t TFilter::*Member;
};

constexpr TMaskField MaskFields[] = {{"OrigSet", &TFilter::OrigSet},
                                     {"OrigReset", &TFilter::OrigReset},
                                     {"CopySet", &TFilter::CopySet},
                                     {"CopyReset", &TFilter::CopyReset}};

// Missing values give false, empty text or 0. The integer masks are cut to 16 bits, so a stored
// 65537 becomes 1. The filter's name is not read here; Load takes it from the list's key.
TFilter LoadFilter(const TWinRegistry& store, const std::string& key) {
  TFilter f;
  for (const TFlagField& field : FlagFields) f.*field.Member = store.ReadBool(key, field.Name, false);
  for (const TTextField& field : TextFields) f.*field.Member = ReadStoredText(store, key, field.Name, u"");
  for (const TPathField& field : PathFields) f.*field.Member = ReadPath(store, key, field.Name);
  for (const TMaskField& field : MaskFields)
    f.*field.Member = static_cast<uint16_t>(store.ReadInteger(key, field.Name, 0));
  f.Type = store.ReadInteger(key, "Type", 0);
  return f;
}

void SaveFilter(const TFilter& f, TWinRegistry& store, const std::string& key) {
  for (const TFlagField& field : FlagFields) store.WriteBool(key, field.Name, f.*field.Member);
  for (const TTextField& field : TextFields) store.WriteWideString(key, field.Name, f.*field.Member);
  for (const TPathField& field : PathFields) store.WriteWideString(key, field.Name, Utf8ToUtf16(f.*field.Member));
  for (const TMaskField& field : MaskFields) store.WriteInteger(key, field.Name, f.*field.Member);
  store.WriteInteger(key, "Type", f.Type);
}

}  // namespace

void TFilterList::Load(const TWinRegistry& store, const std::string& key) {
  BeginUpdate();
  Clear();
  // Numbering starts at 1 to match the i + 1 that Save writes.
  const int32_t count = store.ReadCount(key, "Filter");
  for (int32_t n = 1; n <= count; ++n) {
    TFilter filter = LoadFilter(store, key + "\\Filter" + std::to_string(n));
    // A missing name becomes "?".
    filter.Name = ReadStoredText(store, key, "Name" + std::to_string(n), u"?");
    AddFilter(filter);
  }
  EndUpdate();
}

void TFilterList::Save(TWinRegistry& store, const std::string& key) const {
  // The whole key is deleted before writing, so the stored form holds just the current filters.
  store.DeleteKey(key);
  store.WriteInteger(key, "Count", Count());
  for (int i = 0; i < Count(); ++i) {
    const std::string n = std::to_string(i + 1);
    // The list's own name for the entry is written, which Load reads back into the filter's Name.
    store.WriteWideString(key, "Name" + n, Name(i));
    SaveFilter(*Item(i), store, key + "\\Filter" + n);
  }
}

// The filter is copied into a new owned object, so later changes to the argument do not reach the
// list.
void TFilterList::AddFilter(const TFilter& filter) { Add(filter.Name, std::make_unique<TFilter>(filter)); }
