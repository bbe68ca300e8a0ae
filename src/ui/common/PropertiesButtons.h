#pragma once
// The button row of every properties window: "OK" applies and closes when
// the values were taken, "Abbrechen" closes without applying, "Übernehmen"
// applies and stays. The buttons carry the object names OK, Cancel, Apply.
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <functional>

struct TPropertiesButtons {
  QDialogButtonBox* Box;
  QPushButton* Apply;
};

// `apply` returns whether the window's values were taken.
inline TPropertiesButtons AddPropertiesButtons(QDialog* dialog, std::function<bool()> apply) {
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
  QPushButton* applyButton = box->addButton(QStringLiteral("&Übernehmen"), QDialogButtonBox::ApplyRole);
  ok->setObjectName(QStringLiteral("OK"));
  cancel->setObjectName(QStringLiteral("Cancel"));
  applyButton->setObjectName(QStringLiteral("Apply"));
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, apply] {
    if (apply()) dialog->close();
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
  QObject::connect(applyButton, &QPushButton::clicked, dialog, [apply] { apply(); });
  return {box, applyButton};
}
