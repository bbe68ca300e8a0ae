/*
 * Builds the properties window of one TPacker on two tabs and maps the packer's fields to their
 * widgets, for the base window to fill through ShowValues and write back through StoreValues. The
 * name shown and stored is not in the packer but in its TPckList entry, so CaptionName and
 * StoreValues both find the packer there with IndexOfObject.
 */
#include "ui/tosser/PackerProperties.h"

#include "ui/common/PropertiesInputs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "core/MsgLangRes.h"
#include "tosser/PckList.h"

namespace {
const TMsgText Texts[] = {
    {"Form_Caption", u"Eigenschaften von %s"},
};
const TsmlMsgLangRes Messages("TPackerProperties", Texts);
}  // namespace

// The factory lambda only runs when the packer has no window yet; otherwise the existing one is
// shown.
TPackerProperties* TPackerProperties::ShowFor(TPacker& packer, TPckList& list, QWidget* parent) {
  return Show<TPackerProperties>(packer, [&] { return new TPackerProperties(packer, list, parent); });
}

TPackerProperties::TPackerProperties(TPacker& packer, TPckList& list, QWidget* parent)
    : TObjectPropertiesWindow(packer, Messages, parent), list_(list) {
  setObjectName(QStringLiteral("PackerProperties"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("PageControl"));
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemeines"));
  tabs->addTab(BuildSignaturePage(), QStringLiteral("Signatur"));
  SetPages(tabs);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The unpack commands are commands, taken as shown.
  FollowLanguage({QStringLiteral("PackerUnpack")});
  RefreshView();
}

QWidget* TPackerProperties::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  name_ = NewEdit("PackerName", page);
  form->addRow(QStringLiteral("Name:"), name_);
  pack_ = NewEdit("PackerPack", page);
  form->addRow(QStringLiteral("Packen:"), pack_);
  unpack_ = new QComboBox(page);
  unpack_->setObjectName(QStringLiteral("PackerUnpack"));
  unpack_->setEditable(true);
  // Typed text stays in the edit field and is never added to the list, so the list keeps only the
  // built-in commands; StoreValues reads currentText, so a typed command is stored as it stands.
  unpack_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* command : IntegratedUnpackCommands)
    unpack_->addItem(QString::fromLatin1(command));
  form->addRow(QStringLiteral("Entpacken:"), unpack_);
  return page;
}

QWidget* TPackerProperties::BuildSignaturePage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  offset_ = NewSpin(QStringLiteral("PackerOffset"), 0, TPacker::MaxOffset, page);
  form->addRow(QStringLiteral("Offset:"), offset_);
  for (int i = 0; i < TPacker::SignatureLength; ++i) {
    // The lower bound TPacker::AnyByte lies below the byte range and stands for any byte; the
    // spins are named Byte1 to Byte8.
    signature_[i] = NewSpin(QStringLiteral("Byte%1").arg(i + 1), TPacker::AnyByte, 255, page);
    form->addRow(QStringLiteral("Byte %1:").arg(i + 1), signature_[i]);
  }
  return page;
}

QString TPackerProperties::CaptionName(const TPacker& packer) const {
  const int index = list_.IndexOfObject(&packer);
  // A packer no longer in the list gets an empty name.
  return index >= 0 ? QString::fromStdU16String(list_.Name(index)) : QString();
}

void TPackerProperties::ShowValues(TPacker& p) {
  name_->setText(CaptionName(p));
  pack_->setText(QString::fromStdString(p.Pack));
  // setEditText shows the stored command even when it is not one of the offered items.
  unpack_->setEditText(QString::fromStdString(p.UnPack));
  offset_->setValue(p.Offset);
  for (int i = 0; i < TPacker::SignatureLength; ++i)
    signature_[i]->setValue(p.Signature[i]);
}

bool TPackerProperties::StoreValues(TPacker& p) {
  p.Pack = pack_->text().toStdString();
  p.UnPack = unpack_->currentText().toStdString();
  p.Offset = offset_->value();
  for (int i = 0; i < TPacker::SignatureLength; ++i)
    p.Signature[i] = signature_[i]->value();
  const int index = list_.IndexOfObject(&p);
  // The name is written only while the packer is still in the list; the other values are written
  // in every case, and the result is always true.
  if (index >= 0)
    list_.SetName(index, name_->text().toStdU16String());
  return true;
}
