#pragma once
// The configuration store: a typed tree of keys and values under one root
// key, persisted as one REGEDIT4-style text file. Key paths are relative to
// the root, separated by "\", compared without regard to case. Values keep
// their kind; a read of the wrong kind yields the caller's default and is
// logged. Nothing touches the disk until Save().
//
// Threads: the store has no lock. The settings model uses it on the
// user-interface thread (a headless command: its one thread); workers never
// read or write it, they get copies of the values they need.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/RegValue.h"

// A registry export or store file that cannot be read. The text names the
// file (when known) and the line once: "FILE:LINE: reason".
class ERegistryFormat : public EHarbinet {
public:
  ERegistryFormat(const std::string& file, int line, const std::string& reason);
  int Line() const { return line_; }

private:
  int line_;
};

class ERegistryIo : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

class TRegKey;

// The root path the program's configuration lives under.
inline constexpr const char* HarbinetRootKey = "Software\\Fallowmere\\Harbinet";

class TWinRegistry {
public:
  explicit TWinRegistry(std::string rootPath = HarbinetRootKey);
  ~TWinRegistry();
  TWinRegistry(const TWinRegistry&) = delete;
  TWinRegistry& operator=(const TWinRegistry&) = delete;

  const std::string& RootPath() const { return rootPath_; }

  std::string ReadString(const std::string& key, const std::string& name, const std::string& def) const;
  void WriteString(const std::string& key, const std::string& name, const std::string& text);
  std::u16string ReadWideString(const std::string& key, const std::string& name, const std::u16string& def) const;
  void WriteWideString(const std::string& key, const std::string& name, const std::u16string& text);
  int32_t ReadInteger(const std::string& key, const std::string& name, int32_t def) const;
  void WriteInteger(const std::string& key, const std::string& name, int32_t value);
  bool ReadBool(const std::string& key, const std::string& name, bool def) const;
  void WriteBool(const std::string& key, const std::string& name, bool value);
  size_t ReadBinary(const std::string& key, const std::string& name, size_t size, void* buffer) const;
  void WriteBinary(const std::string& key, const std::string& name, size_t size, const void* buffer);
  bool ValueExists(const std::string& key, const std::string& name) const;
  bool KeyExists(const std::string& key) const;
  // Size in bytes of the value (a text's length without terminator, 4 for an
  // integer); -1 when the key does not exist, 0 when the value does not.
  long DataSize(const std::string& key, const std::string& name) const;
  void DeleteValue(const std::string& key, const std::string& name);
  void DeleteKey(const std::string& key);
  std::vector<std::string> SubKeys(const std::string& key) const;
  std::vector<std::string> ValueNames(const std::string& key) const;
  // How many items a reader of the counted list in `key` builds: `Count`,
  // limited to 0 ... MaxListCount and then to the last item that is stored
  // (the subkey or value `itemPrefix`N with the highest N not above Count),
  // so that a Count without its items creates nothing. A missing item below
  // the last one is read with its defaults and keeps its place: others refer
  // to items by position. Every limit is logged.
  static constexpr int32_t MaxListCount = 65535;
  int32_t ReadCount(const std::string& key, const std::string& itemPrefix) const;
  void ReadStringList(const std::string& key, std::vector<std::string>& list) const;
  void WriteStringList(const std::string& key, const std::vector<std::string>& list);
  void ReadWideStringList(const std::string& key, std::vector<std::u16string>& list) const;
  void WriteWideStringList(const std::string& key, const std::vector<std::u16string>& list);
  // Removes the subkeys `prefix`N and the values "Item"N above `count` that a
  // shorter list left behind (lists are written items first, Count last).
  // An empty prefix removes values only.
  void RemoveItemsAbove(const std::string& key, const std::string& prefix, int count);

  // Raw access for import, export and tests.
  const TRegValue* FindValue(const std::string& key, const std::string& name) const;
  void SetValue(const std::string& key, const std::string& name, const TRegValue& value);

  // Persistence. Load replaces the whole tree with the file's content (a
  // missing file gives an empty tree; a malformed one leaves the tree as it
  // was). Save writes the tree atomically (temporary file, fsync, rename)
  // with mode 0600; a symbolic link stays and its target is replaced. A
  // file that already holds the tree, with mode 0600, is not written again.
  void Load(const std::filesystem::path& file);
  void Save(const std::filesystem::path& file) const;

  // REGEDIT4 text of the whole tree, and its parser. Import accepts REGEDIT4
  // and the UTF-16LE "Windows Registry Editor Version 5.00" form with keys
  // under the root only, and merges them into this tree only when the whole
  // text parsed (ERegistryFormat naming `file` and the line otherwise).
  std::string ExportText() const;
  void ImportText(const std::string& bytes, const std::string& file = {});

private:
  std::string rootPath_;
  std::unique_ptr<TRegKey> root_;
};
