#pragma once
// The JAM message base layout (JAM-001): the fixed base header of the
// .jhr file, the message header, subfield ids, attribute bits, the index
// and lastread records, and the CRC JAM keeps of names and ids.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Jam {
inline constexpr std::string_view Signature{"JAM\0", 4};
inline constexpr size_t BaseHeaderSize = 1024;
inline constexpr size_t MessageHeaderSize = 76;
inline constexpr size_t SubfieldHeaderSize = 8;
inline constexpr size_t IndexRecordSize = 8;
inline constexpr size_t LastReadRecordSize = 16;
inline constexpr uint16_t Revision = 1;

// Offsets in the base header.
inline constexpr size_t BaseDateCreated = 4, BaseModCounter = 8, BaseActiveMsgs = 12, BasePasswordCrc = 16,
                        BaseMsgNum = 20;
// Offsets in the message header.
inline constexpr size_t HdrRevision = 4, HdrSubfieldLen = 8, HdrTimesRead = 12, HdrMsgIdCrc = 16,
                        HdrReplyCrc = 20, HdrReplyTo = 24, HdrReply1st = 28, HdrReplyNext = 32,
                        HdrDateWritten = 36, HdrDateReceived = 40, HdrDateProcessed = 44, HdrMsgNum = 48,
                        HdrAttribute = 52, HdrAttribute2 = 56, HdrTxtOffset = 60, HdrTxtLen = 64,
                        HdrPasswordCrc = 68, HdrCost = 72;

namespace Subfield {
inline constexpr uint16_t OAddress = 0, DAddress = 1, SenderName = 2, ReceiverName = 3, MsgId = 4, ReplyId = 5,
                          Subject = 6, Pid = 7, Trace = 8, FtsKludge = 2000, SeenBy2D = 2001, Path2D = 2002,
                          Flags = 2003, TzUtcInfo = 2004;
}

namespace Attr {
inline constexpr uint32_t Local = 0x00000001, InTransit = 0x00000002, Private = 0x00000004, Read = 0x00000008,
                          Sent = 0x00000010, KillSent = 0x00000020, Hold = 0x00000080, Crash = 0x00000100,
                          FileRequest = 0x00001000, FileAttach = 0x00002000, ReceiptReq = 0x00010000,
                          Orphan = 0x00040000, TypeLocal = 0x00800000, TypeEcho = 0x01000000,
                          TypeNet = 0x02000000, Deleted = 0x80000000;
}

// JAM's CRC-32 of a name or id: of the text in lower case, without the
// final complement of the common CRC-32.
uint32_t Crc(std::string_view text);

// The FTS-0001 attribute word of JAM attribute bits, and back.
uint16_t FtsAttribute(uint32_t jamAttribute);
uint32_t JamAttribute(uint16_t ftsAttribute);
}  // namespace Jam
