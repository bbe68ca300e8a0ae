// The mailer settings window over a configuration: filled from it, written
// back by "Übernehmen" (devices in the shown order, empty rows and lines
// left out), ZModem cannot be switched off, one window per configuration
// that closes when the configuration goes; who may call and the limits
// go from the store through the window and back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "QtApp.h"
#include "core/WinRegistry.h"
#include "mailer/MailerCfg.h"
#include "ui/mailer/DeviceTypeDialog.h"
#include "ui/mailer/MailerProperties.h"

namespace {

template <class W>
W* Find(QWidget* window, const char* name) {
  auto* widget = window->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

TEST(MailerProperties, ShowsTheConfigurationAndAppliesChanges) {
  TestApp();
  auto cfg = std::make_unique<TMailerCfg>("Anna Point");
  cfg->DeviceNames = {"ISDN", "Modem"};
  cfg->DeviceFlags = {"X75", "V34,V32b"};
  cfg->DialTrans = {"0049 +49"};
  cfg->SendDummy = false;
  QPointer<TMailerProperties> window = TMailerProperties::ShowFor(*cfg);
  EXPECT_EQ(TMailerProperties::ShowFor(*cfg), window.data()) << "one window per configuration";
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Mailereinstellungen"));
  EXPECT_EQ(Find<QLineEdit>(window, "MailerName")->text(), QStringLiteral("Anna's Point"));
  EXPECT_EQ(Find<QComboBox>(window, "MailerPhone")->currentText(), QStringLiteral("-Unpublished-"));
  EXPECT_EQ(Find<QComboBox>(window, "EmptyBatch")->currentIndex(), 0);
  auto* devices = Find<QTreeWidget>(window, "Devices");
  ASSERT_EQ(devices->topLevelItemCount(), 2);
  EXPECT_EQ(devices->topLevelItem(1)->text(1), QStringLiteral("V34,V32b"));
  auto* apply = window->findChild<QPushButton*>(QStringLiteral("BtnApply"));
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->isEnabled());

  auto* location = Find<QLineEdit>(window, "MailerLocation");
  location->clear();
  QTest::keyClicks(location, QStringLiteral("Berlin"));
  EXPECT_TRUE(apply->isEnabled());
  Find<QSpinBox>(window, "ReDials")->setValue(3);
  devices->insertTopLevelItem(0, devices->takeTopLevelItem(1));  // as a drag does
  Find<QPushButton>(window, "AddDevice")->click();
  auto* dialog = window->findChild<TDeviceTypeDlg*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Gerät hinzufügen"));
  dialog->SetDevice("", "V34");  // a row left without a name
  dialog->accept();
  ASSERT_EQ(devices->topLevelItemCount(), 3);
  Find<QPlainTextEdit>(window, "DialTrans")->setPlainText(QStringLiteral("0049 +49\n\n00 +\n"));
  auto* zmodem = Find<QCheckBox>(window, "ZModem");
  zmodem->click();
  EXPECT_TRUE(zmodem->isChecked());
  Find<QCheckBox>(window, "Hydra")->click();
  Find<QComboBox>(window, "EmptyBatch")->setCurrentIndex(1);
  apply->click();
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_EQ(cfg->Location, "Berlin");
  EXPECT_EQ(cfg->ReDials, 3);
  EXPECT_EQ(cfg->DeviceNames, (std::vector<std::string>{"Modem", "ISDN"}));
  EXPECT_EQ(cfg->DeviceFlags, (std::vector<std::string>{"V34,V32b", "X75"}));
  EXPECT_EQ(cfg->DialTrans, (std::vector<std::string>{"0049 +49", "00 +"}));
  EXPECT_FALSE(cfg->Hydra);
  EXPECT_TRUE(cfg->ZedZap);
  EXPECT_TRUE(cfg->SendDummy);

  cfg.reset();
  QTRY_VERIFY(window.isNull());
}

// The device dialog shows a flag list as boxes and free text and reads it
// back with the free text first; a double click on a row edits that row.
TEST(MailerProperties, TheDeviceDialogKeepsAFlagSetAndEditsTheRow) {
  TestApp();
  const std::pair<const char*, const char*> roundTrips[] = {
      {"V32B,XA", "XA,V32b"},
      {"X75,V34,v32,ZYX,H16", "H16,V32,ZYX,V34,X75"},
      {"", ""},
  };
  for (const auto& [flags, back] : roundTrips) {
    TDeviceTypeDlg dialog(QStringLiteral("Gerät ändern"), {"/dev/ttyS0", "/dev/ttyUSB0"});
    dialog.SetDevice("/dev/ttyUSB0", flags);
    EXPECT_EQ(dialog.DeviceFlags(), back) << flags;
    EXPECT_EQ(dialog.DeviceName(), "/dev/ttyUSB0");
  }
  TDeviceTypeDlg dialog(QStringLiteral("Gerät ändern"), {});
  dialog.SetDevice("/dev/ttyS1", "V32B,XA");
  EXPECT_TRUE(Find<QCheckBox>(&dialog, "CbV32b")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(&dialog, "CbV32")->isChecked());
  EXPECT_EQ(Find<QLineEdit>(&dialog, "EdOtherFlags")->text(), QStringLiteral("XA"));
  Find<QCheckBox>(&dialog, "CbX75")->click();
  EXPECT_EQ(dialog.DeviceFlags(), "XA,V32b,X75");

  auto cfg = std::make_unique<TMailerCfg>("Anna Point");
  cfg->DeviceNames = {"/dev/ttyS0", "/dev/ttyUSB0"};
  cfg->DeviceFlags = {"X75", "V34"};
  QPointer<TMailerProperties> window = TMailerProperties::ShowFor(*cfg);
  auto* devices = Find<QTreeWidget>(window, "Devices");
  emit devices->itemDoubleClicked(devices->topLevelItem(1), 0);
  auto* edit = window->findChild<TDeviceTypeDlg*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->windowTitle(), QStringLiteral("Gerät ändern"));
  EXPECT_EQ(edit->DeviceName(), "/dev/ttyUSB0");
  edit->SetDevice("/dev/ttyACM0", "V34,V32b");
  edit->accept();
  Find<QPushButton>(window, "BtnApply")->click();
  EXPECT_EQ(cfg->DeviceNames, (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyACM0"}));
  EXPECT_EQ(cfg->DeviceFlags, (std::vector<std::string>{"X75", "V32b,V34"}));
  cfg.reset();
  QTRY_VERIFY(window.isNull());
}

TEST(MailerProperties, AnsweringSettingsGoFromTheStoreThroughTheWindowAndBack) {
  TestApp();
  TWinRegistry store;
  {
    TMailerCfg written("Anna Point");
    written.Protected = {5, 100, 20, 0};
    written.Unprotected = {1, 2, 700, 30};
    written.MaxSessions = 3;
    written.MaxSessionsPerIp = 1;
    written.LoginTimeout = 45;
    written.Save(store, TMailerCfg::Key);
  }
  auto cfg = std::make_unique<TMailerCfg>();
  cfg->Load(store, TMailerCfg::Key, "Anna Point");
  QPointer<TMailerProperties> window = TMailerProperties::ShowFor(*cfg);
  const std::pair<const char*, int> shown[] = {
      {"MaxFileMB", 5},           {"MaxSessionMB", 100},         {"MinFreeMB", 20},
      {"UnprotectedMaxFileMB", 1}, {"UnprotectedMaxSessionMB", 2}, {"UnprotectedMinFreeMB", 700},
      {"MaxFiles", 0},             {"UnprotectedMaxFiles", 30},
      {"MaxSessions", 3},          {"MaxSessionsPerIp", 1},        {"LoginTimeout", 45},
  };
  for (const auto& [name, value] : shown) EXPECT_EQ(Find<QSpinBox>(window, name)->value(), value) << name;
  auto* allow = Find<QCheckBox>(window, "AllowUnprotected");
  EXPECT_FALSE(allow->isChecked());
  EXPECT_FALSE(Find<QSpinBox>(window, "UnprotectedMinFreeMB")->isEnabled()) << "no such callers, no such limits";
  EXPECT_TRUE(Find<QSpinBox>(window, "MinFreeMB")->isEnabled());

  allow->click();
  EXPECT_TRUE(Find<QSpinBox>(window, "UnprotectedMinFreeMB")->isEnabled());
  auto* apply = Find<QPushButton>(window, "BtnApply");
  EXPECT_TRUE(apply->isEnabled());
  Find<QSpinBox>(window, "UnprotectedMinFreeMB")->setValue(900);
  Find<QSpinBox>(window, "UnprotectedMaxFiles")->setValue(5000);
  Find<QSpinBox>(window, "MaxFileMB")->setValue(0);
  Find<QSpinBox>(window, "MaxSessionsPerIp")->setValue(4);
  Find<QSpinBox>(window, "LoginTimeout")->setValue(10);
  apply->click();
  cfg->Save(store, TMailerCfg::Key);
  EXPECT_EQ(store.ReadInteger(TMailerCfg::Key, "UnprotectedMinFreeMB", -1), 900);

  TMailerCfg reread;
  reread.Load(store, TMailerCfg::Key, "Anna Point");
  EXPECT_TRUE(reread.AllowUnprotected);
  EXPECT_EQ(reread.Protected.MaxFile, 0);
  EXPECT_EQ(reread.Protected.MaxSession, 100);
  EXPECT_EQ(reread.Protected.MinFree, 20);
  EXPECT_EQ(reread.Unprotected.MaxFile, 1);
  EXPECT_EQ(reread.Unprotected.MaxSession, 2);
  EXPECT_EQ(reread.Unprotected.MinFree, 900);
  EXPECT_EQ(reread.Unprotected.MaxFiles, 5000);
  EXPECT_EQ(reread.Protected.MaxFiles, 0);
  EXPECT_EQ(reread.MaxSessions, 3);
  EXPECT_EQ(reread.MaxSessionsPerIp, 4);
  EXPECT_EQ(reread.LoginTimeout, 10);
  delete window.data();
}

}  // namespace
