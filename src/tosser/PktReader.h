#pragma once
// Reads one type 2 packet and hands out its messages one by one, each rebuilt
// into its stored form with a header record holding the addresses, names,
// subject and area tag. A packet file is read as a stream: a buffer holds the
// current message and what the last read brought after it, so the memory one
// packet takes is bounded by its largest message, whatever its size. Every
// read is bounds-checked, and a message that runs past the end of the packet
// is never returned.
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

// A packed message that takes more bytes than this in the packet is taken
// for damage and ends the packet like a cut-off message; no FidoNet message
// comes near it, and it bounds what one packet can make the reader hold.
inline constexpr size_t MaxMessageSize = size_t{64} * 1024 * 1024;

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
  // The next message in its stored form, or nullptr at the end of the packet:
  // at the end marker, at a message type other than 2, or when the message is
  // cut off, malformed or longer than MaxMessageSize. The buffer stays valid
  // until the next call.
  const std::string* NextMessage();
  const std::string* CurrentMessage() const { return message_ ? &*message_ : nullptr; }
  // Header record of the current message: addresses, names, subject, area
  // tag, TextOffset and BodyLength; every other field is zero.
  const TMailHeader& GetMessageHeader() const { return messageHeader_; }
  // Bytes the current message took in the packet file. It exceeds the
  // stored form's length when long names or subjects were shortened.
  size_t MessageSize() const { return messageSize_; }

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

    // The next message starts at the read position.
    void BeginMessage() { start_ = position_; }
    // Moves past `count` bytes; returns the offset of the first.
    size_t Take(size_t count);
    // Moves past the bytes up to and including the next NUL; returns the
    // offset and length of the bytes before it.
    std::pair<size_t, size_t> TakeString();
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
  std::optional<std::string> ReadMessage();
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
  size_t messageSize_ = 0;
};
