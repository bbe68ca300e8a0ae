// Feeds arbitrary bytes to the BinkP frame parser and to a BinkP core on
// either side as the remote's line, in chunks and with time passing as the
// input says. The first byte chooses the side and whether a valid
// handshake comes first, so the transfer is reached too. Frames come back
// whole, names survive escaping, and the core keeps its deadlines ahead
// of the time it is given and ends when the line closes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "../tests/comm/support/MemoryFiles.h"
#include "CoreDriver.h"
#include "comm/BinkP.h"
#include "comm/BinkPAuth.h"

namespace {

void Frames(std::string_view input) {
  TBinkPFrameParser parser;
  parser.Feed(input);
  bool malformed = false;
  for (;;) {
    std::optional<TBinkPFrame> frame = parser.Next(malformed);
    if (!frame) break;
    FuzzCheck(frame->Body.size() <= BinkPMaxFrame);
  }
  const std::string name(input.substr(0, 200));
  FuzzCheck(UnescapeBinkPName(EscapeBinkPName(name)) == name);
}

std::string Cmd(TBinkPCommand command, std::string_view argument) { return EncodeBinkPCommand(command, argument); }

void Core(uint8_t choice, std::string_view input) {
  TQLMemoryFiles files;
  files.Put(FuzzOutFile, std::string(10000, 'a'));
  TFuzzOwner<TQLBinkPEvents> owner;
  TFuzzPasswords passwords;
  const bool caller = (choice & 1) != 0;
  TQLBinkP core(caller ? TQLBinkPRole::Caller : TQLBinkPRole::Answerer, files, owner);
  core.SetIdentity({"Fuzz", "Sysop", "Here", "Fuzz/1", {caller ? "2:5020/1042.7" : "2:5020/1042"}});
  core.SetDestinationPath("/in");
  TQLBinkPOptions options;
  options.AllowUnprotected = (choice & 4) != 0;
  options.RequireCram = (choice & 8) != 0;
  core.SetOptions(options);
  core.SetRxLimits({(choice & 16) != 0 ? 5000 : 0, 0, (choice & 32) != 0 ? 20000 : 0});
  if (caller) core.SetCalled("2:5020/1042", (choice & 4) != 0 ? "" : "secret");
  else core.SetPasswords(&passwords);
  // A handshake our side accepts, when chosen: a plain password or none.
  std::string handshake;
  if ((choice & 2) != 0 && caller) {
    handshake = Cmd(TBinkPCommand::M_NUL, "VER fuzz binkp/1.1") + Cmd(TBinkPCommand::M_ADR, "2:5020/1042") +
                Cmd(TBinkPCommand::M_OK, "secure");
  } else if ((choice & 2) != 0) {
    handshake = Cmd(TBinkPCommand::M_NUL, "VER fuzz binkp/1.1") + Cmd(TBinkPCommand::M_ADR, "2:5020/1042.9") +
                Cmd(TBinkPCommand::M_PWD, "-");
  }
  DriveCore(core, input, handshake);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  Frames(input);
  Core(data[0], input);
  return 0;
}
