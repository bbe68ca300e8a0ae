#pragma once
// The composition commands: each prepares the draft of one new message
// (the area, uplink, character set, names, subject, origin and text with
// the area's text group templates and, for answers, the quote) or says why
// it cannot. They read the area list, text groups and uplinks on the thread
// that owns them, take no lock and change nothing.
#include <optional>
#include <string>
#include <vector>

#include "msgbase/compose/Draft.h"
#include "msgbase/compose/Quoting.h"

class TArea;
class TAreaList;
class TMail;
class TVPTexts;
struct TSettings;

inline constexpr std::u16string_view DefaultOriginText = u"Original Harbinet Origin";

// The e-mail gateway netmail to an e-mail address goes through: its
// FidoNet address and the receiver name it wants (empty: the person's).
struct TMailGateway {
  TFidoAddr Address;
  std::u16string Name;
};

// The gateway the settings name when it is switched on and its address is
// a complete FidoNet address; none otherwise.
std::optional<TMailGateway> MailGatewayOf(const TSettings& settings);

struct TComposeContext {
  const TAreaList& Areas;
  const TVPTexts& TextGroups;
  const TUplinkSource& Uplinks;
  // The character set the message list shows messages in (a forward is
  // written in it).
  uint8_t DisplayCharset = meIBMPC;
  std::optional<TMailGateway> Gateway = std::nullopt;
};

enum class TComposeError {
  None,
  NoUplink,     // no uplink by the command's rule
  AreaMissing,  // the target area (Area names it) does not exist
  Nothing,      // the command does not apply (no NETMAIL for a netmail answer)
};

struct TComposeResult {
  TComposeError Error = TComposeError::None;
  std::string Area;  // the missing area
  TDraft Draft;      // meaningful when Error is None
};

// What is answered: the message and the text the reading pane shows of it
// (or of its selection); an empty Shown quotes nothing.
struct TAnswered {
  const TMail& Mail;
  std::vector<TQuoteParagraph> Shown;
};

// A new message in `area`: its uplink (else the first), its default
// character set, "Alle" as receiver in echomail, its new header and footer.
TComposeResult ComposeNew(const TArea& area, const TComposeContext& context);
// An answer to the sender, in the echo area of an echomail message (when it
// exists) or as netmail; with `quoting`, the shown text quoted between the
// reply header and footer.
TComposeResult ComposeReply(const TAnswered& answered, bool quoting, const TComposeContext& context);
// An answer to the sender (or the REPLYTO kludge's address and name) by
// netmail; Nothing without a NETMAIL area.
TComposeResult ComposeReplyByNetmail(const TAnswered& answered, bool quoting, const TComposeContext& context);
// An answer to the receiver, quoting the sender; a "TO: " first line of a
// netmail becomes the gateway address.
TComposeResult ComposeComment(const TAnswered& answered, const TComposeContext& context);
// The shown text forwarded by netmail from `current` (the area it is read in).
TComposeResult ComposeForward(const TArea& current, const TAnswered& answered, const TComposeContext& context);
// A netmail to a contact (name, FidoNet address, e-mail address) through
// the uplink that best matches the address; through a gateway when the
// contact has no FidoNet address: addressed to the context's gateway (its
// receiver name, when it wants one) when there is one. The new header and
// footer of `current`'s text group, when it has one. Nothing without a
// NETMAIL area.
TComposeResult ComposeToContact(const std::u16string& name, const TFidoAddr& address, const std::u16string& email,
                                const TArea* current, const TComposeContext& context);
// A change of the user's own message `index` of `area` (open: the caller
// shows it), which becomes the draft's Replaces.
TComposeResult ComposeChange(const TArea& area, int index, const TMail& mail, const TComposeContext& context);
