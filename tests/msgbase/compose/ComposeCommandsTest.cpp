// The composition commands: which area, uplink, names, subject and text
// (templates with the answered message's macros, the quote) each prepares.
#include "msgbase/compose/ComposeFixture.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "msgbase/compose/DraftSave.h"
#include "msgbase/model/Macros.h"
#include "msgbase/model/MsgTime.h"
#include "msgbase/text/DefaultTextGroup.h"

namespace {

using Lines = std::vector<std::u16string>;

TEST_F(ComposeTest, NewMessageTakesTheAreaUplinkAndTemplatesAsTheyAre) {
  TComposeResult echoNew = ComposeNew(*echo, Context());
  ASSERT_EQ(echoNew.Error, TComposeError::None);
  const TDraft& d = echoNew.Draft;
  EXPECT_EQ(d.Mode, TDraftMode::Echomail);
  EXPECT_EQ(d.Area, "TEST.ECHO");
  EXPECT_EQ(d.EchoArea, "TEST.ECHO");
  EXPECT_EQ(d.Uplink, uplinks.Entries[1].Uplink);
  EXPECT_EQ(d.FromName, u"Anna Echo");
  EXPECT_EQ(d.ToName, u"Alle");
  EXPECT_EQ(d.Subject, u"");
  EXPECT_EQ(d.Flags, MailStatus::Own | MailStatus::Unsent);
  EXPECT_EQ(d.Charset, meIBMPC);
  EXPECT_EQ(d.CharsetSource, TDraft::TCharsetSource::Area);
  EXPECT_EQ(d.Origin, u"Origin A");
  EXPECT_EQ(d.Lines, (Lines{u"Hallo %newdestfirst,", u"", u"", u"Ciao %neworigfirst"}));
  EXPECT_EQ(d.TextLine, 2u);
  EXPECT_EQ(d.Focus, TDraftFocus::Subject);

  TComposeResult netmail = ComposeNew(*areas.FindByName("NETMAIL"), Context());
  EXPECT_EQ(netmail.Draft.Mode, TDraftMode::Netmail);
  EXPECT_EQ(netmail.Draft.ToName, u"");
  EXPECT_EQ(netmail.Draft.Focus, TDraftFocus::Receiver);

  // Without an area uplink the first uplink; without any uplink no draft.
  SetUplink("TEST.ECHO", -1);
  EXPECT_EQ(ComposeNew(*echo, Context()).Draft.Uplink, uplinks.Entries[0].Uplink);
  uplinks.Entries.clear();
  EXPECT_EQ(ComposeNew(*echo, Context()).Error, TComposeError::NoUplink);
}

TEST_F(ComposeTest, ReplyQuotesBetweenTheExpandedReplyTemplates) {
  std::unique_ptr<TMail> mail = Arrived("TEST.ECHO", u"Hans Mustermann", {2, 240, 1, 5}, u"Anna Echo",
                                        {2, 5020, 9, 4}, u"Re: Frage", {u"Erste Zeile", u" XY> alt", u"", u"Grüße"});
  TAreaSettings s = echo->Settings();
  s.NoRex = false;
  echo->SetSettings(s);
  TAnswered answered{*mail, QuoteSource(*mail, meLatin1)};
  TComposeResult r = ComposeReply(answered, true, Context());
  ASSERT_EQ(r.Error, TComposeError::None);
  const TDraft& d = r.Draft;
  EXPECT_EQ(d.Command, TDraftCommand::Reply);
  EXPECT_EQ(d.Area, "TEST.ECHO");
  EXPECT_EQ(d.Uplink, uplinks.Entries[1].Uplink);
  EXPECT_EQ(d.ToName, u"Hans Mustermann");
  EXPECT_EQ(d.ToAddress, "2:240/1.5");
  EXPECT_EQ(d.Subject, u"Re^2: Frage");
  EXPECT_EQ(d.Charset, meLatin1);
  EXPECT_EQ(d.CharsetSource, TDraft::TCharsetSource::Message);
  EXPECT_EQ(d.Reply, mail->GetKludgeValue("MSGID", ""));
  EXPECT_FALSE(d.Reply.empty());
  EXPECT_EQ(d.Lines, (Lines{u"Hallo Hans, Du schriebst in TEST.ECHO an Anna Echo:", u" HM> Erste Zeile",
                            u" XY>> alt", u"", u" HM> Grüße", u"Tschüss"}));
  EXPECT_EQ(d.TextLine, 5u);

  EXPECT_EQ(ComposeReply(answered, false, Context()).Draft.Lines,
            (Lines{u"Hallo Hans, Du schriebst in TEST.ECHO an Anna Echo:", u"Tschüss"}));

  // An area that does not count answers.
  s.NoRex = true;
  echo->SetSettings(s);
  EXPECT_EQ(ComposeReply(answered, true, Context()).Draft.Subject, u"Re: Frage");
}

TEST_F(ComposeTest, TheShippedTemplateGreetsAndSaysWhomTheQuoteAnswers) {
  texts.DeleteTextGroup(0);
  texts.AddTextGroup(std::make_unique<TTextGroup>(NewDefaultTextGroup(u"Ann Point")));
  std::unique_ptr<TMail> mail = Arrived("TEST.ECHO", u"Anke Weiß", {2, 240, 1, 5}, u"All", {}, u"Frage", {u"Text"});
  const Lines lines = ComposeReply({*mail, QuoteSource(*mail, meLatin1)}, true, Context()).Draft.Lines;
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"Hallo Anke!");
  EXPECT_EQ(lines[1], u"");
  EXPECT_TRUE(lines[2].starts_with(u"Am " + ShortDateText(UnixToDateTime(mail->Header.DateWritten))))
      << Utf16ToUtf8(lines[2]);
  EXPECT_TRUE(lines[2].ends_with(u" schriebst Du an All:")) << Utf16ToUtf8(lines[2]);
  EXPECT_EQ(lines.back(), std::u16string(15, u' ') + u"Ann Point");
}

TEST_F(ComposeTest, ReplyToAnUnknownEchoGoesByNetmailToTheReplyToAddress) {
  TMail mail = MailWithText("AREA:NOT.HERE\r\x01MSGID: 2:240/1 abcd1234\r\x01REPLYTO 2:5020/9.4 Gate Way\rText\r");
  TComposeResult r = ComposeReply({mail, QuoteSource(mail, meLatin1)}, true, Context());
  ASSERT_EQ(r.Error, TComposeError::None);
  EXPECT_EQ(r.Draft.Command, TDraftCommand::ReplyByNetmail);
  EXPECT_EQ(r.Draft.Mode, TDraftMode::Netmail);
  EXPECT_EQ(r.Draft.Area, "NETMAIL");
  EXPECT_EQ(r.Draft.EchoArea, "");
  EXPECT_EQ(r.Draft.ToName, u"Gate Way");
  EXPECT_EQ(r.Draft.ToAddress, "2:5020/9.4");
  EXPECT_EQ(r.Draft.Uplink, uplinks.Entries[1].Uplink);  // the best match for that address
  EXPECT_EQ(r.Draft.Reply, "2:240/1 abcd1234");
  EXPECT_EQ(r.Draft.Lines[1], u" GW> Text");

  // A reply by netmail to a known echo remembers the echo area.
  TMail known = MailWithText("AREA:TEST.ECHO\r\x01MSGID: 2:240/1 abcd1234\rText\r");
  EXPECT_EQ(ComposeReplyByNetmail({known, {}}, true, Context()).Draft.EchoArea, "TEST.ECHO");
}

TEST_F(ComposeTest, CommentAnswersTheReceiverAndTakesTheGateway) {
  std::unique_ptr<TMail> mail = Arrived("NETMAIL", u"Hans Mustermann", {2, 240, 1, 5}, u"Eve Gate",
                                        {2, 240, 5853, 1}, u"Frage", {u"Meine Frage"});
  TMail gateway(std::string(mail->Bytes()).replace(mail->Header.TextOffset, 0, "TO: eve@example.org\r"), mail->Header);
  gateway.Header.Charset = meLatin1;
  TComposeResult r = ComposeComment({gateway, QuoteSource(gateway, meLatin1)}, Context());
  ASSERT_EQ(r.Error, TComposeError::None);
  EXPECT_EQ(r.Draft.Area, "NETMAIL");
  EXPECT_EQ(r.Draft.ToName, u"Eve Gate");
  EXPECT_EQ(r.Draft.ToAddress, "2:240/5853.1");
  EXPECT_EQ(r.Draft.Uplink, uplinks.Entries[0].Uplink);  // the best match for the receiving address
  EXPECT_TRUE(r.Draft.UseGateway);
  EXPECT_EQ(r.Draft.ReplyAddr, u"eve@example.org");
  EXPECT_EQ(r.Draft.Subject, u"Re: Frage");
  EXPECT_EQ(r.Draft.Lines,
            (Lines{u"Hans Mustermann schrieb an Eve Gate über \"Frage\":", u" HM> TO: eve@example.org",
                   u" HM> Meine Frage", u"Ende Kommentar"}));

  TMail unknownEcho = MailWithText("AREA:NOT.HERE\rText\r");
  TComposeResult missing = ComposeComment({unknownEcho, {}}, Context());
  EXPECT_EQ(missing.Error, TComposeError::AreaMissing);
  EXPECT_EQ(missing.Area, "NOT.HERE");
}

TEST_F(ComposeTest, ForwardWrapsTheShownTextInTheEchoAreasForwardTemplates) {
  std::unique_ptr<TMail> mail = Arrived("TEST.ECHO", u"Hans Mustermann", {2, 240, 1, 5}, u"Alle", {}, u"Neuigkeit",
                                        {u"Zeile eins", u" XY> zitiert"});
  TComposeResult r = ComposeForward(*echo, {*mail, QuoteSource(*mail, meLatin1)}, Context());
  ASSERT_EQ(r.Error, TComposeError::None);
  EXPECT_EQ(r.Draft.Command, TDraftCommand::Forward);
  EXPECT_EQ(r.Draft.Mode, TDraftMode::Netmail);
  EXPECT_EQ(r.Draft.Area, "NETMAIL");
  EXPECT_EQ(r.Draft.EchoArea, "TEST.ECHO");
  EXPECT_EQ(r.Draft.Uplink, uplinks.Entries[1].Uplink);
  EXPECT_EQ(r.Draft.Subject, u"Neuigkeit");
  EXPECT_EQ(r.Draft.ToName, u"");
  EXPECT_EQ(r.Draft.Lines, (Lines{u"Weitergeleitet von Hans Mustermann (2:240/1.5) aus TEST.ECHO", u"Zeile eins",
                                  u" XY> zitiert", u"Ende Weiterleitung"}));
}

TEST_F(ComposeTest, ChangeShowsTheStoredMessageForEditing) {
  THBMail b;
  b.TargetArea = TTargetArea{"TEST.ECHO", true};
  b.FromName = u"Anna Echo";
  b.OrigAddr = {2, 5020, 9, 4};
  b.ToName = u"Alle";
  b.Subject = u"Mein Text";
  b.Lines = {u"Erste", u"Zweite"};
  b.OriginText = u"My point";
  b.ReplyId = "2:240/1 01020304";
  b.Charset = meLatin1;
  b.Status = MailStatus::Own | MailStatus::Sent | MailStatus::Hold;
  std::unique_ptr<TMail> built = b.Build();
  built->Header.Status = b.Status;
  echo->AddMessage(std::move(built));
  ASSERT_TRUE(echo->Flush(false));
  TOpenArea open(*echo);
  std::unique_ptr<TMail> stored = echo->ReadMessage(0);

  TComposeResult r = ComposeChange(*echo, 0, *stored, Context());
  ASSERT_EQ(r.Error, TComposeError::None);
  const TDraft& d = r.Draft;
  EXPECT_FALSE(d.AllowAreaChange);
  ASSERT_TRUE(d.Replaces);
  EXPECT_EQ(d.Replaces->Index, 0);
  EXPECT_EQ(d.Replaces->Record.BodyPos, echo->GetEntry(0).BodyPos);
  EXPECT_EQ(d.Flags, echo->GetEntry(0).Status);
  EXPECT_EQ(d.Flags & (MailStatus::Own | MailStatus::Sent | MailStatus::Hold),
            MailStatus::Own | MailStatus::Sent | MailStatus::Hold);
  EXPECT_EQ(d.Subject, u"Mein Text");
  EXPECT_EQ(d.FromName, u"Anna Echo");
  EXPECT_EQ(d.ToName, u"Alle");
  EXPECT_EQ(d.Origin, u"My point");
  EXPECT_EQ(d.Reply, "2:240/1 01020304");
  EXPECT_EQ(d.Charset, meLatin1);
  EXPECT_EQ(d.Lines, (Lines{u"Erste", u"Zweite"}));
}

TEST_F(ComposeTest, AContactIsWrittenByNetmailThroughItsBestUplinkWithTheCurrentAreasTemplates) {
  TComposeResult r = ComposeToContact(u"Paul", {2, 5020, 9, 4}, u"paul@example.org", echo, Context());
  ASSERT_EQ(r.Error, TComposeError::None);
  const TDraft& d = r.Draft;
  EXPECT_EQ(d.Mode, TDraftMode::Netmail);
  EXPECT_EQ(d.Area, "NETMAIL");
  EXPECT_EQ(d.Uplink, uplinks.Entries[1].Uplink) << "the best match, not NETMAIL's uplink";
  EXPECT_EQ(d.ToName, u"Paul");
  EXPECT_EQ(d.ToAddress, "2:5020/9.4");
  EXPECT_EQ(d.ReplyAddr, u"paul@example.org");
  EXPECT_FALSE(d.UseGateway);
  EXPECT_EQ(d.Lines, (Lines{u"Hallo %newdestfirst,", u"", u"", u"Ciao %neworigfirst"}));
  EXPECT_EQ(d.Focus, TDraftFocus::Subject);

  // Without a FidoNet address through the gateway; without a current area no templates.
  r = ComposeToContact(u"Eve", {}, u"eve@example.org", nullptr, Context());
  EXPECT_TRUE(r.Draft.UseGateway);
  EXPECT_TRUE(r.Draft.Lines.empty());
  uplinks.Entries.clear();
  EXPECT_EQ(ComposeToContact(u"Paul", {2, 5020, 9, 4}, u"", echo, Context()).Error, TComposeError::NoUplink);
}

}  // namespace

namespace {

// Mail to an e-mail address goes to the gateway the settings name, under
// its receiver name when it wants one, and is saved with the address as
// its "TO: " line instead of being refused for the empty FidoNet address.
TEST_F(ComposeTest, AContactWithOnlyAnEmailAddressIsWrittenToTheConfiguredGateway) {
  TComposeContext context = Context();
  context.Gateway = TMailGateway{{2, 5020, 9, 4}, u"UUCP"};
  TComposeResult r = ComposeToContact(u"Eve", {}, u"eve@example.org", nullptr, context);
  ASSERT_EQ(r.Error, TComposeError::None);
  EXPECT_EQ(r.Draft.ToAddress, "2:5020/9.4");
  EXPECT_EQ(r.Draft.ToName, u"UUCP");
  EXPECT_EQ(r.Draft.Uplink, uplinks.Entries[1].Uplink) << "the uplink for the gateway's address";
  EXPECT_TRUE(r.Draft.UseGateway);
  r.Draft.Subject = u"Hallo";
  TPreparedSave saved = PrepareDraftSave(r.Draft, areas, uplinks);
  ASSERT_EQ(saved.Status, TSaveStatus::Saved);
  const TMail& mail = *saved.Items.front().Mail;
  EXPECT_EQ(mail.Header.DestAddr, (TFidoAddr{2, 5020, 9, 4}));
  EXPECT_EQ(mail.FirstTextLine(), "TO: eve@example.org");

  // Without a receiver name the person's stays; a contact with a FidoNet address ignores the gateway.
  context.Gateway->Name.clear();
  EXPECT_EQ(ComposeToContact(u"Eve", {}, u"eve@example.org", nullptr, context).Draft.ToName, u"Eve");
  EXPECT_EQ(ComposeToContact(u"Paul", {2, 240, 5853, 1}, u"p@example.org", nullptr, context).Draft.ToAddress,
            "2:240/5853.1");
}

TEST(MailGateway, IsTakenFromTheSettingsOnlyWhenSwitchedOnWithACompleteAddress) {
  const struct {
    bool Enabled;
    const char* Address;
    const char* Name;
    std::optional<TFidoAddr> Expected;
    std::u16string ExpectedName;
  } cases[] = {
      {true, "2:292/854", "UUCP", TFidoAddr{2, 292, 854, 0}, u"UUCP"},
      {true, " 2:292/854 ", "", TFidoAddr{2, 292, 854, 0}, u""},
      {false, "2:292/854", "UUCP", std::nullopt, u""},
      {true, "", "UUCP", std::nullopt, u""},
      {true, "292/854", "UUCP", std::nullopt, u""},
  };
  for (const auto& c : cases) {
    TSettings settings;
    settings.GatewayEnabled = c.Enabled;
    settings.GatewayAddress = c.Address;
    settings.GatewayName = c.Name;
    const std::optional<TMailGateway> gateway = MailGatewayOf(settings);
    ASSERT_EQ(gateway.has_value(), c.Expected.has_value()) << c.Address;
    if (gateway) {
      EXPECT_EQ(gateway->Address, *c.Expected);
      EXPECT_EQ(gateway->Name, c.ExpectedName);
    }
  }
}

}  // namespace
