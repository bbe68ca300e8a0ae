// The mailer settings window over a configuration: filled from it, written
// back by "Übernehmen" (devices in the shown order, empty rows and lines
// left out), ZModem cannot be switched off, one window per configuration
// that closes when the configuration goes.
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
#include "mailer/MailerCfg.h"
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
  devices->topLevelItem(2)->setText(0, QString());  // a row left without a name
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

}  // namespace
