// Feeds arbitrary bytes to the Hydra packet parser and to a Hydra core as
// the remote's line, in chunks and with time passing as the input says,
// and checks that every packet framed under the input's options comes back
// whole, and that the core keeps its deadlines ahead of the time it is
// given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../tests/comm/support/MemoryFiles.h"
#include "CoreDriver.h"
#include "comm/Hydra.h"

namespace {

// The parser alone; then a packet framed with the same options comes
// back whole behind whatever the input left.
void Parser(std::string_view input, uint32_t options) {
  THParser parser;
  parser.SetOptions(options);
  parser.Feed(input);
  THPacket packet;
  while (parser.Next(packet)) FuzzCheck(packet.Payload.size() <= THParser::MaxPacket);
  if (packet.Kind == THPacket::TKind::Abort) return;
  const std::string payload(input.substr(0, 2048));
  parser.Feed(std::string(5, 'x') + HFrame(THType::Data, payload, options));
  bool found = false;
  while (parser.Next(packet)) found |= packet.Kind == THPacket::TKind::Packet && packet.Payload == payload;
  FuzzCheck(found || packet.Kind == THPacket::TKind::Abort);
}

void Core(std::string_view input) {
  TQLMemoryFiles files;
  files.Put(FuzzOutFile, std::string(10000, 'a'));
  TFuzzOwner<> owner;
  TQLHydra core(files, owner);
  core.SetDestinationPath("/in");
  DriveCore(core, input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  Parser(input, (data[0] & 0x1F) | ((data[0] & 0x20) != 0 ? HOptC32 : 0) | ((data[0] & 0x40) != 0 ? HOptAsc : 0) |
                    ((data[0] & 0x80) != 0 ? HOptUue : 0));
  Core(input);
  return 0;
}
