#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include "PropertiesWindowSubjects.h"
#include "core/WinRegistry.h"
#include "mailer/MailBoxFlags.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/mailer/CertificateWarning.h"

namespace {

class MBPropertiesWindow : public TWindowTest<TMailBoxSubject> {};

TEST_F(MBPropertiesWindow, ShowsTheChoicesOfTheFlags) {
  TMBProperties* window = Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Boss"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemein", "Modem && ISDN", "Fido Over IP", "Fileliste", "TLS"}));
  EXPECT_EQ(Child<QLineEdit>(window, "Address")->text(), QStringLiteral("2:240/2188"));
  EXPECT_EQ(Child<QPlainTextEdit>(window, "Numbers")->toPlainText(), QStringLiteral("+49-30-1\n+49-30-2"));
  EXPECT_EQ(Child<QButtonGroup>(window, "Modem")->checkedId(), 2);
  EXPECT_EQ(Child<QButtonGroup>(window, "Isdn")->checkedId(), 1);
  EXPECT_EQ(Child<QLineEdit>(window, "Host")->text(), QStringLiteral("old.example"));
  EXPECT_EQ(Child<QComboBox>(window, "Protocol")->currentText(), QStringLiteral("Telnet"));
  EXPECT_EQ(Child<QComboBox>(window, "Port")->currentText(), QStringLiteral("2323"));
  delete window;
  EXPECT_EQ(Box().PropertiesWindow, nullptr);
}

TEST_F(MBPropertiesWindow, ApplyRebuildsTheFlagsAndKeepsTheHiddenOnes) {
  TMBProperties* window = Open();
  ChooseButton(window, "Modem", 6);
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  ChooseButton(window, "Isdn", 0);
  Type(window, "Host", QStringLiteral("bbs.example"));
  ChooseEntry(window, "Protocol", 0);
  EXPECT_EQ(Child<QComboBox>(window, "Port")->currentText(), QStringLiteral("24554 (BinkP)"));
  Type(window, "Name", QStringLiteral("Neuer Boss"));
  Child<QPlainTextEdit>(window, "Numbers")->setPlainText(QStringLiteral(" +1 \n\n+2"));
  Child<QSpinBox>(window, "AreaSize")->setValue(40);
  Click(window, "BtnApply");

  EXPECT_EQ(Box().Flags, "V34,INA:bbs.example,IBN:24554,CM,XA");
  EXPECT_EQ(Box().Name, u"Neuer Boss");
  EXPECT_EQ(list.Name(0), u"Neuer Boss");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Neuer Boss"));
  EXPECT_EQ(Box().Numbers, (std::vector<std::string>{"+1", "+2"}));
  EXPECT_EQ(Box().AreaSize, 40);
  delete window;

  window = Open();  // showing again restores the same choices
  EXPECT_EQ(Child<QButtonGroup>(window, "Modem")->checkedId(), 6);
  EXPECT_EQ(Child<QButtonGroup>(window, "Isdn")->checkedId(), 0);
  EXPECT_EQ(Child<QComboBox>(window, "Protocol")->currentText(), QStringLiteral("BinkP"));
  EXPECT_EQ(Child<QComboBox>(window, "Port")->currentText(), QStringLiteral("24554"));
  delete window;
}

TEST_F(MBPropertiesWindow, AssignRefreshesTheWindow) {
  TMBProperties* window = Open();
  Type(window, "Sysop", QStringLiteral("Unsaved"));
  TMailBox other;
  other.Name = u"Copy";
  other.Numbers = {"0815"};
  Box().Assign(other);
  EXPECT_EQ(Child<QLineEdit>(window, "Name")->text(), QStringLiteral("Copy"));
  EXPECT_EQ(Child<QLineEdit>(window, "Sysop")->text(), QStringLiteral("Jon Doe"));
  EXPECT_EQ(Child<QPlainTextEdit>(window, "Numbers")->toPlainText(), QStringLiteral("0815"));
  EXPECT_FALSE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  delete window;
}

TEST_F(MBPropertiesWindow, OkWithAnUnreadableAddressKeepsTheWindowOpen) {
  QPointer<TMBProperties> window = Open();
  Type(window, "Address", QStringLiteral("not an address"));
  Click(window, "BtnOK");
  FreeClosedWindows();
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(Box().Address.AsString(), "2:240/2188");
  Type(window, "Address", QStringLiteral("2:5020/1.7"));
  Click(window, "BtnOK");
  FreeClosedWindows();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Box().Address.AsString(), "2:5020/1.7");
}

TEST_F(MBPropertiesWindow, AddressHostAndPortAreCheckedAsTypedAndWrittenOnlyWhenRight) {
  TMBProperties* window = Open();
  const struct {
    const char* field;
    QString text;
    QString reason;
  } wrong[] = {
      {"Address", QStringLiteral("0:240/1"), QStringLiteral("Zone und Netz dürfen nicht 0 sein")},
      {"Host", QStringLiteral("bbs.example,X75"), QStringLiteral("Kein Hostname und keine IP-Adresse")},
      {"Port", QStringLiteral("99999"), QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein")},
  };
  for (const auto& w : wrong) {
    QLineEdit* edit = std::string_view(w.field) == "Port" ? Child<QComboBox>(window, "Port")->lineEdit()
                                                          : Child<QLineEdit>(window, w.field);
    const QString before = edit->text();
    edit->setText(w.text);
    QStringList shown;
    for (TEntryReason* reason : window->findChildren<TEntryReason*>())
      if (!reason->text().isEmpty()) shown << reason->text();
    EXPECT_EQ(shown, QStringList{w.reason}) << w.field;
    EXPECT_FALSE(window->Apply()) << w.field;
    edit->setText(before);
  }
  EXPECT_EQ(Box().Flags, "CM,V32b,X75,INA:old.example,ITN:2323,XA");
  Type(window, "Host", QStringLiteral(" [2001:db8::1]:24555 "));
  EXPECT_TRUE(window->Apply());
  EXPECT_EQ(ParseConnectionFlags(Box().Flags).Host, "[2001:db8::1]:24555");
  delete window;
}

// "Require CRAM-MD5" is on unless the user allowed a plain password: an
// undecided mailbox shows it on; unchecking shows the warning; applying
// stores only what a click decided (a poll may have decided meanwhile).
TEST_F(MBPropertiesWindow, CramIsRequiredUnlessAClickAllowsAPlainPasswordWithAWarning) {
  using C = TMailBox::TCram;
  const struct {
    C shown;
    int clicks;
    C pollMeanwhile;  // what a poll decides while the window is open
    C stored;
  } cases[] = {
      {C::Unknown, 0, C::Unknown, C::Unknown},  {C::Unknown, 0, C::Required, C::Required},
      {C::Unknown, 1, C::Unknown, C::Allowed},  {C::Unknown, 2, C::Unknown, C::Required},
      {C::Required, 1, C::Required, C::Allowed}, {C::Allowed, 1, C::Allowed, C::Required},
      {C::Allowed, 0, C::Allowed, C::Allowed},
  };
  for (const auto& c : cases) {
    const std::string label = "shown " + std::to_string(static_cast<int>(c.shown)) + ", " +
                              std::to_string(c.clicks) + " clicks";
    Box().Cram = c.shown;
    TMBProperties* window = Open();
    auto* box = Child<QCheckBox>(window, "RequireCram");
    auto* warning = Child<QLabel>(window, "PlainPasswordWarning");
    EXPECT_EQ(box->isChecked(), c.shown != C::Allowed) << label;
    EXPECT_EQ(warning->isHidden(), c.shown != C::Allowed) << label;
    for (int i = 0; i < c.clicks; ++i) box->click();
    EXPECT_EQ(warning->isHidden(), box->isChecked()) << label;
    if (c.clicks > 0) EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled()) << label;
    Box().Cram = c.pollMeanwhile;
    Type(window, "Sysop", QStringLiteral("Other Sysop"));
    Click(window, "BtnApply");
    EXPECT_EQ(Box().Cram, c.stored) << label;
    TWinRegistry store;
    Box().Save(store, "Box");
    EXPECT_EQ(store.ReadInteger("Box", "RequireCram", 99), static_cast<int>(c.stored)) << label;
    delete window;
  }
}

// The TLS page shows the choice and the pinned fingerprint; a changed
// certificate a poll met is pinned only when the user accepts it, and a
// pin a poll made while the window is open survives applying it.
TEST_F(MBPropertiesWindow, TlsShowsThePinnedCertificateAndAcceptsAnOfferedOneOnlyWhenAsked) {
  Box().Tls = true;
  Box().TlsPort = 24600;
  Box().TlsPinned = "AA:BB";
  Box().TlsOffered = "CC:DD";
  TMBProperties* window = Open();
  EXPECT_TRUE(Child<QCheckBox>(window, "UseTls")->isChecked());
  EXPECT_EQ(Child<QSpinBox>(window, "TlsPort")->value(), 24600);
  EXPECT_EQ(Child<QLineEdit>(window, "TlsFingerprint")->text(), QStringLiteral("AA:BB"));
  EXPECT_TRUE(Child<QLineEdit>(window, "TlsFingerprint")->isReadOnly());
  // The offered certificate is a warning: the pinned fingerprint above the
  // offered one.
  EXPECT_FALSE(Child<TCertificateWarning>(window, "TlsOfferedNote")->isHidden());
  EXPECT_EQ(Child<QLabel>(window, "StoredFingerprint")->text(), QStringLiteral("AA:BB"));
  EXPECT_EQ(Child<QLabel>(window, "ShownFingerprint")->text(), QStringLiteral("CC:DD"));

  Type(window, "Sysop", QStringLiteral("Other Sysop"));
  Click(window, "BtnApply");
  EXPECT_EQ(Box().TlsPinned, "AA:BB") << "applying alone accepts nothing";
  EXPECT_EQ(Box().TlsOffered, "CC:DD");

  Click(window, "BtnAcceptCertificate");
  EXPECT_EQ(Child<QLineEdit>(window, "TlsFingerprint")->text(), QStringLiteral("CC:DD"));
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  Child<QCheckBox>(window, "UseTls")->click();
  Click(window, "BtnApply");
  EXPECT_EQ(Box().TlsPinned, "CC:DD");
  EXPECT_EQ(Box().TlsOffered, "");
  EXPECT_FALSE(Box().Tls);
  delete window;

  Box().TlsPinned.clear();
  window = Open();
  EXPECT_TRUE(Child<TCertificateWarning>(window, "TlsOfferedNote")->isHidden());
  EXPECT_TRUE(Child<QPushButton>(window, "BtnAcceptCertificate")->isHidden());
  Box().TlsPinned = "EE:FF";  // a poll pins while the window is open
  Type(window, "Sysop", QStringLiteral("Third Sysop"));
  Click(window, "BtnApply");
  EXPECT_EQ(Box().TlsPinned, "EE:FF");
  delete window;
}

// The EMSI note shows while the shown mailbox is reached over the internet
// by Telnet or ifcico and an active uplink of its address has a session
// password; it follows the protocol, host and address as they are changed.
TEST_F(MBPropertiesWindow, EmsiOverTheInternetWithASessionPasswordIsPointedOut) {
  TLinkList uplinks;
  auto link = TLinkList::NewDefaultLink();
  link->UplinkAddress = {2, 240, 2188, 0};
  uplinks.AddLink(std::move(link));
  TNetLink& uplink = *uplinks.Item(0);
  const struct {
    const char* flags;
    const char* session;
    bool active;
    bool shown;
  } cases[] = {
      {"INA:bbs.example,ITN:23", "secret", true, true},  {"INA:bbs.example,IFC:60179", "secret", true, true},
      {"INA:bbs.example,IBN:24554", "secret", true, false}, {"V34,ITN:23", "secret", true, false},
      {"INA:bbs.example,ITN:23", "", true, false},       {"INA:bbs.example,ITN:23", "secret", false, false},
  };
  for (const auto& c : cases) {
    Box().Flags = c.flags;
    uplink.Session = c.session;
    uplink.Active = c.active;
    TMBProperties* window = TMBProperties::ShowFor(Box(), list, nullptr, &uplinks);
    EXPECT_EQ(!Child<QLabel>(window, "EmsiPasswordNote")->isHidden(), c.shown) << c.flags << " " << c.session;
    delete window;
  }

  Box().Flags = "INA:bbs.example,ITN:23";
  uplink.Session = "secret";
  uplink.Active = true;
  TMBProperties* window = TMBProperties::ShowFor(Box(), list, nullptr, &uplinks);
  auto* note = Child<QLabel>(window, "EmsiPasswordNote");
  EXPECT_FALSE(note->isHidden());
  ChooseEntry(window, "Protocol", 0);
  EXPECT_TRUE(note->isHidden()) << "BinkP";
  ChooseEntry(window, "Protocol", 2);
  EXPECT_FALSE(note->isHidden()) << "ifcico";
  Type(window, "Address", QStringLiteral("2:240/2189"));
  EXPECT_TRUE(note->isHidden()) << "no uplink of that address";
  Type(window, "Address", QStringLiteral("2:240/2188"));
  Type(window, "Host", QString());
  EXPECT_TRUE(note->isHidden()) << "no host";
  delete window;

  window = Open();  // without the uplinks there is nothing to point out
  EXPECT_TRUE(Child<QLabel>(window, "EmsiPasswordNote")->isHidden());
  delete window;
}

}  // namespace
