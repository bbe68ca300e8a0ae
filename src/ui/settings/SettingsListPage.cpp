#include "ui/settings/SettingsListPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
QPushButton* NewButton(const QString& objectName, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  return button;
}
}  // namespace

TSettingsListPage::TSettingsListPage(TPubLst& list, const QString& prefix, const QString& title, TActions actions,
                                     QWidget* parent)
    : QWidget(parent), list_(list), actions_(std::move(actions)) {
  auto* box = new QGroupBox(title, this);
  box->setObjectName(prefix + "Box");
  rows_ = new QListWidget(box);
  rows_->setObjectName(prefix + "List");
  auto* add = NewButton(prefix + "Add", QString::fromUtf8("Hin&zufügen"), box);
  delete_ = NewButton(prefix + "Delete", QString::fromUtf8("&Löschen"), box);
  up_ = NewButton(prefix + "Up", QStringLiteral("Hoch"), box);
  down_ = NewButton(prefix + "Down", QStringLiteral("Runter"), box);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add, delete_, up_, down_}) buttons->addWidget(b);
  if (actions_.Properties) {
    properties_ = NewButton(prefix + "Properties", QStringLiteral("&Eigenschaften"), box);
    buttons->addWidget(properties_);
    connect(properties_, &QPushButton::clicked, this, [this] { ActOnSelected(actions_.Properties, false); });
  }
  if (actions_.Sort) {
    auto* sort = NewButton(prefix + "Sort", QStringLiteral("Sortieren"), box);
    buttons->addWidget(sort);
    connect(sort, &QPushButton::clicked, this, [this] { actions_.Sort(); });
  }
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->addWidget(rows_);
  boxLayout->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);

  connect(rows_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(rows_, &QListWidget::itemDoubleClicked, this, [this] { ActOnSelected(actions_.Properties, false); });
  connect(add, &QPushButton::clicked, this, [this] {
    if (actions_.Add) actions_.Add();
  });
  connect(delete_, &QPushButton::clicked, this, [this] { ActOnSelected(actions_.Delete, false); });
  connect(up_, &QPushButton::clicked, this, [this] { ActOnSelected(actions_.MoveUp, true); });
  connect(down_, &QPushButton::clicked, this, [this] { ActOnSelected(actions_.MoveDown, true); });

  list_.AttachView(this);
}

TSettingsListPage::~TSettingsListPage() { list_.DetachView(this); }

int TSettingsListPage::Selected() const { return rows_->currentRow(); }

void TSettingsListPage::Select(int row) {
  rows_->setCurrentRow(row);
  UpdateButtons();
}

void TSettingsListPage::Refill(const std::vector<std::u16string>& names) {
  const QSignalBlocker block(rows_);
  const int selected = rows_->currentRow();
  const int count = static_cast<int>(names.size());
  while (rows_->count() > count) delete rows_->takeItem(rows_->count() - 1);
  while (rows_->count() < count) rows_->addItem(QString());
  for (int i = 0; i < count; ++i) rows_->item(i)->setText(QString::fromStdU16String(names[i]));
  rows_->setCurrentRow(selected >= 0 && selected < count ? selected : count - 1);
  UpdateButtons();
}

void TSettingsListPage::UpdateButtons() {
  const int row = rows_->currentRow();
  const bool selected = row >= 0 && row < list_.Count();
  delete_->setEnabled(selected && (!actions_.MayDelete || actions_.MayDelete()));
  up_->setEnabled(selected && row > 0);
  down_->setEnabled(selected && row < list_.Count() - 1);
  if (properties_) properties_->setEnabled(selected);
  emit SelectionChanged(selected ? row : -1);
}

// A moved entry keeps the selection, also when the move was refused.
void TSettingsListPage::ActOnSelected(const std::function<void(int)>& action, bool follow) {
  const int row = rows_->currentRow();
  if (row < 0 || row >= list_.Count() || !action) return;
  const void* object = list_.Object(row);
  action(row);
  if (const int now = follow ? list_.IndexOfObject(object) : -1; now >= 0) Select(now);
  UpdateButtons();
}
