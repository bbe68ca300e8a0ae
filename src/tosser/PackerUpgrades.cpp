#include "tosser/PackerUpgrades.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/WinRegistry.h"
#include "tosser/PckList.h"

namespace {

constexpr const char* UpdatesKey = "Updates";
constexpr const char* StandardPackersMarker = "Standard Packers";

struct TStandardPacker {
  const char16_t* Name;
  const char* Pack;
  const char* UnPack;
  std::array<int32_t, TPacker::SignatureLength> Signature;
};

constexpr int32_t X = TPacker::AnyByte;

const std::array<TStandardPacker, 5> StandardPackers = {{
    {u"ARJ", "arj a", "Integrated UnARJ", {0x60, 0xEA, X, X, X, X, X, X}},
    {u"LHArc", "lha a", "Integrated UnLHA", {X, X, 0x2D, 0x6C, 0x68, X, 0x2D, X}},
    {u"PKZip", "pkzip a", "Integrated UnZIP", {0x50, 0x4B, X, X, X, X, X, X}},
    {u"PKArc", "pkarc -a", "Integrated UnARC", {0x1A, X, X, X, X, X, X, X}},
    {u"RAR", "rar a -r", "Integrated UnRAR", {0x52, 0x61, 0x72, X, X, X, X, X}},
}};

const TStandardPacker& Standard(const std::u16string& name) {
  for (const TStandardPacker& s : StandardPackers)
    if (name == s.Name)
      return s;
  throw std::logic_error("no standard packer of that name");
}

TPacker& AddStandard(TPckList& packers, const TStandardPacker& s) {
  auto packer = std::make_unique<TPacker>();
  packer->Pack = s.Pack;
  packer->UnPack = s.UnPack;
  packer->Signature = s.Signature;
  TPacker& ref = *packer;
  packers.Add(s.Name, std::move(packer));
  return ref;
}

}  // namespace

void ApplyPackerUpgrades(TPckList& packers, TWinRegistry& store) {
  if (!store.ReadBool(UpdatesKey, StandardPackersMarker, false)) {
    for (const TStandardPacker& s : StandardPackers)
      if (!packers.FindPacker(s.Name))
        AddStandard(packers, s);
  } else {
    const std::pair<const char*, const char16_t*> integrated[] = {
        {"Integrated UnARJ", u"ARJ"}, {"Integrated UnLHA", u"LHArc"}, {"Integrated UnRAR", u"RAR"}};
    for (const auto& [marker, name] : integrated) {
      if (store.ReadBool(UpdatesKey, marker, false))
        continue;
      TPacker* packer = packers.FindPacker(name);
      if (!packer)
        packer = &AddStandard(packers, Standard(name));
      packer->UnPack = marker;
    }
  }

  // Runs after the creation above as well, so a fresh profile stores the same
  // pack command that every later start would give it.
  if (TPacker* zip = packers.FindPacker(u"PKZip"); zip && zip->Pack == "pkzip a")
    zip->Pack = "pkzip";

  for (const char* marker : {StandardPackersMarker, "Integrated UnZIP", "Integrated UnARJ", "Integrated UnLHA",
                             "Integrated UnRAR", "Integrated Packers"})
    store.WriteBool(UpdatesKey, marker, true);
}
