#include "ui/areamgr/AreaListRequest.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "areamgr/LinkList.h"
#include "msgbase/text/Charset.h"
#include "ui/common/FormLangRes.h"

TALReq::TALReq(const TLinkList& links, int defaultCharset, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ALReq"));
  setWindowTitle(QStringLiteral("Arealiste einlesen"));
  file_ = new QLineEdit(this);
  file_->setObjectName(QStringLiteral("EdFileName"));
  auto* browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("BtBrowse"));
  browse->setText(QStringLiteral("..."));
  uplink_ = new QComboBox(this);
  uplink_->setObjectName(QStringLiteral("CbUplink"));
  for (int i = 0; i < links.Count(); ++i) uplink_->addItem(QString::fromStdU16String(links.Item(i)->Name));
  charset_ = new QComboBox(this);
  charset_->setObjectName(QStringLiteral("CbEncoding"));
  for (int code = meIBMPC; code <= meCP10000; ++code) {
    charset_->addItem(QString::fromStdU16String(CharsetDisplayName(static_cast<uint8_t>(code))), code);
    if (code == defaultCharset) charset_->setCurrentIndex(charset_->count() - 1);
  }
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("BtOk"));
  buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtCancel"));

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);
  auto* form = new QFormLayout;
  auto* fileLabel = new QLabel(QStringLiteral("Dateiname"), this);
  fileLabel->setBuddy(file_);
  form->addRow(fileLabel, fileRow);
  form->addRow(QStringLiteral("Verbindung"), uplink_);
  form->addRow(QStringLiteral("Encoding"), charset_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(520, 160);

  connect(browse, &QToolButton::clicked, this, [this] {
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), file_->text());
    if (!chosen.isEmpty()) file_->setText(chosen);
  });
  connect(file_, &QLineEdit::textChanged, this, &TALReq::UpdateOk);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateOk();
  auto* lang = new TsmlFormLangRes(this, "TALReq");
  lang->IgnoreControls = {QStringLiteral("CbEncoding"), QStringLiteral("CbUplink")};
  lang->Apply();
}

void TALReq::UpdateOk() { ok_->setEnabled(!FileName().isEmpty() && Uplink() >= 0); }

QString TALReq::FileName() const { return file_->text().trimmed(); }

int TALReq::Uplink() const { return uplink_->currentIndex(); }

uint8_t TALReq::Charset() const { return static_cast<uint8_t>(charset_->currentData().toInt()); }
