#pragma once
// Reads one type 2 packet and hands out its messages one by one, each rebuilt
// into its stored form with a header record holding the addresses, names,
// subject and area tag. A packet file is read as a stream: a buffer holds the
// current message and what the last read brought after it, so the memory one
// packet takes is bounded by its largest message, whatever its size. Every
// read is bounds-checked, and a message that runs past the end of the packet
// is never returned.
//
// One damaged message never costs the messages behind it: a NUL inside a
// text ends that text, and wherever the bytes after a message start neither
// a message nor the final end marker, the reader searches forward for the
// next plausible message header and goes on from there. A message longer
// than MaxMessageSize is handed out shortened, with a note line saying so.
// Whatever could not be read is counted in Damage().
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "msgbase/model/MailHeader.h"
#include "outbound/PacketHeader.h"

// Outcome of opening a packet (TMailPacket::Status).
namespace PacketStatus {
inline constexpr int Ok = 0;
inline constexpr int CannotOpen = 1;
inline constexpr int BadHeader = 2;    // fewer than 58 bytes
inline constexpr int UnknownType = 3;  // packet type is not 2
inline constexpr int OutOfMemory = 4;  // no room for the read buffer
}  // namespace PacketStatus

// No stored message is longer than this: a longer one is shortened to it (no
// FidoNet message comes near it), which bounds what one packet can make the
// reader hold.
inline constexpr size_t MaxMessageSize = size_t{64} * 1024 * 1024;

// What a packet held besides whole messages and its end marker.
struct TPacketDamage {
  uint64_t SkippedBytes = 0;  // bytes that belong to no readable message
  uint64_t Places = 0;        // runs of such bytes
  uint64_t FirstSkipped = 0;  // file offset of the first of them
  uint64_t CutMessages = 0;   // messages handed out shortened to MaxMessageSize
  bool EndMarkerMissing = false;  // the packet ends without it: mail behind may be lost
  bool Any() const { return Places > 0 || CutMessages > 0 || EndMarkerMissing; }
  bool operator==(const TPacketDamage&) const = default;
};

// The fixed text shown for a Status (empty for Ok or an unknown code).
std::u16string PacketStatusText(int status);

class TMailPacket {
public:
  // Opens `fileName` and reads its header; never throws: the outcome is in
  // Status(). The file stays open until the object goes away.
  // `defaultZone` completes netmail addresses when the packet header names
  // no zone.
  explicit TMailPacket(const std::filesystem::path& fileName, uint16_t defaultZone = 2);
  // Reads a packet held in memory; `bytes` must outlive the object.
  explicit TMailPacket(std::span<const uint8_t> bytes, uint16_t defaultZone = 2);
  TMailPacket(const TMailPacket&) = delete;
  TMailPacket& operator=(const TMailPacket&) = delete;

  const std::filesystem::path& FileName() const { return fileName_; }
  int Status() const { return status_; }
  const TPacketHeader& GetPacketHeader() const { return packetHeader_; }
  // The size when opened: header plus body (the header alone when Status is
  // not Ok).
  uint64_t PacketSize() const { return PacketHeaderSize + body_.Size(); }

  void Rewind();
  // The next message in its stored form, or nullptr at the end of the packet
  // (its end marker, or the end of the file). Bytes that start no message
  // are skipped up to the next plausible message header; a message cut off
  // by the end of the file is skipped. The buffer stays valid until the next
  // call.
  const std::string* NextMessage();
  const std::string* CurrentMessage() const { return message_ ? &*message_ : nullptr; }
  // Header record of the current message: addresses, names, subject, area
  // tag, TextOffset and BodyLength; every other field is zero.
  const TMailHeader& GetMessageHeader() const { return messageHeader_; }
  // Bytes the current message took in the packet file. It exceeds the
  // stored form's length when long names, subjects or texts were shortened.
  uint64_t MessageSize() const { return messageSize_; }
  // True when the current message was longer than MaxMessageSize and is
  // handed out shortened.
  bool MessageCut() const { return messageCut_; }
  // What the messages read so far and the end of the packet, once reached,
  // showed of damage.
  const TPacketDamage& Damage() const { return damage_; }

private:
  // The packet body seen through a window that always holds the current
  // message from its first byte: the bytes themselves for a packet in
  // memory, else a buffer refilled from the file as the message needs it.
  // Offsets count from the start of the current message.
  class TBody {
  public:
    TBody() = default;
    ~TBody();
    TBody(const TBody&) = delete;
    TBody& operator=(const TBody&) = delete;

    // Reads the `size` bytes after the packet header from `fd`, which the
    // body closes when it goes away; std::bad_alloc (and `fd` left to the
    // caller) when the buffer cannot be had.
    void OpenFile(int fd, uint64_t size);
    void OpenBytes(std::span<const uint8_t> bytes);
    uint64_t Size() const { return size_; }
    void Rewind();
    // Offset of the read position in the body.
    uint64_t Position() const { return base_ + position_; }

    // The next message starts at the read position.
    void BeginMessage() { start_ = position_; }
    // Moves past `count` bytes; returns the offset of the first.
    size_t Take(size_t count);
    // Moves past the bytes up to and including the next NUL; returns the
    // offset and length of the bytes before it. Empty when the message
    // would outgrow MaxMessageSize first: the read position is then at that
    // limit.
    std::optional<std::pair<size_t, size_t>> TakeString();
    // Moves past the bytes up to and including the next NUL without keeping
    // them, nor anything taken before; false at the end of the body.
    bool SkipString();
    // The bytes from the read position to the end of the window: at least
    // `count` unless the body ends first. Bytes taken before are dropped.
    std::span<const uint8_t> Peek(size_t count);
    // Moves past `count` bytes of what Peek showed.
    void Skip(size_t count) { start_ = position_ += count; }
    // Bytes taken of the current message; valid until the next Take.
    const uint8_t* At(size_t offset) const { return data_ + start_ + offset; }
    std::string_view View(std::pair<size_t, size_t> string) const;
    size_t Taken() const { return position_ - start_; }

  private:
    // Moves the current message to the front of the buffer and reads more
    // after it, growing the buffer when the message fills it. False at the
    // end of the body, on a read error, or when the message would exceed
    // MaxMessageSize.
    bool Refill();

    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t base_ = 0;     // body offset of the window's first byte
    uint64_t readEnd_ = 0;  // how far the file may be read; cut short by a read error
    uint64_t read_ = 0;     // body bytes read from the file so far
    std::vector<uint8_t> buffer_;
    const uint8_t* data_ = nullptr;
    size_t length_ = 0;  // bytes in the window
    size_t start_ = 0;
    size_t position_ = 0;
  };

  // Takes the packet header; false (with the status set) when the packet is
  // not of type 2.
  bool TakePacketHeader(const uint8_t* bytes);
  void OpenFile();
  // Reads the message at the read position, which begins with type 2.
  std::string ReadMessage();
  // Takes the text of the message begun in `message` (at `messageStart` in
  // the body), shortening a text that would outgrow MaxMessageSize.
  void TakeText(std::string& message, uint64_t messageStart);
  // Moves to the next place where a message or the final end marker starts,
  // or to the end of the body; the bytes passed from `from` are skipped.
  void SearchMessage(uint64_t from);
  void Skipped(uint64_t from, uint64_t to);
  void EndAt(bool endMarker);
  void ReadEchomailFacts(std::string_view text);
  void ReadNetmailFacts(std::string_view text, const uint8_t* packedHeader);

  std::filesystem::path fileName_;
  uint16_t defaultZone_;
  int status_ = PacketStatus::Ok;
  TPacketHeader packetHeader_;
  TBody body_;
  bool ended_ = false;
  TMailHeader messageHeader_;
  std::optional<std::string> message_;
  uint64_t messageSize_ = 0;
  bool messageCut_ = false;
  TPacketDamage damage_;
};
