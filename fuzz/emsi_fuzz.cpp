// Feeds arbitrary bytes to the EMSI_DAT reader and to an EMSI core on
// either side as the remote's line, in chunks and with time passing as
// the input says. The first byte chooses the side, the protocols and
// whether a valid handshake comes first, so the chosen protocol's batches
// are reached too. A packet read back is the one built from its fields;
// the core keeps its deadlines ahead of the time it is given and ends
// when the line closes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../tests/comm/support/MemoryFiles.h"
#include "CoreDriver.h"
#include "comm/Emsi.h"

namespace {

void Dat(std::string_view input) {
  TEmsiData data;
  size_t used = 0;
  std::string reason;
  if (ReadEmsiDat(input, data, used, reason) != TEmsiDatCheck::Good) return;
  FuzzCheck(used <= input.size());
  TEmsiData again;
  size_t usedAgain = 0;
  const std::string body = EmsiDatBody(data);
  FuzzCheck(ReadEmsiDat(body, again, usedAgain, reason) == TEmsiDatCheck::Good || body.size() > 0xFFFF + 9);
}

TEmsiData Remote(bool caller, std::vector<std::string> codes) {
  TEmsiData data;
  data.Addresses = {caller ? "2:5020/1042" : "2:5020/1042.7"};
  data.Password = caller ? "" : "secret";
  data.Compatibility = std::move(codes);
  data.MailerName = "Fuzz";
  return data;
}

void Core(uint8_t choice, std::string_view input) {
  TQLMemoryFiles files;
  files.Put(FuzzOutFile, std::string(10000, 'a'));
  TFuzzOwner<TQLEmsiEvents> owner;
  TFuzzPasswords passwords;
  const bool caller = (choice & 1) != 0;
  TQLEmsi core(caller ? TQLEmsiRole::Caller : TQLEmsiRole::Answerer, files, owner);
  TEmsiData own;
  own.Addresses = {caller ? "2:5020/1042.7" : "2:5020/1042"};
  core.SetOwnData(own);
  TQLEmsiOptions options;
  options.Hydra = (choice & 4) != 0;
  options.ZedZap = (choice & 8) != 0;
  options.AllowUnprotected = (choice & 16) != 0;
  core.SetOptions(options);
  core.SetDestinationPath("/in");
  core.SetPartKey("2:5020/1042");
  core.SetRxLimits({(choice & 32) != 0 ? 5000 : 0, 0, 0});
  if (caller) core.SetCalled("2:5020/1042", "secret");
  else core.SetPasswords(&passwords);
  // A handshake our side accepts, when chosen; the protocol then runs.
  std::string handshake;
  if ((choice & 2) != 0) {
    const std::vector<std::string> codes =
        caller ? std::vector<std::string>{options.Hydra ? "HYD" : options.ZedZap ? "ZAP" : "ZMO"}
               : std::vector<std::string>{"HYD", "ZAP", "ZMO"};
    handshake = std::string(caller ? "**EMSI_REQA77E\r" : "") + "**EMSI_ACKA490\r" +
                EmsiDatPacket(Remote(caller, codes));
  }
  DriveCore(core, input, handshake);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  Dat(input);
  Core(data[0], input);
  return 0;
}
