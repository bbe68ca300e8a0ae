// Feeds arbitrary bytes to the telnet filter in chunks the input chooses
// and checks that the data bytes it passes on do not depend on where the
// chunks were cut, that answers stay bounded by what was received, and
// that what we encode comes back unchanged through a fresh filter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CoreDriver.h"
#include "comm/TelnetFilter.h"

namespace {

std::string Decoded(std::string_view input, size_t chunk, std::string& reply) {
  TQLTelnetBinaryFilter filter;
  filter.Reset();
  std::string out;
  for (size_t at = 0; at < input.size(); at += chunk) out += filter.Decode(input.substr(at, chunk), reply);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t chunk = data[0] % 16 + 1;
  std::string wholeReply, cutReply;
  const std::string whole = Decoded(input, input.size() + 1, wholeReply);
  const std::string cut = Decoded(input, chunk, cutReply);
  FuzzCheck(whole == cut);
  FuzzCheck(whole.size() <= input.size());
  FuzzCheck(wholeReply.size() <= 3 * input.size());

  TQLTelnetBinaryFilter sender;
  sender.Reset();
  std::string reply;
  FuzzCheck(Decoded(sender.Encode(input), chunk, reply) == input);
  return 0;
}
