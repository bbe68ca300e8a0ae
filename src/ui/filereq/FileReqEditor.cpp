#include "ui/filereq/FileReqEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "filereq/RequestFile.h"
#include "filereq/RequestStore.h"
#include "mailer/MBList.h"
#include "msgbase/text/Charset.h"
#include "outbound/Outbound.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/SARForm.h"
#include "ui/filereq/AreaCalibrator.h"
#include "ui/filereq/FileListModel.h"
#include "ui/mailer/MBProperties.h"

namespace {
const TMsgText Texts[] = {
    {"Msg_NoList", u" - Keine Fileliste geladen!"},
    {"Msg_ListTitle", u": %s mit %s Zeilen, %s Bytes"},
    {"Msg_Mailtext", u"Mailtext"},
    {"Msg_RequestCount", u"Request: %d Dateien"},
    {"Msg_RequestCount_One", u"Request: %d Datei"},
    {"Msg_RequestEmpty", u"(Keine Dateien anzufordern)"},
    {"Msg_NoIndicator", u"Kein Areaindikator definiert !"},
    {"Msg_AreaCount", u"Areas: %d"},
    {"Msg_NoAreas", u"Keine Areas gefunden"},
    {"Msg_ReadIncomplete", u"Datei \"%s\" konnte nicht vollständig eingelesen werden. Wahrscheinlich ist sie beschädigt!"},
    {"Msg_TooBig", u"Datei \"%s\" ist zu groß und wurde nur zum Teil geladen."},
    {"Msg_CannotOpen", u"Datei \"%s\" konnte nicht geöffnet werden!"},
    {"Msg_Saved", u"Request gespeichert"},
    {"Msg_Removed", u"Der Request ist leer: der wartende Request an %s wurde gelöscht"},
    {"Msg_NothingSaved", u"Der Request ist leer; an %s wartet kein Request"},
    {"Msg_Busy", u"Ein anderes Programm arbeitet gerade mit dem Outbound von %s; der Request wurde nicht gespeichert"},
    {"Msg_SaveFailed", u"Konnte Request nicht speichern!"},
    {"Msg_NoSavedCopy", u"Kein alter Request verfügbar!"},
    {"Msg_ReplaceNewer", u"Es existiert bereits ein neuer Filerequest für diese Adresse. Soll dieser neue Filerequest "
                         u"zugunsten des alten gelöscht werden?"},
    {"Msg_RecoverFailed", u"Konnte alten Request nicht wiederherstellen!"},
    {"Msg_EndReached", u"Das Ende der Fileliste wurde erreicht! Soll die Suche am Anfang der Fileliste fortgesetzt "
                       u"werden?"},
    {"Msg_NoMailboxes", u"Es sind keine Mailboxen konfiguriert! Bitte tun sie dies im Einstellungsfenster unter der "
                        u"Rubrik Mailboxen. Dort können Sie alle gewünschten Mailboxen konfigurieren!"},
    {"Msg_ChooseCaption", u"Dateien anfordern von"},
    {"Msg_LoadCaption", u"Fileliste laden"},
    {"Msg_ListFilter", u"Filelisten (*.lst *.new *.all *.txt);;Alle Dateien (*)"},
};
const TsmlMsgLangRes Messages("TFileReqEditor", Texts);

QString Msg(std::string_view name, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(name, args));
}

std::u16string U(const QString& text) { return text.toStdU16String(); }
std::u16string Number(long long n) { return NumberText(n); }

// How long saving waits for a mailer to finish with the node's files.
constexpr std::chrono::seconds BusyWait{2};

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}
}  // namespace

TFileReqEditor::TFileReqEditor(TContext context, QWidget* parent) : QWidget(parent), context_(std::move(context)) {
  setWindowFlag(Qt::Window);
  setObjectName(QStringLiteral("FileReqEditor"));
  BuildWidgets();
  BuildMenus();
  auto* lang = new TsmlFormLangRes(this, "TFileReqEditor");
  lang->IgnoreControls = {QStringLiteral("AreaHeader"), QStringLiteral("RequestHeader")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  Retranslate();
}

TFileReqEditor::~TFileReqEditor() = default;

void TFileReqEditor::BuildWidgets() {
  auto* layout = new QVBoxLayout(this);
  auto* commands = new QHBoxLayout;
  QPushButton* newRequest = Button("BtNew", QStringLiteral("Neu"), this);
  QPushButton* target = Button("BtChangeTarget", QStringLiteral("Wählen"), this);
  QPushButton* properties = Button("BtProperties", QStringLiteral("Eigenschaften"), this);
  QPushButton* load = Button("BtLoadList", QStringLiteral("Liste laden"), this);
  QPushButton* save = Button("BtSave", QStringLiteral("Speichern"), this);
  QPushButton* saveClose = Button("BtSaveClose", QStringLiteral("Speichern und Schließen"), this);
  QPushButton* recover = Button("BtRecover", QStringLiteral("Wiederherst."), this);
  QPushButton* clear = Button("BtClear", QStringLiteral("Request löschen"), this);
  QPushButton* search = Button("BtSearch", QStringLiteral("Suchen ..."), this);
  QPushButton* close = Button("BtClose", QStringLiteral("Schließen"), this);
  for (QPushButton* b : {newRequest, target, properties, load, save, saveClose, recover, clear, search})
    commands->addWidget(b);
  commands->addStretch();
  commands->addWidget(close);
  layout->addLayout(commands);

  auto* split = new QSplitter(this);
  auto* areaPane = new QWidget(split);
  auto* areaLayout = new QVBoxLayout(areaPane);
  areaHeader_ = new QLabel(areaPane);
  areaHeader_->setObjectName(QStringLiteral("AreaHeader"));
  areaList_ = new QListWidget(areaPane);
  areaList_->setObjectName(QStringLiteral("AreaList"));
  areaLayout->addWidget(areaHeader_);
  areaLayout->addWidget(areaList_);

  model_ = new TFileListModel(this);
  list_ = new QListView(split);
  list_->setObjectName(QStringLiteral("FileList"));
  list_->setModel(model_);
  list_->setUniformItemSizes(true);

  auto* requestPane = new QWidget(split);
  auto* requestLayout = new QVBoxLayout(requestPane);
  requestHeader_ = new QLabel(requestPane);
  requestHeader_->setObjectName(QStringLiteral("RequestHeader"));
  request_ = new QListWidget(requestPane);
  request_->setObjectName(QStringLiteral("RequestList"));
  auto* nameLabel = new QLabel(QStringLiteral("Neuer Dateiname"), requestPane);
  nameLabel->setObjectName(QStringLiteral("LbNewName"));
  newName_ = new QLineEdit(requestPane);
  newName_->setObjectName(QStringLiteral("EdNewName"));
  QPushButton* add = Button("BtAdd", QStringLiteral("Hinzufügen"), requestPane);
  auto* magics = new QGroupBox(QStringLiteral("Magics"), requestPane);
  magics->setObjectName(QStringLiteral("GrpMagics"));
  auto* magicLayout = new QGridLayout(magics);
  int slot = 0;
  for (std::string_view magic : MagicNames) {
    const QString name = QString::fromLatin1(magic.data(), static_cast<int>(magic.size()));
    auto* button = new QPushButton(name, magics);
    button->setObjectName(QStringLiteral("Magic") + name);
    connect(button, &QPushButton::clicked, this, [this, name] { AddRequestLine(name); });
    magicLayout->addWidget(button, slot / 2, slot % 2);
    ++slot;
  }
  for (QWidget* w : std::initializer_list<QWidget*>{requestHeader_, request_, nameLabel, newName_, add, magics})
    requestLayout->addWidget(w);
  split->setStretchFactor(1, 4);
  layout->addWidget(split, 1);
  resize(1000, 600);

  connect(newRequest, &QPushButton::clicked, this, [this] { NewRequest(); });
  connect(target, &QPushButton::clicked, this, [this] { ChangeTarget(); });
  connect(properties, &QPushButton::clicked, this, [this] { ShowProperties(); });
  connect(load, &QPushButton::clicked, this, [this] { AskFileList(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveRequest(); });
  connect(saveClose, &QPushButton::clicked, this, [this] {
    if (SaveRequest()) hide();
  });
  connect(recover, &QPushButton::clicked, this, [this] { RecoverRequest(); });
  connect(clear, &QPushButton::clicked, this, [this] { ClearRequest(); });
  connect(search, &QPushButton::clicked, this, [this] { AskSearch(); });
  connect(close, &QPushButton::clicked, this, &QWidget::hide);
  const auto addTyped = [this] {
    AddRequestLine(newName_->text());
    newName_->clear();
  };
  connect(add, &QPushButton::clicked, this, addTyped);
  connect(newName_, &QLineEdit::returnPressed, this, addTyped);
  connect(list_, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { AddRequestLine(model_->LineText(index.row())); });
  connect(areaList_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row < static_cast<int>(areas_.size()))
      SelectLine(static_cast<int>(areas_[static_cast<size_t>(row)].Line) + box_.AreaLine);
  });
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    const std::optional<size_t> area =
        current.isValid() ? AreaAtLine(areas_, static_cast<size_t>(current.row())) : std::nullopt;
    const QSignalBlocker quiet(areaList_);
    areaList_->setCurrentRow(area ? static_cast<int>(*area) : -1);
  });
  auto* remove = new QShortcut(QKeySequence::Delete, request_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(remove, &QShortcut::activated, this, [this] {
    delete request_->currentItem();
    RequestChanged();
  });
}

void TFileReqEditor::BuildMenus() {
  menus_ = new QMenuBar(this);
  static_cast<QVBoxLayout*>(layout())->setMenuBar(menus_);
  const auto item = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                           auto slot) {
    QAction* action = menu->addAction(text, this, slot);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
  };
  QMenu* request = menus_->addMenu(QStringLiteral("&Request"));
  request->setObjectName(QStringLiteral("MnRequest"));
  item(request, "AcNew", QStringLiteral("&Neuer Request"), QKeySequence(QStringLiteral("Ctrl+N")), [this] { NewRequest(); });
  item(request, "AcChangeTarget", QStringLiteral("&Zielsystem ändern"), QKeySequence(QStringLiteral("Ctrl+Z")),
       [this] { ChangeTarget(); });
  request->addSeparator();
  item(request, "AcSave", QStringLiteral("Request &speichern"), QKeySequence(QStringLiteral("Ctrl+S")),
       [this] { SaveRequest(); });
  item(request, "AcRecover", QStringLiteral("Alten Request &wiederherstellen"), QKeySequence(QStringLiteral("Ctrl+W")),
       [this] { RecoverRequest(); });
  item(request, "AcLoadRequest", QStringLiteral("Gespeicherten Request &laden"), QKeySequence(QStringLiteral("Ctrl+L")),
       [this] { LoadWaitingRequest(); });
  item(request, "AcClear", QStringLiteral("&Alles Löschen"), QKeySequence(QStringLiteral("Ctrl+Del")),
       [this] { ClearRequest(); });
  request->addSeparator();
  item(request, "AcClose", QStringLiteral("&Schließen"), {}, [this] { hide(); });
  QMenu* list = menus_->addMenu(QStringLiteral("&Fileliste"));
  list->setObjectName(QStringLiteral("MnFileList"));
  item(list, "AcLoadFileList", QStringLiteral("&Fileliste laden"), QKeySequence(QStringLiteral("Ctrl+D")),
       [this] { AskFileList(); });
  item(list, "AcSearch", QStringLiteral("&Suchen ..."), QKeySequence(QStringLiteral("Ctrl+F")), [this] { AskSearch(); });
  item(list, "AcSearchAgain", QStringLiteral("Suche &wiederholen"), QKeySequence(QStringLiteral("F3")), [this] {
    if (lastSearch_.isEmpty()) AskSearch();
    else Search(lastSearch_, lastMatchCase_);
  });
  item(list, "AcCalibrate", QStringLiteral("Areaerkennung kalibrieren"), QKeySequence(QStringLiteral("Ctrl+C")),
       [this] { CalibrateAreas(); });
}

void TFileReqEditor::AskFileList() {
  const QString path = QFileDialog::getOpenFileName(this, Msg("Msg_LoadCaption"), {}, Msg("Msg_ListFilter"));
  if (!path.isEmpty()) LoadFileList(path);
}

void TFileReqEditor::ClearRequest() {
  request_->clear();
  RequestChanged();
}

void TFileReqEditor::AskSearch() {
  if (!searchForm_) {
    searchForm_ = new TSARForm(this);
    // Lines are searched as a whole: no word bounds.
    if (auto* words = searchForm_->findChild<QCheckBox*>(QStringLiteral("CbWholeWords"))) words->setEnabled(false);
    searchForm_->OnFindNext = [this] {
      if (!searchForm_->SearchText().isEmpty()) Search(searchForm_->SearchText(), searchForm_->Options().MatchCase);
    };
  }
  searchForm_->SetMode(TSARForm::TMode::Search);
  searchForm_->show();
  searchForm_->raise();
}

const TMailBox* TFileReqEditor::ChooseMailBox() {
  TMBList& boxes = context_.Mailboxes;
  if (boxes.Count() == 0) {
    UserNotifier().ShowError(U(Msg("Msg_NoMailboxes")));
    return nullptr;
  }
  QStringList names;
  for (int i = 0; i < boxes.Count(); ++i) names << QString::fromStdU16String(boxes.Item(i)->Name);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, Msg("Msg_ChooseCaption"), {}, names, 0, false, &ok);
  const int index = static_cast<int>(names.indexOf(chosen));
  return ok && index >= 0 ? boxes.Item(index) : nullptr;
}

bool TFileReqEditor::NewRequest() {
  const TMailBox* chosen = ChooseMailBox();
  if (chosen) SetMailBox(*chosen);
  return chosen != nullptr;
}

bool TFileReqEditor::ChangeTarget() {
  const TMailBox* chosen = ChooseMailBox();
  if (!chosen) return false;
  box_.Assign(*chosen);
  Retranslate();
  return true;
}

std::vector<TMailBox*> TFileReqEditor::SameSystem() const {
  std::vector<TMailBox*> same;
  TMBList& boxes = context_.Mailboxes;
  for (int i = 0; i < boxes.Count(); ++i)
    if (boxes.Item(i)->Name == box_.Name && boxes.Item(i)->Address.Address() == box_.Address.Address())
      same.push_back(boxes.Item(i));
  return same;
}

bool TFileReqEditor::ShowProperties() {
  const std::vector<TMailBox*> configured = SameSystem();
  if (!configured.empty()) TMBProperties::ShowFor(*configured.front(), context_.Mailboxes, this);
  return !configured.empty();
}

void TFileReqEditor::CalibrateAreas() {
  const int selected = SelectedLine();
  if (selected < 0) return;
  const int first = std::max(selected - 2, 0);
  const int last = std::min(selected + 2, model_->rowCount() - 1);
  QStringList lines;
  for (int line = first; line <= last; ++line) lines << model_->LineText(line);
  TAreaCalibrator calibrator(lines, static_cast<size_t>(first), list_->font(), this);
  if (calibrator.exec() != QDialog::Accepted || !calibrator.Result()) return;
  const TAreaRecognition& found = *calibrator.Result();
  const auto store = [&found](TMailBox& box) {
    box.AreaIndicator = QString::fromStdString(found.Indicator).toStdU16String();
    box.AreaLine = found.LineOffset;
    box.AreaColumn = found.Column;
    box.AreaSize = found.Width;
  };
  if (calibrator.ForEveryMailbox())
    for (TMailBox* box : SameSystem()) store(*box);
  store(box_);
  ScanAreas();
  ShowAreas();
}

void TFileReqEditor::RequestFromNode(TFidoAddr address, const std::u16string& name, const std::u16string& sysop) {
  TMBList& boxes = context_.Mailboxes;
  for (int i = 0; i < boxes.Count(); ++i)
    if (boxes.Item(i)->Address.Address() == address) {
      SetMailBox(*boxes.Item(i));
      return;
    }
  TMailBox box;
  box.Address.SetAddress(address);
  box.Name = name;
  box.Sysop = sysop;
  SetMailBox(box);
}

void TFileReqEditor::SetMailBox(const TMailBox& box) {
  box_.Assign(box);
  request_->clear();
  ShowList({}, {}, meIBMPC);
  if (!box_.Filelist.empty()) LoadFileList(QString::fromStdString(box_.Filelist));
  LoadWaitingRequest();
}

void TFileReqEditor::RequestFromMessage(TFidoAddr address, const std::u16string& name, const std::u16string& sysop,
                                        std::string text, uint8_t charset) {
  TMailBox box;
  box.Address.SetAddress(address);
  box.Name = name;
  box.Sysop = sysop;
  box_.Assign(box);
  request_->clear();
  ShowList(TFileList::FromText(std::move(text)), Msg("Msg_Mailtext"), charset);
  LoadWaitingRequest();
}

void TFileReqEditor::LoadFileList(const QString& path) {
  const std::u16string name = U(path);
  try {
    TFileList list = TFileList::Read(path.toStdString());
    if (list.Completeness() == TListCompleteness::ReadFailed)
      UserNotifier().ShowError(Messages.Format("Msg_ReadIncomplete", {name}));
    else if (list.Completeness() == TListCompleteness::TooBig)
      UserNotifier().ShowError(Messages.Format("Msg_TooBig", {name}));
    ShowList(std::move(list), path, context_.Settings.FLANSI ? meIBMPC : meLatin1);
  } catch (const std::exception&) {
    ShowList({}, {}, meIBMPC);
    UserNotifier().ShowError(Messages.Format("Msg_CannotOpen", {name}));
  }
}

void TFileReqEditor::ShowList(TFileList list, const QString& name, uint8_t charset) {
  fileName_ = name;
  list_->setFont(QFont(QString::fromStdString(context_.Settings.FilelistFont.Name), context_.Settings.FilelistFont.Size));
  const bool file = !name.isEmpty() && name != Msg("Msg_Mailtext");
  model_->SetList(std::move(list), charset, 8);
  if (file) ScanAreas();
  else areas_.clear();
  ShowAreas();
}

void TFileReqEditor::ShowAreas() {
  areaList_->clear();
  for (const TListArea& area : areas_)
    areaList_->addItem(QString::fromStdU16String(DecodeCharset(area.Name, model_->Charset())));
  Retranslate();
}

void TFileReqEditor::ScanAreas() {
  const std::string indicator = EncodeCharset(box_.AreaIndicator, meIBMPC);
  areas_ = ::ScanAreas(model_->List(), {indicator, box_.AreaLine, box_.AreaColumn, box_.AreaSize}, model_->TabSize());
}

void TFileReqEditor::LoadWaitingRequest() {
  TOutbound outbound(context_.Settings.Outbound, static_cast<uint16_t>(context_.Settings.Zone));
  TRequestStore store(outbound, BusyWait);
  std::optional<std::vector<std::string>> lines;
  try {
    lines = store.Load(box_.Address.Address());
  } catch (const EHarbinet&) {
    const QString file = QString::fromStdString(store.RequestPath(box_.Address.Address()).string());
    UserNotifier().ShowError(Messages.Format("Msg_CannotOpen", {U(file)}));
  }
  request_->clear();
  if (lines)
    for (const std::string& line : *lines) request_->addItem(QString::fromStdU16String(DecodeCharset(line, meIBMPC)));
  RequestChanged();
}

void TFileReqEditor::AddRequestLine(const QString& line) {
  // Leading blanks and control characters are not part of a name.
  qsizetype start = 0;
  while (start < line.size() && line[start].unicode() <= 32) ++start;
  const QString text = line.mid(start).trimmed();
  if (text.isEmpty()) return;
  request_->addItem(text);
  RequestChanged();
}

QStringList TFileReqEditor::RequestLines() const {
  QStringList lines;
  for (int i = 0; i < request_->count(); ++i) lines << request_->item(i)->text();
  return lines;
}

bool TFileReqEditor::SaveRequest() {
  std::vector<std::string> lines;
  for (const QString& line : RequestLines()) lines.push_back(EncodeCharset(U(line), meIBMPC));
  const TFidoAddr address = box_.Address.Address();
  const std::u16string where = U(QString::fromStdString(AddrToStr(address)));
  try {
    TOutbound outbound(context_.Settings.Outbound, static_cast<uint16_t>(context_.Settings.Zone));
    const TRequestSave saved = TRequestStore(outbound, BusyWait).Save(address, lines);
    if (context_.OutboundChanged) context_.OutboundChanged();
    switch (saved) {
      case TRequestSave::Written: UserNotifier().ShowInfo(U(Msg("Msg_Saved"))); return true;
      case TRequestSave::Removed: UserNotifier().ShowInfo(Messages.Format("Msg_Removed", {where})); return true;
      case TRequestSave::NothingToDo: UserNotifier().ShowInfo(Messages.Format("Msg_NothingSaved", {where})); return true;
      case TRequestSave::Busy: UserNotifier().ShowError(Messages.Format("Msg_Busy", {where})); return false;
    }
  } catch (const std::exception&) {
  }
  UserNotifier().ShowError(U(Msg("Msg_SaveFailed")));
  return false;
}

void TFileReqEditor::RecoverRequest() {
  const TFidoAddr address = box_.Address.Address();
  try {
    TOutbound outbound(context_.Settings.Outbound, static_cast<uint16_t>(context_.Settings.Zone));
    TRequestStore store(outbound, BusyWait);
    TRequestRecovery recovered = store.Recover(address, false);
    if (recovered == TRequestRecovery::NewerWaiting && UserNotifier().AskYesNo(U(Msg("Msg_ReplaceNewer"))))
      recovered = store.Recover(address, true);
    if (recovered == TRequestRecovery::NoSavedCopy) UserNotifier().ShowError(U(Msg("Msg_NoSavedCopy")));
    if (recovered == TRequestRecovery::Busy) UserNotifier().ShowError(U(Msg("Msg_RecoverFailed")));
    if (recovered == TRequestRecovery::Restored) {
      LoadWaitingRequest();
      if (context_.OutboundChanged) context_.OutboundChanged();
    }
  } catch (const std::exception&) {
    UserNotifier().ShowError(U(Msg("Msg_RecoverFailed")));
  }
}

void TFileReqEditor::Search(const QString& text, bool matchCase) {
  lastSearch_ = text;
  lastMatchCase_ = matchCase;
  const std::string wanted = EncodeCharset(U(text), meIBMPC);
  const TFileList& list = model_->List();
  const size_t from = SelectedLine() < 0 ? 0 : static_cast<size_t>(SelectedLine()) + 1;
  std::optional<size_t> found = list.Find(wanted, matchCase, from, list.Lines(), model_->TabSize());
  if (!found && from > 0 && UserNotifier().AskYesNo(U(Msg("Msg_EndReached"))))
    found = list.Find(wanted, matchCase, 0, from, model_->TabSize());
  if (found) SelectLine(static_cast<int>(*found));
}

int TFileReqEditor::SelectedLine() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TFileReqEditor::SelectLine(int line) {
  if (line < 0 || line >= model_->rowCount()) return;
  const QModelIndex index = model_->index(line);
  list_->setCurrentIndex(index);
  list_->scrollTo(index, QAbstractItemView::PositionAtTop);
  list_->setFocus();
}

void TFileReqEditor::RequestChanged() {
  const int count = request_->count();
  requestHeader_->setText(count == 0 ? Msg("Msg_RequestEmpty")
                                     : QString::fromStdU16String(Messages.Count("Msg_RequestCount", count)));
}

void TFileReqEditor::Retranslate() {
  QString title = QString::fromStdU16String(box_.Name) + QStringLiteral(" (") +
                  QString::fromStdString(AddrToStr(box_.Address.Address())) + QStringLiteral(")");
  if (fileName_.isEmpty()) title += Msg("Msg_NoList");
  else
    title += Msg("Msg_ListTitle", {U(fileName_), Number(static_cast<long long>(model_->List().Lines())),
                                   Number(static_cast<long long>(model_->List().Size()))});
  setWindowTitle(title);
  if (box_.AreaIndicator.empty()) areaHeader_->setText(Msg("Msg_NoIndicator"));
  else if (areas_.empty()) areaHeader_->setText(Msg("Msg_NoAreas"));
  else areaHeader_->setText(QString::fromStdU16String(Messages.Count("Msg_AreaCount", static_cast<long long>(areas_.size()))));
  areaList_->setVisible(!areas_.empty());
  RequestChanged();
}
