#include "ui/nodelist/NodelistLookupWindow.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "core/ExceptionText.h"
#include "core/Log.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "nodelist/NodelistLookup.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/ThreadCalls.h"
#include "ui/nodelist/NodelistResultsModel.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_Results", u"%d von %d Einträgen angezeigt"},
    {"Msg_Updating", u"Aktualisiere ..."},
    {"Msg_ContactRemark", u"Ist Sysop von %s"},
};
const TsmlMsgLangRes Messages("TNodelistLookupWindow", Texts);

QString Msg(std::string_view name, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(name, args));
}

QSpinBox* NumberField(QWidget* parent, const char* name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(-1, 65535);
  box->setSpecialValueText(QStringLiteral("*"));
  box->setValue(-1);
  return box;
}

QLineEdit* TextField(QWidget* parent, const char* name, bool readOnly = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(readOnly);
  return edit;
}

// The criteria are texts in the list's code page (its blanks are typed as
// blanks).
std::string Criterion(const QLineEdit* edit) { return ListText(edit->text().trimmed().toStdU16String()); }

QString CriterionText(const std::string& criterion) { return QString::fromStdU16String(DisplayText(criterion)); }
}  // namespace

TNodelistLookupWindow::TNodelistLookupWindow(TNodelistLookup& reader, QWidget* parent)
    : QDialog(parent), reader_(reader) {
  setObjectName(QStringLiteral("NodelistLookup"));
  setWindowTitle(QStringLiteral("Nodelistensuche"));
  reader_.BeginUse();
  model_ = new TNodelistResultsModel(reader_, this);
  calls_ = new TThreadCalls(this);

  auto* criteria = new QGroupBox(QStringLiteral("Suchkriterien"), this);
  criteria->setObjectName(QStringLiteral("GrpCriteria"));
  auto* form = new QGridLayout(criteria);
  zone_ = NumberField(criteria, "EdZone");
  net_ = NumberField(criteria, "EdNet");
  node_ = NumberField(criteria, "EdNode");
  point_ = NumberField(criteria, "EdPoint");
  name_ = TextField(criteria, "EdName");
  sysop_ = TextField(criteria, "EdSysop");
  location_ = TextField(criteria, "EdLocation");
  flags_ = TextField(criteria, "EdFlags");
  const std::pair<QWidget*, QString> fields[] = {
      {zone_, QStringLiteral("Zone")},      {net_, QStringLiteral("Net")},      {node_, QStringLiteral("Node")},
      {point_, QStringLiteral("Point")},    {name_, QStringLiteral("Name")},    {sysop_, QStringLiteral("Sysop")},
      {location_, QStringLiteral("Ort")},   {flags_, QStringLiteral("Flags")}};
  for (int i = 0; i < 8; ++i) {
    auto* label = new QLabel(fields[i].second, criteria);
    label->setBuddy(fields[i].first);
    form->addWidget(label, i % 4, (i / 4) * 2);
    form->addWidget(fields[i].first, i % 4, (i / 4) * 2 + 1);
  }
  auto* apply = new QPushButton(QStringLiteral("&Anwenden"), criteria);
  apply->setObjectName(QStringLiteral("BtnApply"));
  apply->setDefault(true);
  auto* reset = new QPushButton(QStringLiteral("&Zurücksetzen"), criteria);
  reset->setObjectName(QStringLiteral("BtnReset"));
  form->addWidget(apply, 0, 4);
  form->addWidget(reset, 1, 4);

  resultsGroup_ = new QGroupBox(this);
  resultsGroup_->setObjectName(QStringLiteral("GrpResults"));
  auto* resultsLayout = new QVBoxLayout(resultsGroup_);
  list_ = new QTreeView(resultsGroup_);
  list_->setObjectName(QStringLiteral("ResultList"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setModel(model_);
  resultsLayout->addWidget(list_);

  auto* details = new QGroupBox(QStringLiteral("Details"), this);
  details->setObjectName(QStringLiteral("GrpDetails"));
  auto* detailForm = new QFormLayout(details);
  detailAddress_ = TextField(details, "EdDetailAddress", true);
  detailName_ = TextField(details, "EdDetailName", true);
  detailSysop_ = TextField(details, "EdDetailSysop", true);
  detailLocation_ = TextField(details, "EdDetailLocation", true);
  detailPhone_ = TextField(details, "EdDetailPhone", true);
  detailRate_ = TextField(details, "EdDetailRate", true);
  // The flags wrap between flags, so a long list never cuts a host name.
  detailFlags_ = new QLabel(details);
  detailFlags_->setObjectName(QStringLiteral("EdDetailFlags"));
  detailFlags_->setWordWrap(true);
  detailFlags_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The fields that can start a search for their value have a button.
  const std::tuple<QLineEdit*, QString, const char*, TDetailSearch> searchable[] = {
      {detailAddress_, QStringLiteral("Adresse"), "BtnSearchAddress", TDetailSearch::Address},
      {detailName_, QStringLiteral("Name"), "BtnSearchName", TDetailSearch::Name},
      {detailSysop_, QStringLiteral("Sysop"), "BtnSearchSysop", TDetailSearch::Sysop},
      {detailLocation_, QStringLiteral("Ort"), "BtnSearchLocation", TDetailSearch::Location}};
  for (const auto& [edit, text, buttonName, what] : searchable) {
    auto* label = new QLabel(text, details);
    label->setBuddy(edit);
    auto* button = new QToolButton(details);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setText(QStringLiteral("Suchen"));
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(button);
    detailForm->addRow(label, row);
    connect(button, &QToolButton::clicked, this, [this, what = what] { SearchForDetail(what); });
  }
  detailForm->addRow(QStringLiteral("Telefon"), detailPhone_);
  detailForm->addRow(QStringLiteral("Rate"), detailRate_);
  detailForm->addRow(QStringLiteral("Flags"), detailFlags_);

  okRow_ = new QDialogButtonBox(this);
  ok_ = okRow_->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("BtnOk"));
  QPushButton* cancel = okRow_->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  okRow_->setVisible(false);

  auto* lower = new QHBoxLayout;
  lower->addWidget(resultsGroup_, 3);
  lower->addWidget(details, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(criteria);
  layout->addLayout(lower, 1);
  layout->addWidget(okRow_);
  resize(900, 560);

  connect(apply, &QPushButton::clicked, this, &TNodelistLookupWindow::StartSearch);
  connect(reset, &QPushButton::clicked, this, &TNodelistLookupWindow::ResetCriteria);
  for (QLineEdit* edit : {name_, sysop_, location_, flags_})
    connect(edit, &QLineEdit::returnPressed, this, &TNodelistLookupWindow::StartSearch);
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TNodelistLookupWindow::ShowDetails);
  connect(list_, &QTreeView::doubleClicked, this, [this] {
    if (selectMode_ && ok_->isEnabled()) accept();
  });
  addContact_ = new QAction(QStringLiteral("In das &Adressbuch aufnehmen"), this);
  addContact_->setObjectName(QStringLiteral("AcAddContact"));
  requestFiles_ = new QAction(QStringLiteral("Dateien &anfordern ..."), this);
  requestFiles_->setObjectName(QStringLiteral("AcRequestFiles"));
  addMailbox_ = new QAction(QStringLiteral("In &Mailboxen aufnehmen"), this);
  addMailbox_->setObjectName(QStringLiteral("AcAddMailbox"));
  const std::pair<QAction*, std::function<void(const TNodeChoice&)> TNodeActions::*> entries[] = {
      {addContact_, &TNodeActions::AddContact},
      {requestFiles_, &TNodeActions::RequestFiles},
      {addMailbox_, &TNodeActions::AddMailbox}};
  for (const auto& [action, hook] : entries)
    connect(action, &QAction::triggered, this, [this, hook = hook] {
      const TNodeChoice node = FocusedNode();
      if ((actions_.*hook) && node.Address != TFidoAddr{}) (actions_.*hook)(node);
    });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    for (QAction* action : {addContact_, requestFiles_, addMailbox_})
      if (action->isVisible()) menu.addAction(action);
    if (!menu.isEmpty() && list_->indexAt(at).isValid()) menu.exec(list_->viewport()->mapToGlobal(at));
  });
  SetNodeActions({});
  connect(okRow_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(okRow_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* lang = new TsmlFormLangRes(this, "TNodelistLookupWindow");
  lang->IgnoreControls = {QStringLiteral("GrpResults"), QStringLiteral("EdDetailFlags")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  ShowDetails();
}

TNodelistLookupWindow::~TNodelistLookupWindow() {
  search_.request_stop();
  if (search_.joinable()) search_.join();
  reader_.EndUse();
}

void TNodelistLookupWindow::SetNodeActions(TNodeActions actions) {
  actions_ = std::move(actions);
  addContact_->setVisible(static_cast<bool>(actions_.AddContact));
  requestFiles_->setVisible(static_cast<bool>(actions_.RequestFiles));
  addMailbox_->setVisible(static_cast<bool>(actions_.AddMailbox));
}

int TNodelistLookupWindow::FocusedRow() const {
  return list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
}

TNodeChoice TNodelistLookupWindow::FocusedNode() const {
  const int row = FocusedRow();
  if (row < 0) return {};
  // The nodelist writes blanks as underscores.
  const QString name = model_->Text(row, TNodelistResultsModel::ColName).replace('_', ' ');
  const QString sysop = model_->Text(row, TNodelistResultsModel::ColSysop).replace('_', ' ');
  return {reader_.AddressAt(model_->PositionAt(row)),
          name,
          sysop,
          Msg("Msg_ContactRemark", {name.toStdU16String()}),
          model_->Text(row, TNodelistResultsModel::ColPhone),
          model_->Text(row, TNodelistResultsModel::ColFlags)};
}

void TNodelistLookupWindow::SetCriteria(const TSearchCriteria& c) {
  zone_->setValue(c.Zone);
  net_->setValue(c.Net);
  node_->setValue(c.Node);
  point_->setValue(c.Point);
  name_->setText(CriterionText(c.Name));
  sysop_->setText(CriterionText(c.Sysop));
  location_->setText(CriterionText(c.Location));
  flags_->setText(CriterionText(c.Flags));
}

TSearchCriteria TNodelistLookupWindow::Criteria() const {
  return {zone_->value(),      net_->value(),        node_->value(),          point_->value(),
          Criterion(name_),    Criterion(sysop_),    Criterion(location_),    Criterion(flags_)};
}

void TNodelistLookupWindow::ResetCriteria() {
  SetCriteria({});
  StartSearch();
}

void TNodelistLookupWindow::StartSearch() {
  if (searching_) {
    restart_ = true;
    return;
  }
  if (search_.joinable()) search_.join();
  searching_ = true;
  model_->SetResults({});
  ShowDetails();
  list_->setEnabled(false);
  resultsGroup_->setTitle(Msg("Msg_Updating"));
  search_ = std::jthread([this, criteria = Criteria()](std::stop_token stop) {
    std::vector<int> found;
    try {
      found = SearchNodelist(reader_, criteria, stop);
    } catch (...) {
      // An index that cannot be read shows no results.
      LogError("Nodelist search: " + CurrentExceptionText());
      found.clear();
    }
    if (!stop.stop_requested()) calls_->Post([this, found = std::move(found)]() mutable { Finished(std::move(found)); });
  });
}

void TNodelistLookupWindow::Finished(std::vector<int> found) {
  searching_ = false;
  if (restart_) {
    restart_ = false;
    StartSearch();
    return;
  }
  model_->SetResults(std::move(found));
  list_->setEnabled(true);
  Retranslate();
  if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0, 0));
  ShowDetails();
}

void TNodelistLookupWindow::ShowDetails() {
  const int row = FocusedRow();
  const std::pair<QLineEdit*, int> fields[] = {
      {detailAddress_, TNodelistResultsModel::ColAddress}, {detailName_, TNodelistResultsModel::ColName},
      {detailSysop_, TNodelistResultsModel::ColSysop},     {detailLocation_, TNodelistResultsModel::ColLocation},
      {detailPhone_, TNodelistResultsModel::ColPhone},     {detailRate_, TNodelistResultsModel::ColRate}};
  for (const auto& [edit, column] : fields) {
    edit->setText(row >= 0 ? model_->Text(row, column) : QString());
    edit->setCursorPosition(0);  // long texts show from their start
  }
  detailFlags_->setText(row >= 0 ? model_->Text(row, TNodelistResultsModel::ColFlags).replace(',', QStringLiteral(", "))
                                 : QString());
  selectedAddress_ = row >= 0 ? reader_.AddressAt(model_->PositionAt(row)) : TFidoAddr{};
  selectedSysop_ = row >= 0 ? model_->Text(row, TNodelistResultsModel::ColSysop) : QString();
  ok_->setEnabled(row >= 0);
}

void TNodelistLookupWindow::SearchForDetail(TDetailSearch what) {
  const int pos = model_->PositionAt(FocusedRow());
  if (pos < 0) return;
  // The list's texts with their underscores as the search compares them.
  auto asTyped = [](std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
  };
  TSearchCriteria c = Criteria();
  c.Zone = c.Net = c.Node = c.Point = -1;
  c.Name = what == TDetailSearch::Name ? asTyped(reader_.NameAt(pos)) : std::string();
  c.Sysop = what == TDetailSearch::Sysop ? asTyped(reader_.SysopAt(pos)) : std::string();
  c.Location = what == TDetailSearch::Location ? asTyped(reader_.LocationAt(pos)) : std::string();
  if (what == TDetailSearch::Address) {
    // The node and all its points.
    const TFidoAddr a = reader_.AddressAt(pos);
    c.Zone = a.Zone;
    c.Net = a.Net;
    c.Node = a.Node;
  }
  SetCriteria(c);
  StartSearch();
}

void TNodelistLookupWindow::Retranslate() {
  model_->Retranslate();
  if (!searching_)
    resultsGroup_->setTitle(
        Msg("Msg_Results", {NumberText(model_->rowCount()), NumberText(reader_.Count())}));
}

bool TNodelistLookupWindow::SelectNode(const QString& caption) {
  selectMode_ = true;
  setWindowTitle(caption);
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
  okRow_->setVisible(true);
  setModal(true);
  return exec() == QDialog::Accepted;
}

void TNodelistLookupWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  StartSearch();
}
