#pragma once
// The settings page "Verzeichnisse": the directories, taken at the next
// start (among them the inbound for callers without a password, beside the
// inbound). A relative directory lies in the profile's data directory; an
// empty one is the default. A directory that is no directory and cannot be
// made is refused: its reason is shown beside its field as it is typed and
// checked again, against the disk as it is then, before the values are taken.
#include <QStringList>
#include <vector>

#include "ui/settings/SettingsPage.h"

class QLineEdit;
class TEntryReason;
class TSettings;
struct TProfile;

class TSettingsDirectoriesPage : public TSettingsPage {
  Q_OBJECT
public:
  // The settings and the profile outlive the page.
  TSettingsDirectoriesPage(TSettings& settings, const TProfile& profile, QWidget* parent = nullptr);
  void ShowValues() override;
  bool Usable() override;
  void StoreValues() override;
  // The fields and their reasons, whose texts are the user's, not the language's.
  static QStringList FieldNames();

private:
  // Why the typed directory cannot be used; empty when it can.
  QString DirectoryReason(const QString& typed) const;

  TSettings& settings_;
  const TProfile& profile_;
  struct TDirectoryField {
    const char* Key;  // the "Paths" value
    QLineEdit* Edit;
    TEntryReason* Reason;
  };
  std::vector<TDirectoryField> directories_;
};
