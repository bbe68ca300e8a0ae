#include "ui/settings/SettingsDirectoriesPage.h"

#include <unistd.h>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <filesystem>

#include "core/Profile.h"
#include "core/Settings.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/PropertiesInputs.h"
#include "ui/settings/SettingsInputs.h"
#include "ui/settings/SettingsTexts.h"

namespace {
struct TDirectoryRow {
  const char* Key;    // the "Paths" value
  const char* Label;
  int Group;          // index into DirectoryGroups
};
constexpr const char* DirectoryGroups[][2] = {
    {"MailerBox", " Mailer "}, {"ListsBox", " Listenverzeichnisse "}, {"DataBox", " Datenhaltung "}};
constexpr TDirectoryRow DirectoryRows[] = {
    {"Inbound", "Inbound *", 0},
    {"Unprotected", "Inbound ohne Passwort *", 0},
    {"Outbound", "Outbound *", 0},
    {"FTSLists", "FTS Listen *", 1},
    {"HBLists", "HB Listen *", 1},
    {"Messagebase", "Nachrichten *", 2},
    {"Filebase", "Dateien *", 2},
};

// The directory's field: "Path" + its "Paths" value.
QString FieldName(const TDirectoryRow& row) { return QStringLiteral("Path") + QString::fromLatin1(row.Key); }

// Why `dir` cannot be used as a directory; empty when it exists or can be
// made (its nearest existing parent is a directory the user may write in).
QString DirectoryProblem(std::filesystem::path dir) {
  if (!dir.has_filename()) dir = dir.parent_path();
  for (std::filesystem::path path = dir;; path = path.parent_path()) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    const QString shown = QString::fromStdString(path.string());
    if (std::filesystem::exists(status)) {
      if (!std::filesystem::is_directory(status)) return SettingsMsg("MSG_NotADirectory", {shown});
      if (path != dir && access(path.c_str(), W_OK | X_OK) != 0) return SettingsMsg("MSG_CannotCreateIn", {shown});
      return {};
    }
    if (path == path.parent_path()) return SettingsMsg("MSG_CannotCreateIn", {shown});
  }
}
}  // namespace

TSettingsDirectoriesPage::TSettingsDirectoriesPage(TSettings& settings, const TProfile& profile, QWidget* parent)
    : TSettingsPage(parent), settings_(settings), profile_(profile) {
  QWidget* page = this;
  auto* layout = new QVBoxLayout(page);
  std::vector<QFormLayout*> forms;
  for (const auto& [name, title] : DirectoryGroups) {
    auto* box = NewGroup(QString::fromLatin1(name), QString::fromLatin1(title), page);
    forms.push_back(new QFormLayout(box));
    layout->addWidget(box);
  }
  for (const TDirectoryRow& row : DirectoryRows) {
    QWidget* box = forms[row.Group]->parentWidget();
    QLineEdit* edit = NewEdit(FieldName(row), box);
    auto* reason = new TEntryReason(edit, [this](const QString& text) { return DirectoryReason(text); }, box);
    reason->setObjectName(FieldName(row) + "Reason");
    reason->setWordWrap(true);
    auto* field = new QVBoxLayout;
    field->addWidget(edit);
    field->addWidget(reason);
    forms[row.Group]->addRow(QString::fromUtf8(row.Label), field);
    forms[row.Group]->labelForField(field)->setObjectName(FieldName(row) + "Label");
    directories_.push_back({row.Key, edit, reason});
  }
  auto* note = NewLabel(QStringLiteral("DirectoriesNote"),
                        QString::fromUtf8("* Änderungen werden erst beim nächsten Start aktiv. Sie müssen die Daten "
                                          "ggf. manuell kopieren, sofern Sie dies wünschen!"),
                        page);
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addStretch();
}

QStringList TSettingsDirectoriesPage::FieldNames() {
  QStringList names;
  for (const TDirectoryRow& row : DirectoryRows) names << FieldName(row) << FieldName(row) + "Reason";
  return names;
}

void TSettingsDirectoriesPage::ShowValues() {
  for (const TDirectoryField& field : directories_)
    field.Edit->setText(QString::fromStdString(settings_.NextStartPath(field.Key)));
}

bool TSettingsDirectoriesPage::Usable() {
  // The disk may have changed since the values were typed.
  bool usable = true;
  for (const TDirectoryField& field : directories_) {
    field.Reason->Refresh();
    usable = usable && field.Reason->Right();
  }
  return usable;
}

void TSettingsDirectoriesPage::StoreValues() {
  for (const TDirectoryField& field : directories_)
    if (const std::string typed = field.Edit->text().trimmed().toStdString(); typed != settings_.NextStartPath(field.Key))
      settings_.SetNextStartPath(field.Key, typed);
}

// An empty value is the default directory.
QString TSettingsDirectoriesPage::DirectoryReason(const QString& typed) const {
  const QString text = typed.trimmed();
  return text.isEmpty() ? QString()
                        : DirectoryProblem(ResolveDirectory(text.toStdString(), profile_.ProgramDir()));
}
