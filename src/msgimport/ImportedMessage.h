#pragma once
// One message as another program's message base holds it, read into the
// facts this program stores: names, addresses, date, flags and the whole
// text (kludges, body, SEEN-BY and PATH lines, CR line ends). The readers of
// foreign bases hand out these; ToStoredMail turns one into the stored form
// the toss stores.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Errors.h"
#include "core/FidoAddr.h"

class TMail;

// A base that cannot be read at all (its header is not what it must be).
class EBaseFormat : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// No message of a foreign base is taken longer than this; the readers skip
// (and name) a longer one, so one damaged size field never costs the memory.
inline constexpr uint32_t MaxImportedText = 16u << 20;

struct TImportedMessage {
  uint32_t Number = 0;  // the message's number in its base
  std::string FromName, ToName, Subject;
  TFidoAddr OrigAddr, DestAddr;
  // The FTS-0001 date field as stored ("01 Jan 26  12:00:00"), or empty
  // when the base keeps the date as a number only (DateWritten).
  std::string DateText;
  uint32_t DateWritten = 0;  // seconds since 1970, local time of the writer
  uint16_t Attribute = 0;    // FTS-0001 attribute word
  bool Read = false;
  bool Sent = false;
  bool Local = false;
  std::string Text;  // kludges, body, SEEN-BY and PATH lines; CR line ends
};

// Where a reader names what it could not read: the message (its number or
// file) and why. The rest of the base is read on.
using TDamageSink = std::function<void(const std::string& message, const std::string& reason)>;

// Reads the messages of one base one at a time; memory stays bounded by
// the message at hand.
class TBaseReader {
public:
  virtual ~TBaseReader() = default;
  // The next message that could be read; false at the end of the base.
  virtual bool Next(TImportedMessage& message) = 0;
};

// The FTS-0001 date field of `seconds` ("14 Dec 26  21:39:13").
std::string FtsDateText(uint32_t seconds);

// The message in the stored form of an area named `areaTag`: echomail gets
// its AREA line, netmail keeps its addresses in the header. Flags: Imported,
// Unread unless read, Sent, Own for local mail, Crash, Hold, file attach.
// Local mail that was never sent is not marked for sending: an old base's
// leftovers are never sent on a guess.
std::unique_ptr<TMail> ToStoredMail(const TImportedMessage& message, const std::string& areaTag, bool echomail);
