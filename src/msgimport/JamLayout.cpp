#include "msgimport/JamLayout.h"

#include <array>
#include <string>
#include <utility>

#include "core/Crc32.h"

namespace Jam {
namespace {
// JAM bit, FTS-0001 bit.
constexpr std::array<std::pair<uint32_t, uint16_t>, 12> AttributeMap{{
    {Attr::Private, 0x0001},
    {Attr::Crash, 0x0002},
    {Attr::Read, 0x0004},
    {Attr::Sent, 0x0008},
    {Attr::FileAttach, 0x0010},
    {Attr::InTransit, 0x0020},
    {Attr::Orphan, 0x0040},
    {Attr::KillSent, 0x0080},
    {Attr::Local, 0x0100},
    {Attr::Hold, 0x0200},
    {Attr::FileRequest, 0x0800},
    {Attr::ReceiptReq, 0x1000},
}};
}  // namespace

uint32_t Crc(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ~Crc32(lower.data(), lower.size());
}

uint16_t FtsAttribute(uint32_t jamAttribute) {
  uint16_t fts = 0;
  for (auto [jam, bit] : AttributeMap)
    if (jamAttribute & jam) fts |= bit;
  return fts;
}

uint32_t JamAttribute(uint16_t ftsAttribute) {
  uint32_t jam = 0;
  for (auto [bit, fts] : AttributeMap)
    if (ftsAttribute & fts) jam |= bit;
  return jam;
}
}  // namespace Jam
