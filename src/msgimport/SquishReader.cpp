#include "msgimport/SquishReader.h"

#include <algorithm>
#include <cstdio>

#include "core/DateFormat.h"
#include "core/LittleEndian.h"
#include "msgbase/storage/AreaFile.h"
#include "msgimport/BaseFields.h"
#include "msgimport/ImportTexts.h"

namespace fs = std::filesystem;

namespace {
// The published Squish layout: base header, frame header, message header.
constexpr size_t BaseHeaderSize = 256;
constexpr size_t BaseBeginFrame = 104;
constexpr size_t FrameHeaderSize = 28;
constexpr uint32_t FrameId = 0xAFAE4453;
constexpr uint16_t FrameNormal = 0;
constexpr size_t XmsgSize = 238;
constexpr size_t IndexRecordSize = 12;
// Offsets in the message header.
constexpr size_t XAttr = 0, XFrom = 4, XTo = 40, XSubject = 76, XOrig = 148, XDest = 156, XDateWritten = 164,
                 XFtscDate = 218;
constexpr uint32_t AttrRead = 0x0004, AttrSent = 0x0008, AttrLocal = 0x0100;

TFidoAddr Address(const uint8_t* p) { return {GetLE16(p), GetLE16(p + 2), GetLE16(p + 4), GetLE16(p + 6)}; }

// The DOS date and time of a message header as an FTS-0001 date field.
std::string DosDate(const uint8_t* p) {
  const uint16_t date = GetLE16(p), time = GetLE16(p + 2);
  const int month = (date >> 5) & 0x0f;
  if (month < 1 || month > 12) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", date & 0x1f, ShortMonthName(month),
                (1980 + (date >> 9)) % 100, time >> 11, (time >> 5) & 0x3f, (time & 0x1f) * 2);
  return text;
}

// Control information ("\x01MSGID: ...\x01PID: ...") as kludge lines.
std::string KludgeLines(std::string_view control) {
  std::string lines;
  size_t at = 0;
  while (at < control.size()) {
    size_t end = control.find('\x01', at + 1);
    if (end == std::string_view::npos) end = control.size();
    std::string_view kludge = control.substr(at, end - at);
    if (kludge.starts_with('\x01')) kludge.remove_prefix(1);
    kludge = kludge.substr(0, kludge.find('\0'));
    if (!kludge.empty()) lines += "\x01" + std::string(kludge) + "\r";
    at = end;
  }
  return lines;
}
}  // namespace

TSquishReader::TSquishReader(const fs::path& base, TDamageSink damaged) : damaged_(std::move(damaged)) {
  data_ = std::make_unique<TAreaFile>(BaseFile(base, ".sqd"), TAreaFile::TMode::Read);
  dataSize_ = data_->Size();
  uint8_t head[BaseHeaderSize];
  if (!data_->ReadAt(0, head, sizeof head) || GetLE16(head) != BaseHeaderSize)
    throw EBaseFormat(ImportText("MSG_NoSquishHeader", {BaseFile(base, ".sqd").string()}));
  std::error_code ec;
  if (fs::exists(BaseFile(base, ".sqi"), ec)) {
    index_ = std::make_unique<TAreaFile>(BaseFile(base, ".sqi"), TAreaFile::TMode::Read);
    indexRecords_ = index_->Size() / IndexRecordSize;
  } else {
    damaged_(BaseFile(base, ".sqi").filename().string(), ImportText("MSG_SquishIndexMissing"));
    nextFrame_ = GetLE32(head + BaseBeginFrame);
  }
}

TSquishReader::~TSquishReader() = default;

bool TSquishReader::NextFrame(uint64_t& frame) {
  if (index_) {
    if (nextRecord_ >= indexRecords_) return false;
    uint8_t record[IndexRecordSize];
    if (!index_->ReadAt(nextRecord_++ * IndexRecordSize, record, sizeof record)) return false;
    frame = GetLE32(record);
    return true;
  }
  // A link that leads back or outside ends the chain.
  if (nextFrame_ < BaseHeaderSize || nextFrame_ >= dataSize_ || !visited_.insert(nextFrame_).second) return false;
  frame = nextFrame_;
  uint8_t head[FrameHeaderSize];
  nextFrame_ = data_->ReadAt(frame, head, sizeof head) ? GetLE32(head + 4) : 0;
  return true;
}

bool TSquishReader::Next(TImportedMessage& message) {
  uint64_t frame = 0;
  while (NextFrame(frame)) {
    ++number_;
    message = {};
    if (ReadFrame(frame, message)) return true;
  }
  return false;
}

bool TSquishReader::ReadFrame(uint64_t frame, TImportedMessage& message) {
  const std::string name = ImportText("MSG_Message", {std::to_string(number_)});
  uint8_t head[FrameHeaderSize];
  if (frame < BaseHeaderSize || frame > dataSize_ - std::min<uint64_t>(dataSize_, FrameHeaderSize) ||
      !data_->ReadAt(frame, head, sizeof head)) {
    damaged_(name, ImportText("MSG_FrameOutside"));
    return false;
  }
  if (GetLE32(head) != FrameId) {
    damaged_(name, ImportText("MSG_NoFrame", {std::to_string(frame)}));
    return false;
  }
  if (GetLE16(head + 24) != FrameNormal) return false;  // free or unfinished frames hold no message
  const uint32_t length = GetLE32(head + 16);
  const uint32_t control = GetLE32(head + 20);
  if (length > MaxImportedText || length < XmsgSize || control > length - XmsgSize ||
      length > dataSize_ - frame - FrameHeaderSize) {
    damaged_(name, ImportText("MSG_LengthsPast"));
    return false;
  }
  std::string bytes(length, '\0');
  if (!data_->ReadAt(frame + FrameHeaderSize, bytes.data(), length)) {
    damaged_(name, ImportText("MSG_Unreadable"));
    return false;
  }
  const auto* x = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint32_t attribute = GetLE32(x + XAttr);
  message.Number = number_;
  message.FromName = FieldText(x + XFrom, 36);
  message.ToName = FieldText(x + XTo, 36);
  message.Subject = FieldText(x + XSubject, 72);
  message.OrigAddr = Address(x + XOrig);
  message.DestAddr = Address(x + XDest);
  message.DateText = FieldText(x + XFtscDate, 20);
  if (message.DateText.size() < 15) message.DateText = DosDate(x + XDateWritten);
  message.Attribute = static_cast<uint16_t>(attribute);
  message.Read = (attribute & AttrRead) != 0;
  message.Sent = (attribute & AttrSent) != 0;
  message.Local = (attribute & AttrLocal) != 0;
  const std::string_view rest = std::string_view(bytes).substr(XmsgSize);
  const std::string_view text = rest.substr(control);
  message.Text = KludgeLines(rest.substr(0, control)) + std::string(text.substr(0, text.find('\0')));
  return true;
}
