#include "outbound/OutPacket.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/AtomicFile.h"
#include "core/DateFormat.h"
#include "core/Disk.h"
#include "core/TextHelpers.h"
#include "outbound/PacketHeader.h"
#include "outbound/PacketName.h"

namespace fs = std::filesystem;

namespace {
constexpr uint8_t ProductCode = 0xFE;
// Capability word 0x0001 as its byte-swapped copy.
constexpr uint16_t CapabilityValidation = 0x0100;
// How many names are tried before giving up: more taken names in a row
// than this mean something else is wrong with the directory.
constexpr int MaxNameAttempts = 1000;
}  // namespace

TOutPacket::TOutPacket(const TFidoAddr& origin, const TFidoAddr& destination, std::string password)
    : origin_(origin), destination_(destination), password_(std::move(password)) {}

void TOutPacket::AddMail(std::unique_ptr<TMail> mail) { mails_.push_back(std::move(mail)); }

std::string TOutPacket::Bytes(const std::tm& now) const {
  TPacketHeader h;
  h.OrigNode = origin_.Node;
  h.DestNode = destination_.Node;
  h.Year = static_cast<uint16_t>(now.tm_year + 1900);
  h.Month = static_cast<uint16_t>(now.tm_mon);
  h.Day = static_cast<uint16_t>(now.tm_mday);
  h.Hour = static_cast<uint16_t>(now.tm_hour);
  h.Minute = static_cast<uint16_t>(now.tm_min);
  h.Second = static_cast<uint16_t>(std::min(now.tm_sec, 59));
  h.PacketType = PacketType2;
  h.OrigNet = origin_.Net;
  h.DestNet = destination_.Net;
  h.ProductCodeLow = ProductCode;
  std::copy_n(password_.begin(), std::min(password_.size(), h.Password.size()), h.Password.begin());
  h.OrigZone = h.OrigZoneExt = origin_.Zone;
  h.DestZone = h.DestZoneExt = destination_.Zone;
  h.CapabilityValidation = CapabilityValidation;
  h.Capability = CapabilityType2Plus;
  h.OrigPoint = origin_.Point;
  h.DestPoint = destination_.Point;
  std::string bytes(PacketHeaderSize, '\0');
  StorePacketHeader(h, reinterpret_cast<uint8_t*>(bytes.data()));
  for (const auto& mail : mails_) bytes += mail->Bytes();
  bytes.append(2, '\0');
  return bytes;
}

bool TOutPacket::WriteFile(const fs::path& path) const {
  const std::string bytes = Bytes(LocalNow());
  int fd = Disk().Open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw EIoError("create the packet", path, errno);
  }
  int failure = 0;
  for (size_t done = 0; done < bytes.size() && failure == 0;) {
    ssize_t n = Disk().Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failure = n < 0 ? errno : ENOSPC;
    else
      done += static_cast<size_t>(n);
  }
  if (failure == 0 && Disk().Sync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    Disk().Remove(path);
    throw EIoError("write the packet", path, failure);
  }
  SyncDirectory(path.parent_path());
  fileName_ = path;
  return true;
}

fs::path TOutPacket::WriteToDirectory(const fs::path& directory) const {
  for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
    fs::path path = directory / (AsciiLower(NewPacketName()) + ".pkt");
    if (WriteFile(path)) return path;
  }
  throw EIoError("create a packet in", directory, "every name tried is taken");
}
