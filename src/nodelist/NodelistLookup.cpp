#include "nodelist/NodelistLookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/LittleEndian.h"

namespace fs = std::filesystem;

namespace {
int OpenReadOnly(const fs::path& file) { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC); }

// Reads exactly `size` bytes at `offset`, or fewer at the end of the file;
// returns how many.
size_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}
}  // namespace

TNodelistLookup::~TNodelistLookup() { CloseFiles(); }

fs::path TNodelistLookup::SetIndexDirectory(const fs::path& dir) {
  fs::path absolute = (fs::absolute(dir) / "").lexically_normal();
  if (absolute != dir_) {
    dir_ = absolute;
    Open();
  }
  return dir_;
}

bool TNodelistLookup::Open() {
  std::lock_guard lock(mutex_);
  if (busy_ > 0) {
    pending_ = true;
    return count_ > 0;
  }
  return OpenFiles();
}

bool TNodelistLookup::Close() {
  std::lock_guard lock(mutex_);
  if (busy_ > 0) return false;
  CloseFiles();
  return true;
}

void TNodelistLookup::BeginUse() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void TNodelistLookup::EndUse() {
  std::lock_guard lock(mutex_);
  if (busy_ > 0 && --busy_ == 0 && pending_) OpenFiles();
}

void TNodelistLookup::CloseFiles() {
  CloseFd(addresses_);
  for (int& fd : indexes_) CloseFd(fd);
  for (int& fd : data_) CloseFd(fd);
  count_ = 0;
}

bool TNodelistLookup::OpenFiles() {
  pending_ = false;
  CloseFiles();
  if (dir_.empty()) return false;
  const fs::path set = CurrentIndexSet(dir_);
  addresses_ = OpenReadOnly(set / IndexFile::Addresses);
  for (TTextKind kind : TextKinds) {
    indexes_[static_cast<int>(kind)] = OpenReadOnly(set / IndexFileName(kind));
    data_[static_cast<int>(kind)] = OpenReadOnly(set / DataFileName(kind));
  }
  const int64_t size = addresses_ >= 0 ? SizeOf(addresses_) : -1;
  bool valid = size >= 0 && size % IndexFile::RecordSize == 0 &&
               size / IndexFile::RecordSize <= static_cast<int64_t>(INT32_MAX);
  for (int i = 0; valid && i < 4; ++i)
    valid = SizeOf(indexes_[i]) == size / 8 && SizeOf(data_[i]) >= 0;
  if (!valid) {
    CloseFiles();
    return false;
  }
  count_ = static_cast<int>(size / IndexFile::RecordSize);
  return true;
}

bool TNodelistLookup::ReadRecord(int pos, TRecord& record) const {
  if (pos < 0 || pos >= count_) return false;
  uint8_t bytes[IndexFile::RecordSize];
  if (ReadAt(addresses_, bytes, sizeof bytes, uint64_t(pos) * IndexFile::RecordSize) != sizeof bytes) return false;
  record.Addr = LoadFidoAddr(bytes);
  for (int k = 0; k < 4; ++k) record.Offsets[k] = GetLE32(bytes + 8 + 4 * k);
  record.Type = GetLE32(bytes + 24);
  return true;
}

std::string TNodelistLookup::ReadText(TTextKind kind, uint32_t offset) const {
  char bytes[IndexFile::TextRead];
  const size_t n = ReadAt(data_[static_cast<int>(kind)], bytes, sizeof bytes, offset);
  std::string_view text(bytes, n);
  const size_t cr = text.find('\r');
  return cr == std::string_view::npos ? std::string() : std::string(text.substr(0, cr));
}

int TNodelistLookup::FindAddress(TFidoAddr addr) const {
  int lo = 0, hi = count_ - 1;
  TRecord record;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (!ReadRecord(mid, record)) return -1;
    if (record.Addr == addr) return mid;
    if (AddrGreater(record.Addr, addr))
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

TFidoAddr TNodelistLookup::AddressAt(int pos) const {
  TRecord record;
  return ReadRecord(pos, record) ? record.Addr : TFidoAddr{};
}

std::string TNodelistLookup::TextAt(int pos, TTextKind kind) const {
  TRecord record;
  return ReadRecord(pos, record) ? ReadText(kind, record.Offsets[static_cast<int>(kind)]) : std::string();
}

std::string TNodelistLookup::NameAt(int pos) const { return TextAt(pos, TTextKind::Names); }
std::string TNodelistLookup::SysopAt(int pos) const { return TextAt(pos, TTextKind::Sysops); }
std::string TNodelistLookup::LocationAt(int pos) const { return TextAt(pos, TTextKind::Cities); }
std::string TNodelistLookup::MiscAt(int pos) const { return TextAt(pos, TTextKind::Misc); }

int TNodelistLookup::TypeAt(int pos) const {
  TRecord record;
  return ReadRecord(pos, record) && record.Type < 127 ? static_cast<int>(record.Type) : 127;
}

uint32_t TNodelistLookup::OffsetAt(int pos, TTextKind kind) const {
  TRecord record;
  return ReadRecord(pos, record) ? record.Offsets[static_cast<int>(kind)] : 127;
}

std::string TNodelistLookup::TextByRank(TTextKind kind, int rank, uint32_t* offset) const {
  uint8_t bytes[IndexFile::OffsetSize];
  const bool ok = rank >= 0 && rank < count_ &&
                  ReadAt(indexes_[static_cast<int>(kind)], bytes, sizeof bytes,
                         uint64_t(rank) * IndexFile::OffsetSize) == sizeof bytes;
  const uint32_t at = ok ? GetLE32(bytes) : 127;
  if (offset) *offset = at;
  return ok ? ReadText(kind, at) : std::string();
}
