#pragma once
// Switching a window's language in tests: a language made from the window's
// own texts with a mark in front of each, the texts a window shows, and the
// shown texts that did not follow the language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

#include "core/LangFile.h"
#include "core/Language.h"
#include "core/MsgLangRes.h"
#include "ui/common/FormLangRes.h"

inline const QString LanguageMark = QStringLiteral("»");

// A language of `ini` text.
inline std::shared_ptr<const TLangFile> Language(std::string_view ini) {
  return std::make_shared<const TLangFile>(TLangFile::Parse(ini));
}

// The language in which every text of `window`'s section (its widgets') and
// of every message list is its built-in text after LanguageMark.
inline std::shared_ptr<const TLangFile> MarkedLanguage(QWidget* window) {
  auto* res = window->findChild<TsmlFormLangRes*>(QString(), Qt::FindDirectChildrenOnly);
  EXPECT_NE(res, nullptr);
  if (!res) return std::make_shared<const TLangFile>();
  TLangFile builtIn;
  const TLangSwitches create{.AutoCreateMode = true, .IgnoreEmptyString = true};
  res->Apply(builtIn, create);
  // Every message list, not only the window's own: shared widgets inside
  // it (a certificate warning, say) speak through lists of their own.
  for (const TsmlMsgLangRes* list : TsmlMsgLangRes::All()) list->AutoCreate(builtIn, create);
  auto marked = std::make_shared<TLangFile>();
  for (const std::string& name : builtIn.Sections())
    for (const std::string& key : builtIn.Keys(name))
      marked->Add(name, key, LanguageMark.toStdU16String() + builtIn.Value(name, key));
  return marked;
}

// Switches back to the built-in language when the test ends.
struct TBuiltInLanguageAtEnd {
  ~TBuiltInLanguageAtEnd() { SwitchLanguage(nullptr); }
};

// Every text the window shows: its title, labels, buttons, group titles,
// tabs, combo box items and tree headers and rows, in a fixed order.
inline QStringList ShownTexts(QWidget* window) {
  QStringList texts{window->windowTitle()};
  for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) texts << button->text();
  for (QGroupBox* box : window->findChildren<QGroupBox*>()) texts << box->title();
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  for (QComboBox* box : window->findChildren<QComboBox*>())
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  for (QTreeWidget* tree : window->findChildren<QTreeWidget*>()) {
    for (int c = 0; c < tree->columnCount(); ++c) texts << tree->headerItem()->text(c);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      for (int c = 0; c < tree->columnCount(); ++c) texts << tree->topLevelItem(i)->text(c);
  }
  return texts;
}

// The title, labels, buttons, group titles and tabs with a word in them
// that do not start with LanguageMark, each after its object's name.
inline QStringList UnmarkedTexts(QWidget* window) {
  QStringList unmarked;
  auto check = [&](const QObject* object, const QString& text) {
    if (text.contains(QRegularExpression(QStringLiteral("\\w\\w"))) && !text.startsWith(LanguageMark))
      unmarked << object->objectName() + QStringLiteral(": ") + text;
  };
  check(window, window->windowTitle());
  for (QLabel* label : window->findChildren<QLabel*>()) check(label, label->text());
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) check(button, button->text());
  for (QGroupBox* box : window->findChildren<QGroupBox*>()) check(box, box->title());
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
    for (int i = 0; i < tabs->count(); ++i) check(tabs, tabs->tabText(i));
  return unmarked;
}
