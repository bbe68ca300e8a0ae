#include "tosser/PktReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/LittleEndian.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "msgbase/text/Charset.h"
#include "msgbase/model/Mail.h"

namespace {

constexpr size_t PackedHeaderSize = 34;
constexpr size_t NameLimit = 35;
constexpr size_t SubjectLimit = 71;
// The area tag is read from at most the first 64 characters of the text.
constexpr size_t AreaLineScanLimit = 64;
constexpr size_t AreaTagLimit = 51;
// Large enough that reading costs one system call per few hundred messages.
constexpr size_t ReadBufferSize = 256 * 1024;
// A message header found by searching has the string lengths the packet
// format allows (with their NULs): to and from name 36, subject 72.
constexpr size_t PlausibleName = 36;
constexpr size_t PlausibleSubject = 72;
constexpr size_t DateSize = 20;
constexpr size_t PlausibleHead = PackedHeaderSize + 2 * PlausibleName + PlausibleSubject;

// A message that runs past the end of the packet or cannot be read.
class EMessageMalformed : public EHarbinet {
public:
  EMessageMalformed() : EHarbinet("Message malformed!") {}
};

// A name or subject longer than any message may be.
class ENameTooLong : public EHarbinet {
public:
  ENameTooLong() : EHarbinet("Name too long!") {}
};

// Closes a file descriptor when the scope ends, unless it was handed on.
class TFileCloser {
public:
  explicit TFileCloser(int fd) : fd_(fd) {}
  ~TFileCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileCloser(const TFileCloser&) = delete;
  TFileCloser& operator=(const TFileCloser&) = delete;
  int Release() { return std::exchange(fd_, -1); }

private:
  int fd_;
};

// Reads up to `size` bytes at `offset`; fewer only at the end of the file or
// on an error.
size_t ReadFully(int fd, uint8_t* out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void AppendWithNul(std::string& out, std::string_view s) {
  out.append(s);
  out.push_back('\0');
}

// Every digit run in `word` fits an address field (16 bits).
bool NumbersFitAddress(std::string_view word) {
  uint32_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') {
      value = 0;
      continue;
    }
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 0xFFFF) return false;
  }
  return true;
}

// The length of a NUL-terminated string of at most `limit` bytes (with its
// NUL) at the start of `bytes`, all of them text (none below 0x20); -1 when
// there is none.
long PlausibleString(std::span<const uint8_t> bytes, size_t limit) {
  for (size_t i = 0; i < std::min(limit, bytes.size()); ++i) {
    if (bytes[i] == 0) return static_cast<long>(i);
    if (bytes[i] < 0x20) return -1;
  }
  return -1;
}

// Whether `bytes` start like a packed message: type 2, a date of printable
// text ended by a NUL within its field, and NUL-terminated to name, from
// name and subject of the lengths the format allows.
bool LooksLikeMessage(std::span<const uint8_t> bytes) {
  if (bytes.size() < PackedHeaderSize || GetLE16(bytes.data()) != 2) return false;
  std::span<const uint8_t> date = bytes.subspan(PackedHeaderSize - DateSize, DateSize);
  const size_t dateLength = static_cast<size_t>(std::find(date.begin(), date.end(), 0) - date.begin());
  if (dateLength == 0 || dateLength == DateSize) return false;
  if (!std::all_of(date.begin(), date.begin() + static_cast<long>(dateLength), [](uint8_t c) { return c >= 0x20 && c < 0x7F; }))
    return false;
  size_t at = PackedHeaderSize;
  for (size_t limit : {PlausibleName, PlausibleName, PlausibleSubject}) {
    const long length = PlausibleString(bytes.subspan(at), limit);
    if (length < 0) return false;
    at += static_cast<size_t>(length) + 1;
  }
  return true;
}

// A FMPT/TOPT value: a decimal point number, 0 when it is none.
uint16_t PointValue(std::string_view value) {
  uint16_t point = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), point);
  if (error != std::errc() || end != value.data() + value.size()) return 0;
  return point;
}

const TMsgText Texts[] = {
    {"MSG_CannotOpen", u"Konnte Paketdatei nicht öffnen!"},
    {"MSG_BadHeader", u"Paketkopf ist beschädigt!"},
    {"MSG_UnknownType", u"Pakettyp ist unbekannt!"},
    {"MSG_OutOfMemory", u"Nicht genug Speicher!"},
    {"MSG_MessageCutNote", u"[Diese Nachricht war %s Bytes lang und wurde beim Import gekürzt.]"},
};
const TsmlMsgLangRes Messages("TMailPacket", Texts);

}  // namespace

std::u16string PacketStatusText(int status) {
  switch (status) {
    case PacketStatus::CannotOpen: return Messages.Msg("MSG_CannotOpen");
    case PacketStatus::BadHeader: return Messages.Msg("MSG_BadHeader");
    case PacketStatus::UnknownType: return Messages.Msg("MSG_UnknownType");
    case PacketStatus::OutOfMemory: return Messages.Msg("MSG_OutOfMemory");
    default: return {};
  }
}

TMailPacket::TBody::~TBody() {
  if (fd_ >= 0) ::close(fd_);
}

void TMailPacket::TBody::OpenFile(int fd, uint64_t size) {
  buffer_.resize(static_cast<size_t>(std::min<uint64_t>(size, ReadBufferSize)));
  fd_ = fd;  // only once nothing can throw: until then the caller closes it
  size_ = readEnd_ = size;
  data_ = buffer_.data();
}

void TMailPacket::TBody::OpenBytes(std::span<const uint8_t> bytes) {
  data_ = bytes.data();
  size_ = length_ = bytes.size();
}

void TMailPacket::TBody::Rewind() {
  start_ = position_ = 0;
  if (fd_ < 0) return;
  base_ = 0;
  length_ = 0;
  read_ = 0;
  readEnd_ = size_;
}

size_t TMailPacket::TBody::Take(size_t count) {
  while (length_ - position_ < count)
    if (!Refill()) throw EMessageMalformed();
  size_t offset = position_ - start_;
  position_ += count;
  return offset;
}

std::optional<std::pair<size_t, size_t>> TMailPacket::TBody::TakeString() {
  size_t scanned = position_ - start_;
  for (;;) {
    const size_t limit = std::min(length_ - start_, MaxMessageSize);
    const uint8_t* from = data_ + start_ + scanned;
    if (const void* nul = scanned < limit ? std::memchr(from, 0, limit - scanned) : nullptr) {
      size_t offset = position_ - start_;
      position_ = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data_) + 1;
      return std::pair{offset, position_ - start_ - 1 - offset};
    }
    scanned = limit;
    if (limit == MaxMessageSize) {
      position_ = start_ + limit;
      return std::nullopt;
    }
    if (!Refill()) throw EMessageMalformed();
  }
}

bool TMailPacket::TBody::SkipString() {
  for (;;) {
    start_ = position_;
    if (const void* nul = std::memchr(data_ + position_, 0, length_ - position_)) {
      start_ = position_ = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data_) + 1;
      return true;
    }
    start_ = position_ = length_;
    if (!Refill()) return false;
  }
}

std::span<const uint8_t> TMailPacket::TBody::Peek(size_t count) {
  start_ = position_;
  while (length_ - position_ < count && Refill()) {
  }
  return {data_ + position_, length_ - position_};
}

std::string_view TMailPacket::TBody::View(std::pair<size_t, size_t> string) const {
  return {reinterpret_cast<const char*>(At(string.first)), string.second};
}

bool TMailPacket::TBody::Refill() {
  if (fd_ < 0 || read_ >= readEnd_) return false;
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, length_ - start_);
    base_ += start_;
    length_ -= start_;
    position_ -= start_;
    start_ = 0;
  }
  if (length_ == buffer_.size()) {
    if (buffer_.size() >= MaxMessageSize) return false;
    buffer_.resize(std::min(buffer_.size() * 2, MaxMessageSize));
    data_ = buffer_.data();
  }
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - length_, readEnd_ - read_));
  size_t got = ReadFully(fd_, buffer_.data() + length_, wanted, PacketHeaderSize + read_);
  if (got < wanted) readEnd_ = read_ + got;
  length_ += got;
  read_ += got;
  return got > 0;
}

TMailPacket::TMailPacket(const std::filesystem::path& fileName, uint16_t defaultZone)
    : fileName_(fileName), defaultZone_(defaultZone) {
  OpenFile();
}

TMailPacket::TMailPacket(std::span<const uint8_t> bytes, uint16_t defaultZone) : defaultZone_(defaultZone) {
  if (bytes.size() < PacketHeaderSize)
    status_ = PacketStatus::BadHeader;
  else if (TakePacketHeader(bytes.data()))
    body_.OpenBytes(bytes.subspan(PacketHeaderSize));
}

bool TMailPacket::TakePacketHeader(const uint8_t* bytes) {
  packetHeader_ = LoadPacketHeader(bytes);
  if (packetHeader_.PacketType == PacketType2) return true;
  status_ = PacketStatus::UnknownType;
  return false;
}

void TMailPacket::OpenFile() {
  int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    status_ = PacketStatus::CannotOpen;
    return;
  }
  TFileCloser closer(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    status_ = PacketStatus::CannotOpen;
    return;
  }
  uint8_t header[PacketHeaderSize];
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  if (fileSize < PacketHeaderSize || ReadFully(fd, header, sizeof header, 0) < sizeof header) {
    status_ = PacketStatus::BadHeader;
    return;
  }
  if (!TakePacketHeader(header)) return;
  try {
    body_.OpenFile(fd, fileSize - PacketHeaderSize);
  } catch (const std::bad_alloc&) {
    status_ = PacketStatus::OutOfMemory;
    return;
  }
  closer.Release();
}

void TMailPacket::Rewind() {
  body_.Rewind();
  ended_ = false;
  damage_ = TPacketDamage{};
}

const std::string* TMailPacket::NextMessage() {
  message_.reset();
  messageHeader_ = TMailHeader{};
  messageSize_ = 0;
  messageCut_ = false;
  if (status_ != PacketStatus::Ok) return nullptr;
  while (!ended_) {
    const uint64_t start = body_.Position();
    std::span<const uint8_t> next = body_.Peek(3);
    if (next.empty()) {
      EndAt(false);
    } else if (next.size() == 2 && next[0] == 0 && next[1] == 0) {
      body_.Skip(2);
      EndAt(true);
    } else if (next.size() < 2 || GetLE16(next.data()) != 2) {
      SearchMessage(start);
    } else {
      try {
        message_ = ReadMessage();
        messageSize_ = body_.Position() - start;
        return &*message_;
      } catch (const EMessageMalformed&) {
        // Cut off by the end of the packet: nothing can follow it.
        Skipped(start, body_.Size());
        EndAt(false);
      } catch (const ENameTooLong&) {
        SearchMessage(start);
      } catch (const std::bad_alloc&) {
        SearchMessage(start);
      }
      message_.reset();
      messageHeader_ = TMailHeader{};
      messageCut_ = false;
    }
  }
  return nullptr;
}

void TMailPacket::SearchMessage(uint64_t from) {
  for (;;) {
    std::span<const uint8_t> bytes = body_.Peek(PlausibleHead);
    if (bytes.size() < 2 || (bytes.size() == 2 && bytes[0] == 0 && bytes[1] == 0)) break;
    if (body_.Position() > from && LooksLikeMessage(bytes)) break;
    const void* two = std::memchr(bytes.data() + 1, 2, bytes.size() - 1);
    // Without a type word in sight, the last two bytes may still be the end marker.
    body_.Skip(two ? static_cast<size_t>(static_cast<const uint8_t*>(two) - bytes.data())
                   : std::max<size_t>(1, bytes.size() - 2));
  }
  if (body_.Position() == body_.Size() - 1) body_.Skip(1);
  Skipped(from, body_.Position());
}

void TMailPacket::Skipped(uint64_t from, uint64_t to) {
  if (to <= from) return;
  if (damage_.Places++ == 0) damage_.FirstSkipped = PacketHeaderSize + from;
  damage_.SkippedBytes += to - from;
}

void TMailPacket::EndAt(bool endMarker) {
  ended_ = true;
  damage_.EndMarkerMissing = !endMarker;
}

std::string TMailPacket::ReadMessage() {
  const uint64_t messageStart = body_.Position();
  body_.BeginMessage();
  body_.Take(PackedHeaderSize);
  std::string message(reinterpret_cast<const char*>(body_.At(0)), PackedHeaderSize);
  std::string names[3];
  for (size_t i = 0; i < 3; ++i) {
    auto string = body_.TakeString();
    if (!string) throw ENameTooLong();
    names[i] = Abbreviate(body_.View(*string), i < 2 ? NameLimit : SubjectLimit);
    AppendWithNul(message, names[i]);
  }
  messageHeader_.ToName.Assign(names[0]);
  messageHeader_.FromName.Assign(names[1]);
  messageHeader_.Subject.Assign(names[2]);
  const size_t textOffset = message.size();
  TakeText(message, messageStart);
  messageHeader_.TextOffset = static_cast<uint16_t>(textOffset);
  messageHeader_.BodyLength = static_cast<uint32_t>(message.size());

  const std::string_view text = std::string_view(message).substr(textOffset, message.size() - textOffset - 1);
  if (text.substr(0, AreaPrefix.size()) == AreaPrefix)
    ReadEchomailFacts(text);
  else
    ReadNetmailFacts(text, reinterpret_cast<const uint8_t*>(message.data()));
  return message;
}

void TMailPacket::TakeText(std::string& message, uint64_t messageStart) {
  const size_t textOffset = message.size();
  const size_t textStart = body_.Taken();
  if (auto text = body_.TakeString()) {
    AppendWithNul(message, body_.View(*text));
    return;
  }
  // Longer than any message may be: the text is kept as far as it fits,
  // with a note, and the rest up to its NUL is passed without being held.
  message.append(reinterpret_cast<const char*>(body_.At(textStart)), MaxMessageSize - textStart);
  if (!body_.SkipString()) throw EMessageMalformed();
  const std::u16string note =
      Messages.Format("MSG_MessageCutNote", {NumberText(static_cast<long long>(body_.Position() - messageStart))});
  const std::string noteLine = "\r" + EncodeCharset(note, TextCharset(std::string_view(message).substr(textOffset))) + "\r";
  message.resize(std::min(message.size(), MaxMessageSize - noteLine.size() - 1));
  message += noteLine;
  message.push_back('\0');
  messageCut_ = true;
  ++damage_.CutMessages;
}

void TMailPacket::ReadEchomailFacts(std::string_view text) {
  std::string tag;
  for (size_t i = AreaPrefix.size(); i < std::min(text.size(), AreaLineScanLimit) && tag.size() < AreaTagLimit; ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x20) break;
    tag.push_back(text[i]);
  }
  tag = TrimRightCtl(TrimLeftCtl(tag));
  for (char& c : tag)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  messageHeader_.AreaTag.Assign(tag);

  // The end of the text ends the origin line too: a forwarding tosser adds a
  // line end after it, and the address must not depend on that.
  std::string origin = GetOriginLine(std::string(text) + '\r');
  size_t open = origin.rfind('(');
  size_t close = origin.rfind(')');
  if (open == std::string::npos || close == std::string::npos || open > close) return;
  // Like an INTL line, an address with a number too large for it is no address.
  std::string_view address = std::string_view(origin).substr(open + 1, close - open - 1);
  if (NumbersFitAddress(address)) StrToAddr(address, messageHeader_.OrigAddr);
}

void TMailPacket::ReadNetmailFacts(std::string_view text, const uint8_t* packedHeader) {
  messageHeader_.AreaTag.Assign("NETMAIL");
  TFidoAddr& orig = messageHeader_.OrigAddr;
  TFidoAddr& dest = messageHeader_.DestAddr;
  orig = {packetHeader_.OrigZone != 0 ? packetHeader_.OrigZone : defaultZone_, GetLE16(packedHeader + 6),
          GetLE16(packedHeader + 2), 0};
  dest = {packetHeader_.DestZone != 0 ? packetHeader_.DestZone : defaultZone_, GetLE16(packedHeader + 8),
          GetLE16(packedHeader + 4), 0};

  // An INTL line with a number too large for an address is ignored whole,
  // so that one damaged kludge neither ends the packet nor yields a
  // wrapped-around address.
  std::string intl = GetKludge(text, "INTL", "");
  if (!intl.empty() && NumbersFitAddress(intl)) {
    std::string destWord, origWord;
    ExtractWord(intl, destWord);
    ExtractWord(intl, origWord);
    StrToAddr(destWord, dest);
    StrToAddr(origWord, orig);
  }
  std::string fmpt = TrimRightCtl(TrimLeftCtl(GetKludge(text, "FMPT", "")));
  if (!fmpt.empty()) orig.Point = PointValue(fmpt);
  std::string topt = TrimRightCtl(TrimLeftCtl(GetKludge(text, "TOPT", "")));
  if (!topt.empty()) dest.Point = PointValue(topt);
}
