#include "msgimport/JamReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/LittleEndian.h"
#include "msgbase/storage/AreaFile.h"
#include "msgimport/BaseFields.h"
#include "msgimport/ImportTexts.h"
#include "msgimport/JamLayout.h"

namespace fs = std::filesystem;

namespace {
// No message header of any JAM writer comes near this many subfield bytes.
constexpr uint32_t MaxSubfieldBytes = 1u << 20;
constexpr size_t SearchChunk = 64 * 1024;

std::string Number(uint64_t n) { return std::to_string(n); }

// An address subfield's text ("2:5020/1042.3@fidonet") as an address.
TFidoAddr SubfieldAddress(std::string_view text) {
  TFidoAddr addr;
  StrToAddr(text.substr(0, text.find('@')), addr);
  return addr;
}

// The text of a message rebuilt from its subfields and its stored text.
struct TSubfields {
  std::string Kludges, SeenBy, Path;
};

// Reads the subfields of one header into `message` and `parts`; false when
// one runs past the header's subfield bytes.
bool ReadSubfields(std::string_view bytes, TImportedMessage& message, TSubfields& parts) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < Jam::SubfieldHeaderSize) return false;
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const uint16_t id = GetLE16(head);
    const uint32_t length = GetLE32(head + 4);
    at += Jam::SubfieldHeaderSize;
    if (length > bytes.size() - at) return false;
    std::string_view value = bytes.substr(at, length);
    value = value.substr(0, value.find('\0'));
    at += length;
    const std::string text(value);
    switch (id) {
      case Jam::Subfield::OAddress: message.OrigAddr = SubfieldAddress(value); break;
      case Jam::Subfield::DAddress: message.DestAddr = SubfieldAddress(value); break;
      case Jam::Subfield::SenderName: message.FromName = text; break;
      case Jam::Subfield::ReceiverName: message.ToName = text; break;
      case Jam::Subfield::Subject: message.Subject = text; break;
      case Jam::Subfield::MsgId: parts.Kludges += "\x01MSGID: " + text + "\r"; break;
      case Jam::Subfield::ReplyId: parts.Kludges += "\x01REPLY: " + text + "\r"; break;
      case Jam::Subfield::Pid: parts.Kludges += "\x01PID: " + text + "\r"; break;
      case Jam::Subfield::Flags: parts.Kludges += "\x01" "FLAGS " + text + "\r"; break;
      case Jam::Subfield::TzUtcInfo: parts.Kludges += "\x01TZUTC: " + text + "\r"; break;
      case Jam::Subfield::FtsKludge: parts.Kludges += "\x01" + text + "\r"; break;
      case Jam::Subfield::SeenBy2D: parts.SeenBy += "SEEN-BY: " + text + "\r"; break;
      case Jam::Subfield::Path2D: parts.Path += "\x01PATH: " + text + "\r"; break;
      default: break;  // file names, trace and binary data have no place in a stored message
    }
  }
  return true;
}
}  // namespace

TJamReader::TJamReader(const fs::path& base, std::string_view userName, TDamageSink damaged)
    : base_(base), damaged_(std::move(damaged)) {
  headers_ = std::make_unique<TAreaFile>(BaseFile(base, ".jhr"), TAreaFile::TMode::Read);
  texts_ = std::make_unique<TAreaFile>(BaseFile(base, ".jdt"), TAreaFile::TMode::Read);
  headerSize_ = headers_->Size();
  textSize_ = texts_->Size();
  uint8_t head[Jam::BaseHeaderSize];
  if (!headers_->ReadAt(0, head, sizeof head) || std::memcmp(head, Jam::Signature.data(), 4) != 0)
    throw EBaseFormat(ImportText("MSG_NoJamHeader", {BaseFile(base, ".jhr").string()}));
  pos_ = Jam::BaseHeaderSize;
  std::error_code ec;
  if (!fs::exists(BaseFile(base, ".jdx"), ec))
    damaged_(BaseFile(base, ".jdx").filename().string(), ImportText("MSG_JamIndexMissing"));
  lastRead_ = ReadLastRead(BaseFile(base, ".jlr"), userName);
}

TJamReader::~TJamReader() = default;

uint32_t TJamReader::ReadLastRead(const fs::path& file, std::string_view userName) const {
  std::error_code ec;
  if (userName.empty() || !fs::exists(file, ec)) return 0;
  const uint32_t crc = Jam::Crc(userName);
  TAreaFile lastread(file, TAreaFile::TMode::Read);
  std::vector<uint8_t> chunk(Jam::LastReadRecordSize * 4096);
  const uint64_t records = lastread.Size() / Jam::LastReadRecordSize;
  for (uint64_t first = 0; first < records; first += 4096) {
    const uint64_t count = std::min<uint64_t>(4096, records - first);
    if (!lastread.ReadAt(first * Jam::LastReadRecordSize, chunk.data(), count * Jam::LastReadRecordSize)) break;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* record = chunk.data() + i * Jam::LastReadRecordSize;
      if (GetLE32(record) == crc) return GetLE32(record + 8);
    }
  }
  return 0;
}

bool TJamReader::Next(TImportedMessage& message) {
  while (pos_ < headerSize_) {
    uint64_t next = 0;
    message = {};
    const bool read = ReadAt(message, next);
    pos_ = next;
    if (read) return true;
  }
  return false;
}

uint64_t TJamReader::FindSignature(uint64_t from) const {
  std::vector<char> chunk(SearchChunk);
  while (from < headerSize_) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(SearchChunk, headerSize_ - from));
    if (!headers_->ReadAt(from, chunk.data(), size)) break;
    const std::string_view view(chunk.data(), size);
    const size_t found = view.find(Jam::Signature);
    if (found != std::string_view::npos) return from + found;
    // A signature may straddle two chunks.
    if (size < Jam::Signature.size()) break;
    from += size - (Jam::Signature.size() - 1);
  }
  return headerSize_;
}

bool TJamReader::ReadAt(TImportedMessage& message, uint64_t& next) {
  const std::string where = ImportText("MSG_HeaderAt", {Number(pos_)});
  uint8_t head[Jam::MessageHeaderSize];
  if (headerSize_ - pos_ < Jam::MessageHeaderSize || !headers_->ReadAt(pos_, head, sizeof head)) {
    damaged_(where, ImportText("MSG_EndsInHeader"));
    next = headerSize_;
    return false;
  }
  if (std::memcmp(head, Jam::Signature.data(), 4) != 0) {
    next = FindSignature(pos_ + 1);
    damaged_(where, ImportText("MSG_NoSignature", {Number(next - pos_)}));
    return false;
  }
  const uint32_t number = GetLE32(head + Jam::HdrMsgNum);
  const std::string name = ImportText("MSG_Message", {Number(number)});
  const uint32_t subfieldLen = GetLE32(head + Jam::HdrSubfieldLen);
  if (subfieldLen > MaxSubfieldBytes || subfieldLen > headerSize_ - pos_ - Jam::MessageHeaderSize) {
    next = FindSignature(pos_ + 1);
    damaged_(name, ImportText("MSG_FieldsPastEnd"));
    return false;
  }
  next = pos_ + Jam::MessageHeaderSize + subfieldLen;
  const uint32_t attribute = GetLE32(head + Jam::HdrAttribute);
  if (attribute & Jam::Attr::Deleted) return false;

  std::string subfields(subfieldLen, '\0');
  TSubfields parts;
  if (!headers_->ReadAt(pos_ + Jam::MessageHeaderSize, subfields.data(), subfieldLen) ||
      !ReadSubfields(subfields, message, parts)) {
    damaged_(name, ImportText("MSG_FieldPastHeader"));
    return false;
  }
  const uint32_t textOffset = GetLE32(head + Jam::HdrTxtOffset);
  const uint32_t textLen = GetLE32(head + Jam::HdrTxtLen);
  if (textLen > MaxImportedText) {
    damaged_(name, ImportText("MSG_TextTooLong", {Number(textLen)}));
    return false;
  }
  if (uint64_t{textOffset} + textLen > textSize_) {
    damaged_(name, ImportText("MSG_TextPastEnd"));
    return false;
  }
  std::string text(textLen, '\0');
  if (!texts_->ReadAt(textOffset, text.data(), textLen)) {
    damaged_(name, ImportText("MSG_Unreadable"));
    return false;
  }
  message.Text = parts.Kludges + text.substr(0, text.find('\0')) + parts.SeenBy + parts.Path;
  message.Number = number;
  message.DateWritten = GetLE32(head + Jam::HdrDateWritten);
  if (message.DateWritten == 0) message.DateWritten = GetLE32(head + Jam::HdrDateProcessed);
  message.Attribute = Jam::FtsAttribute(attribute);
  message.Read = (attribute & Jam::Attr::Read) != 0 || (lastRead_ != 0 && number <= lastRead_);
  message.Sent = (attribute & Jam::Attr::Sent) != 0;
  message.Local = (attribute & Jam::Attr::Local) != 0;
  return true;
}
