#include "ui/msgbase/SrchMaskProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/MsgLangRes.h"
#include "msgbase/model/MailHeader.h"
#include "ui/common/FormLangRes.h"

namespace {
constexpr TMsgText OwnTexts[] = {
    {"CbItem_Clear", u"Gelöscht"},
    {"CbItem_Set", u"Gesetzt"},
    {"CbItem_Ignore", u"Egal"},
    {"MSG_NotANumber", u"keine Zahl"},
};
// The window's own texts and the names of the schemes.
constexpr auto Texts = [] {
  std::array<TMsgText, std::size(OwnTexts) + SearchSchemeCount> texts{};
  std::copy(std::begin(OwnTexts), std::end(OwnTexts), texts.begin());
  for (size_t i = 0; i < SearchSchemeCount; ++i)
    texts[std::size(OwnTexts) + i] = {SearchSchemes[i].Key, SearchSchemes[i].Text};
  return texts;
}();
const TsmlMsgLangRes Messages("TSrchMaskProperties", Texts);

QString Msg(std::string_view key) { return QString::fromStdU16String(Messages.Msg(key)); }

struct TFlagRow {
  const char* Name;
  const char16_t* Caption;
  uint32_t Bit;
};
constexpr TFlagRow FlagRows[] = {
    {"FlagToUser", u"An Sysop", MailStatus::ToUser},   {"FlagUnsent", u"Abschicken", MailStatus::Unsent},
    {"FlagSent", u"Verschickt", MailStatus::Sent},     {"FlagMarked", u"Löschen", MailStatus::Marked},
    {"FlagHold", u"Behalten", MailStatus::Hold},       {"FlagUnread", u"Ungelesen", MailStatus::Unread},
    {"FlagImported", u"Importiert", MailStatus::Imported},
};
enum FlagChoice { ChoiceClear = 0, ChoiceSet = 1, ChoiceIgnore = 2 };
const QDate NoDate(1970, 1, 1);

QDate CalendarDate(uint32_t seconds) {
  if (seconds == 0) return NoDate;
  const TMsgDateTime t = UnixToDateTime(seconds);
  return QDate(t.Year, t.Month, t.Day);
}

uint32_t SecondsOf(const QDate& date) {
  return date == NoDate ? 0 : DateTimeToUnix({date.year(), date.month(), date.day(), 0, 0, 0});
}

QDateEdit* NewDateEdit(const QString& name, QWidget* parent) {
  auto* edit = new QDateEdit(parent);
  edit->setObjectName(name);
  edit->setCalendarPopup(true);
  edit->setMinimumDate(NoDate);
  edit->setMaximumDate(QDate(2105, 12, 31));
  edit->setSpecialValueText(QStringLiteral("-"));
  return edit;
}
}  // namespace

TSrchMaskProperties::TSrchMaskProperties(const TSearchRequest& request, const QString& caption, QWidget* parent)
    : QDialog(parent), request_(request) {
  setObjectName(QStringLiteral("SrchMaskProperties"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);

  auto* schemeRow = new QHBoxLayout;
  scheme_ = new QComboBox(this);
  scheme_->setObjectName(QStringLiteral("Scheme"));
  for (const TSearchScheme& s : SearchSchemes) scheme_->addItem(QString::fromStdU16String(s.Text));
  auto* schemeLabel = new QLabel(QStringLiteral("&Schema"), this);
  schemeLabel->setBuddy(scheme_);
  schemeRow->addWidget(schemeLabel);
  schemeRow->addWidget(scheme_, 1);
  layout->addLayout(schemeRow);

  auto* texts = new QGridLayout;
  origin_ = AddTextRow(texts, 0, "Origin", QStringLiteral("Absender"), request.ShowSender);
  destination_ = AddTextRow(texts, 1, "Destination", QStringLiteral("Empfänger"), request.ShowReceiver);
  subject_ = AddTextRow(texts, 2, "Subject", QStringLiteral("Betreff"), request.ShowSubject);
  text_ = AddTextRow(texts, 3, "Text", QStringLiteral("Text"), request.ShowText);
  layout->addLayout(texts);

  layout->addWidget(AddDateRow(written_, "Written", QStringLiteral("Geschrieben")));
  layout->addWidget(AddDateRow(arrived_, "Arrived", QStringLiteral("Empfangen")));

  auto* flagBox = new QGroupBox(QStringLiteral("Flags"), this);
  flagBox->setObjectName(QStringLiteral("FlagBox"));
  flagBox->setVisible(request.ShowFlags);
  auto* flagGrid = new QGridLayout(flagBox);
  QStringList ignored = {QStringLiteral("Scheme"), QStringLiteral("WrittenDays"), QStringLiteral("ArrivedDays"),
                         QStringLiteral("WrittenDaysError"), QStringLiteral("ArrivedDaysError")};
  for (size_t i = 0; i < FlagCount; ++i) {
    auto* box = new QComboBox(flagBox);
    box->setObjectName(QString::fromLatin1(FlagRows[i].Name));
    box->addItems({Msg("CbItem_Clear"), Msg("CbItem_Set"), Msg("CbItem_Ignore")});
    auto* label = new QLabel(QString::fromStdU16String(FlagRows[i].Caption), flagBox);
    label->setBuddy(box);
    const int row = static_cast<int>(i % 4), column = static_cast<int>(i / 4) * 2;
    flagGrid->addWidget(label, row, column);
    flagGrid->addWidget(box, row, column + 1);
    flags_[i] = box;
    ignored << box->objectName();
    connect(box, &QComboBox::currentIndexChanged, this, &TSrchMaskProperties::Changed);
  }
  layout->addWidget(flagBox);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OkBtn"));
  auto* cancel = buttons->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  apply_ = buttons->addButton(QStringLiteral("&Übernehmen"), QDialogButtonBox::ApplyRole);
  apply_->setObjectName(QStringLiteral("ApplyBtn"));
  connect(ok, &QPushButton::clicked, this, [this] {
    if (ApplyChanges()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, &TSrchMaskProperties::ApplyChanges);
  layout->addWidget(buttons);

  connect(scheme_, &QComboBox::activated, this, &TSrchMaskProperties::SchemeChosen);
  Fill(request);

  auto* lang = new TsmlFormLangRes(this, "TSrchMaskProperties");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = ignored;
  lang->Retranslate = [this] {
    for (QComboBox* box : flags_) {
      box->setItemText(ChoiceClear, Msg("CbItem_Clear"));
      box->setItemText(ChoiceSet, Msg("CbItem_Set"));
      box->setItemText(ChoiceIgnore, Msg("CbItem_Ignore"));
    }
    for (size_t i = 0; i < SearchSchemeCount; ++i)
      scheme_->setItemText(static_cast<int>(i), QString::fromStdU16String(Messages.Msg(SearchSchemes[i].Key)));
    for (QLabel* error : {written_.DaysError, arrived_.DaysError}) error->setText(Msg("MSG_NotANumber"));
  };
  lang->Apply();
  setWindowTitle(caption);
}

TSrchMaskProperties::TTextRow TSrchMaskProperties::AddTextRow(QGridLayout* grid, int row, const char* name,
                                                              const QString& caption, bool shown) {
  const QString base = QString::fromLatin1(name);
  TTextRow r{new QCheckBox(caption, this), new QLineEdit(this), new QCheckBox(QStringLiteral("Groß/Klein"), this),
             new QCheckBox(QStringLiteral("Enthalten"), this)};
  r.Apply->setObjectName(QStringLiteral("Apply") + base);
  r.Pattern->setObjectName(base + QStringLiteral("Text"));
  r.CaseSensitive->setObjectName(base + QStringLiteral("Case"));
  r.Substring->setObjectName(base + QStringLiteral("Substring"));
  QWidget* widgets[] = {r.Apply, r.Pattern, r.CaseSensitive, r.Substring};
  for (int column = 0; column < 4; ++column) {
    grid->addWidget(widgets[column], row, column);
    widgets[column]->setVisible(shown);
  }
  for (QCheckBox* box : {r.Apply, r.CaseSensitive, r.Substring})
    connect(box, &QCheckBox::toggled, this, &TSrchMaskProperties::Changed);
  connect(r.Pattern, &QLineEdit::textChanged, this, &TSrchMaskProperties::Changed);
  return r;
}

QWidget* TSrchMaskProperties::AddDateRow(TDateRow& d, const char* name, const QString& caption) {
  const QString base = QString::fromLatin1(name);
  auto* box = new QGroupBox(caption, this);
  box->setObjectName(base + QStringLiteral("Box"));
  d.Any = new QRadioButton(QStringLiteral("Egal"), box);
  d.Any->setObjectName(base + QStringLiteral("Any"));
  d.Recent = new QRadioButton(QStringLiteral("In den letzten"), box);
  d.Recent->setObjectName(base + QStringLiteral("Recent"));
  d.Days = new QComboBox(box);
  d.Days->setObjectName(base + QStringLiteral("Days"));
  d.Days->setEditable(true);
  d.Days->addItems({QStringLiteral("7"), QStringLiteral("14"), QStringLiteral("28")});
  auto* unit = new QLabel(QStringLiteral("Tagen"), box);
  unit->setObjectName(base + QStringLiteral("DaysUnit"));
  d.DaysError = new QLabel(box);
  d.DaysError->setObjectName(base + QStringLiteral("DaysError"));
  d.DaysError->setStyleSheet(QStringLiteral("color: red"));
  d.DaysError->hide();
  d.Between = new QRadioButton(QStringLiteral("Zwischen"), box);
  d.Between->setObjectName(base + QStringLiteral("Between"));
  d.Start = NewDateEdit(base + QStringLiteral("Start"), box);
  auto* andLabel = new QLabel(QStringLiteral("und"), box);
  andLabel->setObjectName(base + QStringLiteral("And"));
  d.End = NewDateEdit(base + QStringLiteral("End"), box);
  auto* row = new QHBoxLayout(box);
  for (QWidget* w : std::initializer_list<QWidget*>{d.Any, d.Recent, d.Days, unit, d.DaysError, d.Between, d.Start,
                                                    andLabel, d.End})
    row->addWidget(w);
  for (QRadioButton* b : {d.Any, d.Recent, d.Between}) connect(b, &QRadioButton::toggled, this, &TSrchMaskProperties::Changed);
  connect(d.Days, &QComboBox::currentTextChanged, this, &TSrchMaskProperties::Changed);
  for (QDateEdit* e : {d.Start, d.End}) connect(e, &QDateEdit::dateChanged, this, &TSrchMaskProperties::Changed);
  return box;
}

void TSrchMaskProperties::Fill(const TSearchRequest& r) {
  filling_ = true;
  const std::pair<TTextRow*, const TSearchString*> rows[] = {
      {&origin_, &r.Origin}, {&destination_, &r.Destination}, {&subject_, &r.Subject}, {&text_, &r.Text}};
  const bool applies[] = {r.ApplySender, r.ApplyReceiver, r.ApplySubject, r.ApplyText};
  for (size_t i = 0; i < std::size(rows); ++i) {
    rows[i].first->Apply->setChecked(applies[i]);
    rows[i].first->Pattern->setText(QString::fromStdU16String(rows[i].second->Text));
    rows[i].first->CaseSensitive->setChecked(rows[i].second->CaseSensitive);
    rows[i].first->Substring->setChecked(rows[i].second->SubstringMatch);
  }
  FillDate(written_, r.CreationDate);
  FillDate(arrived_, r.TossDate);
  FillFlags(r.FlagMask, r.FlagValues);
  filling_ = false;
  scheme_->setCurrentIndex(MatchingScheme(r));
  apply_->setEnabled(false);
}

void TSrchMaskProperties::FillFlags(uint32_t mask, uint32_t values) {
  for (size_t i = 0; i < FlagCount; ++i) {
    const uint32_t bit = FlagRows[i].Bit;
    flags_[i]->setCurrentIndex(!(mask & bit) ? ChoiceIgnore : (values & bit) ? ChoiceSet : ChoiceClear);
  }
}

void TSrchMaskProperties::FillDate(TDateRow& row, const TDateSearch& date) {
  (date.Mode == DateMode::Recent ? row.Recent : date.Mode == DateMode::Between ? row.Between : row.Any)
      ->setChecked(true);
  row.Days->setCurrentText(QString::number(date.Limit));
  row.Start->setDate(CalendarDate(date.Start));
  row.End->setDate(CalendarDate(date.End));
}

std::optional<TDateSearch> TSrchMaskProperties::DateOf(const TDateRow& row) const {
  bool number = false;
  const int days = row.Days->currentText().trimmed().toInt(&number);
  row.DaysError->setVisible(!number && row.Recent->isChecked());
  if (!number && row.Recent->isChecked()) return std::nullopt;
  TDateSearch date;
  date.Mode = row.Recent->isChecked() ? DateMode::Recent : row.Between->isChecked() ? DateMode::Between : DateMode::Any;
  date.Limit = number ? days : 0;
  date.Start = SecondsOf(row.Start->date());
  date.End = SecondsOf(row.End->date());
  return date;
}

std::optional<TSearchRequest> TSrchMaskProperties::FromControls() const {
  TSearchRequest r = request_;
  const std::optional<TDateSearch> written = DateOf(written_), arrived = DateOf(arrived_);
  if (!written || !arrived) return std::nullopt;
  r.CreationDate = *written;
  r.TossDate = *arrived;
  const std::pair<const TTextRow*, TSearchString*> rows[] = {
      {&origin_, &r.Origin}, {&destination_, &r.Destination}, {&subject_, &r.Subject}, {&text_, &r.Text}};
  for (const auto& [row, criterion] : rows)
    *criterion = {row->CaseSensitive->isChecked(), row->Pattern->text().toStdU16String(), row->Substring->isChecked()};
  r.ApplySender = origin_.Apply->isChecked();
  r.ApplyReceiver = destination_.Apply->isChecked();
  r.ApplySubject = subject_.Apply->isChecked();
  r.ApplyText = text_.Apply->isChecked();
  r.FlagMask = r.FlagValues = 0;
  for (size_t i = 0; i < FlagCount; ++i) {
    const int choice = flags_[i]->currentIndex();
    if (choice != ChoiceIgnore) r.FlagMask |= FlagRows[i].Bit;
    if (choice == ChoiceSet) r.FlagValues |= FlagRows[i].Bit;
  }
  // Bits the window does not show keep their stored test.
  uint32_t shown = 0;
  for (const TFlagRow& row : FlagRows) shown |= row.Bit;
  r.FlagMask |= request_.FlagMask & ~shown;
  r.FlagValues |= request_.FlagValues & ~shown;
  return r;
}

bool TSrchMaskProperties::ApplyChanges() {
  const std::optional<TSearchRequest> r = FromControls();
  if (!r) return false;
  request_ = *r;
  apply_->setEnabled(false);
  emit Applied(request_);
  return true;
}

void TSrchMaskProperties::Changed() {
  if (filling_) return;
  apply_->setEnabled(true);
  const std::optional<TSearchRequest> r = FromControls();
  scheme_->setCurrentIndex(r ? MatchingScheme(*r) : -1);
}

void TSrchMaskProperties::SchemeChosen(int index) {
  if (index < 0) return;
  std::optional<TSearchRequest> r = FromControls();
  TSearchRequest scheme = r ? *r : request_;
  ApplyScheme(scheme, static_cast<size_t>(index));
  filling_ = true;
  for (QCheckBox* box : {origin_.Apply, destination_.Apply, subject_.Apply, text_.Apply}) box->setChecked(false);
  FillDate(written_, scheme.CreationDate);
  FillDate(arrived_, scheme.TossDate);
  FillFlags(scheme.FlagMask, scheme.FlagValues);
  filling_ = false;
  scheme_->setCurrentIndex(index);
  apply_->setEnabled(true);
}
