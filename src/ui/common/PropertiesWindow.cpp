#include "ui/common/PropertiesWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

TPropertiesWindow::TPropertiesWindow(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void TPropertiesWindow::SetPages(QTabWidget* pages) {
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
  apply_ = buttons->addButton(QStringLiteral("&Übernehmen"), QDialogButtonBox::ApplyRole);
  ok->setObjectName(QStringLiteral("BtnOK"));
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  apply_->setObjectName(QStringLiteral("BtnApply"));
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Apply()) close();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });

  auto changed = [this] { SetModified(true); };
  for (QLineEdit* edit : pages->findChildren<QLineEdit*>()) connect(edit, &QLineEdit::textEdited, this, changed);
  for (QPlainTextEdit* memo : pages->findChildren<QPlainTextEdit*>())
    connect(memo, &QPlainTextEdit::textChanged, this, changed);
  for (QSpinBox* spin : pages->findChildren<QSpinBox*>()) connect(spin, &QSpinBox::valueChanged, this, changed);
  for (QComboBox* box : pages->findChildren<QComboBox*>()) connect(box, &QComboBox::activated, this, changed);
  for (QAbstractButton* button : pages->findChildren<QAbstractButton*>())
    if (button->isCheckable()) connect(button, &QAbstractButton::toggled, this, changed);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(buttons);
  SetModified(false);
}

bool TPropertiesWindow::Apply() {
  if (!Store()) return false;
  SetModified(false);
  return true;
}

void TPropertiesWindow::SetModified(bool modified) { apply_->setEnabled(modified); }

void TPropertiesWindow::Present(TPropertiesWindow* window, bool created) {
  if (created) {
    window->adjustSize();
    if (QScreen* screen = window->screen())
      window->move(screen->availableGeometry().center() - window->rect().center());
  }
  window->show();
  window->raise();
  window->activateWindow();
}
