// Feeds arbitrary bytes to the ZModem frame parser and to a ZModem core
// sending or receiving, as the remote's line, in chunks and with time
// passing as the input says. The first byte chooses the direction and
// whether the receiver is first offered a file. Subpackets stay within
// their bound and the core keeps its deadlines ahead of the time it is given and ends when
// the line closes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../tests/comm/support/MemoryFiles.h"
#include "CoreDriver.h"
#include "comm/ZModem.h"

namespace {

void Parser(std::string_view input) {
  TZParser parser;
  parser.Feed(input);
  TZFrame frame;
  while (parser.Next(frame)) FuzzCheck(frame.Data.size() <= TZParser::MaxSubpacket);
}

void Core(uint8_t choice, std::string_view input) {
  TQLMemoryFiles files;
  files.Put(FuzzOutFile, std::string(10000, 'a'));
  TFuzzOwner<> owner;
  const bool send = (choice & 1) != 0;
  TQLZModem core(send ? TQLZModemDirection::Send : TQLZModemDirection::Receive, files, owner);
  TQLZModemOptions options;
  options.ZedZap = (choice & 4) != 0;
  core.SetOptions(options);
  core.SetDestinationPath("/in");
  core.SetRxLimits({(choice & 8) != 0 ? 5000 : 0, 0, 0});
  std::string offer;
  if ((choice & 2) != 0 && !send) {
    offer = ZBinaryHeader(TZHeader::Flags(TZType::ZFILE, ZCResum), true, {}) +
            ZSubpacket(std::string("a.pkt\0" "3000 0\0", 13), TZEnd::ZCRCW, true, {}) +
            ZBinaryHeader(TZHeader::At(TZType::ZDATA, 0), true, {});
  }
  DriveCore(core, input, offer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  Parser(input);
  Core(data[0], input);
  return 0;
}
