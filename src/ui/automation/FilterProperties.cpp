/*
 * Edits one TFilter on five tabs: description, criteria, actions, and flag changes for the
 * original and for the copy. Most criteria and actions are a switch checkbox that enables its
 * field. Rows pairs each such widget with the filter's on-flag and value, so ShowValues and
 * StoreValues walk the same table. Each offered flag is a three-way choice that maps onto the
 * filter's Set and Reset bit masks. StoreValues first asks mayStore, which can refuse, and the
 * description becomes the filter's name and its list entry's name.
 */
#include "ui/automation/FilterProperties.h"

#include "ui/common/PropertiesInputs.h"

#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "msgbase/storage/AreaType.h"

namespace {
const TMsgText Texts[] = {
    {"Form_Caption", u"Eigenschaften von %s"},
    {"MSG_FlagUnchanged", u"unverändert"},
    {"MSG_FlagCleared", u"gelöscht"},
    {"MSG_FlagSet", u"gesetzt"},
    {"Type_Echomail", u"Echomail"},
    {"Type_Badmail", u"Badmail"},
    {"Type_Dupes", u"Dupes"},
    {"Type_Netmail", u"Netmail"},
    {"Type_Report", u"Report"},
    {"Type_Internal", u"Interne Area"},
    {"Type_Email", u"Email"},
    {"Type_Newsgroup", u"Newsgroup"},
};
const TsmlMsgLangRes Messages("TFilterProperties", Texts);

QString Msg(std::string_view key) { return QString::fromStdU16String(Messages.Msg(key)); }

// The area types the type criterion offers, by code.
struct TTypeChoice {
  // The area type code, kept as item data so the stored type does not depend on the item's
  // position.
  uint8_t Type;
  std::string_view Key;
};
// The order here is the item order of the type combo; Retranslate relies on it by index.
constexpr TTypeChoice TypeChoices[] = {
    {AreaType::Echomail, "Type_Echomail"}, {AreaType::Badmail, "Type_Badmail"},
    {AreaType::Dupes, "Type_Dupes"},       {AreaType::Netmail, "Type_Netmail"},
    {AreaType::Report, "Type_Report"},     {AreaType::Internal, "Type_Internal"},
    {AreaType::Email, "Type_Email"},       {AreaType::Newsgroup, "Type_Newsgroup"},
};

// The positions of a flag change choice.
enum TFlagChoice { FlagUnchanged = 0, FlagCleared = 1, FlagSet = 2 };

// The labels of the six flags, in the order of OfferedFlags.
const char* const FlagLabels[] = {"An Sysop", "Ungelesen", "Behalten", "Löschen", "Importiert", "Abschicken"};

// The combo is editable with NoInsert: a name not in the list can be typed, but it is not added to
// the list.
QComboBox* NewNameChoice(const QString& objectName, const QStringList& names, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(names);
  return box;
}

// Any field that is not a QLineEdit is treated as a QComboBox, and its edit text is read.
QString Text(const QWidget* field) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(field)) return edit->text();
  return static_cast<const QComboBox*>(field)->currentText();
}

// For a combo it sets the edit text, so a stored name missing from the choices still appears.
void SetText(QWidget* field, const QString& shown) {
  if (auto* edit = qobject_cast<QLineEdit*>(field))
    edit->setText(shown);
  else
    static_cast<QComboBox*>(field)->setEditText(shown);
}
}  // namespace

TFilterProperties* TFilterProperties::ShowFor(TFilter& filter, TFilterList& list, const TFilterChoices& choices,
                                              std::function<bool()> mayStore, QWidget* parent) {
  // The factory runs only when Show has no window for this filter yet.
  return Show<TFilterProperties>(
      filter, [&] { return new TFilterProperties(filter, list, choices, std::move(mayStore), parent); });
}

TFilterProperties::TFilterProperties(TFilter& filter, TFilterList& list, const TFilterChoices& choices,
                                     std::function<bool()> mayStore, QWidget* parent)
    : TObjectPropertiesWindow(filter, Messages, parent), list_(list), mayStore_(std::move(mayStore)) {
  setObjectName(QStringLiteral("FilterProperties"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("PageControl"));
  tabs->addTab(BuildGeneralPage(), QStringLiteral("Allgemeines"));
  tabs->addTab(BuildCriteriaPage(choices), QStringLiteral("Kriterien"));
  tabs->addTab(BuildActionsPage(choices), QStringLiteral("Aktionen"));
  // BuildFlagsPage creates kill_ and forward_ through its reference parameter, so they can be
  // named only after these calls.
  tabs->addTab(BuildFlagsPage(QStringLiteral("Orig"), kill_, origFlags_), QStringLiteral("Original"));
  tabs->addTab(BuildFlagsPage(QStringLiteral("Copy"), forward_, copyFlags_), QStringLiteral("Kopie"));
  kill_->setObjectName(QStringLiteral("DoKill"));
  kill_->setText(QStringLiteral("Originalmail Löschen"));
  forward_->setObjectName(QStringLiteral("ForwardCopy"));
  forward_->setText(QStringLiteral("Kopie weiterleiten"));
  SetPages(tabs);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Names of areas and groups are shown as they are; the type and flag
  // choices come from the message list (Retranslate).
  QStringList ignored{QStringLiteral("Area"), QStringLiteral("Type"), QStringLiteral("CopyArea"),
                      QStringLiteral("List"), QStringLiteral("UnList")};
  // Flag combos are numbered from 1, as BuildFlagsPage names them.
  for (size_t i = 1; i <= OfferedFlags.size(); ++i)
    ignored << QStringLiteral("OrigFlag%1").arg(i) << QStringLiteral("CopyFlag%1").arg(i);
  FollowLanguage(ignored);
  // The flag combos start without items and the type items start without text; this call fills
  // both.
  Retranslate();
  RefreshView();
}

QWidget* TFilterProperties::BuildGeneralPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  desc_ = NewEdit(QStringLiteral("Desc"), page);
  form->addRow(NewLabel(QStringLiteral("DescLabel"), QStringLiteral("Beschreibung:"), page), desc_);
  return page;
}

namespace {
// Adds a row of a switch and its field to `grid`; the field is enabled only
// while the switch is on.
template <class TField>
void AddSwitchedRow(QGridLayout* grid, QCheckBox* box, TField* field) {
  // Each call appends a new row below the rows already there.
  const int row = grid->rowCount();
  grid->addWidget(box, row, 0);
  grid->addWidget(field, row, 1);
  // Starts disabled to match the unchecked switch; later toggles keep the two in step.
  field->setEnabled(false);
  QObject::connect(box, &QCheckBox::toggled, field, &QWidget::setEnabled);
}
}  // namespace

QWidget* TFilterProperties::BuildCriteriaPage(const TFilterChoices& choices) {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto row = [&](TSwitchedField& field, const char* name, const QString& label, QWidget* input) {
    field.Switch = NewCheck(QStringLiteral("Apply") + QLatin1String(name), label, page);
    field.Field = input;
    AddSwitchedRow(grid, field.Switch, input);
  };
  row(orig_, "Orig", QStringLiteral("Absender"), NewEdit(QStringLiteral("Orig"), page));
  // The option sits under the sender field and is enabled only with the sender switch.
  wholeOrig_ = NewCheck(QStringLiteral("WholeOrig"), QStringLiteral("nur der ganze Name"), page);
  grid->addWidget(wholeOrig_, grid->rowCount(), 1);
  wholeOrig_->setEnabled(false);
  connect(orig_.Switch, &QCheckBox::toggled, wholeOrig_, &QWidget::setEnabled);
  row(dest_, "Dest", QStringLiteral("Empfänger"), NewEdit(QStringLiteral("Dest"), page));
  row(subj_, "Subj", QStringLiteral("Betreff"), NewEdit(QStringLiteral("Subj"), page));
  row(text_, "Text", QStringLiteral("Mailtext"), NewEdit(QStringLiteral("Text"), page));
  row(area_, "Area", QStringLiteral("Zielarea"), NewNameChoice(QStringLiteral("Area"), choices.Areas, page));
  auto* type = new QComboBox(page);
  type->setObjectName(QStringLiteral("Type"));
  // Items get only their type code here; Retranslate supplies the text.
  for (const TTypeChoice& choice : TypeChoices) type->addItem(QString(), choice.Type);
  row(type_, "Type", QStringLiteral("Zielareatyp"), type);
  return page;
}

QWidget* TFilterProperties::BuildActionsPage(const TFilterChoices& choices) {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  auto row = [&](TSwitchedField& field, const char* name, const QString& label, QWidget* input) {
    // Action switches are named by `name` alone, while criteria switches get an "Apply" prefix.
    field.Switch = NewCheck(QLatin1String(name), label, page);
    field.Field = input;
    AddSwitchedRow(grid, field.Switch, input);
  };
  row(copy_, "DoCopy", QStringLiteral("Kopie einsortieren in  Area"),
      NewNameChoice(QStringLiteral("CopyArea"), choices.Areas, page));
  row(add_, "DoAdd", QStringLiteral("Absender Mailingliste hinzufügen"),
      NewNameChoice(QStringLiteral("List"), choices.Groups, page));
  row(rem_, "DoRem", QStringLiteral("Abs. aus Mailingliste streichen"),
      NewNameChoice(QStringLiteral("UnList"), choices.Groups, page));
  row(launch_, "DoLaunch", QStringLiteral("Externes Programm starten"), NewEdit(QStringLiteral("Processor"), page));
  row(answer_, "DoAnswer", QStringLiteral("Textdatei als Antwort schicken"), NewEdit(QStringLiteral("Answer"), page));
  row(save_, "DoSave", QStringLiteral("In Textdatei speichern (anfügen) "), NewEdit(QStringLiteral("SaveFile"), page));
  return page;
}

// `first` receives the checkbox at the top of the page; its name and text are set by the caller.
QWidget* TFilterProperties::BuildFlagsPage(const QString& prefix, QCheckBox*& first, TFlagChoices& flags) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  first = new QCheckBox(page);
  column->addWidget(first);
  auto* group = new QGroupBox(prefix == QLatin1String("Orig") ? QStringLiteral(" Flagveränderungen am Original ")
                                                                : QStringLiteral(" Flagveränderungen an Kopie "),
                              page);
  group->setObjectName(prefix + QStringLiteral("FlagsGroup"));
  auto* form = new QFormLayout(group);
  for (size_t i = 0; i < flags.size(); ++i) {
    flags[i] = new QComboBox(group);
    flags[i]->setObjectName(prefix + QStringLiteral("Flag%1").arg(i + 1));
    form->addRow(NewLabel(prefix + QStringLiteral("FlagLabel%1").arg(i + 1), QString::fromUtf8(FlagLabels[i]), group),
                 flags[i]);
  }
  column->addWidget(group);
  column->addStretch();
  return page;
}

void TFilterProperties::FillFlagChoices(TFlagChoices& flags) {
  for (QComboBox* box : flags) {
    // The selection is kept across the refill. On the first fill the box is empty, -1 is read, and
    // the choice starts at FlagUnchanged.
    const int shown = box->currentIndex();
    // Blocks signals so clearing and refilling the box sends no index changes to listeners.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems({Msg("MSG_FlagUnchanged"), Msg("MSG_FlagCleared"), Msg("MSG_FlagSet")});
    box->setCurrentIndex(shown < 0 ? FlagUnchanged : shown);
  }
}

void TFilterProperties::Retranslate() {
  FillFlagChoices(origFlags_);
  FillFlagChoices(copyFlags_);
  auto* type = static_cast<QComboBox*>(type_.Field);
  // Item i gets the text of TypeChoices[i]; this holds because BuildCriteriaPage added items in
  // that order.
  for (int i = 0; i < type->count(); ++i)
    type->setItemText(i, Msg(TypeChoices[i].Key));
}

QString TFilterProperties::CaptionName(const TFilter& filter) const {
  // The caption comes from the list entry, not from f.Name. A filter missing from the list gives
  // an empty caption.
  const int index = list_.IndexOfObject(&filter);
  return index >= 0 ? QString::fromStdU16String(list_.Name(index)) : QString();
}

// Pointers into f and into this window's members; the rows are valid only while f lives and are
// rebuilt on each call.
TFilterProperties::TRows TFilterProperties::Rows(TFilter& f) {
  TRows rows;
  rows.Texts = {{{&orig_, &f.ApplyOrig, &f.Orig},
                 {&dest_, &f.ApplyDest, &f.Dest},
                 {&subj_, &f.ApplySubj, &f.Subj},
                 {&text_, &f.ApplyText, &f.Text},
                 {&area_, &f.ApplyArea, &f.Area},
                 {&copy_, &f.DoCopy, &f.CopyArea},
                 {&add_, &f.DoAdd, &f.List},
                 {&rem_, &f.DoRem, &f.UnList}}};
  rows.Paths = {{{&launch_, &f.DoLaunch, &f.Processor}, {&answer_, &f.DoAnswer, &f.Answer}, {&save_, &f.DoSave, &f.SaveFile}}};
  rows.Masks = {{{&origFlags_, &f.OrigSet, &f.OrigReset}, {&copyFlags_, &f.CopySet, &f.CopyReset}}};
  return rows;
}

void TFilterProperties::ShowValues(TFilter& f) {
  const TRows rows = Rows(f);
  // The description shows the list name, the same text as the caption.
  desc_->setText(CaptionName(f));
  for (const TRow<std::u16string>& row : rows.Texts) {
    row.Field->Switch->setChecked(*row.On);
    SetText(row.Field->Field, QString::fromStdU16String(*row.Value));
  }
  for (const TRow<std::string>& row : rows.Paths) {
    row.Field->Switch->setChecked(*row.On);
    SetText(row.Field->Field, QString::fromStdString(*row.Value));
  }
  wholeOrig_->setChecked(f.WholeOrig);
  type_.Switch->setChecked(f.ApplyType);
  auto* type = static_cast<QComboBox*>(type_.Field);
  // findData gives -1 for an unknown type code, so item 0 (Echomail) is shown instead.
  type->setCurrentIndex(std::max(0, type->findData(f.Type)));
  kill_->setChecked(f.DoKill);
  forward_->setChecked(f.ForwardCopy);
  // Set is tested before Reset, so a bit present in both masks shows as set.
  for (const TMaskRow& row : rows.Masks)
    for (size_t i = 0; i < OfferedFlags.size(); ++i)
      (*row.Choices)[i]->setCurrentIndex((*row.Set & OfferedFlags[i])     ? FlagSet
                                         : (*row.Reset & OfferedFlags[i]) ? FlagCleared
                                                                          : FlagUnchanged);
}

bool TFilterProperties::StoreValues(TFilter& f) {
  // An empty mayStore allows storing; a refusal returns before anything is written.
  if (mayStore_ && !mayStore_()) return false;
  const TRows rows = Rows(f);
  for (const TRow<std::u16string>& row : rows.Texts) {
    *row.On = row.Field->Switch->isChecked();
    *row.Value = Text(row.Field->Field).trimmed().toStdU16String();
  }
  for (const TRow<std::string>& row : rows.Paths) {
    *row.On = row.Field->Switch->isChecked();
    *row.Value = Text(row.Field->Field).trimmed().toStdString();
  }
  f.WholeOrig = wholeOrig_->isChecked();
  f.ApplyType = type_.Switch->isChecked();
  // The type is stored even while its switch is off.
  f.Type = static_cast<QComboBox*>(type_.Field)->currentData().toInt();
  f.DoKill = kill_->isChecked();
  f.ForwardCopy = forward_->isChecked();
  for (const TMaskRow& row : rows.Masks)
    for (size_t i = 0; i < OfferedFlags.size(); ++i) {
      // Bits the window does not offer keep their state.
      const int choice = (*row.Choices)[i]->currentIndex();
      *row.Set = static_cast<uint16_t>(choice == FlagSet ? (*row.Set | OfferedFlags[i]) : (*row.Set & ~OfferedFlags[i]));
      *row.Reset =
          static_cast<uint16_t>(choice == FlagCleared ? (*row.Reset | OfferedFlags[i]) : (*row.Reset & ~OfferedFlags[i]));
    }
  // The description becomes the filter's name and, when the filter is in the list, the list
  // entry's name.
  f.Name = desc_->text().toStdU16String();
  const int index = list_.IndexOfObject(&f);
  if (index >= 0) list_.SetName(index, f.Name);
  return true;
}
