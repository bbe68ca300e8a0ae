#pragma once
// Builder of new messages: turns addresses, names, subject and text lines
// into a TMail in the stored form, with the program's kludges, tear line,
// origin line and SEEN-BY line. Names, subject, origin text and text lines
// are wide texts, encoded in the builder's Charset when built.
//
// Control bytes other than TAB never reach the stored text, names, subject
// or origin line: they are dropped after encoding (a NUL would end the
// packed message early, a ^A would forge a kludge). Kludges are written by
// the builder alone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FidoAddr.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MsgTime.h"
#include "msgbase/text/CharsetNames.h"

// What the builder needs to know of the area a message goes to.
struct TTargetArea {
  std::string Name;
  bool Echomail = false;
};

// Finds an area by name; nullopt when there is none.
using TAreaFinder = std::function<std::optional<TTargetArea>(std::string_view name)>;

class THBMail {
public:
  std::optional<TTargetArea> TargetArea;
  TFidoAddr DestAddr;
  uint16_t Status = 0;
  std::vector<std::u16string> Lines;
  TFidoAddr OrigAddr;
  std::u16string OriginText;
  std::u16string FromName;
  std::u16string Subject;
  std::u16string ToName;
  uint8_t Charset = meIBMPC;
  std::u16string GatewayAddress;  // e-mail address written as a first "TO: " line
  std::string ReplyId;            // MSGID value of the message answered; becomes the REPLY kludge
  bool WithOrigin = true;
  bool WithTear = true;
  bool WithPid = false;
  bool WithSeenBy = true;
  uint32_t Serial = 0;  // MSGID serial of the last built message

  // The clock of the date field, the TZUTC kludge and the store macros.
  std::function<TMsgDateTime()> Now = NowLocal;
  std::function<int()> UtcOffset = UtcOffsetMinutes;

  // Copies addresses, target area, Charset, names, subject, origin text,
  // status flags and text lines; not the gateway address, the reply id nor
  // the switches.
  void Assign(const THBMail& other);
  // Prepares re-sending `mail`: netmail unless its AREA line names an area
  // `findArea` knows; kludge, tear and origin lines are left out of the text.
  void LoadFromMail(const TMail& mail, const TAreaFinder& findArea);
  // The kludge lines of a new message, each ended by CR; takes a new serial.
  std::string BuildKludges();
  // " * Origin: " + text + " (" + address + ")", at most 78 bytes.
  std::string OriginLine() const;
  // Throws EHarbinet when no target area is set.
  std::unique_ptr<TMail> Build();
  std::u16string ExpandNewMacros(std::u16string_view line) const;
  // Builds with every text line expanded by ExpandNewMacros; Lines stay as they were.
  std::unique_ptr<TMail> BuildExpanded();
};

// `line` with the name macros of a new message (%newdestname,
// %newdestfirst, %neworigname, %neworigfirst) filled in; the editor shows
// them filled as soon as the names are known. Other text stays.
std::u16string ExpandNameMacros(std::u16string_view line, const std::u16string& toName,
                                const std::u16string& fromName);

// The message that stands in for one whose stored bytes cannot be read; its
// BodyPos is -1.
std::unique_ptr<TMail> BuildFormatErrorMail(const TTargetArea& area);
