/*
 * Builds the dialog that asks for an export target file and four text-export options. Ok closes
 * the dialog only when the trimmed file name is non-empty; an empty or blank name leaves it open.
 * The browse button fills the file field from a save dialog. FileName and Options read the
 * controls each time they are called, so callers read them after exec returns. The language
 * resource is applied last, once every control exists and has its object name.
 */
#include "ui/msgbase/TextExportDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/FormLangRes.h"

namespace {
// Gives each box an object name as well as its text, so the language resource can find it by name.
QCheckBox* Box(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}
}  // namespace

TAppendRequest::TAppendRequest(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AppendRequest"));
  setWindowTitle(QStringLiteral("Mails als ANSI Text speichern"));
  file_ = new QLineEdit(this);
  file_->setObjectName(QStringLiteral("EdFileName"));
  auto* label = new QLabel(QStringLiteral("Dateiname:"), this);
  label->setBuddy(file_);
  auto* browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("BtBrowse"));
  browse->setText(QStringLiteral("..."));
  append_ = Box(this, "CbAppend", QStringLiteral("An bestehende Datei anhängen"));
  kludges_ = Box(this, "CbKludges", QStringLiteral("^A Kludges"));
  seenBy_ = Box(this, "CbSeenBys", QStringLiteral("SEENBYs"));
  area_ = Box(this, "CbAreaKludges", QStringLiteral("AREA Kludges"));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("BtOk"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtCancel"));

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(file_, 1);
  row->addWidget(browse);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  for (QCheckBox* box : {append_, kludges_, seenBy_, area_}) layout->addWidget(box);
  layout->addWidget(buttons);

  connect(browse, &QToolButton::clicked, this, [this] {
    // The file dialog asks no overwrite question. Whether an existing file is appended to or
    // replaced is left to the export and the CbAppend box.
    QString chosen = QFileDialog::getSaveFileName(this, windowTitle(), file_->text(), QString(), nullptr,
                                                  QFileDialog::DontConfirmOverwrite);
    // Cancelling the file dialog returns an empty string, which keeps the name that was already
    // typed.
    if (!chosen.isEmpty()) file_->setText(chosen);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // Trims before checking, so a name of only spaces, such as "  ", also keeps the dialog open.
    if (!FileName().isEmpty()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  (new TsmlFormLangRes(this, "TAppendRequest"))->Apply();
}

// This is the same trimmed value the Ok check uses, so an accepted dialog never returns an empty
// name.
QString TAppendRequest::FileName() const { return file_->text().trimmed(); }

TTextExportOptions TAppendRequest::Options() const {
  TTextExportOptions o;
  o.Append = append_->isChecked();
  o.WithKludges = kludges_->isChecked();
  o.WithSeenBy = seenBy_->isChecked();
  o.WithAreaLine = area_->isChecked();
  return o;
}
