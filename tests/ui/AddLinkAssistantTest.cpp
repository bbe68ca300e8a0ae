// The add-link assistant: a new user's one pass from mailbox to a saved
// uplink, the address rules of its fields, and masked passwords.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "AssistantTestSupport.h"
#include "mailer/MailBoxFlags.h"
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
};

TEST_F(AddLinkAssistant, ANewUserReachesAWorkingUplinkInOnePass) {
  QPointer<TAddLinkAssistant> w = Open();
  std::vector<TNetLink*> added;
  QObject::connect(w.data(), &TAddLinkAssistant::LinkAdded, [&](TNetLink* l) { added.push_back(l); });
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Assistent für das Erzeugen neuer Verbindungen"));
  EXPECT_EQ(PageShown(w), QStringLiteral("Intro"));
  EXPECT_FALSE(NextEnabled(w));  // no mailbox yet
  EXPECT_FALSE(Child<QPushButton>(w, "BtnBack")->isEnabled());

  Click(w, "BtnAddMailbox");
  ASSERT_EQ(mailboxes.Count(), 1);
  EXPECT_EQ(mailboxes.Item(0)->Name, u"ACME Mailbox");
  EXPECT_EQ(mailboxes.Item(0)->Address.AsString(), "2:8/15");
  EXPECT_NE(mailboxes.Item(0)->PropertiesWindow, nullptr);  // its window is open
  EXPECT_EQ(Child<QComboBox>(w, "Mailbox")->currentText(), QStringLiteral("ACME Mailbox"));
  EXPECT_TRUE(Child<QLineEdit>(w, "Host")->isEnabled());
  Type(w, "Host", QStringLiteral("bbs example"));
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Host", QStringLiteral("bbs.example.org:24555"));
  EXPECT_TRUE(NextEnabled(w));
  Next(w);

  EXPECT_EQ(PageShown(w), QStringLiteral("Link"));
  EXPECT_EQ(Child<QLineEdit>(w, "Name")->text(), QStringLiteral("fidonet"));
  EXPECT_EQ(Child<QLineEdit>(w, "Uplinkaddress")->text(), QStringLiteral("X:X/X"));
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Uplinkaddress", QStringLiteral("2:240/2188"));
  ASSERT_TRUE(NextEnabled(w));
  Next(w);

  EXPECT_EQ(Child<QLineEdit>(w, "Sysop")->text(), QStringLiteral("Erika Muster"));
  EXPECT_EQ(Child<QLineEdit>(w, "Sysopaddress")->text(), QStringLiteral("2:240/2188.X"));
  EXPECT_FALSE(NextEnabled(w));
  Type(w, "Sysopaddress", QStringLiteral("2:240/2188.12"));
  Next(w);

  for (const char* field : {"PacketPassword", "Session"})
    EXPECT_EQ(Child<QLineEdit>(w, field)->echoMode(), QLineEdit::Password) << field;
  Type(w, "PacketPassword", QStringLiteral("pkt"));
  Type(w, "Session", QStringLiteral("sess"));
  Next(w);
  for (const char* field : {"AreaFixPassword", "FileScanPassword"})
    EXPECT_EQ(Child<QLineEdit>(w, field)->echoMode(), QLineEdit::Password) << field;
  Type(w, "AreaFixPassword", QStringLiteral("af"));
  Type(w, "FileScanPassword", QStringLiteral("fs"));
  EXPECT_EQ(links.Count(), 2);
  Next(w);

  EXPECT_EQ(PageShown(w), QStringLiteral("Report"));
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
  EXPECT_EQ(l.FileScan, "fs");
  EXPECT_EQ(l.AFReceiver, u"AreaFix");
  EXPECT_EQ(l.AFSender, u"AreaFix");
  EXPECT_EQ(l.FSReceiver, u"FileScan");
  EXPECT_EQ(l.FSSender, u"FileScan");
  EXPECT_TRUE(l.Active);
  EXPECT_EQ(added, (std::vector<TNetLink*>{links.Item(2)}));

  // The new mailbox calls the uplink.
  const TMailBox& box = *mailboxes.Item(0);
  EXPECT_EQ(box.Address.AsString(), "2:240/2188");
  const TMailBoxConnection c = ParseConnectionFlags(box.Flags);
  EXPECT_EQ(c.Host, "bbs.example.org");
  EXPECT_EQ(c.Protocol, TIpProtocol::BinkP);
  EXPECT_EQ(c.Port, "24555");

  Click(w, "BtnClose");
  FreeClosedWindows();
  EXPECT_TRUE(w.isNull());  // it freed itself
  EXPECT_EQ(mailboxes.Item(0)->PropertiesWindow, nullptr);
}

TEST_F(AddLinkAssistant, AMailboxWithAHostKeepsItAndOffersNoHostField) {
  auto box = std::make_unique<TMailBox>();
  box->Name = u"Boss";
  box->Address.SetAsString("2:240/1");
  box->Flags = "INA:boss.example,IBN";
  mailboxes.AddMailBox(std::move(box));
  QPointer<TAddLinkAssistant> w = Open();
  EXPECT_FALSE(Child<QLineEdit>(w, "Host")->isEnabled());
  EXPECT_TRUE(NextEnabled(w));
  Next(w);
  Type(w, "Uplinkaddress", QStringLiteral("2:240/2188"));
  Next(w);
  Type(w, "Sysopaddress", QStringLiteral("2:240/2188.1"));
  for (int i = 0; i < 3; ++i) Next(w);
  ASSERT_EQ(links.Count(), 3);
  EXPECT_EQ(mailboxes.Item(0)->Flags, "INA:boss.example,IBN");
  EXPECT_EQ(mailboxes.Item(0)->Address.AsString(), "2:240/1");
  delete w;
}

TEST_F(AddLinkAssistant, AnAddressWrittenOtherwiseIsWrittenInFullWhenTheFieldIsLeft) {
  mailboxes.Emplace(u"Boss");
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
  mailboxes.Emplace(u"Boss");
  QPointer<TAddLinkAssistant> w = Open();
  Next(w);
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
  Type(w, "Sysopaddress", QStringLiteral("0:123/456.7"));
  EXPECT_FALSE(NextEnabled(w));
  delete w;
}

TEST_F(AddLinkAssistant, CancelAddsNothing) {
  mailboxes.Emplace(u"Boss");
  QPointer<TAddLinkAssistant> w = Open();
  Next(w);
  Type(w, "Uplinkaddress", QStringLiteral("2:123/456"));
  Next(w);
  Click(w, "BtnCancel");
  FreeClosedWindows();
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(links.Count(), 2);
}

}  // namespace
