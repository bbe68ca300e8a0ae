/*
 * A two-step dialog over the lines of a file list. First the user marks the area-name field, and
 * Next checks that the mark lies in one line and is at most TMailBox::MaxAreaSize wide. Then the
 * user marks an indicator text, and Finish passes both marks and the indicator's text to
 * RecognitionFromMarks and accepts. The current step is kept in the step label's "naming"
 * property, which Retranslate reads, so the instruction follows the language.
 */
#include "ui/filereq/AreaCalibrator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "core/UserNotifier.h"
#include "mailer/MailBox.h"
#include "ui/common/FormLangRes.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_NameStep", u"Areanamen markieren: Markieren Sie das Feld, in dem die Areanamen stehen (bei zentrierten "
                     u"oder rechtsbündigen Namen das ganze Feld)."},
    {"Msg_IndicatorStep", u"Indikator setzen: Markieren Sie einen Text, der in fester Lage zum Areanamen steht, "
                          u"etwa einen Teil des Rahmens um ihn."},
    {"Msg_NothingMarked", u"Kein Text markiert!"},
    {"Msg_NotOneLine", u"Der markierte Bereich muß innerhalb einer Zeile liegen!"},
    {"Msg_FieldTooWide", u"Das Feld für den Areanamen darf höchstens %d Zeichen breit sein!"},
    {"Msg_Marked", u"Markiert: Zeile %d, Spalte %d bis %d: \"%s\""},
};
const TsmlMsgLangRes Messages("TASCalibrator", Texts);

// Only for messages without placeholders, since Format gets no arguments.
QString Msg(std::string_view name) { return QString::fromStdU16String(Messages.Format(name, {})); }

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}
}  // namespace

TAreaCalibrator::TAreaCalibrator(const QStringList& lines, size_t firstLine, const QFont& font, QWidget* parent)
    : QDialog(parent), firstLine_(firstLine) {
  setObjectName(QStringLiteral("ASCalibrator"));
  setWindowTitle(QStringLiteral("Einstellung der Areanamenserkennung für Filelisten"));
  auto* layout = new QVBoxLayout(this);
  step_ = new QLabel(this);
  step_->setWordWrap(true);
  text_ = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
  text_->setObjectName(QStringLiteral("ListLines"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(font);
  text_->setMinimumWidth(640);
  marked_ = new QLabel(this);
  asDefault_ = new QCheckBox(QStringLiteral("Als Standard für diese Mailbox verwenden"), this);
  asDefault_->setObjectName(QStringLiteral("CbAsDefault"));
  asDefault_->setChecked(true);
  auto* buttons = new QHBoxLayout;
  back_ = Button("BtBack", QStringLiteral("&Zurück"), this);
  next_ = Button("BtNext", QStringLiteral("&Weiter"), this);
  finish_ = Button("BtFinish", QStringLiteral("&Fertig"), this);
  QPushButton* cancel = Button("BtCancel", QStringLiteral("Abbrechen"), this);
  buttons->addStretch();
  for (QPushButton* b : {back_, next_, finish_, cancel}) buttons->addWidget(b);
  for (QWidget* w : std::initializer_list<QWidget*>{step_, text_, marked_, asDefault_}) layout->addWidget(w);
  layout->addLayout(buttons);

  connect(back_, &QPushButton::clicked, this, &TAreaCalibrator::Back);
  connect(next_, &QPushButton::clicked, this, &TAreaCalibrator::Next);
  connect(finish_, &QPushButton::clicked, this, &TAreaCalibrator::Finish);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(text_, &QPlainTextEdit::selectionChanged, this, [this] {
    const QTextCursor cursor = text_->textCursor();
    const QTextBlock block = text_->document()->findBlock(cursor.selectionStart());
    const int first = cursor.selectionStart() - block.position() + 1;
    marked_->setText(cursor.hasSelection()
                         ? QString::fromStdU16String(Messages.Format(
                               "Msg_Marked", {NumberText(static_cast<long long>(firstLine_) + block.blockNumber() + 1),
                                              NumberText(first), NumberText(first + cursor.selectedText().size() - 1),
                                              cursor.selectedText().toStdU16String()}))
                         : QString());
  });
  // If Apply already calls Retranslate, the unset property reads as false and the indicator text
  // shows until ShowStep(true) sets the naming step.
  auto* lang = new TsmlFormLangRes(this, "TASCalibrator");
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  ShowStep(true);
}

// The anchor is placed at `from` and the position moves to `to` with KeepAnchor, so the range
// becomes the text's selection with the caret at `to`.
void TAreaCalibrator::Mark(int from, int to) {
  QTextCursor cursor(text_->document());
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  text_->setTextCursor(cursor);
}

// The line is firstLine_ plus the block number, without the +1 used for display. Columns are
// 1-based and inclusive: selecting 4 characters from the start of a line gives columns 1 to 4.
std::optional<TListMark> TAreaCalibrator::CurrentMark() {
  const QTextCursor cursor = text_->textCursor();
  if (!cursor.hasSelection()) {
    UserNotifier().ShowError(Msg("Msg_NothingMarked").toStdU16String());
    return std::nullopt;
  }
  const QTextBlock first = text_->document()->findBlock(cursor.selectionStart());
  const QTextBlock last = text_->document()->findBlock(cursor.selectionEnd());
  // A selection that ends exactly at the start of the next line finds that next block, so it
  // counts as two lines.
  if (first != last) {
    UserNotifier().ShowError(Msg("Msg_NotOneLine").toStdU16String());
    return std::nullopt;
  }
  return TListMark{firstLine_ + static_cast<size_t>(first.blockNumber()), cursor.selectionStart() - first.position() + 1,
                   cursor.selectionEnd() - first.position()};
}

bool TAreaCalibrator::Next() {
  std::optional<TListMark> mark = CurrentMark();
  if (!mark) return false;
  // The width is last minus first plus one, so a field exactly MaxAreaSize columns wide passes.
  if (mark->LastColumn - mark->FirstColumn + 1 > TMailBox::MaxAreaSize) {
    UserNotifier().ShowError(Messages.Format("Msg_FieldTooWide", {NumberText(TMailBox::MaxAreaSize)}));
    return false;
  }
  // Back leaves this mark in place, and a later Next replaces it.
  nameMark_ = mark;
  ShowStep(false);
  return true;
}

void TAreaCalibrator::Back() { ShowStep(true); }

bool TAreaCalibrator::Finish() {
  // The indicator is the current selection. It is checked only for being within one line, not for
  // width, and its selected text goes to RecognitionFromMarks as UTF-8.
  if (!nameMark_) return false;
  const std::optional<TListMark> mark = CurrentMark();
  if (!mark) return false;
  result_ = RecognitionFromMarks(*nameMark_, *mark, text_->textCursor().selectedText().toStdString());
  accept();
  return true;
}

// The checkbox starts checked, so the result applies to every mailbox unless the user unchecks it.
bool TAreaCalibrator::ForEveryMailbox() const { return asDefault_->isChecked(); }

// In the naming step Next is shown and Back is disabled; in the indicator step Finish is shown and
// Back is enabled. The property is set before Retranslate so the label matches the step, and focus
// returns to the text so the user can mark at once.
void TAreaCalibrator::ShowStep(bool naming) {
  back_->setEnabled(!naming);
  next_->setVisible(naming);
  finish_->setVisible(!naming);
  step_->setProperty("naming", naming);
  Retranslate();
  text_->setFocus();
}

void TAreaCalibrator::Retranslate() {
  step_->setText(Msg(step_->property("naming").toBool() ? "Msg_NameStep" : "Msg_IndicatorStep"));
}
