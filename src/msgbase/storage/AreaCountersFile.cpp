#include "msgbase/storage/AreaCountersFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "core/Crc32.h"
#include "core/Disk.h"
#include "core/LittleEndian.h"

namespace {
constexpr char Magic[4] = {'H', 'B', 'A', 'C'};
// Magic, index size, time and inode (8 bytes each), import mark, count, six
// counters, CRC-32 of everything before it.
constexpr size_t FileSize = 4 + 3 * 8 + 4 + 4 + 6 * 4 + 4;
using TBytes = std::array<uint8_t, FileSize>;

struct TIndexIdentity {
  uint64_t Size = 0, Time = 0, Inode = 0;
};

std::optional<TIndexIdentity> IdentityOf(const std::filesystem::path& index) {
  struct stat st {};
  if (::stat(index.c_str(), &st) != 0) return std::nullopt;
  return TIndexIdentity{static_cast<uint64_t>(st.st_size),
                        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                            static_cast<uint64_t>(st.st_mtim.tv_nsec),
                        static_cast<uint64_t>(st.st_ino)};
}

void PutLE64(uint8_t* p, uint64_t v) {
  PutLE32(p, static_cast<uint32_t>(v));
  PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

TBytes Encode(const TIndexIdentity& id, int32_t lastImport, const TStoredCounters& stored) {
  TBytes bytes{};
  uint8_t* p = bytes.data();
  std::memcpy(p, Magic, sizeof Magic);
  p += sizeof Magic;
  for (uint64_t v : {id.Size, id.Time, id.Inode}) {
    PutLE64(p, v);
    p += 8;
  }
  const TAreaCounters& c = stored.Counters;
  for (int32_t v : {lastImport, stored.Count, c.UnreadCount, c.ToUserCount, c.UnreadToUserCount, c.UnsentCount,
                    c.ImportedUnreadCount, c.ImportedUnreadToUserCount}) {
    PutLE32(p, static_cast<uint32_t>(v));
    p += 4;
  }
  PutLE32(p, Crc32(bytes.data(), FileSize - 4));
  return bytes;
}
}  // namespace

std::optional<TStoredCounters> ReadAreaCounters(const std::filesystem::path& file, const std::filesystem::path& index,
                                                int32_t lastImport) {
  const std::optional<TIndexIdentity> id = IdentityOf(index);
  if (!id) return std::nullopt;
  // One byte more than the file should hold tells a longer file.
  uint8_t read[FileSize + 1];
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const ssize_t got = ::read(fd, read, sizeof read);
  ::close(fd);
  if (got != static_cast<ssize_t>(FileSize)) return std::nullopt;
  TBytes bytes;
  std::memcpy(bytes.data(), read, FileSize);
  // The file belongs to the index and the mark when it holds exactly the
  // bytes that would be written for them (magic, identity, mark and CRC).
  const auto at = [&bytes](size_t offset) { return static_cast<int32_t>(GetLE32(bytes.data() + offset)); };
  constexpr size_t Numbers = 4 + 3 * 8;
  TStoredCounters stored;
  stored.Count = at(Numbers + 4);
  TAreaCounters& c = stored.Counters;
  int32_t* fields[] = {&c.UnreadCount, &c.ToUserCount, &c.UnreadToUserCount, &c.UnsentCount, &c.ImportedUnreadCount,
                       &c.ImportedUnreadToUserCount};
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = at(Numbers + 8 + 4 * i);
  if (Encode(*id, lastImport, stored) != bytes) return std::nullopt;
  return stored;
}

void WriteAreaCounters(const std::filesystem::path& file, const std::filesystem::path& index, int32_t lastImport,
                       const TStoredCounters& counters) {
  const std::optional<TIndexIdentity> id = IdentityOf(index);
  if (!id) return;
  const TBytes bytes = Encode(*id, lastImport, counters);
  const int fd = Disk().Open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One small write: a file cut short by a crash fails its length or CRC.
  [[maybe_unused]] const ssize_t written = Disk().Write(fd, bytes.data(), bytes.size());
  ::close(fd);
}
