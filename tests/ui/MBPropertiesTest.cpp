#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "QtApp.h"
#include "mailer/MBList.h"
#include "ui/mailer/MBProperties.h"

namespace {

template <class T>
T* Child(QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

void Type(QWidget* window, const char* name, const QString& text) {
  QLineEdit* edit = Child<QLineEdit>(window, name);
  edit->setText(text);
  emit edit->textEdited(text);
}

void Choose(QWidget* window, const char* group, int id) {
  Child<QButtonGroup>(window, group)->button(id)->click();
}

class MBPropertiesWindow : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    auto box = std::make_unique<TMailBox>();
    box->Name = u"Boss";
    box->Address.SetAsString("2:240/2188");
    box->Numbers = {"+49-30-1", "+49-30-2"};
    box->Flags = "CM,V32b,X75,INA:old.example,ITN:2323,XA";
    list.AddMailBox(std::move(box));
  }
  TMailBox& Box() { return *list.Item(0); }
  TMBList list;
};

TEST_F(MBPropertiesWindow, ShowsTheChoicesOfTheFlags) {
  TMBProperties* window = TMBProperties::ShowFor(Box(), list);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Boss"));
  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Modem && ISDN"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Fido Over IP"));
  EXPECT_EQ(tabs->tabText(3), QStringLiteral("Fileliste"));
  EXPECT_EQ(Child<QLineEdit>(window, "Address")->text(), QStringLiteral("2:240/2188"));
  EXPECT_EQ(Child<QPlainTextEdit>(window, "Numbers")->toPlainText(), QStringLiteral("+49-30-1\n+49-30-2"));
  EXPECT_EQ(Child<QButtonGroup>(window, "Modem")->checkedId(), 2);
  EXPECT_EQ(Child<QButtonGroup>(window, "Isdn")->checkedId(), 1);
  EXPECT_EQ(Child<QLineEdit>(window, "Host")->text(), QStringLiteral("old.example"));
  EXPECT_EQ(Child<QComboBox>(window, "Protocol")->currentText(), QStringLiteral("Telnet"));
  EXPECT_EQ(Child<QComboBox>(window, "Port")->currentText(), QStringLiteral("2323"));
  EXPECT_FALSE(Child<QPushButton>(window, "Apply")->isEnabled());
  EXPECT_EQ(TMBProperties::ShowFor(Box(), list), window);
  delete window;
  EXPECT_EQ(Box().PropertiesWindow, nullptr);
}

TEST_F(MBPropertiesWindow, ApplyRebuildsTheFlagsAndKeepsTheHiddenOnes) {
  TMBProperties* window = TMBProperties::ShowFor(Box(), list);
  Choose(window, "Modem", 6);
  EXPECT_TRUE(Child<QPushButton>(window, "Apply")->isEnabled());
  Choose(window, "Isdn", 0);
  Type(window, "Host", QStringLiteral("bbs.example"));
  auto* protocol = Child<QComboBox>(window, "Protocol");
  protocol->setCurrentIndex(0);
  emit protocol->activated(0);
  EXPECT_EQ(Child<QComboBox>(window, "Port")->currentText(), QStringLiteral("24554 (BinkP)"));
  Type(window, "Name", QStringLiteral("Neuer Boss"));
  Child<QPlainTextEdit>(window, "Numbers")->setPlainText(QStringLiteral(" +1 \n\n+2"));
  Child<QSpinBox>(window, "AreaSize")->setValue(40);
  Child<QPushButton>(window, "Apply")->click();

  EXPECT_EQ(Box().Flags, "V34,INA:bbs.example,IBN:24554,CM,XA");
  EXPECT_EQ(Box().Name, u"Neuer Boss");
  EXPECT_EQ(list.Name(0), u"Neuer Boss");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Neuer Boss"));
  EXPECT_EQ(Box().Numbers, (std::vector<std::string>{"+1", "+2"}));
  EXPECT_EQ(Box().AreaSize, 40);
  delete window;

  window = TMBProperties::ShowFor(Box(), list);  // showing again restores the same choices
  EXPECT_EQ(Child<QButtonGroup>(window, "Modem")->checkedId(), 6);
  EXPECT_EQ(Child<QButtonGroup>(window, "Isdn")->checkedId(), 0);
  EXPECT_EQ(Child<QComboBox>(window, "Protocol")->currentText(), QStringLiteral("BinkP"));
  EXPECT_EQ(Child<QComboBox>(window, "Port")->currentText(), QStringLiteral("24554"));
  delete window;
}

TEST_F(MBPropertiesWindow, AssignRefreshesAndDeletingClosesTheWindow) {
  QPointer<TMBProperties> window = TMBProperties::ShowFor(Box(), list);
  TMailBox other;
  other.Name = u"Copy";
  other.Numbers = {"0815"};
  Box().Assign(other);
  EXPECT_EQ(Child<QLineEdit>(window, "Name")->text(), QStringLiteral("Copy"));
  EXPECT_EQ(Child<QPlainTextEdit>(window, "Numbers")->toPlainText(), QStringLiteral("0815"));
  list.Delete(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

TEST_F(MBPropertiesWindow, CancelKeepsTheMailboxAndOkApplies) {
  QPointer<TMBProperties> window = TMBProperties::ShowFor(Box(), list);
  Type(window, "Sysop", QStringLiteral("Dropped"));
  Child<QPushButton>(window, "Cancel")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Box().Sysop, u"Jon Doe");

  window = TMBProperties::ShowFor(Box(), list);
  Type(window, "Address", QStringLiteral("not an address"));
  Child<QPushButton>(window, "OK")->click();
  EXPECT_FALSE(window.isNull());  // an unreadable address keeps the window open
  Type(window, "Address", QStringLiteral("2:5020/1.7"));
  Child<QPushButton>(window, "OK")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(Box().Address.AsString(), "2:5020/1.7");
}

}  // namespace
