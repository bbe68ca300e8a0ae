#include "ui/main/BoxNotifier.h"

#include <QMessageBox>

void TBoxNotifier::ShowError(const std::u16string& text) {
  QMessageBox::critical(owner_, QStringLiteral("Harbinet"), QString::fromStdU16String(text));
}

void TBoxNotifier::ShowInfo(const std::u16string& text) {
  QMessageBox::information(owner_, QStringLiteral("Harbinet"), QString::fromStdU16String(text));
}

bool TBoxNotifier::AskYesNo(const std::u16string& text) {
  return QMessageBox::question(owner_, QStringLiteral("Harbinet"), QString::fromStdU16String(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
