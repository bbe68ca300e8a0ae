// The main window's writing commands: the editor they open for the message
// shown (and what the reading pane shows of it), and the list after saving.
#include <QTextBlock>
#include <QTextBrowser>
#include <QLineEdit>

#include "MessageEditorSupport.h"
#include "msgbase/model/HBMail.h"
#include "ui/main/MessageListWindow.h"

namespace {

class MessageEditorReplyTest : public TWindowTest<TEditorSubject> {
protected:
  // Stores one message from Hans Mustermann at 2:240/77 in FIDO.GER, then shows it as message 0 of
  // that area in the main window.
  void SetUp() override {
    TWindowTest::SetUp();
    THBMail b;
    b.TargetArea = TTargetArea{"FIDO.GER", true};
    b.FromName = u"Hans Mustermann";
    b.OrigAddr = {2, 240, 77, 0};
    b.ToName = u"All";
    b.Subject = u"Frage";
    b.Lines = {u"Wie geht es?", u"", u"Zweite Zeile hier"};
    b.Charset = meLatin1;
    b.OriginText = u"Far away";
    {
      // The guard closes FIDO.GER at the end of the block, before the window opens it.
      TOpenArea open(*fido);
      fido->AddMessage(b.Build());
      ASSERT_TRUE(fido->Flush(false));
    }
    window = std::make_unique<TMessageListWindow>(areas, links, texts, charsets, registry, settings);
    window->SetNotifier(&notifier);
    window->show();
    window->SelectArea(fido);
    window->GotoMessage(0);
  }
  void TearDown() override {
    window.reset();
    TWindowTest::TearDown();
  }
  // Requires the command to be enabled, triggers it and returns the newest open editor, or nullptr
  // when none opened.
  TMessageEditor* Command(TMainCommand command) {
    EXPECT_TRUE(window->Action(command)->isEnabled());
    window->Action(command)->trigger();
    return window->Editors()->Editors().empty() ? nullptr : window->Editors()->Editors().back();
  }
  std::string MsgIdOf(const std::string& text) {
    // Skips the 8 characters of "\x01MSGID: " and returns the text up to the next CR.
    const size_t at = text.find("\x01MSGID: ") + 8;
    return text.substr(at, text.find('\r', at) - at);
  }
  std::unique_ptr<TMessageListWindow> window;
};

TEST_F(MessageEditorReplyTest, AReplyQuotesTheMessageAndIsStoredWithReplyKludgeAndShownInTheList) {
  TMessageEditor* editor = Command(TMainCommand::AcReply);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Child<QLineEdit>(editor, "Subject")->text(), QStringLiteral("Re: Frage"));
  EXPECT_EQ(Child<QLineEdit>(editor, "DestName")->text(), QStringLiteral("Hans Mustermann"));
  const QString text = TextOf(editor)->toPlainText();
  // Quotes carry the author's initials, " HM> ", and the empty line between the two lines stays
  // empty.
  EXPECT_TRUE(text.contains(QStringLiteral(" HM> Wie geht es?\n\n HM> Zweite Zeile hier"))) << text.toStdString();
  // The origin line of the original is not quoted.
  EXPECT_FALSE(text.contains(QStringLiteral("Origin"))) << text.toStdString();
  // The caret waits on a line of its own after the quote.
  EXPECT_TRUE(TextOf(editor)->textCursor().block().text().isEmpty());
  // The caret is in the last block, so typed text follows the quote.
  EXPECT_EQ(TextOf(editor)->textCursor().blockNumber(), TextOf(editor)->document()->blockCount() - 1);
  TextOf(editor)->insertPlainText(QStringLiteral("Gut, danke."));

  ASSERT_TRUE(SendAndWait(editor));
  ASSERT_EQ(Count("FIDO.GER"), 2);
  const std::string stored = StoredText("FIDO.GER", 1);
  // The reply is stored second, and its REPLY kludge repeats the MSGID of the original.
  EXPECT_NE(stored.find("\x01REPLY: " + MsgIdOf(StoredText("FIDO.GER", 0)) + "\r"), std::string::npos) << stored;
  EXPECT_NE(stored.find(" HM> Wie geht es?\r"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Gut, danke.\r"), std::string::npos) << stored;
  // The message list counts the reply right after saving.
  EXPECT_EQ(window->View().Count(), 2);  // the list shows the reply at once
}

TEST_F(MessageEditorReplyTest, ASelectionInTheReadingPaneQuotesOnlyThatPart) {
  auto* pane = static_cast<QTextBrowser*>(window->ReadingView());
  // The found cursor selects "Zeile", so the reply quotes only that word.
  QTextCursor found = pane->document()->find(QStringLiteral("Zeile"));
  ASSERT_FALSE(found.isNull());
  pane->setTextCursor(found);
  TMessageEditor* editor = Command(TMainCommand::AcReply);
  ASSERT_NE(editor, nullptr);
  const QString text = TextOf(editor)->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral(" HM> Zeile"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Wie geht es?"))) << text.toStdString();
}

TEST_F(MessageEditorReplyTest, EditorsStayOpenSideBySideAndNetmailRepliesGoToNetmail) {
  TMessageEditor* reply = Command(TMainCommand::AcReply);
  // Reply, netmail reply and forward each open their own editor, and all three stay open together.
  TMessageEditor* netmail = Command(TMainCommand::AcReplyNetmail);
  TMessageEditor* forward = Command(TMainCommand::AcForward);
  ASSERT_EQ(window->Editors()->Editors().size(), 3u);
  EXPECT_EQ(reply->Draft().Area, "FIDO.GER");
  EXPECT_EQ(netmail->Draft().Mode, TDraftMode::Netmail);
  // The netmail reply is addressed to the original author's 2:240/77.
  EXPECT_EQ(Child<QLineEdit>(netmail, "DestAddress")->text(), QStringLiteral("2:240/77"));
  // A forward starts in NETMAIL, not in the area shown.
  EXPECT_EQ(forward->Draft().Area, "NETMAIL");
  // The own message is not stored yet: no change offered.
  EXPECT_FALSE(window->Action(TMainCommand::AcEditMsg)->isEnabled());
}

TEST_F(MessageEditorReplyTest, AnAreaWithoutUplinkRefusesANewMessageWithTheReason) {
  TAreaSettings s = fido->Settings();
  // With no uplink in the settings and every link deleted, no uplink can be found.
  s.Uplink = -1;
  fido->SetSettings(s);
  while (links.Count() > 0) links.Delete(0);
  window->Action(TMainCommand::AcNewMail)->trigger();
  // The refused command opens no editor and reports the reason once as information.
  EXPECT_TRUE(window->Editors()->Editors().empty());
  EXPECT_EQ(notifier.Infos, QStringList{QStringLiteral("Kein passender Uplink für die neue Nachricht.")});
}

}  // namespace
