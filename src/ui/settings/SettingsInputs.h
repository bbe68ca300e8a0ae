#pragma once
// Named choices, groups and buttons for the settings pages; tests find them
// by these object names, and the language resource finds their texts by them.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <initializer_list>

inline QComboBox* NewChoice(const QString& objectName, std::initializer_list<const char*> items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  for (const char* item : items) box->addItem(QString::fromUtf8(item));
  return box;
}

inline QGroupBox* NewGroup(const QString& objectName, const QString& title, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(objectName);
  return box;
}

inline QPushButton* NewButton(const QString& objectName, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  return button;
}
