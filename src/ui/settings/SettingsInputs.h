#pragma once
// Named choices, groups and buttons for the settings pages; tests find them
// by these object names, and the language resource finds their texts by them.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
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

// A number row of `form` with a line below saying what the number limits:
// the spin box `objectName` and the help label `objectName` + "Help".
inline QSpinBox* AddLimitRow(QFormLayout* form, const QString& objectName, const QString& caption, const QString& help,
                             int min, int max, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(objectName);
  spin->setRange(min, max);
  form->addRow(caption, spin);
  auto* line = new QLabel(help, parent);
  line->setObjectName(objectName + QStringLiteral("Help"));
  line->setWordWrap(true);
  line->setEnabled(false);  // drawn in the muted colour of a hint
  form->addRow(QString(), line);
  return spin;
}
