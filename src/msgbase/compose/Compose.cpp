#include "msgbase/compose/Compose.h"

#include "core/MsgLangRes.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "msgbase/compose/QuoteInitials.h"
#include "msgbase/compose/ReplySubject.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MessageLines.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextGroupList.h"

namespace {

const TMsgText Texts[] = {
    {"Msg_AllReceiver", u"Alle"},
};
const TsmlMsgLangRes Messages("TComposition", Texts);

constexpr const char* NetmailName = "NETMAIL";

const TTextGroup* GroupOf(const TArea* area, const TComposeContext& context) {
  return area ? context.TextGroups.GroupAt(area->Settings().Textgroup) : nullptr;
}

// A character set a message can be written in: `code`, else the area's.
uint8_t WritableCharset(uint8_t code, const TArea& area) {
  if (code >= meIBMPC) return code;
  int fallback = area.Settings().DefaultEncoding;
  return static_cast<uint8_t>(fallback >= meIBMPC && fallback <= meCP10000 ? fallback : int{meIBMPC});
}

// The character set a stored message names itself (header or CHRS kludge),
// below meIBMPC when it names none.
uint8_t OwnCharset(const TMail& mail) {
  return mail.Header.Charset >= meIBMPC ? mail.Header.Charset : mail.CharsetFromKludges();
}

// The character set a stored message is read in.
uint8_t ReadCharset(const TMail& mail, const TArea& fallback) { return WritableCharset(OwnCharset(mail), fallback); }

// Where the character set of an answer or change of `mail` comes from.
TDraft::TCharsetSource ReadCharsetSource(const TMail& mail) {
  return OwnCharset(mail) >= meIBMPC ? TDraft::TCharsetSource::Message : TDraft::TCharsetSource::Area;
}

TDraft Prepare(TDraftCommand command, const TArea& area, uint8_t charset, std::optional<TDraftUplink> uplink,
               std::u16string subject, const TComposeContext& context) {
  TDraft d;
  d.Command = command;
  d.Mode = area.Type() == AreaType::Netmail ? TDraftMode::Netmail : TDraftMode::Echomail;
  d.Area = area.Name();
  if (d.Mode == TDraftMode::Echomail) d.EchoArea = area.Name();
  d.Charset = WritableCharset(charset, area);
  if (uplink) d.FromName = uplink->Sysop;
  d.Uplink = std::move(uplink);
  d.Subject = std::move(subject);
  const TTextGroup* group = GroupOf(&area, context);
  if (group) d.Origins = group->Origins;
  d.Origin = ChooseOrigin(group, area.Settings().RandomOrig, std::u16string(DefaultOriginText));
  return d;
}

TComposeResult Failed(TComposeError error, std::string area = {}) { return {error, std::move(area), {}}; }

// The area tag of an echomail message's AREA line; empty for netmail.
std::string AreaTagOf(const TMail& mail) {
  if (!mail.IsEchomail()) return {};
  std::string rest(TrimBlanks(std::string_view(mail.FirstTextLine()).substr(AreaPrefix.size()))), tag;
  ExtractWord(rest, tag);
  return tag;
}

// The echo area an echomail message came from, or null.
TArea* EchoAreaOf(const TMail& mail, const TAreaList& areas) {
  return mail.IsEchomail() ? areas.FindByName(AreaTagOf(mail)) : nullptr;
}

// The text after "TO: " of a first body line, decoded; empty without one.
std::u16string GatewayAddressOf(const TMail& mail, uint8_t charset) {
  std::string first = mail.FirstTextLine();
  if (!first.starts_with(ToPrefix)) return {};
  return DecodeCharset(first.substr(ToPrefix.size()), charset);
}

struct TAnswerParts {
  TTextPart Header;
  TTextPart Footer;
};

// What answers share: names, address, the REPLY id, the header, the quote
// with `quoteName`'s initials and the footer.
TComposeResult Answer(TDraftCommand command, const TAnswered& answered, const TArea& target,
                      std::optional<TDraftUplink> uplink, std::u16string toName, TFidoAddr toAddr,
                      std::u16string_view quoteName, bool quoting, TAnswerParts parts, const TComposeContext& context) {
  const TMail& mail = answered.Mail;
  uint8_t charset = ReadCharset(mail, target);
  std::u16string subject = ReplySubject(DecodeCharset(mail.StoredSubject(), charset), !target.Settings().NoRex);
  TDraft d = Prepare(command, target, charset, std::move(uplink), std::move(subject), context);
  d.CharsetSource = ReadCharsetSource(mail);
  d.ToName = std::move(toName);
  d.ToAddress = AddrToStr(toAddr);
  d.Reply = std::string(TrimBlanks(mail.GetKludgeValue("MSGID", "")));
  const TTextGroup* group = GroupOf(&target, context);
  if (group) group->AppendExpandedPart(parts.Header, mail, d.Lines);
  if (quoting && !answered.Shown.empty()) {
    std::vector<std::u16string> quote =
        QuoteLines(answered.Shown, QuoteInitialsPrefix(quoteName), target.Settings().Reflow);
    d.Lines.insert(d.Lines.end(), quote.begin(), quote.end());
  }
  d.TextLine = d.Lines.size();
  if (group) group->AppendExpandedPart(parts.Footer, mail, d.Lines);
  return {TComposeError::None, {}, std::move(d)};
}

constexpr TAnswerParts ReplyParts{TTextPart::ReplyHeader, TTextPart::ReplyFooter};

}  // namespace

TComposeResult ComposeNew(const TArea& area, const TComposeContext& context) {
  std::optional<TDraftUplink> uplink = AreaUplink(area, context.Uplinks);
  if (!uplink) uplink = context.Uplinks.At(0);
  if (!uplink) return Failed(TComposeError::NoUplink);
  TDraft d = Prepare(TDraftCommand::New, area, static_cast<uint8_t>(area.Settings().DefaultEncoding), uplink, {},
                     context);
  if (d.Mode == TDraftMode::Echomail) d.ToName = Messages.Msg("Msg_AllReceiver");
  if (const TTextGroup* group = GroupOf(&area, context)) {
    group->AppendPart(TTextPart::NewHeader, d.Lines);
    d.TextLine = d.Lines.size();
    group->AppendPart(TTextPart::NewFooter, d.Lines);
  }
  d.Focus = d.Mode == TDraftMode::Netmail ? TDraftFocus::Receiver : TDraftFocus::Subject;
  return {TComposeError::None, {}, std::move(d)};
}

TComposeResult ComposeReply(const TAnswered& answered, bool quoting, const TComposeContext& context) {
  const TMail& mail = answered.Mail;
  TArea* echo = EchoAreaOf(mail, context.Areas);
  if (!echo) return ComposeReplyByNetmail(answered, quoting, context);
  std::optional<TDraftUplink> uplink = AreaUplink(*echo, context.Uplinks);
  if (!uplink) return Failed(TComposeError::NoUplink);
  uint8_t charset = ReadCharset(mail, *echo);
  return Answer(TDraftCommand::Reply, answered, *echo, std::move(uplink),
                DecodeCharset(mail.StoredFromName(), charset), mail.Header.OrigAddr,
                DecodeCharset(mail.StoredFromName(), charset), quoting, ReplyParts, context);
}

TComposeResult ComposeReplyByNetmail(const TAnswered& answered, bool quoting, const TComposeContext& context) {
  const TMail& mail = answered.Mail;
  TArea* netmail = context.Areas.FindByName(NetmailName);
  if (!netmail) return Failed(TComposeError::Nothing);
  auto [address, name] = mail.ReplyTarget();
  std::optional<TDraftUplink> uplink = AnswerUplink(mail, address, context.Uplinks);
  if (!uplink) return Failed(TComposeError::NoUplink);
  std::u16string toName = DecodeCharset(name, ReadCharset(mail, *netmail));
  TComposeResult result = Answer(TDraftCommand::ReplyByNetmail, answered, *netmail, std::move(uplink), toName,
                                 address, toName, quoting, ReplyParts, context);
  if (TArea* echo = EchoAreaOf(mail, context.Areas)) result.Draft.EchoArea = echo->Name();
  return result;
}

TComposeResult ComposeComment(const TAnswered& answered, const TComposeContext& context) {
  const TMail& mail = answered.Mail;
  TArea* target = nullptr;
  std::optional<TDraftUplink> uplink;
  if (mail.IsEchomail()) {
    target = EchoAreaOf(mail, context.Areas);
    if (!target) return Failed(TComposeError::AreaMissing, AreaTagOf(mail));
    uplink = AreaUplink(*target, context.Uplinks);
  } else {
    target = context.Areas.FindByName(NetmailName);
    if (!target) return Failed(TComposeError::AreaMissing, NetmailName);
    uplink = AnswerUplink(mail, mail.Header.DestAddr, context.Uplinks);
  }
  if (!uplink) return Failed(TComposeError::NoUplink);
  uint8_t charset = ReadCharset(mail, *target);
  TComposeResult result = Answer(TDraftCommand::Comment, answered, *target, std::move(uplink),
                                 DecodeCharset(mail.StoredToName(), charset), mail.Header.DestAddr,
                                 DecodeCharset(mail.StoredFromName(), charset), true,
                                 {TTextPart::CommentHeader, TTextPart::CommentFooter}, context);
  if (!mail.IsEchomail()) {
    result.Draft.ReplyAddr = GatewayAddressOf(mail, charset);
    result.Draft.UseGateway = !result.Draft.ReplyAddr.empty();
  }
  return result;
}

TComposeResult ComposeForward(const TArea& current, const TAnswered& answered, const TComposeContext& context) {
  const TMail& mail = answered.Mail;
  std::optional<TDraftUplink> uplink = AreaUplink(current, context.Uplinks);
  if (!uplink) uplink = context.Uplinks.FirstActive();
  if (!uplink) return Failed(TComposeError::NoUplink);
  TArea* netmail = context.Areas.FindByName(NetmailName);
  if (!netmail) return Failed(TComposeError::AreaMissing, NetmailName);
  TDraft d = Prepare(TDraftCommand::Forward, *netmail, context.DisplayCharset, std::move(uplink),
                     DecodeCharset(mail.StoredSubject(), context.DisplayCharset), context);
  d.CharsetSource = TDraft::TCharsetSource::Shown;
  TArea* echo = EchoAreaOf(mail, context.Areas);
  if (echo) d.EchoArea = echo->Name();
  const TTextGroup* group = GroupOf(echo ? echo : netmail, context);
  if (group) group->AppendExpandedPart(TTextPart::ForwardHeader, mail, d.Lines);
  std::vector<std::u16string> text = ForwardLines(answered.Shown);
  d.Lines.insert(d.Lines.end(), text.begin(), text.end());
  if (group) group->AppendExpandedPart(TTextPart::ForwardFooter, mail, d.Lines);
  return {TComposeError::None, {}, std::move(d)};
}

std::optional<TMailGateway> MailGatewayOf(const TSettings& settings) {
  TFidoAddr address;
  if (!settings.GatewayEnabled || !StrToAddr(TrimBlanks(settings.GatewayAddress), address) || !AddrIsValid(address))
    return std::nullopt;
  return TMailGateway{address, Utf8ToUtf16(settings.GatewayNameUsed() ? settings.GatewayName : std::string())};
}

TComposeResult ComposeToContact(const std::u16string& name, const TFidoAddr& address, const std::u16string& email,
                                const TArea* current, const TComposeContext& context) {
  const bool viaGateway = address == TFidoAddr{};
  const TMailGateway* gateway = viaGateway && context.Gateway ? &*context.Gateway : nullptr;
  const TFidoAddr dest = gateway ? gateway->Address : address;
  std::optional<TDraftUplink> uplink = context.Uplinks.BestMatch(dest);
  if (!uplink) return Failed(TComposeError::NoUplink);
  const TArea* netmail = context.Areas.FindByName(NetmailName);
  if (!netmail) return Failed(TComposeError::Nothing);
  TDraft d = Prepare(TDraftCommand::New, *netmail, static_cast<uint8_t>(netmail->Settings().DefaultEncoding),
                     std::move(uplink), {}, context);
  d.ToName = gateway && !gateway->Name.empty() ? gateway->Name : name;
  d.ToAddress = AddrToStr(dest);
  d.ReplyAddr = email;
  d.UseGateway = viaGateway;
  if (const TTextGroup* group = GroupOf(current, context)) {
    group->AppendPart(TTextPart::NewHeader, d.Lines);
    d.TextLine = d.Lines.size();
    group->AppendPart(TTextPart::NewFooter, d.Lines);
  }
  d.Focus = TDraftFocus::Subject;
  return {TComposeError::None, {}, std::move(d)};
}

TComposeResult ComposeChange(const TArea& area, int index, const TMail& mail, const TComposeContext& context) {
  std::optional<TDraftUplink> uplink = AreaUplink(area, context.Uplinks);
  if (!uplink) uplink = context.Uplinks.BestMatch(mail.Header.OrigAddr);
  if (!uplink) return Failed(TComposeError::NoUplink);
  uint8_t charset = ReadCharset(mail, area);
  TDraft d = Prepare(TDraftCommand::Change, area, charset, std::move(uplink),
                     DecodeCharset(mail.StoredSubject(), charset), context);
  d.CharsetSource = ReadCharsetSource(mail);
  d.AllowAreaChange = false;
  d.Replaces = TReplacedMessage{index, area.GetEntry(index)};
  d.Flags = d.Replaces->Record.Status;
  d.FromName = DecodeCharset(mail.StoredFromName(), d.Charset);
  d.ToName = DecodeCharset(mail.StoredToName(), d.Charset);
  d.ToAddress = AddrToStr(mail.Header.DestAddr);
  d.Reply = std::string(TrimBlanks(mail.GetKludgeValue("REPLY", "")));
  d.ReplyAddr = GatewayAddressOf(mail, d.Charset);
  d.UseGateway = !d.ReplyAddr.empty();
  std::string origin = mail.OriginText();
  if (size_t open = origin.find('('); open != std::string::npos) {
    origin.resize(open > 0 && origin[open - 1] == ' ' ? open - 1 : open);
    d.Origin = DecodeCharset(origin, d.Charset);
  }
  TMail decoded(mail);
  decoded.Header.Charset = d.Charset;
  d.Lines = decoded.TextLines(true);
  return {TComposeError::None, {}, std::move(d)};
}
