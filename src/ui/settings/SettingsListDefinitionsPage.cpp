#include "ui/settings/SettingsListDefinitionsPage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "core/Settings.h"
#include "nodelist/NLData.h"
#include "ui/common/BoxNotifier.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_NL_Name", u"<Name der Nodeliste, z.B. \"Fidonet\">"},
    {"MSG_NL_FileName", u"<Dateiname der Listendatei, z.B. \"NODELIST\">"},
    {"MSG_NL_Archive", u"<Muster für gepackte Listen, z.B. \"NODELIST.A??\">"},
    {"MSG_ND_FileName", u"<Dateiname,  z.B. \"NODEDIFF\">"},
    {"MSG_ND_Archive", u"<Muster für gepackte Diffs, z.B. \"NODEDIFF.A??\">"},
    {"MSG_PL_Name", u"<Name der Pointiste, z.B. \"Fidonet\">"},
    {"MSG_PL_FileName", u"<Dateiname der Listendatei, z.B. \"POINTS24\">"},
    {"MSG_PL_Archive", u"<Muster für gepackte Listen, z.B. \"POINTS24.A??\">"},
    {"MSG_PD_FileName", u"<Dateiname,  z.B. \"PR24DIFF\">"},
    {"MSG_PD_Archive", u"<Muster für gepackte Diffs, z.B. \"PR24DIFF.A??\">"},
    {"MSG_Select_NL_File", u"Bitte Nodeliste wählen"},
    {"MSG_Select_ND_File", u"Bitte Nodediff wählen"},
    {"MSG_Select_PL_File", u"Bitte Pointliste wählen"},
    {"MSG_Select_PD_File", u"Bitte Pointdiff wählen"},
    {"MSG_Select_NL_Archive", u"Bitte Archiv mit Nodeliste wählen"},
    {"MSG_Select_ND_Archive", u"Bitte Archiv mit Nodediff wählen"},
    {"MSG_Select_PL_Archive", u"Bitte Archiv mit Pointliste wählen"},
    {"MSG_Select_PD_Archive", u"Bitte Archiv mit Pointdiff wählen"},
    {"MSG_SelectFileArea", u"Bitte wählen Sie eine Filearea!"},
    {"MSG_CannotRecogPattern", u"Kann Dateinamenmuster nicht erkennen!"},
};
const TsmlMsgLangRes Messages("TSettingsListDefinitionsPage", Texts);

QString Msg(const char* key) { return QString::fromStdU16String(Messages.Msg(key)); }
}  // namespace

const TSettingsListDefinitionsPage::TField TSettingsListDefinitionsPage::Fields[] = {
    {"ListName", u"Name", &TNLInfo::Name, TField::None, {"MSG_NL_Name", "MSG_PL_Name"}, {nullptr, nullptr}},
    {"ListFile", u"Listendatei", &TNLInfo::List, TField::File, {"MSG_NL_FileName", "MSG_PL_FileName"},
     {"MSG_Select_NL_File", "MSG_Select_PL_File"}},
    {"DiffFile", u"Diffdatei", &TNLInfo::Diff, TField::File, {"MSG_ND_FileName", "MSG_PD_FileName"},
     {"MSG_Select_ND_File", "MSG_Select_PD_File"}},
    {"ListArchive", u"Gepackte Listen", &TNLInfo::ArcList, TField::Archive, {"MSG_NL_Archive", "MSG_PL_Archive"},
     {"MSG_Select_NL_Archive", "MSG_Select_PL_Archive"}},
    {"DiffArchive", u"Gepackte Diffs", &TNLInfo::ArcDiff, TField::Archive, {"MSG_ND_Archive", "MSG_PD_Archive"},
     {"MSG_Select_ND_Archive", "MSG_Select_PD_Archive"}},
    {"ListArea", u"Filearea der Listen", &TNLInfo::ListArea, TField::Area, {nullptr, nullptr},
     {"MSG_SelectFileArea", "MSG_SelectFileArea"}},
    {"DiffArea", u"Filearea der Diffs", &TNLInfo::DiffArea, TField::Area, {nullptr, nullptr},
     {"MSG_SelectFileArea", "MSG_SelectFileArea"}},
};

TSettingsListDefinitionsPage::TSettingsListDefinitionsPage(TKind kind, TNLData& lists, const TSettings& settings,
                                                           QWidget* parent)
    : QWidget(parent), kind_(kind), lists_(lists), settings_(settings) {
  ChooseFile = [this](const QString& title, const QString& directory) {
    return QFileDialog::getOpenFileName(this, title, directory);
  };
  ChooseDirectory = [this](const QString& title, const QString& directory) {
    return QFileDialog::getExistingDirectory(this, title, directory);
  };
  const bool nodelists = kind == TKind::Nodelists;
  TSettingsListPage::TActions actions;
  actions.Add = [this] { Add(); };
  actions.Delete = [this](int row) { lists_.Delete(row); };
  actions.MoveUp = [this](int row) { lists_.MoveUp(row); };
  actions.MoveDown = [this](int row) { lists_.MoveDown(row); };
  actions.Sort = [this] { lists_.SortByName(); };
  list_ = new TSettingsListPage(lists, nodelists ? QStringLiteral("Nodelists") : QStringLiteral("Pointlists"),
                                nodelists ? QStringLiteral(" Nodelisten ") : QStringLiteral(" Pointlisten "),
                                std::move(actions), this);

  panel_ = new QWidget(this);
  panel_->setObjectName(nodelists ? QStringLiteral("NodelistFields") : QStringLiteral("PointlistFields"));
  auto* form = new QFormLayout(panel_);
  for (const TField& field : Fields) {
    auto* edit = new QLineEdit(panel_);
    edit->setObjectName(QString::fromLatin1(field.Name));
    edits_.emplace_back(&field, edit);
    connect(edit, &QLineEdit::textEdited, this, [this, &field](const QString& text) {
      TNLInfo* info = Selected();
      if (!info) return;
      if (field.Member == &TNLInfo::Name)
        lists_.Rename(list_->Selected(), text.toStdU16String());
      else
        info->*field.Member = text.toStdString();
    });
    auto* caption = new QLabel(QString::fromStdU16String(field.Caption) + u':', panel_);
    caption->setObjectName(QString::fromLatin1(field.Name) + "Label");
    if (field.Picker == TField::None) {
      form->addRow(caption, edit);
      continue;
    }
    auto* row = new QHBoxLayout;
    auto* pick = new QPushButton(QStringLiteral("..."), panel_);
    pick->setObjectName(QString::fromLatin1(field.Name) + "Pick");
    row->addWidget(edit, 1);
    row->addWidget(pick);
    form->addRow(caption, row);
    connect(pick, &QPushButton::clicked, this, [this, &field, edit] { Pick(field, edit); });
  }
  if (!nodelists) {
    zone_ = new QSpinBox(panel_);
    zone_->setObjectName(QStringLiteral("ListZone"));
    zone_->setRange(1, 65535);
    auto* caption = new QLabel(QStringLiteral("Zone:"), panel_);
    caption->setObjectName(QStringLiteral("ListZoneLabel"));
    form->addRow(caption, zone_);
    connect(zone_, &QSpinBox::valueChanged, this, [this](int zone) {
      if (TNLInfo* info = Selected()) info->Zone = zone;
    });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(panel_);
  connect(list_, &TSettingsListPage::SelectionChanged, this, &TSettingsListDefinitionsPage::Show);
  Show(list_->Selected());
}

QStringList TSettingsListDefinitionsPage::FieldNames() {
  QStringList names{QStringLiteral("NodelistsList"), QStringLiteral("PointlistsList")};
  for (const TField& field : Fields) names << QString::fromLatin1(field.Name);
  return names;
}

TNLInfo* TSettingsListDefinitionsPage::Selected() const {
  const int row = list_->Selected();
  return row >= 0 && row < lists_.Count() ? lists_.Item(row) : nullptr;
}

void TSettingsListDefinitionsPage::Add() {
  TNLInfo info;
  for (const TField& field : Fields)
    info.*field.Member = field.Hint[Kind()] ? Msg(field.Hint[Kind()]).toStdString() : std::string();
  info.Zone = kind_ == TKind::Nodelists ? 2 : settings_.Zone;
  const std::u16string name = Msg(Fields[0].Hint[Kind()]).toStdU16String();
  lists_.Append(std::move(info));
  lists_.Rename(lists_.Count() - 1, name);
  shown_ = nullptr;
  list_->Select(lists_.Count() - 1);
}

void TSettingsListDefinitionsPage::Show(int row) {
  const TNLInfo* info = row >= 0 && row < lists_.Count() ? lists_.Item(row) : nullptr;
  panel_->setVisible(info != nullptr);
  // The fields being edited keep their text and cursor while the list follows.
  if (info == shown_) return;
  shown_ = info;
  if (!info) return;
  for (auto& [field, edit] : edits_) edit->setText(QString::fromStdString(info->*field->Member));
  edits_.front().second->setText(QString::fromStdU16String(lists_.Name(row)));
  if (zone_) {
    const QSignalBlocker block(zone_);
    zone_->setValue(info->Zone);
  }
}

void TSettingsListDefinitionsPage::Pick(const TField& field, QLineEdit* edit) {
  if (!Selected()) return;
  const QString title = Msg(field.Title[Kind()]);
  QString value;
  if (field.Picker == TField::Area) {
    const QDir filebase(QString::fromStdString(settings_.Filebase));
    const QString chosen = ChooseDirectory(title, filebase.filePath(edit->text()));
    if (chosen.isEmpty()) return;
    const QFileInfo directory(chosen);
    // Only a directory right inside the file base names a file area.
    if (!directory.isDir() || QFileInfo(directory.absolutePath()).canonicalFilePath() != filebase.canonicalPath())
      return;
    value = directory.fileName();
  } else {
    const QString chosen = ChooseFile(title, QString::fromStdString(settings_.FTSLists));
    if (chosen.isEmpty()) return;
    const std::string name = QFileInfo(chosen).fileName().toStdString();
    if (field.Picker == TField::File) {
      value = QString::fromStdString(ListBaseName(name));
    } else if (const std::optional<std::string> pattern = ArchivePattern(name)) {
      value = QString::fromStdString(*pattern);
    } else {
      TBoxNotifier(window()).ShowInfo(Messages.Msg("MSG_CannotRecogPattern"));
      return;
    }
  }
  edit->setText(value);
  emit edit->textEdited(value);
}
