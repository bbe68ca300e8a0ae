// Feeds arbitrary bytes to the packet reader as a packet, and every message
// it returns to the message model and the duplicate key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "msgbase/model/Mail.h"
#include "tosser/DupeChecker.h"
#include "tosser/PktReader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMailPacket packet(std::span<const uint8_t>(data, size));
  Check(packet.Status() != PacketStatus::Ok || packet.PacketSize() == size);
  size_t consumed = PacketHeaderSize;
  while (const std::string* stored = packet.NextMessage()) {
    const TMailHeader& header = packet.GetMessageHeader();
    Check(header.BodyLength == stored->size());
    Check(header.TextOffset < stored->size());
    Check(packet.MessageSize() >= stored->size());
    consumed += packet.MessageSize();
    Check(consumed <= size);
    TMail mail(*stored, header);
    mail.ParseIds();
    TDupeChecker::DupeKey(mail);
  }
  // Every byte after the header is a message's, skipped, or the end marker.
  const TPacketDamage& damage = packet.Damage();
  Check(packet.Status() != PacketStatus::Ok || consumed + damage.SkippedBytes + (damage.EndMarkerMissing ? 0 : 2) == size);
  return 0;
}
