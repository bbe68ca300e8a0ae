#include "ui/filereq/FileReqEditor.h"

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
#include "ui/filereq/FileListModel.h"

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
    {"Msg_SearchCaption", u"Suchen"},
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
  QPushButton* load = Button("BtLoadList", QStringLiteral("Liste laden"), this);
  QPushButton* save = Button("BtSave", QStringLiteral("Speichern"), this);
  QPushButton* saveClose = Button("BtSaveClose", QStringLiteral("Speichern und Schließen"), this);
  QPushButton* recover = Button("BtRecover", QStringLiteral("Wiederherst."), this);
  QPushButton* clear = Button("BtClear", QStringLiteral("Request löschen"), this);
  QPushButton* search = Button("BtSearch", QStringLiteral("Suchen ..."), this);
  QPushButton* close = Button("BtClose", QStringLiteral("Schließen"), this);
  for (QPushButton* b : {newRequest, load, save, saveClose, recover, clear, search}) commands->addWidget(b);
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
  connect(load, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, Msg("Msg_LoadCaption"), {}, Msg("Msg_ListFilter"));
    if (!path.isEmpty()) LoadFileList(path);
  });
  connect(save, &QPushButton::clicked, this, [this] { SaveRequest(); });
  connect(saveClose, &QPushButton::clicked, this, [this] {
    if (SaveRequest()) hide();
  });
  connect(recover, &QPushButton::clicked, this, [this] { RecoverRequest(); });
  connect(clear, &QPushButton::clicked, this, [this] {
    request_->clear();
    RequestChanged();
  });
  connect(search, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString text = QInputDialog::getText(this, Msg("Msg_SearchCaption"), {}, QLineEdit::Normal, {}, &ok);
    if (ok && !text.isEmpty()) Search(text, false);
  });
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
  auto* remove = new QShortcut(QKeySequence::Delete, request_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(remove, &QShortcut::activated, this, [this] {
    delete request_->currentItem();
    RequestChanged();
  });
}

bool TFileReqEditor::NewRequest() {
  TMBList& boxes = context_.Mailboxes;
  if (boxes.Count() == 0) {
    UserNotifier().ShowError(U(Msg("Msg_NoMailboxes")));
    return false;
  }
  QStringList names;
  for (int i = 0; i < boxes.Count(); ++i) names << QString::fromStdU16String(boxes.Item(i)->Name);
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, Msg("Msg_ChooseCaption"), {}, names, 0, false, &ok);
  const int index = static_cast<int>(names.indexOf(chosen));
  if (!ok || index < 0) return false;
  SetMailBox(*boxes.Item(index));
  return true;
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
  areaList_->clear();
  for (const TListArea& area : areas_)
    areaList_->addItem(QString::fromStdU16String(DecodeCharset(area.Name, charset)));
  Retranslate();
}

void TFileReqEditor::ScanAreas() {
  const std::string indicator = EncodeCharset(box_.AreaIndicator, meIBMPC);
  areas_ = ::ScanAreas(model_->List(), {indicator, box_.AreaLine, box_.AreaColumn, box_.AreaSize}, model_->TabSize());
}

void TFileReqEditor::LoadWaitingRequest() {
  TOutbound outbound(context_.Settings.Outbound, static_cast<uint16_t>(context_.Settings.Zone));
  const std::optional<std::vector<std::string>> lines =
      TRequestStore(outbound, BusyWait).Load(box_.Address.Address());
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
