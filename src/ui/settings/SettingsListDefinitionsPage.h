#pragma once
// The settings pages "Nodelisten" and "Pointlisten": the list definitions
// (nodelist/NLData.h) as a list with "Hin&zufügen", "&Löschen", "Hoch",
// "Runter" and "Sortieren" (by name), and below it the fields of the
// selected definition: name, list file, difference file, the two archive
// patterns, the two file areas and, for point lists, the zone. With no
// definition selected the fields are hidden. Every edit is written through
// to the definition at once; the name also renames the list entry.
//
// A new definition holds the hints of its kind ("<Name der Nodeliste, z.B.
// "Fidonet">" ...); a new point list takes the default zone. The buttons
// beside the fields pick a file in the raw list directory (its name up to
// its first "." for a list or difference file, the archive pattern for an
// archive: NODEDIFF.A05 gives NODEDIFF.A??, a name without "." is refused
// with "Kann Dateinamenmuster nicht erkennen!") or a directory inside the
// file base (its last element).
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/settings/SettingsListPage.h"

class QLineEdit;
class QSpinBox;
class TNLData;
class TSettings;
struct TNLInfo;

class TSettingsListDefinitionsPage : public QWidget {
  Q_OBJECT
public:
  enum class TKind { Nodelists, Pointlists };

  // The list and the settings outlive the page.
  TSettingsListDefinitionsPage(TKind kind, TNLData& lists, const TSettings& settings, QWidget* parent = nullptr);

  // How the buttons ask for a file (title, start directory) and a directory
  // (title, start directory): by default the system dialogs; empty when
  // the user cancels. Tests replace them.
  std::function<QString(const QString& title, const QString& directory)> ChooseFile;
  std::function<QString(const QString& title, const QString& directory)> ChooseDirectory;

  TSettingsListPage* List() const { return list_; }
  // The names of the inputs that show values (the lists and the fields),
  // which the language resource leaves alone.
  static QStringList FieldNames();

private:
  // One text field of the panel with its picker, if any; the message keys
  // of its hint and its picker's title, for node lists and point lists.
  struct TField {
    const char* Name;
    const char16_t* Caption;
    std::string TNLInfo::*Member;
    enum { None, File, Archive, Area } Picker;
    const char* Hint[2];
    const char* Title[2];
  };
  static const TField Fields[];

  void Add();
  void Show(int row);
  void Pick(const TField& field, QLineEdit* edit);
  TNLInfo* Selected() const;
  int Kind() const { return kind_ == TKind::Nodelists ? 0 : 1; }

  const TKind kind_;
  TNLData& lists_;
  const TSettings& settings_;
  TSettingsListPage* list_;
  QWidget* panel_;
  std::vector<std::pair<const TField*, QLineEdit*>> edits_;
  QSpinBox* zone_ = nullptr;
  const void* shown_ = nullptr;  // the definition the fields show
};
