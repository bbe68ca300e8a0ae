// The add-link assistant: a new user's one pass of numbered steps from the
// uplink to a saved uplink with its mailbox, the address rules of its
// fields, the user's name, masked passwords and the summary.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "AssistantTestSupport.h"
#include "mailer/MailBoxFlags.h"
#include "core/AccountName.h"
#include "ui/areamgr/AddLinkAssistant.h"
#include "ui/areamgr/EntryReason.h"

namespace {

class AddLinkAssistant : public TWindowTest<TAssistantSubject> {
protected:
  QPointer<TAddLinkAssistant> Open() {
    settings.Names = {"Erika Muster"};
    return new TAddLinkAssistant(links, mailboxes, settings);
  }
  static void Leave(QWidget* w, const QString& edit) { emit Child<QLineEdit>(w, edit)->editingFinished(); }
  // From the welcome page over the uplink's page to the mailbox page.
  static void ToMailboxPage(QWidget* w, const QString& uplink, const QString& host) {
    Next(w);
    Type(w, "Uplinkaddress", uplink);
    if (!host.isEmpty()) Type(w, "Host", host);
    Next(w);
  }
  // From the mailbox page with `point` as the user's address to the report.
  static void FinishWith(QWidget* w, const QString& point) {
    Next(w);
    Type(w, "Sysopaddress", point);
    for (int i = 0; i < 4; ++i) Next(w);
  }
};

TEST_F(AddLinkAssistant, ANewUserReachesAWorkingUplinkInOnePass) {
  QPointer<TAddLinkAssistant> w = Open();
  std::vector<TNetLink*> added;
  QObject::connect(w.data(), &TAddLinkAssistant::LinkAdded, [&](TNetLink* l) { added.push_back(l); });
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Assistent für das Erzeugen neuer Verbindungen"));
  // First what will be set up, each step numbered.
  EXPECT_EQ(PageShown(w), QStringLiteral("Welcome"));
  EXPECT_EQ(Child<QLabel>(w, "LblStep")->text(), QStringLiteral("Schritt 1 von 8"));
  EXPECT_FALSE(Child<QPushButton>(w, "BtnBack")->isEnabled());
  Next(w);

  EXPECT_EQ(PageShown(w), QStringLiteral("Link"));
  EXPECT_EQ(Child<QLabel>(w, "LblStep")->text(), QStringLiteral("Schritt 2 von 8"));
  EXPECT_EQ(Child<QLineEdit>(w, "Name")->text(), QStringLiteral("fidonet"));
  // Nothing typed yet: the form is a placeholder, and no fault is claimed.
  auto* address = Child<QLineEdit>(w, "Uplinkaddress");
  EXPECT_TRUE(address->text().isEmpty());
  EXPECT_TRUE(address->placeholderText().contains(QStringLiteral("Zone:Netz/Node")));
  for (TEntryReason* reason : address->parentWidget()->findChildren<TEntryReason*>())
    EXPECT_TRUE(reason->text().isEmpty()) << reason->text().toStdString();
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Uplinkaddress", QStringLiteral("2:240/2188"));
  Type(w, "Host", QStringLiteral("bbs example"));
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Host", QStringLiteral("bbs.example.org:24555"));
  ASSERT_TRUE(NextEnabled(w));
  Next(w);

  // A new mailbox for the uplink unless the user picks another.
  EXPECT_EQ(PageShown(w), QStringLiteral("Mailbox"));
  EXPECT_TRUE(Child<QLabel>(w, "LblMailboxQuestion")->text().contains(QStringLiteral("Eine Mailbox ist")));
  EXPECT_EQ(Child<QComboBox>(w, "Mailbox")->currentText(), QStringLiteral("Neue Mailbox für diesen Uplink"));
  EXPECT_TRUE(NextEnabled(w));
  Next(w);

  EXPECT_EQ(Child<QLineEdit>(w, "Sysop")->text(), QStringLiteral("Erika Muster"));
  // The own address is left to the user, its form shown, no fault claimed.
  auto* own = Child<QLineEdit>(w, "Sysopaddress");
  EXPECT_TRUE(own->text().isEmpty());
  EXPECT_TRUE(own->placeholderText().contains(QStringLiteral("Node.Point"))) << own->placeholderText().toStdString();
  for (TEntryReason* reason : own->parentWidget()->findChildren<TEntryReason*>())
    EXPECT_TRUE(reason->text().isEmpty()) << reason->text().toStdString();
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Sysopaddress", QStringLiteral("2:240/2188.12"));
  Type(w, "SystemName", QStringLiteral(" Erikas Point "));
  Type(w, "Origin", QStringLiteral("Grüße aus Kiel"));
  Next(w);

  for (const char* field : {"PacketPassword", "Session"})
    EXPECT_EQ(Child<QLineEdit>(w, field)->echoMode(), QLineEdit::Password) << field;
  Type(w, "PacketPassword", QStringLiteral("pkt"));
  Type(w, "Session", QStringLiteral("sess"));
  Next(w);
  for (const char* field : {"AreaFixPassword", "FileScanPassword"})
    EXPECT_EQ(Child<QLineEdit>(w, field)->echoMode(), QLineEdit::Password) << field;
  Type(w, "AreaFixPassword", QStringLiteral("af"));
  Next(w);

  // Everything once more before it is made, the passwords only as set or not.
  EXPECT_EQ(PageShown(w), QStringLiteral("Summary"));
  const QString summary = Child<QLabel>(w, "LblSummaryRows")->text();
  for (const char* row : {"Adresse des Uplinks: 2:240/2188", "Host und Port des Uplinks (BinkP): bbs.example.org:24555",
                          "Ihre Adresse (Point): 2:240/2188.12", "Name Ihres Systems: Erikas Point",
                          "Paketpasswort: gesetzt", "FileScan-Passwort: keins"})
    EXPECT_TRUE(summary.contains(QString::fromUtf8(row))) << row << "\n" << summary.toStdString();
  EXPECT_FALSE(summary.contains(QStringLiteral("pkt")));
  EXPECT_EQ(links.Count(), 2);
  Next(w);

  EXPECT_EQ(PageShown(w), QStringLiteral("Report"));
  EXPECT_EQ(Child<QLabel>(w, "LblStep")->text(), QStringLiteral("Schritt 8 von 8"));
  EXPECT_TRUE(OnlyCloseOffered(w));
  ASSERT_EQ(links.Count(), 3);
  const TNetLink& l = *links.Item(2);
  EXPECT_EQ(links.Name(2), u"fidonet");
  EXPECT_EQ(l.Name, u"fidonet");
  EXPECT_EQ(l.Domain, "fidonet");
  EXPECT_EQ(l.Mailbox, 0);
  EXPECT_EQ(AddrToStr(l.UplinkAddress), "2:240/2188");
  EXPECT_EQ(l.Sysop, u"Erika Muster");
  EXPECT_EQ(AddrToStr(l.SysopAddress), "2:240/2188.12");
  EXPECT_EQ(l.Password, "pkt");
  EXPECT_EQ(l.Session, "sess");
  EXPECT_EQ(l.AreaFix, "af");
  EXPECT_EQ(l.FileScan, "");
  EXPECT_EQ(l.AFReceiver, u"AreaFix");
  EXPECT_EQ(l.AFSender, u"AreaFix");
  EXPECT_EQ(l.FSReceiver, u"FileScan");
  EXPECT_EQ(l.FSSender, u"FileScan");
  EXPECT_TRUE(l.Active);
  EXPECT_EQ(added, (std::vector<TNetLink*>{links.Item(2)}));
  EXPECT_EQ(w->SystemName(), QStringLiteral("Erikas Point"));
  EXPECT_EQ(w->Origin(), QStringLiteral("Grüße aus Kiel"));

  // The mailbox made for it calls the uplink.
  ASSERT_EQ(mailboxes.Count(), 1);
  const TMailBox& box = *mailboxes.Item(0);
  EXPECT_EQ(box.Name, u"fidonet");
  EXPECT_EQ(box.Address.AsString(), "2:240/2188");
  const TMailBoxConnection c = ParseConnectionFlags(box.Flags);
  EXPECT_EQ(c.Host, "bbs.example.org");
  EXPECT_EQ(c.Protocol, TIpProtocol::BinkP);
  EXPECT_EQ(c.Port, "24555");

  Click(w, "BtnClose");
  FreeClosedWindows();
  EXPECT_TRUE(w.isNull());  // it freed itself
}

TEST_F(AddLinkAssistant, TheUserNameComesFromTheNamesElseTheAccountElseSysop) {
  auto* w = new TAddLinkAssistant(links, mailboxes, settings);
  const std::string account = AccountFullName();
  EXPECT_EQ(Child<QLineEdit>(w, "Sysop")->text().toStdString(), account.empty() ? "Sysop" : account);
  delete w;
}

TEST_F(AddLinkAssistant, AddedMailboxOpensItsWindowAndCallsTheUplink) {
  QPointer<TAddLinkAssistant> w = Open();
  ToMailboxPage(w, QStringLiteral("2:240/2188"), QStringLiteral("bbs.example.org"));
  Click(w, "BtnAddMailbox");
  ASSERT_EQ(mailboxes.Count(), 1);
  EXPECT_EQ(mailboxes.Item(0)->Name, u"ACME Mailbox");
  EXPECT_EQ(mailboxes.Item(0)->Address.AsString(), "2:8/15");
  EXPECT_NE(mailboxes.Item(0)->PropertiesWindow, nullptr);  // its window is open
  EXPECT_EQ(Child<QComboBox>(w, "Mailbox")->currentText(), QStringLiteral("ACME Mailbox"));
  FinishWith(w, QStringLiteral("2:240/2188.1"));
  ASSERT_EQ(links.Count(), 3);
  EXPECT_EQ(links.Item(2)->Mailbox, 0);
  EXPECT_EQ(mailboxes.Count(), 1);
  EXPECT_EQ(mailboxes.Item(0)->Address.AsString(), "2:240/2188");
  EXPECT_EQ(ParseConnectionFlags(mailboxes.Item(0)->Flags).Host, "bbs.example.org");
  Click(w, "BtnClose");
  FreeClosedWindows();
  EXPECT_EQ(mailboxes.Item(0)->PropertiesWindow, nullptr);
}

TEST_F(AddLinkAssistant, TheUplinksOwnMailboxIsChosenAndKeepsItsHost) {
  mailboxes.Emplace(u"Other");
  auto box = std::make_unique<TMailBox>();
  box->Name = u"Boss";
  box->Address.SetAsString("2:240/2188");
  box->Flags = "INA:boss.example,IBN";
  mailboxes.AddMailBox(std::move(box));
  QPointer<TAddLinkAssistant> w = Open();
  ToMailboxPage(w, QStringLiteral("2:240/2188"), QString());  // no host needed: the mailbox has one
  EXPECT_EQ(Child<QComboBox>(w, "Mailbox")->currentText(), QStringLiteral("Boss"));
  EXPECT_TRUE(Child<QLabel>(w, "LblMailboxNote")->text().isEmpty());
  FinishWith(w, QStringLiteral("2:240/2188.1"));
  ASSERT_EQ(links.Count(), 3);
  EXPECT_EQ(links.Item(2)->Mailbox, 1);
  EXPECT_EQ(mailboxes.Count(), 2);
  EXPECT_EQ(mailboxes.Item(1)->Flags, "INA:boss.example,IBN");
  delete w;
}

TEST_F(AddLinkAssistant, AnUplinkWithoutAnyHostIsNotTakenAndSaysWhy) {
  mailboxes.Emplace(u"No host");
  QPointer<TAddLinkAssistant> w = Open();
  ToMailboxPage(w, QStringLiteral("2:240/2188"), QString());
  for (int choice : {0, 1}) {
    ChooseEntry(w, QStringLiteral("Mailbox"), choice);
    EXPECT_FALSE(NextEnabled(w)) << choice;
    EXPECT_FALSE(Child<QLabel>(w, "LblMailboxNote")->text().isEmpty()) << choice;
  }
  delete w;
}

TEST_F(AddLinkAssistant, AnAddressWrittenOtherwiseIsWrittenInFullWhenTheFieldIsLeft) {
  QPointer<TAddLinkAssistant> w = Open();
  Next(w);
  const QList<TEntryReason*> reasons = Child<QLineEdit>(w, "Uplinkaddress")->parentWidget()->findChildren<TEntryReason*>();
  Type(w, "Uplinkaddress", QStringLiteral("2:123/456.0"));
  EXPECT_FALSE(NextEnabled(w));
  EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [](TEntryReason* r) { return r->text().contains("2:123/456"); }));
  Leave(w, "Uplinkaddress");
  EXPECT_EQ(Child<QLineEdit>(w, "Uplinkaddress")->text(), QStringLiteral("2:123/456"));
  EXPECT_TRUE(NextEnabled(w));
  delete w;
}

TEST_F(AddLinkAssistant, ZoneOrNetZeroAndAnEmptyNameNeverEnableNext) {
  QPointer<TAddLinkAssistant> w = Open();
  Next(w);
  Type(w, "Host", QStringLiteral("bbs.example.org"));
  for (const char* text : {"0:123/456", "2:0/456", "0:0/0", "2:123"}) {
    Type(w, "Uplinkaddress", QString::fromLatin1(text));
    Leave(w, "Uplinkaddress");
    EXPECT_FALSE(NextEnabled(w)) << text;
  }
  Type(w, "Uplinkaddress", QStringLiteral("2:123/456"));
  EXPECT_TRUE(NextEnabled(w));
  Type(w, "Name", QStringLiteral("  "));
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Name", QStringLiteral("Fidonet"));
  Next(w);
  Next(w);
  Type(w, "Sysopaddress", QStringLiteral("0:123/456.7"));
  EXPECT_FALSE(NextEnabled(w));
  delete w;
}

TEST_F(AddLinkAssistant, CancelAddsNothing) {
  QPointer<TAddLinkAssistant> w = Open();
  ToMailboxPage(w, QStringLiteral("2:123/456"), QStringLiteral("bbs.example.org"));
  Next(w);
  Click(w, "BtnCancel");
  FreeClosedWindows();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(links.Count(), 2);
  EXPECT_EQ(mailboxes.Count(), 0);
}

}  // namespace
