#pragma once
// The "Filter" page of the settings window: the import filters
// (" Filter für den Import von Mails ") and the export filters
// (" Filter für den Export von Mails "), each a list with "Hin&zufügen"
// (a filter "Neuer Filter", then its properties window), "&Löschen",
// "&Hoch", "&Runter" and "&Eigenschaften" (or a double click).
//
// The import and the export read these lists and their filters while they
// run: adding, deleting, moving and storing a filter's properties happen
// only while `mayChange` allows them (it tells the user why not).
#include <QWidget>
#include <functional>

#include "ui/settings/SettingsDialog.h"

class TFilterList;

class TSettingsFiltersPage : public QWidget {
  Q_OBJECT
public:
  // The lists outlive the page.
  TSettingsFiltersPage(const TSettingsLists& lists, std::function<bool()> mayChange, QWidget* parent = nullptr);

  // The object names of the two lists, which show the filters' names.
  static QStringList ListNames();

private:
  QWidget* NewListPage(TFilterList& filters, const QString& prefix, const QString& title);

  TSettingsLists lists_;
  std::function<bool()> mayChange_;
};
