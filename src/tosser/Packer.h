#pragma once
// One packer: the command lines to pack (stored and edited only) and to
// unpack, and the signature that recognises its archives: eight values, one
// per byte from the offset on, each a byte that must stand there or -1 for
// any byte. The unpack command is either an external command (program and
// parameters; the archive path is appended) or one of the built-in texts
// "Integrated UnZIP", "Integrated UnARJ", "Integrated UnARC",
// "Integrated UnLHA", "Integrated UnRAR".
#include <array>
#include <cstdint>
#include <istream>
#include <string>

#include "core/ObjectView.h"

class TWinRegistry;

enum class TIntegratedUnpacker { None, Zip, Arj, Arc, Lha, Rar };

class TPacker {
public:
  static constexpr int SignatureLength = 8;
  static constexpr int32_t AnyByte = -1;
  static constexpr int32_t MaxOffset = 2048;

  TPacker();
  ~TPacker();
  TPacker(const TPacker&) = delete;
  TPacker& operator=(const TPacker&) = delete;

  TObjectView* PropertiesWindow = nullptr;  // at most one; null when none is open
  std::string Pack;
  std::string UnPack;
  int32_t Offset = 0;
  std::array<int32_t, SignatureLength> Signature;

  // Reads the packer stored under `key` (not its name): Pack, UnPack,
  // Offset (default 0) and up to eight signature values from Signature
  // (positions not stored stay -1).
  void Load(const TWinRegistry& store, const std::string& key);
  void Save(TWinRegistry& store, const std::string& key) const;
};

// The five built-in unpack commands, in the order the properties window offers them.
inline constexpr std::array<const char*, 5> IntegratedUnpackCommands = {
    "Integrated UnZIP", "Integrated UnARJ", "Integrated UnARC", "Integrated UnLHA", "Integrated UnRAR"};

// The built-in unpacker an unpack command names: its first word is
// INTEGRATED and its second UNZIP, UNARJ, UNARC, UNLHA or UNRAR (case does
// not matter); None otherwise.
TIntegratedUnpacker IntegratedUnpackerOf(const std::string& unpackCommand);
bool IsIntegrated(const TPacker& packer);
// True when the unpack command's first word is INTEGRATED, whatever follows.
bool NamesIntegratedUnpacker(const std::string& unpackCommand);

// Whether the 8 bytes at the packer's offset in `file` match its signature.
// A file too short to hold them never matches. Leaves the stream's position
// and state undefined.
bool SignatureMatches(const TPacker& packer, std::istream& file);
