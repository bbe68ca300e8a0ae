/*
 * Asks the user whether a message holds a list of echo areas or of file areas, and whether that
 * answer should become the standard. Echo and the standard box start checked, and Kind and
 * UseAsStandard read the choices after exec.
 */
#include "ui/areamgr/ListTypeRequest.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/common/FormLangRes.h"

TLTypeReq::TLTypeReq(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LTypeReq"));
  setWindowTitle(QStringLiteral("Listentyp auswählen ..."));
  auto* text = new QLabel(QStringLiteral("Der Absender dieser Mail kann keinem Areamanager zugeordnet werden. Bitte "
                                         "geben sie an, um was für eine Art von Arealiste es sich bei dieser Mail "
                                         "handelt!"),
                          this);
  text->setObjectName(QStringLiteral("LblText"));
  text->setWordWrap(true);
  echo_ = new QRadioButton(QStringLiteral("Liste von Echoareas"), this);
  echo_->setObjectName(QStringLiteral("RbEcho"));
  // Echo is preselected; the two radio buttons share one parent, so exactly one of them stays
  // checked.
  echo_->setChecked(true);
  file_ = new QRadioButton(QStringLiteral("Liste von Fileareas"), this);
  file_->setObjectName(QStringLiteral("RbFile"));
  standard_ = new QCheckBox(QStringLiteral("Als Standard verwenden"), this);
  standard_->setObjectName(QStringLiteral("CbStandard"));
  // Starts checked, so the answer becomes the standard unless the user unchecks it.
  standard_->setChecked(true);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtOk"));
  buttons->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtCancel"));
  auto* layout = new QVBoxLayout(this);
  for (QWidget* w : std::initializer_list<QWidget*>{text, echo_, file_, standard_, buttons}) layout->addWidget(w);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  (new TsmlFormLangRes(this, "TLTypeReq"))->Apply();
}

// Any state other than file checked counts as Echo.
TAreaKind TLTypeReq::Kind() const { return file_->isChecked() ? TAreaKind::File : TAreaKind::Echo; }

bool TLTypeReq::UseAsStandard() const { return standard_->isChecked(); }
