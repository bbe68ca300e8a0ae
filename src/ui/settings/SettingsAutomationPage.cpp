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
  layout->addWidget(box);
  if (!jobs) layout->addStretch();
}

void TSettingsAutomationPage::ShowValues() {
  maintain_->setCurrentIndex(settings_.Maintain);
  optimize_->setCurrentIndex(settings_.Optimize);
  listUpdate_->setCurrentIndex(settings_.Diff);
}

void TSettingsAutomationPage::StoreValues() {
  settings_.Maintain = maintain_->currentIndex();
  settings_.Optimize = optimize_->currentIndex();
  settings_.Diff = listUpdate_->currentIndex();
}
