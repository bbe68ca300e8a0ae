#include "ui/editor/MessageEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "areamgr/EntryChecks.h"
#include "areamgr/LinkList.h"
#include "core/ExceptionText.h"
#include "core/Settings.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "msgbase/compose/DraftSave.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/RegistryBytes.h"
#include "ui/common/SettingLooks.h"
#include "ui/editor/EditorFiles.h"
#include "ui/editor/EditorTexts.h"
#include "ui/editor/MailTextEdit.h"
#include "ui/editor/QuoteHighlighter.h"
#include "ui/editor/ContactMenus.h"
#include "ui/editor/EditorSearch.h"
#include "ui/editor/Reflow.h"
#include "ui/msgbase/CharsetSubMenuController.h"
#include "ui/nodelist/NodelistLookupWindow.h"

namespace {
const char* const FormKey = "Forms\\MessageEditor";
const char* const NetmailName = "NETMAIL";
constexpr int AreaNameRole = Qt::UserRole;

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string U16(const QString& s) { return s.toStdU16String(); }

QLabel* FixedLabel(const char* name, const QString& text) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QLineEdit* Edit(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

// The ROT-13 form of every ASCII letter of `text`.
QString Rot13(QString text) {
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') c = QChar(u'a' + (u - u'a' + 13) % 26);
    else if (u >= u'A' && u <= u'Z') c = QChar(u'A' + (u - u'A' + 13) % 26);
  }
  return text;
}
}  // namespace

TMessageEditor::TMessageEditor(const TEditorContext& context, TDraft draft, QWidget* parent)
    : QMainWindow(parent), context_(context), uplinks_(context.Uplinks), draft_(std::move(draft)) {
  setObjectName(QStringLiteral("MessageEditor"));
  setMinimumSize(620, 400);
  CreateActions();
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(CreateHeader());
  reason_ = new QLabel;
  reason_->setObjectName(QStringLiteral("SaveReason"));
  reason_->setStyleSheet(QStringLiteral("color: #b00000"));
  reason_->setWordWrap(true);
  reason_->hide();
  layout->addWidget(reason_);
  text_ = new TMailTextEdit;
  search_ = new TEditorSearch(*text_, [this](const std::u16string& question) { return Notifier().AskYesNo(question); },
                              this);
  text_->setObjectName(QStringLiteral("MailText"));
  highlighter_ = new TQuoteHighlighter(text_->document(), QColor());
  layout->addWidget(text_, 1);
  setCentralWidget(central);

  statusEncoding_ = new QLabel;
  statusRow_ = new QLabel;
  statusCol_ = new QLabel;
  statusBar()->addWidget(statusEncoding_, 1);
  statusBar()->addWidget(statusRow_);
  statusBar()->addWidget(statusCol_);

  FillAreaBoxes();
  ApplyAppearance();
  ShowDraft();

  auto* lang = new TsmlFormLangRes(this, "TMessageEditor");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("WriteArea"), QStringLiteral("UplinkBox"), QStringLiteral("CopyAreas"),
                          QStringLiteral("CopiesSummary"), QStringLiteral("OriginBox"), QStringLiteral("SaveReason")};
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();

  // Changes made from here on are the user's.
  for (QLineEdit* edit : {origName_, destName_, destAddress_, replyAddr_, subject_})
    connect(edit, &QLineEdit::textEdited, this, &TMessageEditor::MarkModified);
  connect(origin_, &QComboBox::editTextChanged, this, &TMessageEditor::MarkModified);
  connect(text_, &QPlainTextEdit::textChanged, this, &TMessageEditor::MarkModified);
  connect(text_, &QPlainTextEdit::cursorPositionChanged, this, &TMessageEditor::UpdateStatus);
  connect(subject_, &QLineEdit::textChanged, this, &TMessageEditor::UpdateTitle);
  for (QLineEdit* name : {destName_, origName_})
    connect(name, &QLineEdit::textChanged, this, &TMessageEditor::RefillTemplate);
  connect(destAddress_, &QLineEdit::textEdited, this, &TMessageEditor::AddressTyped);
  connect(writeArea_, &QComboBox::activated, this, &TMessageEditor::AreaChosen);
  connect(uplinkBox_, &QComboBox::activated, this, &TMessageEditor::UplinkChosen);
  connect(copyAreas_, &QListWidget::itemChanged, this, [this] {
    UpdateCopiesSummary();
    MarkModified();
  });
  // Enter in a one-line field goes on to the next one.
  for (QLineEdit* edit : {origName_, destName_, destAddress_, replyAddr_, subject_})
    connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

TMessageEditor::~TMessageEditor() = default;

// ---- building -------------------------------------------------------------------------

void TMessageEditor::CreateActions() {
  auto action = [this](const char* name, const QString& caption, const char* shortcut, auto slot) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (*shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  send_ = action("AcSend", QStringLiteral("Senden"), "Ctrl+S", [this] { Send(); });
  // No key of its own: Ctrl+Del deletes the next word in every other editor.
  QAction* discard = action("AcDiscard", QStringLiteral("&Verwerfen"), "", [this] { close(); });
  QMenu* message = menuBar()->addMenu(QStringLiteral("&Nachricht"));
  message->setObjectName(QStringLiteral("MnMessage"));
  message->addActions({send_, discard});

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
  edit->setObjectName(QStringLiteral("MnEdit"));
  const struct {
    const char* Name;
    const char16_t* Caption;
    const char* Shortcut;
    const char* Slot;
  } fieldCommands[] = {
      {"AcUndo", u"Rückgängig", "Ctrl+Z", "undo"},       {"AcRedo", u"Wiederherstellen", "Ctrl+Y", "redo"},
      {"AcCut", u"Ausschneiden", "Ctrl+X", "cut"},       {"AcCopy", u"Kopieren", "Ctrl+C", "copy"},
      {"AcPaste", u"Einfügen", "Ctrl+V", "paste"},       {"AcSelectAll", u"Alles markieren", "Ctrl+A", "selectAll"},
  };
  for (const auto& c : fieldCommands) {
    const char* slot = c.Slot;
    QAction* a = action(c.Name, QString::fromStdU16String(c.Caption), c.Shortcut, [this, slot] { InFocusedField(slot); });
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    edit->addAction(a);
  }
  edit->addSeparator();
  edit->addAction(action("AcDeleteLine", QStringLiteral("&Zeile löschen"), "Ctrl+L", [this] { DeleteLines(); }));
  edit->addAction(action("AcReflow", QStringLiteral("&Quotes neu umbrechen"), "Ctrl+R", [this] { Reflow(); }));
  edit->addAction(action("AcRot13", QStringLiteral("R&OT-13 kodieren"), "Ctrl+O", [this] { Rot13Selection(); }));
  edit->addSeparator();
  edit->addAction(action("AcSearch", QStringLiteral("&Suchen..."), "Ctrl+F", [this] { search_->Show(false); }));
  edit->addAction(action("AcSearchAgain", QStringLiteral("&Weitersuchen"), "F3", [this] { search_->FindNext(); }));
  edit->addAction(action("AcReplace", QStringLiteral("&Ersetzen"), "Ctrl+H", [this] { search_->Show(true); }));

  QMenu* insert = menuBar()->addMenu(QStringLiteral("&Einfügen"));
  insert->setObjectName(QStringLiteral("MnInsert"));
  insert->addAction(action("AcInsertASCII", QStringLiteral("Textdatei (ASCII)"), "Ctrl+I",
                           [this] { ChooseTextFile("Caption_InsertASCII", meIBMPC); }));
  insert->addAction(action("AcInsertANSI", QStringLiteral("Textdatei (ANSI)"), "",
                           [this] { ChooseTextFile("Caption_InsertANSI", meLatin1); }));
  insert->addAction(action("AcInsertUUE", QStringLiteral("Datei UUEncoded"), "Ctrl+E", [this] {
    const QString path = QFileDialog::getOpenFileName(this, EditorText("Caption_UUEncode"), QString(),
                                                      EditorText("Msg_AllFilesFilter"));
    if (!path.isEmpty()) InsertUUEncodedFile(path);
  }));

  QMenu* encoding = menuBar()->addMenu(QStringLiteral("Codierung"));
  encoding->setObjectName(QStringLiteral("MnEncoding"));
  encodingMenu_ = (new TTBXCharsetSubMenuController(context_.Charsets, this))->CreateSubmenu(encoding);
  encodingMenu_->SetOnClick([this](int code) {
    SetCharset(static_cast<uint8_t>(code));
    MarkModified();
  });

  echomail_ = action("AcEchomail", QStringLiteral("Echomail"), "Ctrl+Shift+E", [this] {
    SetMode(TDraftMode::Echomail);
    MarkModified();
  });
  netmail_ = action("AcNetmail", QStringLiteral("Netmail"), "Ctrl+Shift+N", [this] {
    SetMode(TDraftMode::Netmail);
    MarkModified();
  });
  auto* modes = new QActionGroup(this);
  for (QAction* a : {echomail_, netmail_}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  gateway_ = action("AcGateway", QStringLiteral("Gateway"), "", [this] {
    UpdateLayout();
    MarkModified();
  });
  gateway_->setToolTip(QStringLiteral("Use Gateway"));
  crash_ = action("AcCrash", QStringLiteral("Crashmail"), "", [this] { MarkModified(); });
  attach_ = action("AcAttach", QStringLiteral("Anhang ..."), "", [this] {
    if (!attach_->isChecked()) {
      MarkModified();
      return;
    }
    if (draft_.Mode != TDraftMode::Netmail) SetMode(TDraftMode::Netmail);
    const QString subject = subject_->text();
    const QString path = QFileDialog::getOpenFileName(this, EditorText("Caption_Attach"),
                                                      QFileInfo::exists(subject) ? subject : QString(),
                                                      EditorText("Msg_AllFilesFilter"));
    if (!path.isEmpty()) AttachFile(path);
  });
  gateway_->setCheckable(true);
  crash_->setCheckable(true);
  attach_->setCheckable(true);

  QToolBar* bar = addToolBar(QStringLiteral("Editor"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addActions({send_, discard});
  bar->addSeparator();
  bar->addActions({echomail_, netmail_});
  bar->addSeparator();
  bar->addActions({gateway_, crash_, attach_});
}

QWidget* TMessageEditor::CreateHeader() {
  auto* header = new QWidget;
  auto* grid = new QGridLayout(header);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(1, 1);
  int row = 0;
  auto addRow = [&](QLabel* label, QLayout* fields) {
    grid->addWidget(label, row, 0);
    grid->addLayout(fields, row++, 1);
  };

  writeArea_ = new QComboBox;
  writeArea_->setObjectName(QStringLiteral("WriteArea"));
  writeArea_->setMaxVisibleItems(25);
  auto* areaRow = new QHBoxLayout;
  areaRow->addWidget(writeArea_, 1);
  addRow(FixedLabel("LblArea", QStringLiteral("Area:")), areaRow);

  uplinkBox_ = new QComboBox;
  uplinkBox_->setObjectName(QStringLiteral("UplinkBox"));
  origName_ = Edit("OrigName");
  auto* fromRow = new QHBoxLayout;
  fromRow->addWidget(uplinkBox_);
  fromRow->addWidget(origName_, 1);
  addRow(FixedLabel("LblFrom", QStringLiteral("Von:")), fromRow);

  destName_ = Edit("DestName");
  destAddress_ = Edit("DestAddress");
  // Empty, the address claims no fault: netmail mode shows no error before
  // anything is typed.
  addressReason_ = WatchAddress(destAddress_, header, TEmptyAddress::Quiet);
  gatewayLabel_ = FixedLabel("LblGateway", QStringLiteral("via Gateway "));
  replyAddr_ = Edit("ReplyAddr");
  auto* toRow = new QHBoxLayout;
  contacts_ = NewContactsButton(QStringLiteral("BtnContacts"), context_.Contacts, TContactKind::Fidonet,
                                [this](const TFriend& contact) {
                                  destName_->setText(QString::fromStdU16String(contact.Name));
                                  destAddress_->setText(QString::fromStdString(AddrToStr(contact.Address)));
                                  AddressTyped(destAddress_->text());
                                  MarkModified();
                                });
  contacts_->setText(QStringLiteral("Kontakte"));
  emailContacts_ = NewContactsButton(QStringLiteral("BtnEMailContacts"), context_.Contacts, TContactKind::EMail,
                                     [this](const TFriend& contact) {
                                       replyAddr_->setText(QString::fromStdU16String(contact.EMail));
                                       MarkModified();
                                     });
  emailContacts_->setText(QStringLiteral("Kontakte"));
  toRow->addWidget(destName_, 2);
  toRow->addWidget(contacts_);
  toRow->addWidget(destAddress_, 1);
  lookup_ = new QToolButton;
  lookup_->setObjectName(QStringLiteral("BtnLookup"));
  lookup_->setText(QStringLiteral("..."));
  connect(lookup_, &QToolButton::clicked, this, [this] { LookupReceiver(); });
  toRow->addWidget(lookup_);
  toRow->addWidget(addressReason_, 1);
  toRow->addWidget(gatewayLabel_);
  toRow->addWidget(replyAddr_, 2);
  toRow->addWidget(emailContacts_);
  addRow(FixedLabel("LblTo", QStringLiteral("An:")), toRow);

  subject_ = Edit("Subject");
  auto* subjectRow = new QHBoxLayout;
  subjectRow->addWidget(subject_);
  addRow(FixedLabel("LblSubject", QStringLiteral("Betreff:")), subjectRow);

  copiesLabel_ = FixedLabel("LblCopies", QStringLiteral("Kopien:"));
  copiesButton_ = new QToolButton;
  copiesButton_->setObjectName(QStringLiteral("BtnCopies"));
  copiesButton_->setText(QStringLiteral("Areas ..."));
  copiesButton_->setCheckable(true);
  copiesSummary_ = new QLabel;
  copiesSummary_->setObjectName(QStringLiteral("CopiesSummary"));
  auto* copiesRow = new QHBoxLayout;
  copiesRow->addWidget(copiesButton_);
  copiesRow->addWidget(copiesSummary_, 1);
  grid->addWidget(copiesLabel_, row, 0);
  copiesRow_ = new QWidget;
  copiesRow->setContentsMargins(0, 0, 0, 0);
  copiesRow_->setLayout(copiesRow);
  grid->addWidget(copiesRow_, row++, 1);
  copyAreas_ = new QListWidget;
  copyAreas_->setObjectName(QStringLiteral("CopyAreas"));
  copyAreas_->setMaximumHeight(140);
  copyAreas_->hide();
  grid->addWidget(copyAreas_, row++, 1);
  connect(copiesButton_, &QToolButton::toggled, copyAreas_, &QWidget::setVisible);

  originLabel_ = FixedLabel("LblOrigin", QStringLiteral(" * Origin: "));
  origin_ = new QComboBox;
  origin_->setObjectName(QStringLiteral("OriginBox"));
  origin_->setEditable(true);
  auto* originRow = new QHBoxLayout;
  originRow->addWidget(origin_, 1);
  addRow(originLabel_, originRow);
  return header;
}

void TMessageEditor::FillAreaBoxes() {
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (int i = 0; i < context_.Areas.Count(); ++i) {
    const TArea& area = *context_.Areas.Item(i);
    if (area.Type() == AreaType::Separator) {
      writeArea_->insertSeparator(writeArea_->count());
      continue;
    }
    const QString name = QString::fromStdString(area.Name());
    writeArea_->addItem(context_.AreaName ? context_.AreaName(area) : name, name);
    const std::optional<TDraftUplink> uplink = AreaUplink(area, uplinks_);
    const bool active = uplink && context_.Uplinks.Item(uplink->Index)->Active;
    if (area.Type() != AreaType::Netmail && !active)
      writeArea_->setItemData(writeArea_->count() - 1, grey, Qt::ForegroundRole);
    if (area.Type() == AreaType::Echomail) {
      auto* item = new QListWidgetItem(name, copyAreas_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  for (int i = 0; i < context_.Uplinks.Count(); ++i) {
    const TNetLink& link = *context_.Uplinks.Item(i);
    uplinkBox_->addItem(QString::fromStdString(AddrToStr(link.SysopAddress)) + QStringLiteral(" (") + Q(link.Name) +
                        QLatin1Char(')'));
  }
}

void TMessageEditor::ShowDraft() {
  origName_->setText(Q(draft_.FromName));
  destName_->setText(Q(draft_.ToName));
  if (draft_.Command == TDraftCommand::New && draft_.Mode == TDraftMode::Echomail) allReceiver_ = destName_->text();
  destAddress_->setText(QString::fromStdString(draft_.ToAddress));
  replyAddr_->setText(Q(draft_.ReplyAddr));
  subject_->setText(Q(draft_.Subject));
  gateway_->setChecked(draft_.UseGateway);
  crash_->setChecked(draft_.Flags & MailStatus::Crash);
  attach_->setChecked(draft_.Flags & MailStatus::FileAttached);
  for (const std::u16string& o : draft_.Origins) origin_->addItem(Q(o));
  origin_->setEditText(Q(draft_.Origin));
  for (int i = 0; i < copyAreas_->count(); ++i) {
    QListWidgetItem* item = copyAreas_->item(i);
    const bool copy = std::find(draft_.CopyAreas.begin(), draft_.CopyAreas.end(), item->text().toStdString()) !=
                      draft_.CopyAreas.end();
    item->setCheckState(copy ? Qt::Checked : Qt::Unchecked);
  }
  copiesButton_->setChecked(!draft_.CopyAreas.empty());
  // An answer without a footer gets a line after its quote to write on.
  if (draft_.TextLine == draft_.Lines.size() && !draft_.Lines.empty()) draft_.Lines.emplace_back();
  QStringList lines;
  for (const std::u16string& line : draft_.Lines) {
    const QString shown = Q(ExpandNameMacros(line, draft_.ToName, draft_.FromName));
    if (shown != Q(line)) filled_.push_back({line, shown});
    lines << shown;
  }
  text_->setPlainText(lines.join(QLatin1Char('\n')));
  // The mode brings its own area and uplink; the draft's are set after it.
  const std::string area = draft_.Area;
  const std::optional<TDraftUplink> uplink = draft_.Uplink;
  const std::u16string fromName = draft_.FromName;
  SetMode(draft_.Mode);
  draft_.Area = area;
  SelectWriteArea();
  SetUplink(uplink);
  origName_->setText(Q(fromName));
  writeArea_->setEnabled(draft_.AllowAreaChange);
  echomail_->setVisible(draft_.AllowAreaChange);
  netmail_->setVisible(draft_.AllowAreaChange);
  encodingMenu_->SetCode(draft_.Charset);
  UpdateLayout();
}

void TMessageEditor::ApplyAppearance() {
  const TSettings& s = context_.Settings;
  QPalette p = text_->palette();
  const QPalette system = QApplication::palette(text_);
  p.setColor(QPalette::Base, SettingColor(s.XEditorBGCol, system));
  p.setColor(QPalette::Text, SettingColor(s.XEditorFGCol, system));
  text_->setPalette(p);
  text_->setFont(SettingFont(s.MaileditorFont));
  highlighter_->SetColour(SettingColor(s.XEditorQuoteCol, palette()));
}

void TMessageEditor::ShowEditor() {
  if (restoreGeometry(ReadRegistryBytes(context_.Registry, FormKey, "Placement"))) show();
  else showMaximized();
  QWidget* focus = draft_.Focus == TDraftFocus::Receiver ? destName_
                   : draft_.Focus == TDraftFocus::Subject ? subject_
                                                          : static_cast<QWidget*>(text_);
  // The caret waits where the writer's own text goes.
  text_->setTextCursor(QTextCursor(text_->document()->findBlockByNumber(static_cast<int>(draft_.TextLine))));
  focus->setFocus();
  activateWindow();
}

// ---- texts ------------------------------------------------------------------------------

void TMessageEditor::Retranslate() {
  UpdateStatus();
  UpdateCopiesSummary();
  UpdateTitle();
  RefreshEntryReasons(this);
}

void TMessageEditor::UpdateStatus() {
  // The source tells the user which setting to change for other messages:
  // the area's own character set comes before the options' default.
  const char* source = "Msg_EncodingOfArea";
  switch (draft_.CharsetSource) {
    case TDraft::TCharsetSource::Area: break;
    case TDraft::TCharsetSource::Message: source = "Msg_EncodingOfMessage"; break;
    case TDraft::TCharsetSource::Shown: source = "Msg_EncodingShown"; break;
    case TDraft::TCharsetSource::Chosen: source = "Msg_EncodingChosen"; break;
  }
  statusEncoding_->setText(EditorText("Msg_Encoding", {Q(CharsetDisplayName(draft_.Charset)), EditorText(source)}));
  const QTextCursor cursor = text_->textCursor();
  statusRow_->setText(EditorText("Msg_Row", {QString::number(cursor.blockNumber() + 1)}));
  statusCol_->setText(EditorText("Msg_Col", {QString::number(cursor.positionInBlock() + 1)}));
}

void TMessageEditor::UpdateCopiesSummary() {
  QStringList names;
  for (int i = 0; i < copyAreas_->count(); ++i)
    if (copyAreas_->item(i)->checkState() == Qt::Checked) names << copyAreas_->item(i)->text();
  copiesSummary_->setText(names.isEmpty() ? EditorText("Msg_None")
                                          : EditorText("Msg_Copies", {QString::number(names.size())}) +
                                                QStringLiteral(": ") + names.join(QStringLiteral(", ")));
}

void TMessageEditor::RefillTemplate() {
  for (TFilledLine& line : filled_) {
    const QString shown = Q(ExpandNameMacros(line.Template, U16(destName_->text()), U16(origName_->text())));
    if (shown == line.Shown) continue;
    for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
      if (block.text() != line.Shown) continue;
      QTextCursor cursor(block);
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      cursor.insertText(shown);
      line.Shown = shown;
      break;
    }
  }
}

void TMessageEditor::UpdateTitle() {
  setWindowTitle(subject_->text().isEmpty() ? EditorText("Msg_NewMessage")
                                            : EditorText("Msg_Caption", {subject_->text()}));
}

void TMessageEditor::UpdateLayout() {
  const bool netmail = draft_.Mode == TDraftMode::Netmail;
  originLabel_->setVisible(!netmail);
  origin_->setVisible(!netmail);
  for (QWidget* w : {static_cast<QWidget*>(destAddress_), static_cast<QWidget*>(addressReason_)}) w->setVisible(netmail);
  gateway_->setVisible(netmail);
  crash_->setVisible(netmail);
  attach_->setVisible(netmail);
  lookup_->setVisible(netmail);
  lookup_->setEnabled(context_.Nodelist != nullptr);
  gatewayLabel_->setVisible(netmail && gateway_->isChecked());
  replyAddr_->setVisible(netmail && gateway_->isChecked());
  emailContacts_->setVisible(netmail && gateway_->isChecked());
  contacts_->setEnabled(context_.Contacts != nullptr);
  emailContacts_->setEnabled(context_.Contacts != nullptr);
  uplinkBox_->setEnabled(netmail);
  copiesLabel_->setVisible(!netmail);
  copiesRow_->setVisible(!netmail);
  copyAreas_->setVisible(!netmail && copiesButton_->isChecked());
}

void TMessageEditor::MarkModified() {
  modified_ = true;
  UpdateStatus();
}

// ---- mode, area and uplink -----------------------------------------------------------------

void TMessageEditor::SetMode(TDraftMode mode) {
  draft_.Mode = mode;
  (mode == TDraftMode::Netmail ? netmail_ : echomail_)->setChecked(true);
  if (mode == TDraftMode::Netmail) {
    draft_.Area = NetmailName;
    // Echomail's greeting to everybody is no netmail receiver.
    if (!allReceiver_.isEmpty() && destName_->text() == allReceiver_) destName_->clear();
    AddressTyped(destAddress_->text());
  } else {
    draft_.Area = draft_.EchoArea;
    const TArea* area = context_.Areas.FindByName(draft_.EchoArea);
    SetUplink(area ? AreaUplink(*area, uplinks_) : std::nullopt);
  }
  SelectWriteArea();
  UpdateLayout();
}

void TMessageEditor::SelectWriteArea() {
  writeArea_->setCurrentIndex(writeArea_->findData(QString::fromStdString(draft_.Area)));
}

void TMessageEditor::SetUplink(std::optional<TDraftUplink> uplink) {
  draft_.Uplink = std::move(uplink);
  uplinkBox_->setCurrentIndex(draft_.Uplink ? draft_.Uplink->Index : 0);
  if (draft_.Uplink) origName_->setText(Q(draft_.Uplink->Sysop));
}

void TMessageEditor::SetCharset(uint8_t code) {
  draft_.Charset = code;
  draft_.CharsetSource = TDraft::TCharsetSource::Chosen;
  encodingMenu_->SetCode(code);
  UpdateStatus();
}

void TMessageEditor::AreaChosen(int row) {
  const std::string name = writeArea_->itemData(row).toString().toStdString();
  const TArea* area = context_.Areas.FindByName(name);
  const uint8_t type = area ? area->Type() : AreaType::Separator;
  if (type == AreaType::Echomail) {
    draft_.EchoArea = name;
    SetMode(TDraftMode::Echomail);
  } else if (type == AreaType::Netmail) {
    SetMode(TDraftMode::Netmail);
    // The message is built for NETMAIL and stored into the netmail area chosen.
    draft_.Area = name;
  }
  SelectWriteArea();
  MarkModified();
}

void TMessageEditor::UplinkChosen(int row) {
  SetUplink(uplinks_.At(row));
  MarkModified();
}

void TMessageEditor::AddressTyped(const QString& text) {
  if (draft_.Mode != TDraftMode::Netmail) return;
  const TAddressCheck check = CheckAddressEntry(text.toStdString());
  if (check.Usable()) SetUplink(uplinks_.BestMatch(check.Address));
}

// ---- editing commands ----------------------------------------------------------------------

void TMessageEditor::InFocusedField(const char* slot) {
  QWidget* focus = QApplication::focusWidget();
  if (qobject_cast<QLineEdit*>(focus) || focus == text_) QMetaObject::invokeMethod(focus, slot);
}

void TMessageEditor::DeleteLines() {
  QTextCursor cursor = text_->textCursor();
  const int first = text_->document()->findBlock(cursor.selectionStart()).blockNumber();
  const int last = text_->document()->findBlock(cursor.selectionEnd()).blockNumber();
  QTextCursor range(text_->document()->findBlockByNumber(first));
  range.beginEditBlock();
  if (last + 1 < text_->document()->blockCount()) {
    range.setPosition(text_->document()->findBlockByNumber(last + 1).position(), QTextCursor::KeepAnchor);
  } else {
    // The last line goes with the line break before it.
    if (first > 0) range.movePosition(QTextCursor::PreviousCharacter);
    range.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  range.removeSelectedText();
  range.endEditBlock();
  text_->setTextCursor(range);
}

void TMessageEditor::Reflow() {
  QTextCursor cursor = text_->textCursor();
  if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
  std::vector<std::u16string> lines;
  for (const QString& line : cursor.selectedText().split(QChar::ParagraphSeparator)) lines.push_back(U16(line));
  QStringList reflowed;
  for (const std::u16string& line : ReflowQuotes(lines)) reflowed << Q(line);
  cursor.insertText(reflowed.join(QLatin1Char('\n')));
  text_->setTextCursor(cursor);
}

void TMessageEditor::Rot13Selection() {
  QTextCursor cursor = text_->textCursor();
  if (!cursor.hasSelection()) return;
  // Paragraph separators of a selection over several lines become line breaks again.
  cursor.insertText(Rot13(cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))));
}

void TMessageEditor::ChooseTextFile(const char* caption, uint8_t charset) {
  const QString path = QFileDialog::getOpenFileName(
      this, EditorText(caption), QString(), EditorText("Msg_TextFileFilter"));
  if (!path.isEmpty()) InsertTextFile(path, charset);
}

void TMessageEditor::InsertTextFile(const QString& path, uint8_t charset) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Notifier().ShowError(U16(EditorText("Msg_OpenError", {path})));
    return;
  }
  if (file.size() > InsertTextMaxBytes) {
    Notifier().ShowError(U16(EditorText("Msg_TextTooLong", {path, QString::number(InsertTextMaxBytes)})));
    return;
  }
  const QByteArray bytes = file.read(InsertTextMaxBytes);
  if (file.error() != QFileDevice::NoError) {
    Notifier().ShowError(U16(EditorText("Msg_ReadError", {path})));
    return;
  }
  // Control bytes other than TAB, line ends and the DOS end mark: not a text.
  const bool text = std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != 0x1A;
  });
  if (bytes.isEmpty() || (!text && !Notifier().AskYesNo(U16(EditorText("Msg_NotText", {path}))))) return;
  QString decoded = Q(DecodeCharset(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), charset));
  decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text_->insertPlainText(decoded);
}

bool TMessageEditor::AttachFile(const QString& path) {
  const QString refusal = AttachRefusal(path);
  if (!refusal.isEmpty()) {
    attach_->setChecked(draft_.Flags & MailStatus::FileAttached);
    Notifier().ShowError(U16(refusal));
    return false;
  }
  if (draft_.Mode != TDraftMode::Netmail) SetMode(TDraftMode::Netmail);
  crash_->setChecked(true);
  attach_->setChecked(true);
  subject_->setText(path);
  MarkModified();
  return true;
}

bool TMessageEditor::InsertUUEncodedFile(const QString& path) {
  QString error;
  const QStringList lines = UUEncodedFile(path, error);
  if (lines.isEmpty()) {
    Notifier().ShowError(U16(error));
    return false;
  }
  text_->insertPlainText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  return true;
}

void TMessageEditor::LookupReceiver() {
  if (!context_.Nodelist) return;
  TNodelistLookupWindow lookup(*context_.Nodelist, this);
  if (!destName_->text().isEmpty()) {
    TSearchCriteria criteria;
    criteria.Sysop = destName_->text().toStdString();
    lookup.SetCriteria(criteria);
  }
  if (!lookup.SelectNode(EditorText("Msg_SelReceiver"))) return;
  destAddress_->setText(QString::fromStdString(AddrToStr(lookup.SelectedAddress())));
  destName_->setText(lookup.SelectedSysop());
  AddressTyped(destAddress_->text());
  MarkModified();
}

// ---- saving --------------------------------------------------------------------------------

TDraft TMessageEditor::Draft() const {
  TDraft d = draft_;
  d.FromName = U16(origName_->text());
  d.ToName = U16(destName_->text());
  d.ToAddress = destAddress_->text().toStdString();
  d.ReplyAddr = U16(replyAddr_->text());
  d.UseGateway = gateway_->isChecked();
  d.Subject = U16(subject_->text());
  d.Origin = U16(origin_->currentText());
  d.Flags = static_cast<uint16_t>((draft_.Flags & ~(MailStatus::Crash | MailStatus::FileAttached)) |
                                  (crash_->isChecked() ? MailStatus::Crash : 0) |
                                  (attach_->isChecked() ? MailStatus::FileAttached : 0));
  d.Lines.clear();
  for (const QString& line : text_->toPlainText().split(QLatin1Char('\n'))) d.Lines.push_back(U16(line));
  d.CopyAreas.clear();
  if (d.Mode == TDraftMode::Echomail)
    for (int i = 0; i < copyAreas_->count(); ++i)
      if (copyAreas_->item(i)->checkState() == Qt::Checked && copyAreas_->item(i)->text().toStdString() != d.Area)
        d.CopyAreas.push_back(copyAreas_->item(i)->text().toStdString());
  return d;
}

void TMessageEditor::Send() {
  if (saving_) return;
  ShowReason({});
  TPreparedSave prepared = PrepareDraftSave(Draft(), context_.Areas, uplinks_);
  if (prepared.Status == TSaveStatus::CharsetCannotHold && prepared.Unfit && draft_.Charset != meUTF8 &&
      Notifier().AskYesNo(U16(EditorText("Msg_CharsetCannotHold", {Q(CharsetDisplayName(draft_.Charset)),
                                                                  Q(prepared.Unfit->Character)})))) {
    SetCharset(meUTF8);
    Send();
    return;
  }
  if (prepared.Status != TSaveStatus::Saved) {
    TSaveResult refused;
    refused.Status = prepared.Status;
    refused.Area = prepared.Area;
    refused.Unfit = prepared.Unfit;
    SaveFinished(refused);
    return;
  }
  storing_.clear();
  for (const TSaveItem& item : prepared.Items) storing_.push_back(item.Area->Name());
  skipped_ = prepared.SkippedCopies;
  SetSaving(true);
  worker_ = std::jthread([this, prepared = std::move(prepared), timeout = context_.LockTimeout]() mutable {
    TSaveResult result;
    try {
      result = StoreDraft(std::move(prepared), timeout);
    } catch (...) {
      // The draft stays in the window; the reason is shown there.
      result.Status = TSaveStatus::WriteFailed;
      result.Detail = CurrentExceptionText();
    }
    calls_.Post([this, result = std::move(result)] { SaveFinished(result); });
  });
}

void TMessageEditor::SetSaving(bool saving) {
  saving_ = saving;
  centralWidget()->setEnabled(!saving);
  menuBar()->setEnabled(!saving);
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->setEnabled(!saving);
  ShowReason(saving ? EditorText("Msg_Saving") : QString());
  if (saving) return;
  worker_ = {};
  emit SavingEnded();
}

void TMessageEditor::SaveFinished(const TSaveResult& result) {
  if (saving_) SetSaving(false);
  if (!result.Stored()) {
    ShowReason(SaveReason(result));
    QLineEdit* field = result.Status == TSaveStatus::MissingSubject    ? subject_
                       : result.Status == TSaveStatus::MissingReceiver ? destName_
                       : result.Status == TSaveStatus::BadAddress      ? destAddress_
                                                                       : nullptr;
    if (field) field->setFocus();
    return;
  }
  for (const std::string& name : storing_)
    if (std::find(result.FailedCopies.begin(), result.FailedCopies.end(), name) == result.FailedCopies.end())
      if (TArea* area = context_.Areas.FindByName(name)) emit Stored(area);
  if (result.Status == TSaveStatus::SavedAsNew) Notifier().ShowInfo(U16(SaveReason(result)));
  for (const std::string& name : result.FailedCopies)
    Notifier().ShowError(U16(EditorText("Msg_CopyFailed", {QString::fromStdString(name)})));
  for (const std::string& name : skipped_)
    Notifier().ShowError(U16(EditorText("Msg_CopySkipped", {QString::fromStdString(name)})));
  modified_ = false;
  const TArea* stored = context_.Areas.FindByName(result.Area);
  const QString where = stored && context_.AreaName ? context_.AreaName(*stored) : QString::fromStdString(result.Area);
  emit Sent(EditorText("Msg_StoredForPoll", {where}));
  close();
}

void TMessageEditor::ShowReason(const QString& reason) {
  reason_->setText(reason);
  reason_->setVisible(!reason.isEmpty());
}

TUserNotifier& TMessageEditor::Notifier() const { return context_.Notifier ? *context_.Notifier : UserNotifier(); }

void TMessageEditor::closeEvent(QCloseEvent* event) {
  if (saving_) {
    event->ignore();
    return;
  }
  if (modified_) {
    // Cancel, which loses nothing, is the default; discarding is never.
    enum { SaveDraft, Discard, Cancel };
    const size_t choice =
        Notifier().AskChoice(U16(EditorText("Msg_ConfirmClose")),
                             {U16(EditorText("Msg_SaveDraft")), U16(EditorText("Msg_Discard")),
                              U16(EditorText("Msg_Cancel"))},
                             Cancel);
    if (choice != Discard) {
      event->ignore();
      // Stored as unsent mail, it can be reopened from its area ("Ändern").
      if (choice == SaveDraft) Send();
      return;
    }
  }
  WriteRegistryBytes(context_.Registry, FormKey, "Placement", saveGeometry());
  event->accept();
}
