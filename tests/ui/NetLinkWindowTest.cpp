#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "QtApp.h"
#include "areamgr/LinkList.h"
#include "mailer/MBList.h"
#include "ui/areamgr/NetLinkProperties.h"

namespace {

template <class T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

void Type(QWidget* window, const char* name, const QString& text) {
  QLineEdit* edit = Child<QLineEdit>(window, name);
  edit->setText(text);
  emit edit->textEdited(text);
}

class NetLinkWindow : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    for (const char16_t* name : {u"Boss", u"Friend"}) {
      auto box = std::make_unique<TMailBox>();
      box->Name = name;
      mailboxes.AddMailBox(std::move(box));
    }
    auto link = std::make_unique<TNetLink>();
    link->Name = u"Fidonet";
    link->UplinkAddress = {2, 240, 2188, 0};
    link->SysopAddress = {2, 240, 2188, 12};
    link->Mailbox = 1;
    link->Password = "pkt";
    link->UsePacker = true;
    link->Packer = "PKZip";
    link->AreaFixTitles = {u"Echo list", u"Areas"};
    links.AddLink(std::move(link));
  }
  TNetLink& Link() { return *links.Item(0); }

  TMBList mailboxes;
  TLinkList links;
};

TEST_F(NetLinkWindow, ShowsTheUplinkAndOpensOncePerUplink) {
  TNetLinkProperties* window = TNetLinkProperties::ShowFor(Link(), links, mailboxes);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Fidonet"));
  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemeines"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("AreaFix"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("FileScan"));
  EXPECT_EQ(Child<QLineEdit>(window, "Uplinkaddress")->text(), QStringLiteral("2:240/2188"));
  EXPECT_EQ(Child<QLineEdit>(window, "Sysopaddress")->text(), QStringLiteral("2:240/2188.12"));
  EXPECT_EQ(Child<QComboBox>(window, "Mailbox")->currentText(), QStringLiteral("Friend"));
  EXPECT_EQ(Child<QLineEdit>(window, "Password")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Child<QPlainTextEdit>(window, "AFTitles")->toPlainText(), QStringLiteral("Echo list\nAreas"));
  EXPECT_TRUE(Child<QRadioButton>(window, "Active")->isChecked());
  EXPECT_FALSE(Child<QPushButton>(window, "Apply")->isEnabled());
  EXPECT_EQ(TNetLinkProperties::ShowFor(Link(), links, mailboxes), window);
  delete window;
  EXPECT_EQ(Link().PropertiesWindow, nullptr);
}

TEST_F(NetLinkWindow, ApplyStoresRenamesAndKeepsHiddenFields) {
  TNetLinkProperties* window = TNetLinkProperties::ShowFor(Link(), links, mailboxes);
  Type(window, "Name", QStringLiteral("Othernet"));
  EXPECT_TRUE(Child<QPushButton>(window, "Apply")->isEnabled());
  Type(window, "Uplinkaddress", QStringLiteral("21:1/100"));
  Type(window, "AFSender", QStringLiteral("Allfix"));
  Child<QComboBox>(window, "Mailbox")->setCurrentIndex(0);
  Child<QRadioButton>(window, "Inactive")->setChecked(true);
  Child<QSpinBox>(window, "FSDescL")->setValue(-5);
  Child<QPlainTextEdit>(window, "FSTitles")->setPlainText(QStringLiteral("Filelist\n\nFiles"));
  Child<QPushButton>(window, "Apply")->click();

  EXPECT_EQ(Link().Name, u"Othernet");
  EXPECT_EQ(links.Name(0), u"Othernet");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Othernet"));
  EXPECT_EQ(AddrToStr(Link().UplinkAddress), "21:1/100");
  EXPECT_EQ(Link().AFSender, u"Allfix");
  EXPECT_EQ(Link().Mailbox, -1);
  EXPECT_FALSE(Link().Active);
  EXPECT_EQ(Link().FSDescL, -5);
  EXPECT_EQ(Link().FileScanTitles, (std::vector<std::u16string>{u"Filelist", u"Files"}));
  EXPECT_EQ(Link().Password, "pkt");
  EXPECT_TRUE(Link().UsePacker);
  EXPECT_EQ(Link().Packer, "PKZip");
  EXPECT_FALSE(Child<QPushButton>(window, "Apply")->isEnabled());
  delete window;
}

TEST_F(NetLinkWindow, UnreadableAddressStoresNothing) {
  TNetLinkProperties* window = TNetLinkProperties::ShowFor(Link(), links, mailboxes);
  Type(window, "Name", QStringLiteral("Changed"));
  Type(window, "Sysopaddress", QStringLiteral("2:240"));
  EXPECT_FALSE(window->Apply());
  EXPECT_EQ(Link().Name, u"Fidonet");
  EXPECT_EQ(AddrToStr(Link().SysopAddress), "2:240/2188.12");
  delete window;
}

TEST_F(NetLinkWindow, CancelClosesWithoutStoringAndOkStoresAndCloses) {
  QPointer<TNetLinkProperties> window = TNetLinkProperties::ShowFor(Link(), links, mailboxes);
  Type(window, "Name", QStringLiteral("Dropped"));
  Child<QPushButton>(window, "Cancel")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Link().Name, u"Fidonet");
  EXPECT_EQ(Link().PropertiesWindow, nullptr);

  window = TNetLinkProperties::ShowFor(Link(), links, mailboxes);
  Type(window, "Session", QStringLiteral("sess"));
  Child<QPushButton>(window, "OK")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Link().Session, "sess");
}

TEST_F(NetLinkWindow, DeletingTheUplinkClosesItsWindow) {
  QPointer<TNetLinkProperties> window = TNetLinkProperties::ShowFor(Link(), links, mailboxes);
  links.Delete(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(NetLinkWindow, DeletingAMailboxLeavesItsUplinksWithoutOne) {
  mailboxes.OnItemDeleted = [this](int i) { links.MailboxDeleted(i); };
  mailboxes.OnItemMoved = [this](int from, int to) { links.MailboxMoved(from, to); };
  mailboxes.MoveUp(1);
  EXPECT_EQ(Link().Mailbox, 0);
  EXPECT_EQ(mailboxes.Name(Link().Mailbox), u"Friend");
  mailboxes.Delete(0);
  EXPECT_EQ(Link().Mailbox, -1);
}

}  // namespace
