#include "ui/tosser/PackerProperties.h"

#include "ui/common/PropertiesButtons.h"
#include "ui/common/ShowPropertiesWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tosser/PckList.h"

namespace {

QLineEdit* NewEdit(const char* objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  return edit;
}

QSpinBox* NewSpin(const QString& objectName, int min, int max, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(objectName);
  spin->setRange(min, max);
  return spin;
}

}  // namespace

TPackerProperties* TPackerProperties::ShowFor(TPacker& packer, TPckList& list, QWidget* parent) {
  return ShowPropertiesWindow<TPackerProperties>(packer, [&] { return new TPackerProperties(packer, list, parent); });
}

TPackerProperties::TPackerProperties(TPacker& packer, TPckList& list, QWidget* parent)
    : QDialog(parent), packer_(&packer), list_(list) {
  setAttribute(Qt::WA_DeleteOnClose);
  packer.PropertiesWindow = this;

  auto* tabs = new QTabWidget(this);
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemeines"));
  tabs->addTab(BuildSignaturePage(), QStringLiteral("Signatur"));

  const TPropertiesButtons buttons = AddPropertiesButtons(this, [this] {
    Apply();
    return true;
  });
  apply_ = buttons.Apply;

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(tabs);
  layout->addWidget(buttons.Box);

  RefreshView();
  for (QLineEdit* edit : {name_, pack_})
    connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  connect(unpack_, &QComboBox::editTextChanged, this, [this] { SetModified(true); });
  for (QSpinBox* spin : findChildren<QSpinBox*>())
    connect(spin, &QSpinBox::valueChanged, this, [this] { SetModified(true); });
}

TPackerProperties::~TPackerProperties() {
  if (packer_)
    packer_->PropertiesWindow = nullptr;
}

void TPackerProperties::CloseView() {
  packer_ = nullptr;
  close();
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
    signature_[i] = NewSpin(QStringLiteral("Byte%1").arg(i + 1), TPacker::AnyByte, 255, page);
    form->addRow(QStringLiteral("Byte %1:").arg(i + 1), signature_[i]);
  }
  return page;
}

QString TPackerProperties::PackerName() const {
  const int index = list_.IndexOfObject(packer_);
  return index >= 0 ? QString::fromStdU16String(list_.Name(index)) : QString();
}

void TPackerProperties::RefreshView() {
  const TPacker& p = *packer_;
  name_->setText(PackerName());
  pack_->setText(QString::fromStdString(p.Pack));
  unpack_->setEditText(QString::fromStdString(p.UnPack));
  offset_->setValue(p.Offset);
  for (int i = 0; i < TPacker::SignatureLength; ++i)
    signature_[i]->setValue(p.Signature[i]);
  UpdateCaption();
  SetModified(false);
}

void TPackerProperties::UpdateCaption() { setWindowTitle(QStringLiteral("Eigenschaften von %1").arg(PackerName())); }

void TPackerProperties::SetModified(bool modified) { apply_->setEnabled(modified); }

void TPackerProperties::Apply() {
  if (!packer_)
    return;
  TPacker& p = *packer_;
  p.Pack = pack_->text().toStdString();
  p.UnPack = unpack_->currentText().toStdString();
  p.Offset = offset_->value();
  for (int i = 0; i < TPacker::SignatureLength; ++i)
    p.Signature[i] = signature_[i]->value();
  const int index = list_.IndexOfObject(packer_);
  if (index >= 0)
    list_.SetName(index, name_->text().toStdU16String());
  UpdateCaption();
  SetModified(false);
}
