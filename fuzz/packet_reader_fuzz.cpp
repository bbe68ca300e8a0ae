// Feeds arbitrary bytes to the packet reader as a packet file, and every
// message it returns to the message model and the duplicate key.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "msgbase/Mail.h"
#include "tosser/DupeChecker.h"
#include "tosser/PktReader.h"

namespace {

// The input lives in an anonymous memory file, named through /proc.
int InputFile() {
  static int fd = ::memfd_create("packet", 0);
  return fd;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = InputFile();
  Check(fd >= 0 && ::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
  TMailPacket packet("/proc/self/fd/" + std::to_string(fd));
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
  return 0;
}
