/*
 * Reads one stored text, choosing how to decode it from the kind of the stored value, and returns
 * `def` when the value is absent.
 */
#include "automation/StoredText.h"

#include "core/CodePages.h"
#include "core/RegValue.h"
#include "core/WinRegistry.h"

std::u16string ReadStoredText(const TWinRegistry& store, const std::string& key, const std::string& name,
                              const std::u16string& def) {
  const TRegValue* value = store.FindValue(key, name);
  if (value == nullptr) return def;
  if (value->Kind == TRegValueKind::Binary) return store.ReadWideString(key, name, def);
  std::u16string text;
  // Each byte, taken as unsigned char so that values above 127 stay positive, indexes the
  // Windows-1252 to Unicode table.
  for (unsigned char c : store.ReadString(key, name, "")) text += Cp1252Unicode[c];
  return text;
}
