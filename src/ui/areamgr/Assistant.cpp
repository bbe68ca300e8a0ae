/*
 * Builds a step-by-step dialog: a stack of pages above a row that holds a refusal label and four
 * buttons, with an optional step label inserted at the top. Subclasses add pages through AddPage,
 * which records in final_ whether each page is final, in the same order the stack numbers the
 * pages. Navigation goes through Neighbour, which passes over the pages the subclass marks as
 * skipped. Next and EnterPage run the subclass's PageEntered with working_ set. UpdateButtons
 * reads working_, final_ and PageComplete to decide which buttons are shown and which are enabled.
 */
#include "ui/areamgr/Assistant.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"

namespace {

// Both %d are filled with decimal text: the number of the current step and the count of pages that
// are not skipped.
const TMsgText Texts[] = {
    {"MSG_Step", u"Schritt %d von %d"},
};
const TsmlMsgLangRes Messages("TAssistant", Texts);

// With auto-default off, a button does not become the default just by taking focus, so Enter keeps
// going to the button that UpdateButtons makes default.
QPushButton* NewButton(const QString& objectName, const QString& text, QWidget* parent, QHBoxLayout* row) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

}  // namespace

TAssistant::TAssistant(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("Pages"));
  layout->addWidget(pages_, 1);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  auto* row = new QHBoxLayout;
  refusal_ = new QLabel(this);
  refusal_->setWordWrap(true);
  row->addWidget(refusal_, 1);
  back_ = NewButton(QStringLiteral("BtnBack"), QStringLiteral("< Zurück"), this, row);
  next_ = NewButton(QStringLiteral("BtnNext"), QStringLiteral("Weiter >"), this, row);
  cancel_ = NewButton(QStringLiteral("BtnCancel"), QStringLiteral("Abbrechen"), this, row);
  close_ = NewButton(QStringLiteral("BtnClose"), QStringLiteral("Schließen"), this, row);
  layout->addLayout(row);
  connect(back_, &QPushButton::clicked, this, &TAssistant::Back);
  connect(next_, &QPushButton::clicked, this, &TAssistant::Next);
  // Cancel goes through the overridden reject, so it is ignored while a page is being entered;
  // Close accepts the dialog.
  connect(cancel_, &QPushButton::clicked, this, &TAssistant::reject);
  connect(close_, &QPushButton::clicked, this, &TAssistant::accept);
}

// The page is made without a parent; AddPage puts it into the stack, which then becomes its
// parent.
QWidget* TAssistant::NewPage(const QString& objectName) {
  auto* page = new QWidget;
  page->setObjectName(objectName);
  new QVBoxLayout(page);
  return page;
}

QLabel* TAssistant::AddText(QWidget* page, const QString& objectName, const QString& text) {
  auto* label = new QLabel(text, page);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  page->layout()->addWidget(label);
  return label;
}

QLabel* TAssistant::AddTitle(QWidget* page, const QString& objectName, const QString& text) {
  QLabel* title = AddText(page, objectName, text);
  QFont font = title->font();
  font.setBold(true);
  // The title is 1.2 times the label's point size, so 10 pt becomes 12 pt.
  font.setPointSizeF(font.pointSizeF() * 1.2);
  title->setFont(font);
  return title;
}

void TAssistant::ShowSteps() {
  step_ = new QLabel(this);
  step_->setObjectName(QStringLiteral("LblStep"));
  // The cast relies on the constructor's vertical layout; index 0 puts the step line above the
  // pages.
  qobject_cast<QVBoxLayout*>(layout())->insertWidget(0, step_);
  UpdateStep();
}

// Skipped pages count neither as steps nor toward the number. For example, with five pages, page 1
// skipped and page 3 current, count is 4 and number is 3 (pages 0, 2 and 3), giving "Schritt 3 von
// 4".
void TAssistant::UpdateStep() {
  if (!step_) return;
  int number = 0, count = 0;
  for (int page = 0; page < pages_->count(); ++page) {
    if (PageSkipped(page)) continue;
    ++count;
    if (page <= CurrentPage()) ++number;
  }
  step_->setText(QString::fromStdU16String(
      Messages.Format("MSG_Step", {Utf8ToUtf16(std::to_string(number)), Utf8ToUtf16(std::to_string(count))})));
}

int TAssistant::CurrentPage() const { return pages_->currentIndex(); }

QProgressBar* TAssistant::AddProgress(QWidget* page) {
  auto* progress = new QProgressBar(page);
  progress->setObjectName(QStringLiteral("Progress"));
  page->layout()->addWidget(progress);
  return progress;
}

// final_ grows in step with the stack, so final_[i] belongs to stack index i; UpdateButtons
// indexes final_ by the current page, so pages must be added only here.
int TAssistant::AddPage(QWidget* page, bool final) {
  final_.push_back(final);
  return pages_->addWidget(page);
}

void TAssistant::ShowFirstPage() {
  pages_->setCurrentIndex(0);
  UpdateButtons();
}

// If PageEntered moved to another page itself (through a nested EnterPage), that nested call has
// already updated the buttons for the new page, so the last update runs only when the page is
// still current.
void TAssistant::EnterPage(int page) {
  pages_->setCurrentIndex(page);
  working_ = true;
  UpdateButtons();
  PageEntered(page);
  working_ = false;
  if (CurrentPage() == page) UpdateButtons();
}

void TAssistant::RefuseWhileBusy(int page, std::function<bool()> busy, std::function<QString()> reason) {
  busyPage_ = page;
  busy_ = std::move(busy);
  busyReason_ = std::move(reason);
}

// A refusal that is showing is composed anew in the new language; an empty refusal stays empty.
void TAssistant::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    if (!refusal_->text().isEmpty()) refusal_->setText(busyReason_());
    UpdateStep();
  }
  QDialog::changeEvent(event);
}

void TAssistant::UpdateButtons() {
  const int page = CurrentPage();
  refusal_->clear();
  UpdateStep();
  // currentIndex is -1 while the stack has no pages, and final_ is not read then.
  const bool final = page >= 0 && final_[static_cast<size_t>(page)];
  for (QPushButton* button : {back_, next_, cancel_}) button->setVisible(!final);
  close_->setVisible(final);
  back_->setEnabled(!working_ && Neighbour(-1) >= 0);
  next_->setEnabled(!working_ && Neighbour(1) >= 0 && PageComplete(page));
  cancel_->setEnabled(!working_);
  close_->setEnabled(!working_);
  (final ? close_ : next_)->setDefault(true);
}

// For example, with four pages, page 0 current and page 1 skipped, Neighbour(1) gives 2; from page
// 3, Neighbour(1) gives -1.
int TAssistant::Neighbour(int step) const {
  for (int page = CurrentPage() + step; page >= 0 && page < pages_->count(); page += step)
    if (!PageSkipped(page)) return page;
  return -1;
}

void TAssistant::Next() {
  const int next = Neighbour(1);
  if (working_ || next < 0 || !PageComplete(CurrentPage())) return;
  // busyPage_ stays -1 until RefuseWhileBusy is called, so it matches no page and busy_ is never
  // called while it is empty.
  if (CurrentPage() == busyPage_ && busy_()) {
    refusal_->setText(busyReason_());
    return;
  }
  EnterPage(next);
}

// Going back only shows the page; PageEntered does not run in this direction.
void TAssistant::Back() {
  const int previous = Neighbour(-1);
  if (working_ || previous < 0) return;
  pages_->setCurrentIndex(previous);
  UpdateButtons();
}

void TAssistant::reject() {
  if (!working_) QDialog::reject();
}

