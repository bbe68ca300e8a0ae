#include "msgimport/JamWriter.h"

#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/LittleEndian.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/storage/AreaFile.h"
#include "msgimport/JamLayout.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* Extensions[] = {".jhr", ".jdt", ".jdx", ".jlr"};
constexpr uint32_t NoCrc = 0xffffffff;
// Private, crash, file attached, kill/sent, hold, file request: the
// attribute bits that describe the message, not its state in a base.
constexpr uint16_t PassedAttributes = 0x0A93;

void AddSubfield(std::string& out, uint16_t id, std::string_view value) {
  uint8_t head[Jam::SubfieldHeaderSize] = {};
  PutLE16(head, id);
  PutLE32(head + 4, static_cast<uint32_t>(value.size()));
  out.append(reinterpret_cast<const char*>(head), sizeof head);
  out.append(value);
}

// "NAME: value" or "NAME value" of a kludge line without its ^A: the name,
// and the value after the separator.
std::pair<std::string_view, std::string_view> SplitKludge(std::string_view line) {
  const size_t end = line.find_first_of(": ");
  if (end == std::string_view::npos) return {line, {}};
  std::string_view value = line.substr(end + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return {line.substr(0, end), value};
}

struct TJamParts {
  std::string Subfields;
  std::string Text;
  uint32_t MsgIdCrc = NoCrc, ReplyCrc = NoCrc;
};

TJamParts Split(const TMail& mail) {
  TJamParts parts;
  bool first = true;
  for (const TMessageLine& line : SplitCrLines(mail.Text())) {
    const std::string_view text = line.Text;
    const bool firstLine = first;
    first = false;
    if (firstLine && text.starts_with("AREA:")) continue;
    if (text.starts_with("SEEN-BY: ")) {
      AddSubfield(parts.Subfields, Jam::Subfield::SeenBy2D, text.substr(9));
      continue;
    }
    if (!text.starts_with('\x01')) {
      parts.Text.append(text);
      if (!line.End.empty()) parts.Text.push_back('\r');
      continue;
    }
    const std::string_view kludge = text.substr(1);
    auto [name, value] = SplitKludge(kludge);
    if (name == "MSGID") {
      AddSubfield(parts.Subfields, Jam::Subfield::MsgId, value);
      parts.MsgIdCrc = Jam::Crc(value);
    } else if (name == "REPLY") {
      AddSubfield(parts.Subfields, Jam::Subfield::ReplyId, value);
      parts.ReplyCrc = Jam::Crc(value);
    } else if (name == "PID") {
      AddSubfield(parts.Subfields, Jam::Subfield::Pid, value);
    } else if (name == "TZUTC") {
      AddSubfield(parts.Subfields, Jam::Subfield::TzUtcInfo, value);
    } else if (name == "FLAGS") {
      AddSubfield(parts.Subfields, Jam::Subfield::Flags, value);
    } else if (name == "PATH") {
      AddSubfield(parts.Subfields, Jam::Subfield::Path2D, value);
    } else if (name != "INTL" && name != "FMPT" && name != "TOPT") {
      AddSubfield(parts.Subfields, Jam::Subfield::FtsKludge, kludge);
    }
  }
  return parts;
}

uint32_t JamAttributes(const TMail& mail) {
  const TMailHeader& h = mail.Header;
  uint32_t attribute = Jam::JamAttribute(mail.Attribute() & PassedAttributes);
  attribute |= mail.IsEchomail() ? Jam::Attr::TypeEcho : Jam::Attr::TypeNet;
  if (h.Has(MailStatus::Own)) attribute |= Jam::Attr::Local;
  // Mail waiting to be sent is local and unsent; everything else was sent
  // or received, as a tosser marks it.
  if (!h.Has(MailStatus::Unsent)) attribute |= Jam::Attr::Sent;
  if (!h.Has(MailStatus::Unread)) attribute |= Jam::Attr::Read;
  if (h.Has(MailStatus::Crash)) attribute |= Jam::Attr::Crash;
  if (h.Has(MailStatus::Hold)) attribute |= Jam::Attr::Hold;
  if (h.Has(MailStatus::FileAttached)) attribute |= Jam::Attr::FileAttach;
  if (h.Has(MailStatus::FileRequest)) attribute |= Jam::Attr::FileRequest;
  return attribute;
}

// The date written as its writer's local time, as JAM keeps it.
uint32_t LocalDateWritten(const TMail& mail) {
  const int64_t offset = mail.DateWrittenUtc() ? int64_t{mail.TzOffset().value_or(0)} * 60 : 0;
  return static_cast<uint32_t>(int64_t{mail.Header.DateWritten} + offset);
}
}  // namespace

TJamWriter::TJamWriter(fs::path base) : base_(std::move(base)) {
  std::error_code ec;
  for (const char* extension : Extensions)
    if (fs::exists(File(extension, false), ec))
      throw EIoError("Cannot write", File(extension, false), "a message base of that name exists");
  headers_ = std::make_unique<TAreaFile>(File(".jhr", true), TAreaFile::TMode::Create);
  texts_ = std::make_unique<TAreaFile>(File(".jdt", true), TAreaFile::TMode::Create);
  index_ = std::make_unique<TAreaFile>(File(".jdx", true), TAreaFile::TMode::Create);
  TAreaFile(File(".jlr", true), TAreaFile::TMode::Create).Sync();
  headerEnd_ = Jam::BaseHeaderSize;
}

TJamWriter::~TJamWriter() {
  if (finished_) return;
  headers_.reset();
  texts_.reset();
  index_.reset();
  for (const char* extension : Extensions) Disk().Remove(File(extension, true));
}

fs::path TJamWriter::File(const char* extension, bool temporary) const {
  fs::path file = base_;
  file += extension;
  if (temporary) file += ".tmp";
  return file;
}

void TJamWriter::Add(const TMail& mail) {
  const TJamParts parts = Split(mail);
  std::string subfields;
  AddSubfield(subfields, Jam::Subfield::SenderName, mail.StoredFromName());
  AddSubfield(subfields, Jam::Subfield::ReceiverName, mail.StoredToName());
  AddSubfield(subfields, Jam::Subfield::Subject, mail.StoredSubject());
  AddSubfield(subfields, Jam::Subfield::OAddress, AddrToStr(mail.Header.OrigAddr));
  if (!mail.IsEchomail()) AddSubfield(subfields, Jam::Subfield::DAddress, AddrToStr(mail.Header.DestAddr));
  subfields += parts.Subfields;

  const uint32_t number = ++count_;
  uint8_t head[Jam::MessageHeaderSize] = {};
  std::memcpy(head, Jam::Signature.data(), 4);
  PutLE16(head + Jam::HdrRevision, Jam::Revision);
  PutLE32(head + Jam::HdrSubfieldLen, static_cast<uint32_t>(subfields.size()));
  PutLE32(head + Jam::HdrMsgIdCrc, parts.MsgIdCrc);
  PutLE32(head + Jam::HdrReplyCrc, parts.ReplyCrc);
  PutLE32(head + Jam::HdrDateWritten, LocalDateWritten(mail));
  PutLE32(head + Jam::HdrDateProcessed, mail.Header.DateArrived);
  PutLE32(head + Jam::HdrMsgNum, number);
  PutLE32(head + Jam::HdrAttribute, JamAttributes(mail));
  PutLE32(head + Jam::HdrTxtOffset, static_cast<uint32_t>(textEnd_));
  PutLE32(head + Jam::HdrTxtLen, static_cast<uint32_t>(parts.Text.size()));
  PutLE32(head + Jam::HdrPasswordCrc, NoCrc);

  uint8_t record[Jam::IndexRecordSize];
  PutLE32(record, Jam::Crc(mail.StoredToName()));
  PutLE32(record + 4, static_cast<uint32_t>(headerEnd_));
  if (headerEnd_ + sizeof head + subfields.size() > UINT32_MAX || textEnd_ + parts.Text.size() > UINT32_MAX)
    throw EIoError("Cannot write", File(".jhr", false), "the base would be larger than JAM allows");
  headers_->WriteAt(headerEnd_, head, sizeof head);
  headers_->WriteAt(headerEnd_ + sizeof head, subfields.data(), subfields.size());
  headerEnd_ += sizeof head + subfields.size();
  texts_->WriteAt(textEnd_, parts.Text.data(), parts.Text.size());
  textEnd_ += parts.Text.size();
  index_->WriteAt(uint64_t{number - 1} * Jam::IndexRecordSize, record, sizeof record);
}

void TJamWriter::Finish() {
  uint8_t head[Jam::BaseHeaderSize] = {};
  std::memcpy(head, Jam::Signature.data(), 4);
  PutLE32(head + Jam::BaseDateCreated, static_cast<uint32_t>(std::time(nullptr)));
  PutLE32(head + Jam::BaseModCounter, count_);
  PutLE32(head + Jam::BaseActiveMsgs, count_);
  PutLE32(head + Jam::BasePasswordCrc, NoCrc);
  PutLE32(head + Jam::BaseMsgNum, 1);
  headers_->WriteAt(0, head, sizeof head);
  for (TAreaFile* file : {headers_.get(), texts_.get(), index_.get()}) file->Sync();
  for (const char* extension : Extensions)
    if (Disk().Rename(File(extension, true), File(extension, false)) != 0)
      throw EIoError("Cannot rename", File(extension, true), errno);
  Disk().SyncDirectory(base_.parent_path().empty() ? fs::path(".") : base_.parent_path());
  finished_ = true;
}
