/*
 * Every box is a modal QMessageBox over the owner, and its Ok, Yes and No buttons are relabelled
 * with texts from this file's message list, so the labels follow the current language. ShowError,
 * ShowInfo and AskYesNo go through ShowMessageBox with the same fixed title. AskChoice builds its
 * own box with one action button per label the caller gives, so no lookup is needed there.
 */
#include "ui/common/BoxNotifier.h"

#include <QAbstractButton>
#include <QPushButton>
#include <algorithm>

#include "ui/common/MainTexts.h"

namespace {
// Keys and built-in texts of the button captions; ShowMessageBox looks up these same keys.
const TMsgText Texts[] = {
    {"MSG_BtnOK", u"OK"},
    {"MSG_BtnYes", u"&Ja"},
    {"MSG_BtnNo", u"&Nein"},
};
const TsmlMsgLangRes Messages("TBoxNotifier", Texts);

const QString Title = QStringLiteral("Harbinet");
}  // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, owner);
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Ok, "MSG_BtnOK"}, {QMessageBox::Yes, "MSG_BtnYes"}, {QMessageBox::No, "MSG_BtnNo"}};
  // box.button gives null for a button the box lacks, so an Ok-only box simply skips Yes and No.
  for (const auto& [button, key] : captions)
    if (QAbstractButton* shown = box.button(button)) shown->setText(LangText(Messages, key));
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TBoxNotifier::ShowError(const std::u16string& text) {
  ShowMessageBox(owner_, QMessageBox::Critical, Title, QString::fromStdU16String(text), QMessageBox::Ok);
}

void TBoxNotifier::ShowInfo(const std::u16string& text) {
  ShowMessageBox(owner_, QMessageBox::Information, Title, QString::fromStdU16String(text), QMessageBox::Ok);
}

size_t TBoxNotifier::AskChoice(const std::u16string& text, const std::vector<std::u16string>& choices,
                               size_t safe) {
  QMessageBox box(QMessageBox::Question, Title, QString::fromStdU16String(text), QMessageBox::NoButton, owner_);
  std::vector<QPushButton*> buttons;
  for (const std::u16string& choice : choices)
    buttons.push_back(box.addButton(QString::fromStdU16String(choice), QMessageBox::ActionRole));
  // at() throws std::out_of_range when safe is not below the number of choices, and that includes
  // an empty list.
  box.setDefaultButton(buttons.at(safe));
  box.setEscapeButton(buttons.at(safe));
  box.exec();
  const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  // Any clicked button that is not one of ours counts as the safe choice.
  return chosen == buttons.end() ? safe : static_cast<size_t>(chosen - buttons.begin());
}

bool TBoxNotifier::AskYesNo(const std::u16string& text) {
  return ShowMessageBox(owner_, QMessageBox::Question, Title, QString::fromStdU16String(text),
                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
