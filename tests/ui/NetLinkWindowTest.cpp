/*
 * Tests the properties window of a network uplink, using a fixture that provides a link named
 * Fidonet, the list of links and a list of mailboxes. The tests check that the fields show the
 * stored values, that Apply copies edits back to the link and to the link list, and that an
 * unreadable address makes Apply store nothing at all. They also check that the texts follow a
 * language switch and that deleting a mailbox clears a link's mailbox index. Each test deletes its
 * window itself.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "LanguageTestHelpers.h"
#include "PropertiesWindowSubjects.h"
#include "ui/areamgr/EntryReason.h"

namespace {

class NetLinkWindow : public TWindowTest<TNetLinkSubject> {};

TEST_F(NetLinkWindow, ShowsTheUplink) {
  // The values checked below are the fixture link's stored fields.
  TNetLinkProperties* window = Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Fidonet"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "AreaFix", "FileScan"}));
  EXPECT_EQ(Child<QLineEdit>(window, "Uplinkaddress")->text(), QStringLiteral("2:240/2188"));
  EXPECT_EQ(Child<QLineEdit>(window, "Sysopaddress")->text(), QStringLiteral("2:240/2188.12"));
  EXPECT_EQ(Child<QComboBox>(window, "Mailbox")->currentText(), QStringLiteral("Friend"));
  EXPECT_EQ(Child<QLineEdit>(window, "Password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Child<QPlainTextEdit>(window, "AFTitles")->toPlainText(), QStringLiteral("Echo list\nAreas"));
  EXPECT_TRUE(Child<QRadioButton>(window, "Active")->isChecked());
  // Deleting the window must clear the link's PropertiesWindow, so the link keeps no pointer to a
  // destroyed window.
  delete window;
  EXPECT_EQ(Link().PropertiesWindow, nullptr);
}

TEST_F(NetLinkWindow, ApplyStoresRenamesAndKeepsHiddenFields) {
  TNetLinkProperties* window = Open();
  Type(window, "Name", QStringLiteral("Othernet"));
  // Any typed change enables Apply.
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  Type(window, "Uplinkaddress", QStringLiteral("21:1/100"));
  Type(window, "AFSender", QStringLiteral("Allfix"));
  // Combo index 0 is the no-mailbox choice, and it is stored as Mailbox -1.
  Child<QComboBox>(window, "Mailbox")->setCurrentIndex(0);
  Child<QRadioButton>(window, "Inactive")->setChecked(true);
  // A negative FSDescL is stored as given.
  Child<QSpinBox>(window, "FSDescL")->setValue(-5);
  // The empty middle line is dropped when the titles are stored, leaving two entries.
  Child<QPlainTextEdit>(window, "FSTitles")->setPlainText(QStringLiteral("Filelist\n\nFiles"));
  Click(window, "BtnApply");

  // A rename updates the link, entry 0 of the link list and the window caption.
  EXPECT_EQ(Link().Name, u"Othernet");
  EXPECT_EQ(links.Name(0), u"Othernet");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Othernet"));
  EXPECT_EQ(AddrToStr(Link().UplinkAddress), "21:1/100");
  EXPECT_EQ(Link().AFSender, u"Allfix");
  EXPECT_EQ(Link().Mailbox, -1);
  EXPECT_FALSE(Link().Active);
  EXPECT_EQ(Link().FSDescL, -5);
  EXPECT_EQ(Link().FileScanTitles, (std::vector<std::u16string>{u"Filelist", u"Files"}));
  // Fields left untouched here, such as the password and the packer settings, keep their stored
  // values after Apply.
  EXPECT_EQ(Link().Password, "pkt");
  EXPECT_TRUE(Link().UsePacker);
  EXPECT_EQ(Link().Packer, "PKZip");
  delete window;
}

TEST_F(NetLinkWindow, UnreadableAddressStoresNothing) {
  TNetLinkProperties* window = Open();
  Type(window, "Name", QStringLiteral("Changed"));
  // "2:240" has no node number, so Apply fails, and the name typed before it is not stored either.
  Type(window, "Sysopaddress", QStringLiteral("2:240"));
  EXPECT_FALSE(window->Apply());
  EXPECT_EQ(Link().Name, u"Fidonet");
  EXPECT_EQ(AddrToStr(Link().SysopAddress), "2:240/2188.12");
  delete window;
}

TEST_F(NetLinkWindow, CaptionLabelsTabsAndTheNoMailboxChoiceFollowTheLanguage) {
  TBuiltInLanguageAtEnd builtIn;
  // Set before the window opens so that the combo starts on the no-mailbox entry.
  Link().Mailbox = -1;
  TNetLinkProperties* window = Open();
  auto* mailbox = Child<QComboBox>(window, "Mailbox");
  auto* status = Child<QLabel>(window, "LblStatus");
  // The language file overrides only some keys: the caption pattern puts the link name in place of
  // %s, only the first tab gets a new text, and the other tabs keep theirs.
  SwitchLanguage(Language("[TNetLinkProperties]\n"
                          "Form_Caption=Properties of %s\n"
                          "LblStatus_Caption=State:\n"
                          "PageControl_Tabs[0]=General\n"
                          "BtnCancel_Caption=&Cancel\n"
                          "MSG_None=(none)\n"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Properties of Fidonet"));
  EXPECT_EQ(status->text(), QStringLiteral("State:"));
  EXPECT_EQ(TabTexts(window), (QStringList{"General", "AreaFix", "FileScan"}));
  EXPECT_EQ(Child<QPushButton>(window, "BtnCancel")->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(mailbox->currentText(), QStringLiteral("(none)"));

  Type(window, "Name", QStringLiteral("Othernet"));
  Click(window, "BtnApply");  // the caption is composed in the language of the moment
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Properties of Othernet"));

  // Passing null brings back the built-in German texts, including the caption with the new name
  // and "(keine)" in the mailbox combo.
  SwitchLanguage(nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Othernet"));
  EXPECT_EQ(status->text(), QStringLiteral("Status:"));
  EXPECT_EQ(mailbox->currentText(), QStringLiteral("(keine)"));
  delete window;
}

TEST_F(NetLinkWindow, DeletingAMailboxLeavesItsUplinksWithoutOne) {
  // Wires the mailbox list's delete and move events to the link list so that the links' mailbox
  // indexes follow. Friend starts at index 1, and moving it up makes it 0, so the link's index
  // goes from 1 to 0; deleting index 0 then sets it to -1.
  mailboxes.OnItemDeleted = [this](int i) { links.MailboxDeleted(i); };
  mailboxes.OnItemMoved = [this](int from, int to) { links.MailboxMoved(from, to); };
  mailboxes.MoveUp(1);
  EXPECT_EQ(Link().Mailbox, 0);
  EXPECT_EQ(mailboxes.Name(Link().Mailbox), u"Friend");
  mailboxes.Delete(0);
  EXPECT_EQ(Link().Mailbox, -1);
}

TEST_F(NetLinkWindow, AddressesAreCheckedAsTypedAndStoredOnlyWhenRight) {
  TNetLinkProperties* window = Open();
  // Collects the non-empty texts of all TEntryReason children, which are the reasons shown for
  // rejected entries.
  auto reasonShown = [window] {
    QStringList texts;
    for (TEntryReason* reason : window->findChildren<TEntryReason*>())
      if (!reason->text().isEmpty()) texts << reason->text();
    return texts;
  };
  EXPECT_TRUE(reasonShown().isEmpty());
  // Zone 0 and net 0 each show the same reason while typing and make Apply fail, leaving the
  // stored uplink unchanged.
  for (const char* wrong : {"0:240/2188", "2:0/2188"}) {
    Type(window, "Uplinkaddress", QString::fromLatin1(wrong));
    EXPECT_EQ(reasonShown(), QStringList{QStringLiteral("Zone und Netz dürfen nicht 0 sein")}) << wrong;
    EXPECT_FALSE(window->Apply()) << wrong;
    EXPECT_EQ(AddrToStr(Link().UplinkAddress), "2:240/2188");
  }
  // A point of 0 is accepted, and finishing the edit rewrites the field to the shorter "2:240/5".
  Type(window, "Uplinkaddress", QStringLiteral("2:240/5.0"));
  emit Child<QLineEdit>(window, "Uplinkaddress")->editingFinished();
  EXPECT_EQ(Child<QLineEdit>(window, "Uplinkaddress")->text(), QStringLiteral("2:240/5"));
  EXPECT_TRUE(reasonShown().isEmpty());
  EXPECT_TRUE(window->Apply());
  EXPECT_EQ(AddrToStr(Link().UplinkAddress), "2:240/5");
  // All four password fields are masked.
  for (const char* password : {"Password", "Session", "AreaFix", "FileScan"})
    EXPECT_EQ(Child<QLineEdit>(window, password)->echoMode(), QLineEdit::Password) << password;
  delete window;
}

}  // namespace
