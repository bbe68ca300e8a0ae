#pragma once
// Named inputs for properties window pages; tests find the inputs by these
// object names.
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
