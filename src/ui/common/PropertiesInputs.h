#pragma once
// Named inputs and labels for properties window pages; tests find the inputs
// by these object names, and the language resources find the texts by them.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

inline QLineEdit* NewEdit(const QString& objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  return edit;
}

inline QSpinBox* NewSpin(const QString& objectName, int min, int max, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(objectName);
  spin->setRange(min, max);
  return spin;
}

inline QCheckBox* NewCheck(const QString& objectName, const QString& text, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(objectName);
  return box;
}

// A label of its own name, for rows whose field is no single named widget.
inline QLabel* NewLabel(const QString& objectName, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  return label;
}
