#include "ui/areamgr/AreaDescRequest.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "areamgr/AreaListParse.h"
#include "areamgr/LinkList.h"
#include "core/MsgLangRes.h"
#include "ui/common/FormLangRes.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_ManualArea", u"Manuell zugefügte Area"},
};
const TsmlMsgLangRes Messages("TAreaDescReq", Texts);
}  // namespace

TAreaDescReq::TAreaDescReq(const TLinkList& links, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AreaDescReq"));
  setWindowTitle(QStringLiteral("Neue Areabeschreibung"));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("EdName"));
  description_ = new QLineEdit(QString::fromStdU16String(Messages.Msg("Msg_ManualArea")), this);
  description_->setObjectName(QStringLiteral("EdDescription"));
  uplink_ = new QComboBox(this);
  uplink_->setObjectName(QStringLiteral("CbUplink"));
  for (int i = 0; i < links.Count(); ++i) uplink_->addItem(QString::fromStdU16String(links.Item(i)->Name));
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("BtOk"));
  buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtCancel"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), name_);
  form->addRow(QStringLiteral("Beschreibung"), description_);
  form->addRow(QStringLiteral("Verbindung"), uplink_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(420, 150);
  auto update = [this] { ok_->setEnabled(UsableAreaName(AreaName()) && Uplink() >= 0); };
  connect(name_, &QLineEdit::textChanged, this, [this, update] {
    const int caret = name_->cursorPosition();
    name_->setText(name_->text().toUpper());
    name_->setCursorPosition(caret);
    update();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  update();
  auto* lang = new TsmlFormLangRes(this, "TAreaDescReq");
  lang->IgnoreControls = {QStringLiteral("CbUplink")};
  lang->Apply();
}

std::string TAreaDescReq::AreaName() const { return UpperAreaName(name_->text().trimmed().toStdString()); }

std::u16string TAreaDescReq::Description() const { return description_->text().trimmed().toStdU16String(); }

int TAreaDescReq::Uplink() const { return uplink_->currentIndex(); }
