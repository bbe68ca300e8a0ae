#include "ui/settings/SettingsPageList.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>

TSettingsPageList::TSettingsPageList(QWidget* parent) : QWidget(parent) {
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("PageControl"));
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("Pages"));
  connect(list_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);
  layout->addWidget(stack_, 1);

  const struct {
    QKeySequence Keys;
    int Step;
  } moves[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
               {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
               {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1},
               {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
  for (const auto& move : moves) {
    // Window-wide, so the keys work in the pages' fields too.
    auto* shortcut = new QShortcut(move.Keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, step = move.Step] { Step(step); });
  }
}

void TSettingsPageList::AddPage(QWidget* page, const QString& title) {
  auto* scroll = new QScrollArea(stack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(page);
  stack_->addWidget(scroll);
  list_->addItem(title);
  if (list_->currentRow() < 0) list_->setCurrentRow(0);
  FitList();
}

void TSettingsPageList::FitList() {
  // Room for a scroll bar too, which a low window needs.
  const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  list_->setFixedWidth(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + scrollBar);
}

int TSettingsPageList::Count() const { return stack_->count(); }

QWidget* TSettingsPageList::Page(int index) const {
  auto* scroll = qobject_cast<QScrollArea*>(stack_->widget(index));
  return scroll ? scroll->widget() : nullptr;
}

QString TSettingsPageList::Title(int index) const {
  const QListWidgetItem* item = list_->item(index);
  return item ? item->text() : QString();
}

QWidget* TSettingsPageList::CurrentPage() const { return Page(stack_->currentIndex()); }

void TSettingsPageList::SetCurrentPage(QWidget* page) {
  for (int i = 0; i < Count(); ++i)
    if (Page(i) == page || Page(i)->isAncestorOf(page)) return SetCurrentIndex(i);
}

void TSettingsPageList::SetCurrentIndex(int index) {
  if (index >= 0 && index < Count()) list_->setCurrentRow(index);
}

void TSettingsPageList::Step(int step) {
  if (Count() == 0) return;
  SetCurrentIndex(((list_->currentRow() + step) % Count() + Count()) % Count());
}
