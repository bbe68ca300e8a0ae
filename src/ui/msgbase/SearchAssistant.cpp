#include "ui/msgbase/SearchAssistant.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "core/DateFormat.h"
#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/ThreadCalls.h"

namespace {
const TMsgText Texts[] = {
    {"Caption_Search", u"Nachrichten Suchen"},
    {"Msg_Searching", u"Durchsuche Areas ..."},
    {"Msg_Locking", u"Erwarte Zugriff auf Area %s ..."},
    {"Msg_SearchArea", u"Durchsuche Area %s ..."},
    {"Msg_AreaBusy", u"Die Area %s ist belegt und wurde übersprungen"},
    {"Msg_AreaUnreadable", u"Die Area %s kann nicht gelesen werden"},
    {"Msg_Aborted", u"Suche abgebrochen - %i Treffer"},
    {"Msg_Finished", u"Suche beendet - %i Treffer"},
    {"Msg_MessageGone", u"Die Nachricht \"%s\" ist nicht mehr in der Area %s."},
    {"Lv_Area", u"Area"},
    {"Lv_Date", u"Datum"},
    {"Lv_From", u"Absender"},
    {"Lv_To", u"Empfänger"},
    {"Lv_Subject", u"Betreff"},
};
const TsmlMsgLangRes Messages("TSearchAssistent", Texts);

struct TFlagBox {
  const char* Name;
  const char16_t* Text;
  uint16_t Flag;
};
constexpr TFlagBox FlagBoxes[] = {
    {"CbToSysop", u"An Sysop", MailStatus::ToUser},      {"CbUnread", u"Ungelesen", MailStatus::Unread},
    {"CbHold", u"Behalten", MailStatus::Hold},           {"CbUnsent", u"Abschicken", MailStatus::Unsent},
    {"CbSent", u"Verschickt", MailStatus::Sent},         {"CbMarked", u"Löschen", MailStatus::Marked},
    {"CbImported", u"Importiert", MailStatus::Imported},
};

constexpr const char* TextNames[] = {"EdFrom", "EdTo", "EdSubject", "EdText"};
constexpr const char16_t* TextLabels[] = {u"Von", u"An", u"Betreff", u"Text"};

// The one progress bar: each area searched is this many steps.
constexpr int StepsPerArea = 100;

QString DateText(const TSearchHit& hit) {
  // The local date's fields, read back from its seconds as if they were UTC.
  const time_t local = hit.WrittenUtc ? DateTimeToUnix(UtcToLocal(UnixToDateTime(hit.DateWritten))) : hit.DateWritten;
  std::tm tm{};
  gmtime_r(&local, &tm);
  return QString::fromStdString(FormatShortDate(tm) + " " + FormatLongTime(tm));
}

QPushButton* Button(QWidget* parent, const char* name, const char16_t* text) {
  auto* button = new QPushButton(QString::fromStdU16String(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QGroupBox* Group(QWidget* parent, const char* name, const char16_t* title) {
  auto* group = new QGroupBox(QString::fromStdU16String(title), parent);
  group->setObjectName(QString::fromLatin1(name));
  return group;
}
}  // namespace

QString TSearchAssistent::Msg(std::string_view key, const std::vector<std::u16string>& args) {
  return QString::fromStdU16String(Messages.Format(key, args));
}

TSearchAssistent::TSearchAssistent(TAreaList& areas, QWidget* parent)
    : QDialog(parent), areas_(areas), calls_(new TThreadCalls(this)) {
  setObjectName(QStringLiteral("SearchAssistent"));
  // The criteria beside the hits, so both stay in view.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter"));
  splitter->setChildrenCollapsible(false);

  auto* criteria = new QWidget(splitter);
  QGroupBox* folders = Group(criteria, "GrpFolders", u" Ordner ");
  areaList_ = new QListWidget(folders);
  areaList_->setObjectName(QStringLiteral("LvAreas"));
  (new QVBoxLayout(folders))->addWidget(areaList_);
  QGroupBox* textGroup = Group(criteria, "GrpText", u" Text ");
  auto* textGrid = new QGridLayout(textGroup);
  for (int i = 0; i < 4; ++i) {
    auto* edit = new QLineEdit(textGroup);
    edit->setObjectName(QString::fromLatin1(TextNames[i]));
    auto* label = new QLabel(QString::fromStdU16String(TextLabels[i]), textGroup);
    label->setObjectName(QStringLiteral("Lb") + QString::fromLatin1(TextNames[i] + 2));
    label->setBuddy(edit);
    textGrid->addWidget(label, i, 0);
    textGrid->addWidget(edit, i, 1);
    texts_.push_back(edit);
    connect(edit, &QLineEdit::returnPressed, this, &TSearchAssistent::StartSearch);
  }
  matchCase_ = new QCheckBox(QStringLiteral("Groß/Kleinschreibung beachten"), textGroup);
  matchCase_->setObjectName(QStringLiteral("CbMatchCase"));
  textGrid->addWidget(matchCase_, 4, 1);
  QGroupBox* flagGroup = Group(criteria, "GrpFlags", u" Flags ");
  auto* flagGrid = new QGridLayout(flagGroup);
  int row = 0;
  for (const TFlagBox& f : FlagBoxes) {
    auto* tested = new QCheckBox(QString::fromStdU16String(f.Text), flagGroup);
    tested->setObjectName(QString::fromLatin1(f.Name));
    auto* set = new QCheckBox(QStringLiteral("Gesetzt"), flagGroup);
    set->setObjectName(QString::fromLatin1(f.Name) + QStringLiteral("Set"));
    set->setEnabled(false);
    connect(tested, &QCheckBox::toggled, set, &QWidget::setEnabled);
    flagGrid->addWidget(tested, row, 0);
    flagGrid->addWidget(set, row++, 1);
    flags_.emplace_back(tested, set);
  }
  auto* criteriaLayout = new QVBoxLayout(criteria);
  criteriaLayout->setContentsMargins(0, 0, 0, 0);
  criteriaLayout->addWidget(textGroup);
  criteriaLayout->addWidget(flagGroup);
  criteriaLayout->addWidget(folders, 1);

  auto* resultsPage = new QWidget(splitter);
  QGroupBox* resultGroup = Group(resultsPage, "GrpResults", u" Ergebnisse ");
  results_ = new QTreeWidget(resultGroup);
  results_->setObjectName(QStringLiteral("LvResults"));
  results_->setRootIsDecorated(false);
  results_->setUniformRowHeights(true);
  (new QVBoxLayout(resultGroup))->addWidget(results_);
  QGroupBox* progressGroup = Group(resultsPage, "GrpProgress", u" Fortschritt ");
  progress_ = new QProgressBar(progressGroup);
  progress_->setObjectName(QStringLiteral("PbProgress"));
  progressText_ = new QLabel(progressGroup);
  progressText_->setObjectName(QStringLiteral("LbProgress"));
  auto* progressLayout = new QVBoxLayout(progressGroup);
  progressLayout->addWidget(progress_);
  progressLayout->addWidget(progressText_);
  auto* resultsLayout = new QVBoxLayout(resultsPage);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  resultsLayout->addWidget(resultGroup, 1);
  resultsLayout->addWidget(progressGroup);
  splitter->addWidget(criteria);
  splitter->addWidget(resultsPage);
  splitter->setStretchFactor(1, 1);

  search_ = Button(this, "BtSearch", u"&Suchen");
  search_->setDefault(true);
  newSearch_ = Button(this, "BtNewSearch", u"&Neue Suche");
  abort_ = Button(this, "BtAbort", u"&Abbrechen");
  QPushButton* close = Button(this, "BtClose", u"&Schließen");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {search_, newSearch_, abort_, close}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);

  connect(search_, &QPushButton::clicked, this, &TSearchAssistent::StartSearch);
  connect(newSearch_, &QPushButton::clicked, this, &TSearchAssistent::NewSearch);
  connect(abort_, &QPushButton::clicked, this, &TSearchAssistent::Abort);
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
  connect(results_, &QTreeWidget::itemActivated, this, &TSearchAssistent::OpenCurrent);

  auto* lang = new TsmlFormLangRes(this, "TSearchAssistent");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("LbProgress")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  resize(980, 580);
  UpdateButtons();
}

TSearchAssistent::~TSearchAssistent() {
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

void TSearchAssistent::Retranslate() {
  setWindowTitle(Msg("Caption_Search"));
  results_->setHeaderLabels({Msg("Lv_Area"), Msg("Lv_Date"), Msg("Lv_From"), Msg("Lv_To"), Msg("Lv_Subject")});
}

QLineEdit* TSearchAssistent::TextField(int which) const { return texts_.at(static_cast<size_t>(which)); }

void TSearchAssistent::FillAreas(const std::vector<std::string>& checked) {
  areaList_->clear();
  for (int i = 0; i < areas_.Count(); ++i) {
    const TArea& area = *areas_.Item(i);
    if (area.Type() == AreaType::Separator) continue;
    auto* item = new QListWidgetItem(ShownName(area.Name()), areaList_);
    item->setData(Qt::UserRole, QByteArray::fromStdString(area.Name()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool on = std::find(checked.begin(), checked.end(), area.Name()) != checked.end();
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

void TSearchAssistent::ShowFor(const std::vector<std::string>& checked) {
  if (!searching_) {
    FillAreas(checked);
    NewSearch();
  }
  show();
  raise();
  activateWindow();
}

TSearchRequest TSearchAssistent::Request() const {
  TSearchRequest r;
  const bool matchCase = matchCase_->isChecked();
  TSearchString* criteria[] = {&r.Origin, &r.Destination, &r.Subject, &r.Text};
  bool* applies[] = {&r.ApplySender, &r.ApplyReceiver, &r.ApplySubject, &r.ApplyText};
  for (size_t i = 0; i < texts_.size(); ++i) {
    *criteria[i] = {matchCase, texts_[i]->text().toStdU16String(), true};
    *applies[i] = !texts_[i]->text().isEmpty();
  }
  for (size_t i = 0; i < flags_.size(); ++i) {
    if (!flags_[i].first->isChecked()) continue;
    r.FlagMask |= FlagBoxes[i].Flag;
    if (flags_[i].second->isChecked()) r.FlagValues |= FlagBoxes[i].Flag;
  }
  return r;
}

void TSearchAssistent::StartSearch() {
  if (searching_) return;
  if (worker_.joinable()) worker_.join();
  std::vector<TArea*> chosen;
  for (int i = 0; i < areaList_->count(); ++i) {
    const QListWidgetItem* item = areaList_->item(i);
    if (item->checkState() != Qt::Checked) continue;
    if (TArea* area = areas_.FindByName(item->data(Qt::UserRole).toByteArray().toStdString())) chosen.push_back(area);
  }
  hits_.clear();
  results_->clear();
  areasToSearch_ = static_cast<int>(chosen.size());
  progress_->setRange(0, std::max(1, areasToSearch_) * StepsPerArea);
  progress_->setValue(0);
  progressText_->setText(Msg("Msg_Searching"));
  searching_ = true;
  UpdateButtons();
  worker_ = std::jthread([this, chosen, request = Request()](std::stop_token stop) {
    TSearchEnd end = TSearchEnd::Stopped;
    try {
      end = SearchAreas(chosen, request, {}, stop,
                        {[this](TSearchHit&& hit) {
                           calls_->Post([this, hit = std::move(hit)]() mutable { AddHit(std::move(hit)); });
                         },
                         [this](const TSearchProgress& p) { calls_->Post([this, p] { ShowProgress(p); }); }});
    } catch (...) {
      LogError("The message search ended: " + CurrentExceptionText());
    }
    calls_->Post([this, end] { Finished(end == TSearchEnd::Stopped); });
  });
}

void TSearchAssistent::Abort() { worker_.request_stop(); }

QString TSearchAssistent::ShownName(const std::string& name) const {
  const TArea* area = areas_.FindByName(name);
  return area && AreaName ? AreaName(*area) : QString::fromStdU16String(TAreaList::ListName(name));
}

void TSearchAssistent::AddHit(TSearchHit hit) {
  auto* item = new QTreeWidgetItem({ShownName(hit.AreaName), DateText(hit), QString::fromStdU16String(hit.From),
                                    QString::fromStdU16String(hit.To), QString::fromStdU16String(hit.Subject)});
  results_->addTopLevelItem(item);
  hits_.push_back(std::move(hit));
  if (hits_.size() == 1) FitColumns();
}

void TSearchAssistent::FitColumns() {
  // The subject takes what is left (the last section stretches).
  for (int column = 0; column < results_->columnCount() - 1; ++column) results_->resizeColumnToContents(column);
}

void TSearchAssistent::ShowProgress(const TSearchProgress& p) {
  const std::u16string name = ShownName(p.Area->Name()).toStdU16String();
  switch (p.State) {
    case TSearchAreaState::Skipped: return;
    case TSearchAreaState::Locking: progressText_->setText(Msg("Msg_Locking", {name})); return;
    case TSearchAreaState::Searching:
      progressText_->setText(Msg("Msg_SearchArea", {name}));
      progress_->setValue(p.Position * StepsPerArea +
                          static_cast<int>(int64_t{p.Done} * StepsPerArea / std::max(1, p.Count)));
      return;
    case TSearchAreaState::Busy:
    case TSearchAreaState::Failed:
      LogWarning(Msg(p.State == TSearchAreaState::Busy ? "Msg_AreaBusy" : "Msg_AreaUnreadable", {name}).toStdString());
      break;
    case TSearchAreaState::Finished: break;
  }
  progress_->setValue((p.Position + 1) * StepsPerArea);
}

void TSearchAssistent::Finished(bool aborted) {
  searching_ = false;
  progressText_->setText(
      Msg(aborted ? "Msg_Aborted" : "Msg_Finished", {NumberText(static_cast<long long>(hits_.size()))}));
  FitColumns();
  UpdateButtons();
}

void TSearchAssistent::NewSearch() {
  hits_.clear();
  results_->clear();
  progress_->setValue(0);
  progressText_->clear();
  texts_.front()->setFocus();
  UpdateButtons();
}

void TSearchAssistent::OpenCurrent() {
  const int row = results_->indexOfTopLevelItem(results_->currentItem());
  if (row >= 0 && OnOpen) OnOpen(hits_[static_cast<size_t>(row)]);
}

void TSearchAssistent::UpdateButtons() {
  search_->setVisible(!searching_);
  newSearch_->setVisible(!searching_ && !progressText_->text().isEmpty());
  abort_->setVisible(searching_);
}
