#include "ui/common/SARForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "ui/common/FormLangRes.h"

namespace {
const TMsgText Texts[] = {
    {"Caption_Search", u"Suchen"},
    {"Caption_Replace", u"Suchen und Ersetzen"},
    {"Msg_Replaced", u"%d Stellen ersetzt"},
    {"Msg_SearchEnd", u"Textende erreicht. Soll am Anfang weitergesucht werden ?"},
    {"Msg_SearchTextEnd", u"Textende erreicht. Soll am Anfang weitergesucht werden ?"},
};
const TsmlMsgLangRes Messages("TSARForm", Texts);

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}
}  // namespace

QString TSARForm::Msg(std::string_view key, const std::vector<std::u16string>& args) {
  return QString::fromStdU16String(Messages.Format(key, args));
}

TSARForm::TSARForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SARForm"));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("EdSearch"));
  replace_ = new QLineEdit(this);
  replace_->setObjectName(QStringLiteral("EdReplace"));
  auto* searchLabel = new QLabel(QStringLiteral("&Suchen nach"), this);
  searchLabel->setObjectName(QStringLiteral("LbSearch"));
  searchLabel->setBuddy(search_);
  replaceLabel_ = new QLabel(QStringLiteral("Ersetzen &durch"), this);
  replaceLabel_->setObjectName(QStringLiteral("LbReplace"));
  replaceLabel_->setBuddy(replace_);
  wholeWords_ = new QCheckBox(QStringLiteral("Nur ganze &Wörter"), this);
  wholeWords_->setObjectName(QStringLiteral("CbWholeWords"));
  matchCase_ = new QCheckBox(QStringLiteral(" &Groß-/Kleinschreibung unterscheiden"), this);
  matchCase_->setObjectName(QStringLiteral("CbMatchCase"));
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("LbNote"));

  findNext_ = Button(this, "BtFindNext", QStringLiteral("&Weitersuchen"));
  findNext_->setDefault(true);
  replaceOne_ = Button(this, "BtReplace", QStringLiteral("&Ersetzen"));
  replaceAll_ = Button(this, "BtReplaceAll", QStringLiteral("A&lles ersetzen"));
  QPushButton* cancel = Button(this, "BtCancel", QStringLiteral("Abbruch"));

  auto* fields = new QFormLayout;
  fields->addRow(searchLabel, search_);
  fields->addRow(replaceLabel_, replace_);
  fields->addRow(wholeWords_);
  fields->addRow(matchCase_);
  fields->addRow(note_);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {findNext_, replaceOne_, replaceAll_, cancel}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(fields, 1);
  layout->addLayout(buttons);

  connect(findNext_, &QPushButton::clicked, this, [this] {
    note_->clear();
    if (OnFindNext) OnFindNext();
  });
  connect(replaceOne_, &QPushButton::clicked, this, [this] {
    note_->clear();
    if (OnReplace) OnReplace();
  });
  connect(replaceAll_, &QPushButton::clicked, this, [this] {
    note_->clear();
    if (OnReplaceAll) OnReplaceAll();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* lang = new TsmlFormLangRes(this, "TSARForm");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("LbNote")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  SetMode(TMode::Search);
}

void TSARForm::Retranslate() { setWindowTitle(Msg(mode_ == TMode::Search ? "Caption_Search" : "Caption_Replace")); }

void TSARForm::SetMode(TMode mode) {
  mode_ = mode;
  const bool replacing = mode == TMode::Replace;
  for (QWidget* w : std::initializer_list<QWidget*>{replaceLabel_, replace_, replaceOne_, replaceAll_})
    w->setVisible(replacing);
  note_->clear();
  Retranslate();
  adjustSize();
}

QString TSARForm::SearchText() const { return search_->text(); }

void TSARForm::SetSearchText(const QString& text) {
  search_->setText(text);
  search_->selectAll();
}

QString TSARForm::ReplaceText() const { return replace_->text(); }

TFindOptions TSARForm::Options() const { return {matchCase_->isChecked(), wholeWords_->isChecked()}; }

void TSARForm::SetOptions(const TFindOptions& options) {
  matchCase_->setChecked(options.MatchCase);
  wholeWords_->setChecked(options.WholeWords);
}

void TSARForm::SetNote(const QString& text) { note_->setText(text); }
