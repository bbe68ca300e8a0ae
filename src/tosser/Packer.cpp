#include "tosser/Packer.h"

#include <cctype>
#include <sstream>

#include "core/WinRegistry.h"

namespace {

constexpr size_t SignatureBytes = TPacker::SignatureLength * 4;

std::string Upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The first two blank-separated words of `command`, upper-cased.
std::pair<std::string, std::string> FirstTwoWords(const std::string& command) {
  std::istringstream words(command);
  std::string first, second;
  words >> first >> second;
  return {Upper(first), Upper(second)};
}

}  // namespace

TPacker::TPacker() { Signature.fill(AnyByte); }

TPacker::~TPacker() {
  if (PropertiesWindow)
    PropertiesWindow->CloseView();
}

void TPacker::Load(const TWinRegistry& store, const std::string& key) {
  Pack = store.ReadString(key, "Pack", "");
  UnPack = store.ReadString(key, "UnPack", "");
  Offset = store.ReadInteger(key, "Offset", 0);
  uint8_t bytes[SignatureBytes];
  const size_t got = store.ReadBinary(key, "Signature", sizeof bytes, bytes);
  Signature.fill(AnyByte);
  for (size_t i = 0; i + 4 <= got; i += 4)
    Signature[i / 4] = static_cast<int32_t>(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 |
                                            uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24);
}

void TPacker::Save(TWinRegistry& store, const std::string& key) const {
  store.WriteString(key, "Pack", Pack);
  store.WriteString(key, "UnPack", UnPack);
  store.WriteInteger(key, "Offset", Offset);
  uint8_t bytes[SignatureBytes];
  for (size_t i = 0; i < Signature.size(); ++i) {
    const auto v = static_cast<uint32_t>(Signature[i]);
    for (size_t b = 0; b < 4; ++b)
      bytes[i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  store.WriteBinary(key, "Signature", sizeof bytes, bytes);
}

bool NamesIntegratedUnpacker(const std::string& unpackCommand) {
  return FirstTwoWords(unpackCommand).first == "INTEGRATED";
}

TIntegratedUnpacker IntegratedUnpackerOf(const std::string& unpackCommand) {
  const auto [first, second] = FirstTwoWords(unpackCommand);
  if (first != "INTEGRATED")
    return TIntegratedUnpacker::None;
  if (second == "UNZIP")
    return TIntegratedUnpacker::Zip;
  if (second == "UNARJ")
    return TIntegratedUnpacker::Arj;
  if (second == "UNARC")
    return TIntegratedUnpacker::Arc;
  if (second == "UNLHA")
    return TIntegratedUnpacker::Lha;
  if (second == "UNRAR")
    return TIntegratedUnpacker::Rar;
  return TIntegratedUnpacker::None;
}

bool IsIntegrated(const TPacker& packer) {
  return IntegratedUnpackerOf(packer.UnPack) != TIntegratedUnpacker::None;
}

bool SignatureMatches(const TPacker& packer, std::istream& file) {
  if (packer.Offset < 0)
    return false;
  file.clear();
  file.seekg(packer.Offset);
  if (!file || file.tellg() != std::streampos(packer.Offset))
    return false;
  char bytes[TPacker::SignatureLength];
  if (!file.read(bytes, sizeof bytes))
    return false;
  for (int i = 0; i < TPacker::SignatureLength; ++i) {
    const int32_t want = packer.Signature[i];
    if (want != TPacker::AnyByte && want != static_cast<unsigned char>(bytes[i]))
      return false;
  }
  return true;
}
