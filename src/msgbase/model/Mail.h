#pragma once
// One message in memory: its header record and its stored bytes in the
// FidoNet packed-message form (FTS-0001 message header without the packet
// around it). Construction checks the bytes, so every later query stays
// inside them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/FidoAddr.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/model/MsgTime.h"

// Stored bytes that are not a packed message.
class EBrokenMessage : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// Offsets in the stored bytes.
inline constexpr size_t PackedAttributeOffset = 10;
inline constexpr size_t PackedDateOffset = 14;
inline constexpr size_t PackedDateSize = 20;
inline constexpr size_t PackedNamesOffset = 34;  // to name, from name, subject

// Bits of the packed message's attribute word.
namespace PackedAttribute {
inline constexpr uint16_t Private = 0x0001;
inline constexpr uint16_t Crash = 0x0002;
inline constexpr uint16_t FileAttached = 0x0010;
inline constexpr uint16_t KillSent = 0x0080;
inline constexpr uint16_t FileRequest = 0x0800;
}  // namespace PackedAttribute

// Key of a MSGID/REPLY serial: the number when it is exactly eight
// hexadecimal digits, else the CRC-32 of the serial with blanks trimmed.
uint32_t SerialKey(std::string_view serial);

// Where the names end and the text begins in packed-message bytes.
struct TPackedLayout {
  size_t ToNameEnd = 0;    // the NUL after the receiver's name
  size_t FromNameEnd = 0;  // the NUL after the sender's name
  size_t TextOffset = 0;   // after the subject's NUL
};
// The layout of packed-message bytes; throws EBrokenMessage for bytes that
// TMail rejects (see its constructor).
TPackedLayout PackedLayout(std::string_view bytes);
// The message text: from the text offset up to its NUL or the end of the bytes.
std::string_view PackedText(std::string_view bytes, const TPackedLayout& layout);

// TMail::GetKludgeValue and TMail::CharsetFromKludges of a message text.
std::string TextKludgeValue(std::string_view text, std::string_view name, std::string_view def);
uint8_t TextCharset(std::string_view text);

class TMail {
public:
  // Copies the bytes and the first 250 bytes of `header`; BodyPos and Status
  // become 0, BodyLength the length of the bytes and TextOffset the position
  // after the subject's NUL. Throws EBrokenMessage when the bytes end before
  // the date field or inside the names or subject, or are too long for the
  // header's fields.
  TMail(std::string_view bytes, const TMailHeader& header);

  TMailHeader Header;

  std::unique_ptr<TMail> Clone() const { return std::make_unique<TMail>(*this); }

  const std::string& Bytes() const { return bytes_; }
  // The message text: from TextOffset up to its NUL or the end of the bytes.
  std::string_view Text() const;
  // The stored bytes from the text offset to the end, the final NUL included.
  std::string_view TextBytes() const;
  std::string_view DateField() const;  // the 20 bytes at offset 14
  uint16_t Attribute() const;
  std::string_view StoredToName() const;
  std::string_view StoredFromName() const;
  std::string_view StoredSubject() const;

  bool IsEchomail() const;
  std::string FirstTextLine() const;
  // Value of the first kludge line whose name is exactly `name` (followed by
  // a colon, a blank or the line end), so "REPLY" never finds "REPLYTO".
  std::string GetKludgeValue(std::string_view name, std::string_view def) const;
  uint8_t CharsetFromKludges() const;
  void ParseIds();
  // Date written from the date field, moved to UTC when TZUTC is known;
  // all zero when the field cannot be read. Cached.
  const TMsgDateTime& ParseDateWritten() const;
  bool DateWrittenUtc() const;
  std::optional<int> TzOffset() const;
  std::string OriginText() const;
  std::string PlainText() const;
  // Text lines split at CR, LF or CR LF and decoded from Charset. With
  // `strip`, a first "TO: " or "AREA:" line and every kludge, origin, tear
  // and SEEN-BY line is left out.
  std::vector<std::u16string> TextLines(bool strip) const;
  // Names and subject of the header from the stored bytes, shortened with
  // "..." to 35, 35 and 71 bytes.
  void RefreshNames();
  // Replaces the message macros ("%origname", "%su", ...) with this
  // message's values, names and subject decoded from Charset.
  std::u16string ExpandMacros(std::u16string_view templateText) const;
  // (address, name) an answer goes to: the REPLYTO kludge, else the sender.
  std::pair<TFidoAddr, std::string> ReplyTarget() const;

private:
  std::string bytes_;
  size_t toNameEnd_ = 0;
  size_t fromNameEnd_ = 0;
  size_t textOffset_ = 0;
  mutable bool dateParsed_ = false;
  mutable bool dateUtc_ = false;
  mutable TMsgDateTime dateWritten_;
};
