#pragma once
// A message being written: what the composition commands prepare, what the
// message editor shows and changes, and what saving builds and stores. A
// plain value: it holds no area, lock or window, names areas by name, so it
// may be kept while a person types, copied, and handed to a worker.
//
// Who fills what:
// - The composition commands (Compose.h) fill every field for their
//   command; the editor then lets the user change them.
// - Saving (DraftSave.h) reads all but Command, Origins, AllowAreaChange and
//   Focus, and never changes the draft: after a failed save the same draft
//   can be saved again, nothing of the user's text is lost.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/compose/UplinkChoice.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/text/CharsetNames.h"

enum class TDraftMode { Netmail, Echomail };

// The command that made the draft.
enum class TDraftCommand { New, Reply, ReplyByNetmail, Comment, Forward, Change };

// The field the editor focuses first; the caret of the text is at its start.
enum class TDraftFocus { Text, Receiver, Subject };

// The stored message a change replaces: its index when the change began
// and its index record then, by which saving recognises it again.
struct TReplacedMessage {
  int Index = -1;
  TMailHeader Record;
};

struct TDraft {
  TDraftCommand Command = TDraftCommand::New;
  // Netmail is built for the area "NETMAIL" (area tag, text conversions)
  // with INTL/FMPT/TOPT and PID; echomail for its area with AREA, tear,
  // origin and SEEN-BY lines.
  TDraftMode Mode = TDraftMode::Echomail;
  // The area the message is stored into (the name it has in the area list).
  std::string Area;
  // The echo area the editor offers for echomail; may be set in netmail
  // mode (a netmail answer to an echomail message). Empty: none.
  std::string EchoArea;
  // Whether the editor lets the user choose another write area (not for a change).
  bool AllowAreaChange = true;
  // The sender's network identity; saving refuses a draft without one.
  std::optional<TDraftUplink> Uplink;
  // Character set code of the message (meIBMPC ... meCP10000, meUTF8 for
  // any text); never below meIBMPC.
  uint8_t Charset = meIBMPC;
  // Where Charset came from: the area's settings, the answered or changed
  // message's own, the one the list shows the forwarded message in, or the
  // user's choice in the editor.
  enum class TCharsetSource { Area, Message, Shown, Chosen };
  TCharsetSource CharsetSource = TCharsetSource::Area;
  // Status flags: saving keeps Crash, FileAttached and Own and adds Unsent.
  uint16_t Flags = MailStatus::Own | MailStatus::Unsent;
  std::u16string FromName;
  std::u16string ToName;
  std::u16string Subject;
  // The receiver address as typed; parsed when saving netmail ("2:240/5853.1").
  std::string ToAddress;
  // E-mail address a gateway message goes to; used in netmail when
  // UseGateway is set and it is not empty (written as a first "TO: " line).
  std::u16string ReplyAddr;
  bool UseGateway = false;
  // The origin text (echomail) and the texts the editor offers for it.
  std::u16string Origin;
  std::vector<std::u16string> Origins;
  // MSGID value of the message answered; stored as the REPLY kludge.
  std::string Reply;
  // The text, one line per entry, without line ends. New-message macros
  // ("%newdestfirst" ...) stay until the message is stored (the editor
  // shows the name macros filled).
  std::vector<std::u16string> Lines;
  // Where the writer's own text goes in Lines: after the template header
  // (and an answer's quote), before the footer.
  size_t TextLine = 0;
  // Further echo areas that get a copy (echomail only), in list order.
  std::vector<std::string> CopyAreas;
  // For a change: the message replaced in Area.
  std::optional<TReplacedMessage> Replaces;
  TDraftFocus Focus = TDraftFocus::Text;
};
