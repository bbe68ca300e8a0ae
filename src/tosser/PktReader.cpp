#include "tosser/PktReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/TextHelpers.h"
#include "msgbase/LittleEndian.h"

namespace {

constexpr size_t PackedHeaderSize = 34;
constexpr size_t NameLimit = 35;
constexpr size_t SubjectLimit = 71;
// The area tag is read from at most the first 64 characters of the text.
constexpr size_t AreaLineScanLimit = 64;
constexpr size_t AreaTagLimit = 51;

// A message that runs past the end of the packet or cannot be read.
class EMessageMalformed : public EHarbinet {
public:
  EMessageMalformed() : EHarbinet("Message malformed!") {}
};

// Closes a file descriptor when the scope ends.
class TFileCloser {
public:
  explicit TFileCloser(int fd) : fd_(fd) {}
  ~TFileCloser() { ::close(fd_); }
  TFileCloser(const TFileCloser&) = delete;
  TFileCloser& operator=(const TFileCloser&) = delete;

private:
  int fd_;
};

// Reads up to `size` bytes; fewer only at the end of the file or on an error.
size_t ReadFully(int fd, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Bounds-checked reads from the packet body at a moving position.
class TBodyCursor {
public:
  TBodyCursor(const std::vector<uint8_t>& body, size_t& position) : body_(body), position_(position) {}

  const uint8_t* Take(size_t count) {
    if (body_.size() - position_ < count) throw EMessageMalformed();
    const uint8_t* p = body_.data() + position_;
    position_ += count;
    return p;
  }

  // The bytes up to the next NUL, which is consumed but not returned.
  std::string_view TakeString() {
    const uint8_t* start = body_.data() + position_;
    const void* nul = std::memchr(start, 0, body_.size() - position_);
    if (nul == nullptr) throw EMessageMalformed();
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - start);
    position_ += length + 1;
    return {reinterpret_cast<const char*>(start), length};
  }

private:
  const std::vector<uint8_t>& body_;
  size_t& position_;
};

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

// A FMPT/TOPT value: a decimal point number, 0 when it is none.
uint16_t PointValue(std::string_view value) {
  uint16_t point = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), point);
  if (error != std::errc() || end != value.data() + value.size()) return 0;
  return point;
}

}  // namespace

std::u16string PacketStatusText(int status) {
  switch (status) {
    case PacketStatus::CannotOpen: return u"Konnte Paketdatei nicht öffnen!";
    case PacketStatus::BadHeader: return u"Paketkopf ist beschädigt!";
    case PacketStatus::UnknownType: return u"Pakettyp ist unbekannt!";
    case PacketStatus::OutOfMemory: return u"Nicht genug Speicher!";
    case PacketStatus::Truncated: return u"Paketdatei ist beschädigt!";
    case PacketStatus::TooLarge: return u"Paketdatei ist zu groß!";
    default: return {};
  }
}

TMailPacket::TMailPacket(const std::filesystem::path& fileName, uint16_t defaultZone)
    : fileName_(fileName), defaultZone_(defaultZone) {
  Open();
  if (status_ != PacketStatus::Ok) body_.clear();
  Rewind();
}

void TMailPacket::Open() {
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
  if (static_cast<uint64_t>(info.st_size) > MaxPacketSize) {
    status_ = PacketStatus::TooLarge;
    return;
  }
  uint8_t header[PacketHeaderSize];
  if (ReadFully(fd, header, sizeof header) < sizeof header) {
    status_ = PacketStatus::BadHeader;
    return;
  }
  packetHeader_ = LoadPacketHeader(header);
  if (packetHeader_.PacketType != PacketType2) {
    status_ = PacketStatus::UnknownType;
    return;
  }
  size_t bodyLength = static_cast<size_t>(info.st_size) - PacketHeaderSize;
  try {
    body_.resize(bodyLength);
  } catch (const std::bad_alloc&) {
    status_ = PacketStatus::OutOfMemory;
    return;
  }
  if (ReadFully(fd, body_.data(), bodyLength) < bodyLength) status_ = PacketStatus::Truncated;
}

void TMailPacket::Rewind() {
  position_ = 0;
  ended_ = false;
}

const std::string* TMailPacket::NextMessage() {
  message_.reset();
  messageHeader_ = TMailHeader{};
  messageSize_ = 0;
  if (status_ != PacketStatus::Ok || ended_) return nullptr;
  size_t start = position_;
  // A message that is cut off or cannot be held ends the packet like the
  // end marker does; the messages before it stand.
  try {
    message_ = ReadMessage();
  } catch (const EMessageMalformed&) {
    message_.reset();
  } catch (const std::bad_alloc&) {
    message_.reset();
  }
  if (!message_) {
    messageHeader_ = TMailHeader{};
    ended_ = true;
    return nullptr;
  }
  messageSize_ = position_ - start;
  return &*message_;
}

std::optional<std::string> TMailPacket::ReadMessage() {
  TBodyCursor cursor(body_, position_);
  const uint8_t* packedHeader = cursor.Take(2);
  // The end marker (type 0) or any other type ends the packet.
  if (GetLE16(packedHeader) != 2) return std::nullopt;
  cursor.Take(PackedHeaderSize - 2);
  std::string toName = Abbreviate(cursor.TakeString(), NameLimit);
  std::string fromName = Abbreviate(cursor.TakeString(), NameLimit);
  std::string subject = Abbreviate(cursor.TakeString(), SubjectLimit);
  std::string_view text = cursor.TakeString();

  messageHeader_.ToName.Assign(toName);
  messageHeader_.FromName.Assign(fromName);
  messageHeader_.Subject.Assign(subject);
  size_t textOffset = PackedHeaderSize + toName.size() + 1 + fromName.size() + 1 + subject.size() + 1;
  messageHeader_.TextOffset = static_cast<uint16_t>(textOffset);
  messageHeader_.BodyLength = static_cast<uint32_t>(textOffset + text.size() + 1);

  std::string message;
  message.reserve(messageHeader_.BodyLength);
  message.append(reinterpret_cast<const char*>(packedHeader), PackedHeaderSize);
  AppendWithNul(message, toName);
  AppendWithNul(message, fromName);
  AppendWithNul(message, subject);
  AppendWithNul(message, text);

  if (text.substr(0, AreaPrefix.size()) == AreaPrefix)
    ReadEchomailFacts(text);
  else
    ReadNetmailFacts(text, packedHeader);
  return message;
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
  if (open != std::string::npos && close != std::string::npos && open < close)
    StrToAddr(std::string_view(origin).substr(open + 1, close - open - 1), messageHeader_.OrigAddr);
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
