// The message editor on its own: what it stores for new netmail and
// echomail, copies, a change, the character set, the address as typed, and
// a save that fails.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTextBlock>
#include <QLineEdit>
#include <QStatusBar>

#include "MessageEditorSupport.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextGroup.h"
#include "ui/areamgr/EntryReason.h"

namespace {

class MessageEditorTest : public TWindowTest<TEditorSubject> {
protected:
  void TearDown() override {
    editors.reset();
    TWindowTest::TearDown();
  }
  TMessageEditor* Open(TDraft draft) { return editors->Open(std::move(draft)); }
  void Write(TMessageEditor* editor, const QString& subject, const QString& text) {
    Type(editor, "Subject", subject);
    TextOf(editor)->setPlainText(text);
  }
  std::unique_ptr<TOpenEditors> editors = std::make_unique<TOpenEditors>(context, nullptr);
};

TEST_F(MessageEditorTest, EchomailGoesToItsAreaAndCopiesToTheTwoFurtherAreasChecked) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  std::vector<TArea*> stored;
  QObject::connect(editors.get(), &TOpenEditors::Stored, [&](TArea* area) { stored.push_back(area); });
  EXPECT_EQ(Child<QLineEdit>(editor, "OrigName")->text(), QStringLiteral("Tom Point"));
  EXPECT_EQ(Child<QLineEdit>(editor, "DestName")->text(), QStringLiteral("Alle"));
  EXPECT_FALSE(Child<QLineEdit>(editor, "DestAddress")->isVisibleTo(editor));
  Write(editor, QStringLiteral("Hallo Echo"), QStringLiteral("Erste Zeile\nZweite Zeile"));
  auto* copies = Child<QListWidget>(editor, "CopyAreas");
  for (const char* name : {"FIDO.TEST", "OTHER.ECHO"})
    copies->findItems(QString::fromLatin1(name), Qt::MatchExactly)[0]->setCheckState(Qt::Checked);
  EXPECT_EQ(Child<QLabel>(editor, "CopiesSummary")->text(), QStringLiteral("In 2 Areas: OTHER.ECHO, FIDO.TEST"));

  ASSERT_TRUE(SendAndWait(editor));
  EXPECT_TRUE(editors->Editors().empty());  // closed after storing
  EXPECT_EQ(stored, (std::vector<TArea*>{fido, other, fido2}));
  for (const char* area : {"FIDO.GER", "FIDO.TEST", "OTHER.ECHO"}) {
    ASSERT_EQ(Count(area), 1) << area;
    const std::string text = StoredText(area, 0);
    EXPECT_TRUE(text.starts_with("AREA:" + std::string(area) + "\r")) << text;
    EXPECT_NE(text.find("Erste Zeile\rZweite Zeile\r"), std::string::npos) << text;
    EXPECT_NE(text.find(" * Origin: "), std::string::npos) << text;
  }
  // Each copy is written with its area's uplink.
  EXPECT_NE(StoredText("OTHER.ECHO", 0).find("(21:1/2.3)"), std::string::npos);
  EXPECT_NE(StoredText("FIDO.TEST", 0).find("(2:240/1.42)"), std::string::npos);
  TArea* area = areas.FindByName("FIDO.GER");
  TOpenArea open(*area);
  EXPECT_TRUE(area->GetEntry(0).Status & MailStatus::Unsent);
  EXPECT_TRUE(area->GetEntry(0).Status & MailStatus::Own);
}

TEST_F(MessageEditorTest, NetmailTakesTheUplinkOfTheAddressTyped) {
  TMessageEditor* editor = Open(NewIn("NETMAIL"));
  EXPECT_FALSE(Child<QComboBox>(editor, "OriginBox")->isVisibleTo(editor));
  EXPECT_FALSE(Child<QListWidget>(editor, "CopyAreas")->isVisibleTo(editor));
  Type(editor, "DestName", QStringLiteral("Fritz Node"));
  Type(editor, "DestAddress", QStringLiteral("21:1/100"));
  EXPECT_EQ(Child<QComboBox>(editor, "UplinkBox")->currentIndex(), 1);
  EXPECT_EQ(Child<QLineEdit>(editor, "OrigName")->text(), QStringLiteral("Tom Other"));
  Write(editor, QStringLiteral("Direkt"), QStringLiteral("Netmail-Text"));
  ASSERT_TRUE(SendAndWait(editor));
  ASSERT_EQ(Count("NETMAIL"), 1);
  const std::string text = StoredText("NETMAIL", 0);
  EXPECT_NE(text.find("\x01INTL 21:1/100 21:1/2"), std::string::npos) << text;
  EXPECT_NE(text.find("\x01" "FMPT 3"), std::string::npos) << text;
  EXPECT_NE(text.find("\x01PID: "), std::string::npos) << text;
  EXPECT_EQ(text.find(" * Origin: "), std::string::npos) << text;
}

TEST_F(MessageEditorTest, TheReceiverAddressIsCheckedAsTypedAndABadOneIsNotSent) {
  TMessageEditor* editor = Open(NewIn("NETMAIL"));
  auto* reason = editor->findChild<TEntryReason*>();
  ASSERT_NE(reason, nullptr);
  const struct {
    const char* Typed;
    bool Right;
  } cases[] = {{"2:240/1", true}, {"2:240/1.5", true}, {"2:0/1", false}, {"0:240/1", false},
               {"2:123/70000", false}, {"2:240", false}, {"abc", false},
               // Empty claims no fault (nothing typed yet); saving still refuses it.
               {"", true}};
  for (const auto& c : cases) {
    Type(editor, "DestAddress", QString::fromLatin1(c.Typed));
    EXPECT_EQ(reason->Right(), c.Right) << c.Typed << ": " << reason->text().toStdString();
  }
  Type(editor, "DestName", QStringLiteral("Fritz"));
  Write(editor, QStringLiteral("Betreff"), QStringLiteral("Text"));
  Type(editor, "DestAddress", QStringLiteral("2:123/70000"));
  ASSERT_TRUE(SendAndWait(editor));
  EXPECT_EQ(ReasonOf(editor), QStringLiteral("Ungültige Empfängeradresse."));
  EXPECT_EQ(Count("NETMAIL"), 0);
  EXPECT_EQ(editors->Editors().size(), 1u);
}

TEST_F(MessageEditorTest, TheCharsetChosenIsStoredAndOneThatCannotHoldTheTextOffersUtf8) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  Write(editor, QStringLiteral("Preis"), QStringLiteral("Das kostet 5 €."));
  // IBM PC (code page 437) has no euro sign: asked, refused, nothing stored.
  ChooseCharset(editor, meIBMPC);
  notifier.Answer = false;
  ASSERT_TRUE(SendAndWait(editor));
  ASSERT_EQ(notifier.Questions.size(), 1);
  EXPECT_TRUE(notifier.Questions[0].contains(QStringLiteral("\"€\""))) << notifier.Questions[0].toStdString();
  EXPECT_TRUE(ReasonOf(editor).contains(QStringLiteral("€")));
  EXPECT_EQ(Count("FIDO.GER"), 0);
  EXPECT_EQ(TextOf(editor)->toPlainText(), QStringLiteral("Das kostet 5 €."));

  notifier.Answer = true;
  ASSERT_TRUE(SendAndWait(editor));
  ASSERT_EQ(Count("FIDO.GER"), 1);
  const std::string text = StoredText("FIDO.GER", 0);
  EXPECT_NE(text.find("\x01" "CHRS: UTF-8 4\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Das kostet 5 \xE2\x82\xAC."), std::string::npos) << text;
}

// What the user types is what is stored, in every character set that holds
// it, also in an area that asks for umlauts to be spelled out; "€" that
// IBM PC and Latin-1 lack takes the offered UTF-8 and stays as typed too.
TEST_F(MessageEditorTest, TypedUmlautsSharpSAndEuroAreStoredAsTyped) {
  TAreaSettings asking = fido->Settings();
  asking.NoUmlaute = asking.NoSZ = true;
  fido->SetSettings(asking);
  const QString typed = QStringLiteral("Grüße äöü ß"), euro = QStringLiteral(" €");
  const struct {
    uint8_t charset;
    QString text;
    uint8_t stored;
  } cases[] = {{meIBMPC, typed, meIBMPC},       {meLatin1, typed, meLatin1},   {meUTF8, typed + euro, meUTF8},
               {meIBMPC, typed + euro, meUTF8}, {meLatin1, typed + euro, meUTF8}};
  notifier.Answer = true;  // UTF-8, when offered, is taken
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    TMessageEditor* editor = Open(NewIn("FIDO.GER"));
    Type(editor, "Subject", QStringLiteral("Umlaute"));
    TextOf(editor)->clear();
    TextOf(editor)->setFocus();
    // Key events with their text, as a keyboard layout with these letters sends them.
    for (const QChar ch : c.text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(TextOf(editor), &press);
      QApplication::sendEvent(TextOf(editor), &release);
    }
    ChooseCharset(editor, c.charset);
    ASSERT_TRUE(SendAndWait(editor));
    ASSERT_EQ(Count("FIDO.GER"), static_cast<int>(i) + 1);
    TOpenArea open(*fido);
    const std::unique_ptr<TMail> mail = fido->ReadMessage(static_cast<int>(i));
    EXPECT_EQ(mail->Header.Charset, c.stored);
    EXPECT_EQ(mail->TextLines(true), std::vector<std::u16string>{c.text.toStdU16String()});
  }
}

// A new message shows its greeting filled, not "Hallo %newdestfirst,", and
// the greeting follows the receiver until the user changes the line.
TEST_F(MessageEditorTest, TheTemplatesNamesAreFilledAndFollowTheNamesTyped) {
  auto group = std::make_unique<TTextGroup>();
  group->NewHeader = {u"Hallo %newdestfirst,", u""};
  group->NewFooter = {u"", u"Gruß %neworigfirst"};
  texts.AddTextGroup(std::move(group));
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  auto line = [&](int number) { return TextOf(editor)->document()->findBlockByNumber(number).text(); };
  EXPECT_EQ(line(0), QStringLiteral("Hallo Alle,"));
  EXPECT_EQ(line(3), QStringLiteral("Gruß Tom"));
  EXPECT_FALSE(editor->Modified());

  Type(editor, "DestName", QStringLiteral("Fritz Node"));
  Type(editor, "OrigName", QStringLiteral("Anna Point"));
  EXPECT_EQ(line(0), QStringLiteral("Hallo Fritz,"));
  EXPECT_EQ(line(3), QStringLiteral("Gruß Anna"));
  // A greeting the user rewrote is the user's.
  QTextCursor greeting(TextOf(editor)->document()->findBlockByNumber(0));
  greeting.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  greeting.insertText(QStringLiteral("Moin Fritz,"));
  Type(editor, "DestName", QStringLiteral("Erika Muster"));
  EXPECT_EQ(line(0), QStringLiteral("Moin Fritz,"));

  Type(editor, "Subject", QStringLiteral("Gruß"));
  ASSERT_TRUE(SendAndWait(editor));
  TOpenArea open(*fido);
  EXPECT_EQ(fido->ReadMessage(0)->TextLines(true),
            (std::vector<std::u16string>{u"Moin Fritz,", u"", u"", u"Gruß Anna"}));
}

TEST_F(MessageEditorTest, ACharsetChosenFromTheMenuIsShownAndStored) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  Write(editor, QStringLiteral("Akzente"), QStringLiteral("Café"));
  // The status names where the character set came from.
  const QLabel* status = editor->statusBar()->findChildren<QLabel*>()[0];
  EXPECT_EQ(status->text(), QStringLiteral("Kodierung: %1 (Einstellung der Area)")
                                .arg(QString::fromStdU16String(CharsetDisplayName(meIBMPC))));
  ChooseCharset(editor, meLatin1);
  EXPECT_EQ(status->text(),
            QStringLiteral("Kodierung: %1 (gewählt)").arg(QString::fromStdU16String(CharsetDisplayName(meLatin1))));
  ASSERT_TRUE(SendAndWait(editor));
  const std::string text = StoredText("FIDO.GER", 0);
  EXPECT_NE(text.find("\x01" "CHRS: LATIN-1 2\r"), std::string::npos) << text;
  EXPECT_NE(text.find("Caf\xE9\r"), std::string::npos) << text;
}

TEST_F(MessageEditorTest, ASaveThatFailsKeepsTheEditorOpenWithTheTextAndSaysWhy) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  Write(editor, QStringLiteral("Gesperrt"), QStringLiteral("Mein langer Text"));
  {
    TAreaLockGuard lock(*fido, false);  // another reader holds the area
    ASSERT_TRUE(SendAndWait(editor));
  }
  EXPECT_EQ(editors->Editors().size(), 1u);
  EXPECT_EQ(TextOf(editor)->toPlainText(), QStringLiteral("Mein langer Text"));
  EXPECT_TRUE(ReasonOf(editor).contains(QStringLiteral("FIDO.GER"))) << ReasonOf(editor).toStdString();
  EXPECT_TRUE(TextOf(editor)->isEnabled());
  EXPECT_EQ(Count("FIDO.GER"), 0);
  // Once the area is free, the same editor stores it.
  ASSERT_TRUE(SendAndWait(editor));
  EXPECT_EQ(Count("FIDO.GER"), 1);
}

TEST_F(MessageEditorTest, MissingFieldsAreNamedAndNothingIsStored) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  TextOf(editor)->setPlainText(QStringLiteral("Text"));
  ASSERT_TRUE(SendAndWait(editor));
  EXPECT_EQ(ReasonOf(editor), QStringLiteral("Bitte geben Sie einen Betreff für diese Mail an"));
  Type(editor, "Subject", QStringLiteral("Betreff"));
  Type(editor, "DestName", QString());
  ASSERT_TRUE(SendAndWait(editor));
  EXPECT_EQ(ReasonOf(editor), QStringLiteral("Bitte geben Sie einen Empfänger für diese Mail an"));
  EXPECT_EQ(Count("FIDO.GER"), 0);
}

TEST_F(MessageEditorTest, AChangeReplacesTheOwnMessageAndKeepsItsArea) {
  TMessageEditor* first = Open(NewIn("FIDO.GER"));
  Write(first, QStringLiteral("Alt"), QStringLiteral("alter Text"));
  ASSERT_TRUE(SendAndWait(first));
  TDraft change;
  {
    TOpenArea open(*fido);
    change = ComposeChange(*fido, 0, *fido->ReadMessage(0), ComposeContext()).Draft;
  }
  TMessageEditor* editor = Open(change);
  EXPECT_FALSE(Child<QComboBox>(editor, "WriteArea")->isEnabled());
  EXPECT_EQ(Child<QLineEdit>(editor, "Subject")->text(), QStringLiteral("Alt"));
  EXPECT_TRUE(TextOf(editor)->toPlainText().startsWith(QStringLiteral("alter Text")));
  TextOf(editor)->setPlainText(QStringLiteral("neuer Text"));
  ASSERT_TRUE(SendAndWait(editor));
  ASSERT_EQ(Count("FIDO.GER"), 1);
  const std::string text = StoredText("FIDO.GER", 0);
  EXPECT_NE(text.find("neuer Text"), std::string::npos) << text;
  EXPECT_EQ(text.find("alter Text"), std::string::npos) << text;
}

// Closing a changed message offers to save it as a draft, to discard it or
// to go on writing; going on is the default, and only "Verwerfen" loses it.
TEST_F(MessageEditorTest, ClosingAChangedMessageOffersDraftDiscardAndCancel) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  EXPECT_FALSE(editor->Modified());
  editor->close();  // nothing typed: closes without asking
  FreeClosedWindows();
  EXPECT_TRUE(notifier.Questions.isEmpty());
  EXPECT_TRUE(editors->Editors().empty());

  editor = Open(NewIn("FIDO.GER"));
  Write(editor, QStringLiteral("Entwurf"), QStringLiteral("angefangen"));
  EXPECT_FALSE(editors->CloseAll());  // nobody chose: the safe answer
  EXPECT_EQ(notifier.Choices,
            (QStringList{QStringLiteral("Entwurf speichern"), QStringLiteral("Verwerfen"), QStringLiteral("Abbrechen")}));
  EXPECT_EQ(notifier.SafeChoice, QStringLiteral("Abbrechen"));
  notifier.Choice = QStringLiteral("Abbrechen");
  EXPECT_FALSE(editors->CloseAll());
  EXPECT_EQ(Count("FIDO.GER"), 0);

  notifier.Choice = QStringLiteral("Entwurf speichern");
  QPointer<TMessageEditor> watched = editor;
  editor->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->Saving(); }, 20000));
  FreeClosedWindows();
  EXPECT_TRUE(editors->Editors().empty());
  ASSERT_EQ(Count("FIDO.GER"), 1) << "kept as unsent mail, to be changed later";
  EXPECT_NE(StoredText("FIDO.GER", 0).find("angefangen"), std::string::npos);

  editor = Open(NewIn("FIDO.GER"));
  TextOf(editor)->setPlainText(QStringLiteral("verworfen"));
  notifier.Choice = QStringLiteral("Verwerfen");
  EXPECT_TRUE(editors->CloseAll());
  FreeClosedWindows();
  EXPECT_TRUE(editors->Editors().empty());
  EXPECT_EQ(Count("FIDO.GER"), 1);
}

// Keys do what they do in other editors: Ctrl+Del deletes the next word
// and never offers to discard; Ctrl+Shift+N and Ctrl+Shift+E switch
// between netmail and echomail.
TEST_F(MessageEditorTest, KeysDeleteWordsAndSwitchTheMode) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  QApplication::setActiveWindow(editor);
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  TextOf(editor)->setPlainText(QStringLiteral("eins zwei"));
  TextOf(editor)->moveCursor(QTextCursor::Start);
  TextOf(editor)->setFocus();
  QTest::keyClick(TextOf(editor), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(TextOf(editor)->toPlainText(), QStringLiteral("zwei"));
  EXPECT_TRUE(notifier.Questions.isEmpty());
  EXPECT_TRUE(Child<QAction>(editor, "AcDiscard")->shortcut().isEmpty());

  QTest::keyClick(TextOf(editor), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor->Draft().Mode, TDraftMode::Netmail);
  // Echomail's "Alle" is no netmail receiver, and the empty address shows
  // no error before anything is typed.
  EXPECT_TRUE(Child<QLineEdit>(editor, "DestName")->text().isEmpty());
  auto* reason = editor->findChild<TEntryReason*>();
  ASSERT_NE(reason, nullptr);
  EXPECT_TRUE(reason->text().isEmpty()) << reason->text().toStdString();
  QTest::keyClick(TextOf(editor), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor->Draft().Mode, TDraftMode::Echomail);
  EXPECT_EQ(editor->Draft().Area, "FIDO.GER");
}

TEST_F(MessageEditorTest, AfterSendingTheNoteSaysWhereTheMessageWaits) {
  QStringList notes;
  QObject::connect(editors.get(), &TOpenEditors::Sent, [&](const QString& note) { notes << note; });
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  Write(editor, QStringLiteral("Hallo"), QStringLiteral("Text"));
  ASSERT_TRUE(SendAndWait(editor));
  ASSERT_EQ(notes.size(), 1);
  EXPECT_EQ(notes[0], QStringLiteral("Die Nachricht liegt ungesendet in FIDO.GER; der nächste Poll sendet sie."));
}

TEST_F(MessageEditorTest, ChoosingTheWriteAreaSwitchesModeAndUplinkAndRefusesBadMail) {
  TMessageEditor* editor = Open(NewIn("FIDO.GER"));
  auto* box = Child<QComboBox>(editor, "WriteArea");
  auto choose = [&](const char* name) { ChooseEntry(editor, "WriteArea", box->findData(QString::fromLatin1(name))); };
  choose("OTHER.ECHO");
  EXPECT_EQ(editor->Draft().Area, "OTHER.ECHO");
  EXPECT_EQ(Child<QLineEdit>(editor, "OrigName")->text(), QStringLiteral("Tom Other"));
  choose("BAD");
  EXPECT_EQ(box->currentData().toString(), QStringLiteral("OTHER.ECHO"));
  choose("NETMAIL");
  EXPECT_EQ(editor->Draft().Mode, TDraftMode::Netmail);
  EXPECT_TRUE(Child<QLineEdit>(editor, "DestAddress")->isVisibleTo(editor));
  EXPECT_TRUE(editor->Modified());
}

}  // namespace
