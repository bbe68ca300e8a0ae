#include "ui/settings/SettingsFiltersPage.h"

#include <QPushButton>
#include <memory>
#include <QVBoxLayout>

#include "automation/AddressBook.h"
#include "automation/FilterList.h"
#include "msgbase/storage/AreaList.h"
#include "ui/automation/FilterProperties.h"
#include "ui/settings/SettingsListPage.h"
#include "ui/settings/SettingsTexts.h"

namespace {
const QString ImportPrefix = QStringLiteral("ImportFilters");
const QString ExportPrefix = QStringLiteral("ExportFilters");

QStringList Names(const TPubLst& list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names << QString::fromStdU16String(list.Name(i));
  return names;
}
}  // namespace

TSettingsFiltersPage::TSettingsFiltersPage(const TSettingsLists& lists, std::function<bool()> mayChange,
                                           QWidget* parent)
    : QWidget(parent), lists_(lists), mayChange_(std::move(mayChange)) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(NewListPage(lists.ImportFilters, ImportPrefix, QStringLiteral(" Filter für den Import von Mails ")));
  layout->addWidget(NewListPage(lists.ExportFilters, ExportPrefix, QStringLiteral(" Filter für den Export von Mails ")));
}

QStringList TSettingsFiltersPage::ListNames() { return {ImportPrefix + "List", ExportPrefix + "List"}; }

QWidget* TSettingsFiltersPage::NewListPage(TFilterList& filters, const QString& prefix, const QString& title) {
  auto showProperties = [this, &filters](int row) {
    // The choices as they are when the window opens.
    TFilterChoices choices;
    for (int i = 0; i < lists_.Areas.Count(); ++i)
      choices.Areas << QString::fromStdU16String(TAreaList::ListName(lists_.Areas.Item(i)->Name()));
    choices.Groups = Names(lists_.Groups);
    TFilterProperties::ShowFor(*filters.Item(row), filters, choices, mayChange_, window());
  };
  TSettingsListPage::TActions actions = GuardedEdits(filters, mayChange_);
  auto page = std::make_shared<TSettingsListPage*>(nullptr);  // set once the page is made
  actions.Add = [this, &filters, page, showProperties] {
    if (!mayChange_()) return;
    TFilter filter;
    filter.Name = SettingsMsg("MSG_NewFilter").toStdU16String();
    filters.AddFilter(filter);
    (*page)->Select(filters.Count() - 1);
    showProperties(filters.Count() - 1);
  };
  actions.Properties = showProperties;
  *page = new TSettingsListPage(filters, prefix, title, std::move(actions), this);
  (*page)->findChild<QPushButton*>(prefix + "Up")->setText(QStringLiteral("&Hoch"));
  (*page)->findChild<QPushButton*>(prefix + "Down")->setText(QStringLiteral("&Runter"));
  return *page;
}
