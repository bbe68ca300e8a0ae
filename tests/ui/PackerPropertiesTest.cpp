#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "PropertiesWindowSubjects.h"

namespace {

class PackerPropertiesWindow : public TWindowTest<TPackerSubject> {};

TEST_F(PackerPropertiesWindow, ShowsThePackerOnTwoPages) {
  TPackerProperties* window = Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von PKZip"));
  EXPECT_EQ(TabTexts(window), (QStringList{"Allgemeines", "Signatur"}));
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
  delete window;
  EXPECT_EQ(Packer().PropertiesWindow, nullptr);
}

TEST_F(PackerPropertiesWindow, ApplyRenamesTheEntryAndStoresTheFields) {
  TPackerProperties* window = Open();
  Type(window, "PackerName", QStringLiteral("Zip extern"));
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  Child<QComboBox>(window, "PackerUnpack")->setEditText(QStringLiteral("unzip -o"));
  Child<QSpinBox>(window, "PackerOffset")->setValue(4);
  Child<QSpinBox>(window, "Byte2")->setValue(-1);
  Child<QSpinBox>(window, "Byte7")->setValue(0x1A);
  EXPECT_EQ(Packer().UnPack, "Integrated UnZIP");
  Click(window, "BtnApply");
  EXPECT_EQ(list.Name(0), u"Zip extern");
  EXPECT_EQ(Packer().Pack, "zip -j");
  EXPECT_EQ(Packer().UnPack, "unzip -o");
  EXPECT_EQ(Packer().Offset, 4);
  EXPECT_EQ(Packer().Signature, (std::array<int32_t, 8>{0x50, -1, -1, -1, -1, -1, 0x1A, 0xFF}));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von Zip extern"));
  delete window;
}

TEST_F(PackerPropertiesWindow, TypingAnUnpackCommandEnablesApply) {
  TPackerProperties* window = Open();
  auto* unpack = Child<QComboBox>(window, "PackerUnpack");
  QLineEdit* edit = unpack->lineEdit();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("7z x"));
  emit edit->textEdited(edit->text());
  EXPECT_TRUE(Child<QPushButton>(window, "BtnApply")->isEnabled());
  delete window;
}

}  // namespace
