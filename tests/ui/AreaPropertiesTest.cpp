#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "LanguageTestHelpers.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/model/Mail.h"
#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/storage/AreaGuards.h"
#include "ui/msgbase/SrchMaskProperties.h"
#include "PropertiesWindowSubjects.h"
#include "msgbase/text/CharsetNames.h"
#include "ui/msgbase/CharsetComboController.h"

namespace {
class AreaPropertiesWindow : public TWindowTest<TAreaSubject> {};
}  // namespace

TEST_F(AreaPropertiesWindow, EchomailShowsEveryPageAndAppliesTheShownValues) {
  TAreaProperties* window = Open(*echo);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("FIDO.GER (Echomail Area)"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "Neue Mails", "Aufräumen"}));
  EXPECT_EQ(Child<QComboBox>(window, "Uplink")->currentText(), QStringLiteral("Other"));
  EXPECT_EQ(Child<QComboBox>(window, "Textgroup")->currentText(), QStringLiteral("Standard"));
  auto* apply = Child<QPushButton>(window, "BtnApply");
  EXPECT_FALSE(apply->isEnabled());

  TArea* changed = nullptr;
  areas.OnSettingsChanged = [&](TArea& area, const TAreaSettings&) { changed = &area; };
  Child<QCheckBox>(window, "NoSZ")->setChecked(true);
  EXPECT_TRUE(apply->isEnabled());
  ChooseEntry(window, "Uplink", 1);
  ChooseEntry(window, "Textgroup", 0);
  ChooseButton(window, "Origin", 0);
  Child<QSpinBox>(window, "MaxAge")->setValue(21);
  Child<QCheckBox>(window, "ApplyNumber")->setChecked(false);
  auto* encoding = Child<QComboBox>(window, "DefaultEncoding");
  const int cp866 = encoding->findData(int(meCP866));
  ASSERT_GE(cp866, 0);
  ChooseEntry(window, "DefaultEncoding", cp866);
  apply->click();

  TAreaSettings s = echo->Settings();
  EXPECT_EQ(changed, echo);
  EXPECT_TRUE(s.NoSZ);
  EXPECT_FALSE(s.NoUmlaute);
  EXPECT_EQ(s.Uplink, 0);
  EXPECT_EQ(s.Textgroup, -1);
  EXPECT_FALSE(s.RandomOrig);
  EXPECT_EQ(s.MaxAge, 21);
  EXPECT_FALSE(s.ApplyNumber);
  EXPECT_EQ(s.DefaultEncoding, meCP866);
  EXPECT_FALSE(apply->isEnabled());
  window->close();
}

TEST_F(AreaPropertiesWindow, PagesFollowTheAreaType) {
  TAreaProperties* bad = Open(*areas.FindByName("BAD"));
  EXPECT_EQ(bad->windowTitle(), QStringLiteral("BAD (Badmail Area)"));
  EXPECT_EQ(TabTexts(bad), (QStringList{"Allgemeines", "Aufräumen"}));
  EXPECT_EQ(bad->findChild<QComboBox*>(QStringLiteral("Uplink")), nullptr);
  Child<QCheckBox>(bad, "Maintain")->setChecked(false);
  const int textgroupBefore = areas.FindByName("BAD")->Settings().Textgroup;
  bad->Apply();
  EXPECT_FALSE(areas.FindByName("BAD")->Settings().Maintain);
  EXPECT_EQ(areas.FindByName("BAD")->Settings().Textgroup, textgroupBefore);
  bad->close();

  TAreaProperties* netmail = Open(*areas.FindByName("NETMAIL"));
  EXPECT_EQ(netmail->windowTitle(), QStringLiteral("NETMAIL (Netmail Area)"));
  EXPECT_EQ(TabTexts(netmail), (QStringList{"Allgemeines", "Neue Mails", "Aufräumen"}));
  EXPECT_NE(netmail->findChild<QComboBox*>(QStringLiteral("Textgroup")), nullptr);
  EXPECT_EQ(netmail->findChild<QButtonGroup*>(QStringLiteral("Origin")), nullptr);
  netmail->close();

  TAreaProperties* report = Open(areas.ReportArea());
  EXPECT_EQ(report->windowTitle(), QStringLiteral("REPORT (Report Area)"));
  report->close();
}

TEST_F(AreaPropertiesWindow, PrototypeWindowEditsThePrototype) {
  TAreaProperties* window = TAreaProperties::ShowForPrototype(areas, uplinks, texts, charsets);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Prototyp Area"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "Neue Mails", "Aufräumen"}));
  EXPECT_NE(window->findChild<QButtonGroup*>(QStringLiteral("Origin")), nullptr);
  ChooseEntry(window, "Textgroup", 2);
  Child<QCheckBox>(window, "Reflow")->setChecked(false);
  window->Apply();
  EXPECT_EQ(areas.Prototype().Settings.Textgroup, 1);
  EXPECT_FALSE(areas.Prototype().Settings.Reflow);
  EXPECT_EQ(areas.Prototype().Settings.Type, AreaType::Prototype);
  EXPECT_EQ(areas.AddAreaSilently("new", "new", AreaType::Echomail, -1)->Settings().Textgroup, 1);
  window->close();
}

TEST_F(AreaPropertiesWindow, TitleTabsLabelsAndChoicesFollowTheLanguage) {
  TBuiltInLanguageAtEnd builtIn;
  TAreaProperties* window = Open(*echo);
  auto* uplink = Child<QComboBox>(window, "Uplink");
  auto* encoding = Child<QComboBox>(window, "DefaultEncoding");
  ChooseEntry(window, "Uplink", 0);
  TTNTCharsetComboController::Select(encoding, meCP850);

  SwitchLanguage(Language("[TAreaProperties]\n"
                          "Caption_Echomail=%s (echomail area)\n"
                          "Caption_TabNewMail=New mail\n"
                          "MaxAgeUnit_Caption=days\n"
                          "BtnApply_Caption=&Apply\n"
                          "MSG_None=(none)\n"
                          "[TCharsetCaptions]\n"
                          "Encoding_CP850=DOS Latin-1\n"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("FIDO.GER (echomail area)"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "New mail", "Aufräumen"}));
  EXPECT_EQ(Child<QLabel>(window, "MaxAgeUnit")->text(), QStringLiteral("days"));
  EXPECT_EQ(Child<QPushButton>(window, "BtnApply")->text(), QStringLiteral("&Apply"));
  EXPECT_EQ(uplink->currentText(), QStringLiteral("(none)"));
  EXPECT_EQ(uplink->itemText(2), QStringLiteral("Other"));
  EXPECT_EQ(encoding->currentText(), QStringLiteral("DOS Latin-1"));
  EXPECT_EQ(TTNTCharsetComboController::SelectedCode(encoding), meCP850);
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());  // the uplink chosen before

  window->Apply();
  EXPECT_EQ(echo->Settings().Uplink, -1);
  EXPECT_EQ(echo->Settings().DefaultEncoding, meCP850);
  window->close();
}

namespace {
// The mask editor the button `button` of `window` opens.
TSrchMaskProperties* OpenMaskEditor(QWidget* window, const char* button) {
  Click(window, button);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* editor = qobject_cast<TSrchMaskProperties*>(top); editor && editor->isVisible()) return editor;
  for (auto* editor : window->findChildren<TSrchMaskProperties*>())
    if (editor->isVisible()) return editor;
  ADD_FAILURE() << "no mask editor open";
  return nullptr;
}

int CountOf(TArea& area) {
  TOpenArea open(area);
  return area.Count();
}
}  // namespace

TEST_F(AreaPropertiesWindow, MaintenanceDeletesByTheMaskTheUserEdited) {
  // Three unread messages, of which the area keeps at most one: the default
  // mask protects unread ones.
  TAreaSettings s = echo->Settings();
  s.ApplyAge = false;
  s.MaxNumber = 1;
  echo->SetSettings(s);
  for (int i = 0; i < 3; ++i) {
    auto mail = std::make_unique<TMail>(StoredBytes("M" + std::to_string(i)), TMailHeader{});
    mail->Header.Status = MailStatus::Unread;
    echo->AddMessage(std::move(mail));
  }
  ASSERT_TRUE(echo->Flush(false));
  const auto maintain = [this] {
    EXPECT_TRUE(echo->TryLock(true));
    MaintainArea(*echo, TodayLocal());
    echo->Unlock();
  };
  maintain();
  EXPECT_EQ(CountOf(*echo), 3);

  TAreaProperties* window = Open(*echo);
  TSrchMaskProperties* mask = OpenMaskEditor(window, "MaintainMask");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->windowTitle(), QStringLiteral("Löschmaske der Area FIDO.GER"));
  ChooseEntry(mask, "FlagUnread", 2);  // "Egal"
  Click(mask, "OkBtn");
  maintain();
  EXPECT_EQ(CountOf(*echo), 1);

  TSrchMaskProperties* display = OpenMaskEditor(window, "DisplayMask");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->windowTitle(), QStringLiteral("Anzeigefilter der Area FIDO.GER"));
  display->close();
  window->close();
}

TEST_F(AreaPropertiesWindow, TheMasksOfThePrototypeReachNewAreas) {
  TAreaProperties* window = TAreaProperties::ShowForPrototype(areas, uplinks, texts, charsets);
  TSrchMaskProperties* mask = OpenMaskEditor(window, "MaintainMask");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->windowTitle(), QStringLiteral("Löschmaske der Area Prototyp"));
  ChooseEntry(mask, "FlagHold", 1);  // "Gesetzt": only held messages may go
  Click(mask, "OkBtn");
  window->close();

  TArea* added = areas.AddAreaSilently("NEW.AREA", "", AreaType::Echomail, -1);
  ASSERT_NE(added, nullptr);
  const TSearchRequest request = MaintenanceMaskOf(*added);
  EXPECT_EQ(request.FlagMask & MailStatus::Hold, uint32_t{MailStatus::Hold});
  EXPECT_EQ(request.FlagValues & MailStatus::Hold, uint32_t{MailStatus::Hold});
}
