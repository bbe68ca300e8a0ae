#pragma once
// What the window tests share: the one application, finding a named child,
// using inputs the way the user does (so the signals a window watches are
// sent), and a fixture that frees closed windows before the objects they
// show go away.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include "QtApp.h"

// The child of `window` called `name`; the test fails naming it when there is none.
template <class T>
T* Child(QObject* window, const QString& name) {
  T* child = window->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name.toStdString();
  return child;
}

inline void Type(QWidget* window, const QString& edit, const QString& text) {
  QLineEdit* line = Child<QLineEdit>(window, edit);
  line->setText(text);
  emit line->textEdited(text);
}

inline void ChooseEntry(QWidget* window, const QString& comboBox, int index) {
  auto* box = Child<QComboBox>(window, comboBox);
  box->setCurrentIndex(index);
  emit box->activated(index);
}

inline void ChooseButton(QWidget* window, const QString& buttonGroup, int id) {
  Child<QButtonGroup>(window, buttonGroup)->button(id)->click();
}

inline void Click(QWidget* window, const QString& button) { Child<QPushButton>(window, button)->click(); }

// The texts of the window's tabs, in order.
inline QStringList TabTexts(QWidget* window) {
  QStringList texts;
  auto* tabs = window->findChild<QTabWidget*>();
  for (int i = 0; tabs && i < tabs->count(); ++i) texts << tabs->tabText(i);
  return texts;
}

// Frees the windows that closed; they delete themselves later.
inline void FreeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A test of the windows of one subject (the objects a window shows and the
// lists they live in).
template <class TSubject>
class TWindowTest : public ::testing::Test, protected TSubject {
protected:
  void SetUp() override { TestApp(); }
  void TearDown() override { FreeClosedWindows(); }
};
