#include "ui/settings/SettingsAutomationPage.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "ui/settings/SettingsInputs.h"

TSettingsAutomationPage::TSettingsAutomationPage(TSettings& settings, QWidget* jobs, QWidget* parent)
    : TSettingsPage(parent), settings_(settings) {
  QWidget* page = this;
  auto* layout = new QVBoxLayout(page);
  if (jobs) layout->addWidget(jobs);
  auto* box = NewGroup(QStringLiteral("ProcessesBox"), QStringLiteral(" Automatische Prozesse "), page);
  auto* form = new QFormLayout(box);
  const auto when = {"Niemals", "Programmstart", "Programmende", "Programmstart und -ende"};
  maintain_ = NewChoice(QStringLiteral("Maintain"), when, box);
  form->addRow(QString::fromUtf8("Aufräumen:"), maintain_);
  optimize_ = NewChoice(QStringLiteral("Optimize"), when, box);
  form->addRow(QStringLiteral("Optimieren:"), optimize_);
  listUpdate_ =
      NewChoice(QStringLiteral("ListUpdate"), {"Automatisch im Hintergrund", "Verarbeitung manuell starten"}, box);
  form->addRow(QStringLiteral("Listenaktualisierung:"), listUpdate_);
  maxListMB_ =
      AddLimitRow(form, QStringLiteral("MaxListMB"), QString::fromUtf8("Größte Listendatei (MB):"),
                  QString::fromUtf8("Größere Node- und Pointlisten oder Differenzen werden abgelehnt."), 1, 4095, box);
  maxListEntries_ =
      AddLimitRow(form, QStringLiteral("MaxListEntries"), QString::fromUtf8("Einträge je Liste höchstens:"),
                  QString::fromUtf8("Eine Liste mit mehr Einträgen wird nicht übersetzt."), 1, 50000000, box);
  layout->addWidget(box);
  if (!jobs) layout->addStretch();
}

void TSettingsAutomationPage::ShowValues() {
  maintain_->setCurrentIndex(settings_.Maintain);
  optimize_->setCurrentIndex(settings_.Optimize);
  listUpdate_->setCurrentIndex(settings_.Diff);
  maxListMB_->setValue(settings_.MaxListMB);
  maxListEntries_->setValue(settings_.MaxListEntries);
}

void TSettingsAutomationPage::StoreValues() {
  settings_.Maintain = maintain_->currentIndex();
  settings_.Optimize = optimize_->currentIndex();
  settings_.Diff = listUpdate_->currentIndex();
  settings_.MaxListMB = maxListMB_->value();
  settings_.MaxListEntries = maxListEntries_->value();
}
