#pragma once
// Reads one type 2 packet from the inbound and hands out its messages one by
// one, each rebuilt into its stored form with a header record holding the
// addresses, names, subject and area tag. The whole packet is read into
// memory when the object is made; every later read is bounds-checked against
// it, and a message that runs past the end of the packet is never returned.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/MailHeader.h"
#include "tosser/PacketHeader.h"

// Outcome of opening a packet (TMailPacket::Status).
namespace PacketStatus {
inline constexpr int Ok = 0;
inline constexpr int CannotOpen = 1;
inline constexpr int BadHeader = 2;    // fewer than 58 bytes
inline constexpr int UnknownType = 3;  // packet type is not 2
inline constexpr int OutOfMemory = 4;
inline constexpr int Truncated = 5;    // the body could not be read whole
inline constexpr int TooLarge = 6;     // larger than MaxPacketSize
}  // namespace PacketStatus

// No packet from a FidoNet link comes near this; a larger file is refused
// before anything of it is held in memory.
inline constexpr uint64_t MaxPacketSize = uint64_t{256} * 1024 * 1024;

// The fixed text shown for a Status (empty for Ok or an unknown code).
std::u16string PacketStatusText(int status);

class TMailPacket {
public:
  // Opens and reads `fileName`; never throws: the outcome is in Status().
  // `defaultZone` completes netmail addresses when the packet header names
  // no zone.
  explicit TMailPacket(const std::filesystem::path& fileName, uint16_t defaultZone = 2);

  const std::filesystem::path& FileName() const { return fileName_; }
  int Status() const { return status_; }
  const TPacketHeader& GetPacketHeader() const { return packetHeader_; }
  // The file size: header plus body.
  uint64_t PacketSize() const { return PacketHeaderSize + body_.size(); }

  void Rewind();
  // The next message in its stored form, or nullptr at the end of the packet:
  // at the end marker, at a message type other than 2, or when the message is
  // cut off or malformed. The buffer stays valid until the next call.
  const std::string* NextMessage();
  const std::string* CurrentMessage() const { return message_ ? &*message_ : nullptr; }
  // Header record of the current message: addresses, names, subject, area
  // tag, TextOffset and BodyLength; every other field is zero.
  const TMailHeader& GetMessageHeader() const { return messageHeader_; }
  // Bytes the current message took in the packet file. It exceeds the
  // stored form's length when long names or subjects were shortened.
  size_t MessageSize() const { return messageSize_; }

private:
  void Open();
  std::optional<std::string> ReadMessage();
  void ReadEchomailFacts(std::string_view text);
  void ReadNetmailFacts(std::string_view text, const uint8_t* packedHeader);

  std::filesystem::path fileName_;
  uint16_t defaultZone_;
  int status_ = PacketStatus::Ok;
  TPacketHeader packetHeader_;
  std::vector<uint8_t> body_;
  size_t position_ = 0;
  bool ended_ = false;
  TMailHeader messageHeader_;
  std::optional<std::string> message_;
  size_t messageSize_ = 0;
};
