#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "QtApp.h"
#include "TempDir.h"
#include "areamgr/LinkList.h"
#include "core/WinRegistry.h"
#include "msgbase/AreaList.h"
#include "msgbase/CharsetNames.h"
#include "msgbase/CharsetRegistry.h"
#include "msgbase/TextGroupList.h"
#include "ui/msgbase/AreaProperties.h"

namespace {
template <class T>
T* Child(QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

QStringList TabTexts(QWidget* window) {
  QStringList texts;
  auto* tabs = window->findChild<QTabWidget*>();
  for (int i = 0; tabs && i < tabs->count(); ++i) texts << tabs->tabText(i);
  return texts;
}

void Choose(QWidget* window, const char* name, int index) {
  auto* box = Child<QComboBox>(window, name);
  box->setCurrentIndex(index);
  emit box->activated(index);
}

class AreaPropertiesWindow : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    TWinRegistry store;
    areas.Load(store, dir.Path(), 0, 2);
    echo = areas.AddAreaSilently("FIDO.GER", "FIDO.GER", AreaType::Echomail, 1);
    for (const char16_t* name : {u"Boss", u"Other"}) {
      auto link = TLinkList::NewDefaultLink();
      link->Name = name;
      uplinks.AddLink(std::move(link));
    }
    for (const char16_t* name : {u"Standard", u"Deutsch"}) {
      auto group = std::make_unique<TTextGroup>();
      group->Name = name;
      texts.AddTextGroup(std::move(group));
    }
  }
  // Closed windows are freed before the lists they point to.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  TAreaProperties* Open(TArea& area) { return TAreaProperties::ShowFor(area, areas, uplinks, texts, charsets); }

  TTempDir dir;
  TAreaList areas;
  TArea* echo = nullptr;
  TLinkList uplinks;
  TVPTexts texts;
  TCharsetRegistry charsets;
};
}  // namespace

TEST_F(AreaPropertiesWindow, EchomailShowsEveryPageAndAppliesTheShownValues) {
  TAreaProperties* window = Open(*echo);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("FIDO.GER (Echomail Area)"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "Neue Mails", "Aufräumen"}));
  EXPECT_EQ(Child<QComboBox>(window, "Uplink")->currentText(), QStringLiteral("Other"));
  EXPECT_EQ(Child<QComboBox>(window, "Textgroup")->currentText(), QStringLiteral("Standard"));
  auto* apply = Child<QPushButton>(window, "Apply");
  EXPECT_FALSE(apply->isEnabled());

  TArea* changed = nullptr;
  areas.OnSettingsChanged = [&](TArea& area, const TAreaSettings&) { changed = &area; };
  Child<QCheckBox>(window, "NoSZ")->setChecked(false);
  EXPECT_TRUE(apply->isEnabled());
  Choose(window, "Uplink", 1);
  Choose(window, "Textgroup", 0);
  Child<QButtonGroup>(window, "Origin")->button(0)->click();
  Child<QSpinBox>(window, "MaxAge")->setValue(21);
  Child<QCheckBox>(window, "ApplyNumber")->setChecked(false);
  auto* encoding = Child<QComboBox>(window, "DefaultEncoding");
  const int cp866 = encoding->findData(int(meCP866));
  ASSERT_GE(cp866, 0);
  Choose(window, "DefaultEncoding", cp866);
  apply->click();

  TAreaSettings s = echo->Settings();
  EXPECT_EQ(changed, echo);
  EXPECT_FALSE(s.NoSZ);
  EXPECT_TRUE(s.NoUmlaute);
  EXPECT_EQ(s.Uplink, 0);
  EXPECT_EQ(s.Textgroup, -1);
  EXPECT_FALSE(s.RandomOrig);
  EXPECT_EQ(s.MaxAge, 21);
  EXPECT_FALSE(s.ApplyNumber);
  EXPECT_EQ(s.DefaultEncoding, meCP866);
  EXPECT_FALSE(apply->isEnabled());
  window->close();
}

TEST_F(AreaPropertiesWindow, OneWindowPerAreaAndCancelStoresNothing) {
  QPointer<TAreaProperties> window = Open(*echo);
  EXPECT_EQ(Open(*echo), window.data());
  Child<QSpinBox>(window, "MaxNumber")->setValue(3);
  Child<QPushButton>(window, "Cancel")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(echo->Settings().MaxNumber, 1000);
  QPointer<TAreaProperties> again = Open(*echo);
  EXPECT_NE(again.data(), nullptr);
  Child<QSpinBox>(again, "MaxNumber")->setValue(3);
  Child<QPushButton>(again, "OK")->click();
  EXPECT_EQ(echo->Settings().MaxNumber, 3);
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
  Choose(window, "Textgroup", 2);
  Child<QCheckBox>(window, "Reflow")->setChecked(false);
  window->Apply();
  EXPECT_EQ(areas.Prototype().Settings.Textgroup, 1);
  EXPECT_FALSE(areas.Prototype().Settings.Reflow);
  EXPECT_EQ(areas.Prototype().Settings.Type, AreaType::Prototype);
  EXPECT_EQ(areas.AddAreaSilently("new", "new", AreaType::Echomail, -1)->Settings().Textgroup, 1);
  window->close();
}

TEST_F(AreaPropertiesWindow, ClosesWhenItsAreaLeavesTheList) {
  QPointer<TAreaProperties> window = Open(*echo);
  areas.Delete(areas.IndexOfObject(echo));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}
