#pragma once
// A list of filters (the import or the export filters) in the order they
// are tried, with its stored form: under the list's key "Count", for n = 1
// ... Count the value "Name" + n and the subkey "Filter" + n with the
// filter's values. Texts are stored wide; older 8-bit texts are read too.
#include <string>

#include "automation/Filter.h"
#include "core/OwnedPubLst.h"

class TWinRegistry;

class TFilterList : public TOwnedPubLst<TFilter> {
public:
  static constexpr const char* ImportKey = "Import Filters";
  static constexpr const char* ExportKey = "Export Filters";

  // Replaces the contents with the list stored under `key`.
  void Load(const TWinRegistry& store, const std::string& key);
  void Save(TWinRegistry& store, const std::string& key) const;
  // Appends `filter` under its name.
  void AddFilter(const TFilter& filter);
};
