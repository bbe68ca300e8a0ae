#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "QtApp.h"
#include "tosser/PckList.h"
#include "ui/tosser/PackerProperties.h"

namespace {

template <class T>
T* Child(QObject* window, const QString& name) {
  T* child = window->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name.toStdString();
  return child;
}

class PackerPropertiesWindow : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    auto packer = std::make_unique<TPacker>();
    packer->Pack = "zip -j";
    packer->UnPack = "Integrated UnZIP";
    packer->Offset = 2;
    packer->Signature = {0x50, 0x4B, -1, -1, -1, -1, -1, 0xFF};
    list.Add(u"PKZip", std::move(packer));
  }
  TPacker& Packer() { return *list.Item(0); }
  TPckList list;
};

TEST_F(PackerPropertiesWindow, ShowsThePackerOnTwoPages) {
  TPackerProperties* window = TPackerProperties::ShowFor(Packer(), list);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von PKZip"));
  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemeines"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Signatur"));
  EXPECT_EQ(Child<QLineEdit>(window, "PackerName")->text(), QStringLiteral("PKZip"));
  EXPECT_EQ(Child<QLineEdit>(window, "PackerPack")->text(), QStringLiteral("zip -j"));
  auto* unpack = Child<QComboBox>(window, "PackerUnpack");
  EXPECT_TRUE(unpack->isEditable());
  EXPECT_EQ(unpack->currentText(), QStringLiteral("Integrated UnZIP"));
  QStringList choices;
  for (int i = 0; i < unpack->count(); ++i)
    choices << unpack->itemText(i);
  EXPECT_EQ(choices, (QStringList{"Integrated UnZIP", "Integrated UnARJ", "Integrated UnARC", "Integrated UnLHA",
                                  "Integrated UnRAR"}));
  auto* offset = Child<QSpinBox>(window, "PackerOffset");
  EXPECT_EQ(offset->value(), 2);
  EXPECT_EQ(offset->maximum(), 2048);
  EXPECT_EQ(Child<QSpinBox>(window, "Byte1")->value(), 0x50);
  EXPECT_EQ(Child<QSpinBox>(window, "Byte3")->value(), -1);
  EXPECT_EQ(Child<QSpinBox>(window, "Byte3")->minimum(), -1);
  EXPECT_EQ(Child<QSpinBox>(window, "Byte8")->value(), 255);
  EXPECT_EQ(Child<QSpinBox>(window, "Byte8")->maximum(), 255);
  EXPECT_FALSE(Child<QPushButton>(window, "Apply")->isEnabled());
  EXPECT_EQ(TPackerProperties::ShowFor(Packer(), list), window);
  delete window;
  EXPECT_EQ(Packer().PropertiesWindow, nullptr);
}

TEST_F(PackerPropertiesWindow, ApplyRenamesTheEntryAndStoresTheFields) {
  TPackerProperties* window = TPackerProperties::ShowFor(Packer(), list);
  auto* name = Child<QLineEdit>(window, "PackerName");
  name->setText(QStringLiteral("Zip extern"));
  emit name->textEdited(name->text());
  EXPECT_TRUE(Child<QPushButton>(window, "Apply")->isEnabled());
  Child<QComboBox>(window, "PackerUnpack")->setEditText(QStringLiteral("unzip -o"));
  Child<QSpinBox>(window, "PackerOffset")->setValue(4);
  Child<QSpinBox>(window, "Byte2")->setValue(-1);
  Child<QSpinBox>(window, "Byte7")->setValue(0x1A);
  EXPECT_EQ(Packer().UnPack, "Integrated UnZIP");
  Child<QPushButton>(window, "Apply")->click();
  EXPECT_EQ(list.Name(0), u"Zip extern");
  EXPECT_EQ(Packer().Pack, "zip -j");
  EXPECT_EQ(Packer().UnPack, "unzip -o");
  EXPECT_EQ(Packer().Offset, 4);
  EXPECT_EQ(Packer().Signature, (std::array<int32_t, 8>{0x50, -1, -1, -1, -1, -1, 0x1A, 0xFF}));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Zip extern"));
  EXPECT_FALSE(Child<QPushButton>(window, "Apply")->isEnabled());

  Child<QLineEdit>(window, "PackerPack")->setText(QStringLiteral("ignored"));
  QPointer<TPackerProperties> guard(window);
  Child<QPushButton>(window, "Cancel")->click();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(Packer().Pack, "zip -j");
  EXPECT_EQ(Packer().PropertiesWindow, nullptr);
}

TEST_F(PackerPropertiesWindow, OkAppliesAndDeletingThePackerClosesTheWindow) {
  TPackerProperties* window = TPackerProperties::ShowFor(Packer(), list);
  Child<QLineEdit>(window, "PackerPack")->setText(QStringLiteral("zip -9"));
  QPointer<TPackerProperties> guard(window);
  Child<QPushButton>(window, "OK")->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(Packer().Pack, "zip -9");

  guard = TPackerProperties::ShowFor(Packer(), list);
  list.Delete(0);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

}  // namespace
