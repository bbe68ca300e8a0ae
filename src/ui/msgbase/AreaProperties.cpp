#include "ui/msgbase/AreaProperties.h"

#include "ui/common/PropertiesInputs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

#include "core/MsgLangRes.h"
#include "core/PubLst.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/FormLangRes.h"
#include "ui/msgbase/AreaMaskEditor.h"
#include "ui/msgbase/CharsetComboController.h"

namespace {

const TMsgText Texts[] = {
    {"Caption_Echomail", u"%s (Echomail Area)"},
    {"Caption_Badmail", u"%s (Badmail Area)"},
    {"Caption_Dupes", u"%s (Dupes Area)"},
    {"Caption_Netmail", u"%s (Netmail Area)"},
    {"Caption_Report", u"%s (Report Area)"},
    {"Caption_Prototype", u"Prototyp Area"},
    {"Caption_Internal", u"%s (Interne Area)"},
    {"Caption_Email", u"%s (Email Area)"},
    {"Caption_Newsgroup", u"%s (Newgroup)"},
    {"Caption_Unknown", u"Unknown Area Type: %s"},
    {"Caption_TabGeneral", u"Allgemeines"},
    {"Caption_TabNewMail", u"Neue Mails"},
    {"Caption_TabMaintenance", u"Aufräumen"},
    {"MSG_None", u"(keine)"},
};
const TsmlMsgLangRes Messages("TAreaProperties", Texts);

QString Msg(std::string_view name) { return QString::fromStdU16String(Messages.Msg(name)); }

// The window's caption for an area of `type` called `name`.
QString WindowCaption(uint8_t type, const std::u16string& name) {
  struct TTypeCaption {
    uint8_t Type;
    std::string_view Key;
  };
  static constexpr TTypeCaption Captions[] = {
      {AreaType::Echomail, "Caption_Echomail"}, {AreaType::Badmail, "Caption_Badmail"},
      {AreaType::Dupes, "Caption_Dupes"},       {AreaType::Netmail, "Caption_Netmail"},
      {AreaType::Report, "Caption_Report"},     {AreaType::Prototype, "Caption_Prototype"},
      {AreaType::Internal, "Caption_Internal"}, {AreaType::Email, "Caption_Email"},
      {AreaType::Newsgroup, "Caption_Newsgroup"},
  };
  std::string_view key = "Caption_Unknown";
  for (const TTypeCaption& caption : Captions)
    if (caption.Type == type) key = caption.Key;
  return QString::fromStdU16String(Messages.Format(key, {name}));
}
// The open windows, by area (or by the prototype of a list).
std::map<const void*, TAreaProperties*>& OpenWindows() {
  static std::map<const void*, TAreaProperties*> windows;
  return windows;
}

bool HasNewMailPage(uint8_t type) {
  return type == AreaType::Echomail || type == AreaType::Netmail || type == AreaType::Prototype;
}

bool HasOriginChoice(uint8_t type) { return type == AreaType::Echomail || type == AreaType::Prototype; }

// A choice of list entries with "(keine)" first; position -1 is "(keine)".
QComboBox* NewChoice(const QString& objectName, const TPubLst& list, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  box->addItem(Msg("MSG_None"));
  for (int i = 0; i < list.Count(); ++i) box->addItem(QString::fromStdU16String(list.Name(i)));
  return box;
}

void SelectPosition(QComboBox* box, int position) {
  box->setCurrentIndex(position >= 0 && position + 1 < box->count() ? position + 1 : 0);
}

int SelectedPosition(const QComboBox* box) { return box->currentIndex() - 1; }
}  // namespace

TAreaProperties* TAreaProperties::ShowFor(TArea& area, TAreaList& areas, const TPubLst& uplinks,
                                          const TPubLst& textGroups, TCharsetRegistry& charsets, QWidget* parent) {
  return Show(&area, areas, uplinks, textGroups, charsets, parent);
}

TAreaProperties* TAreaProperties::ShowForPrototype(TAreaList& areas, const TPubLst& uplinks,
                                                   const TPubLst& textGroups, TCharsetRegistry& charsets,
                                                   QWidget* parent) {
  return Show(nullptr, areas, uplinks, textGroups, charsets, parent);
}

TAreaProperties* TAreaProperties::Show(TArea* area, TAreaList& areas, const TPubLst& uplinks,
                                       const TPubLst& textGroups, TCharsetRegistry& charsets, QWidget* parent) {
  const void* key = area ? static_cast<const void*>(area) : &areas.Prototype();
  auto it = OpenWindows().find(key);
  TAreaProperties* window =
      it != OpenWindows().end() ? it->second : new TAreaProperties(area, areas, uplinks, textGroups, charsets, parent);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

TAreaProperties::TAreaProperties(TArea* area, TAreaList& areas, const TPubLst& uplinks, const TPubLst& textGroups,
                                 TCharsetRegistry& charsets, QWidget* parent)
    : TPropertiesWindow(parent),
      area_(area),
      key_(Key(area, areas)),
      areas_(areas),
      uplinks_(uplinks),
      textGroups_(textGroups) {
  OpenWindows()[key_] = this;
  setObjectName(QStringLiteral("AreaProperties"));

  const TAreaSettings settings = CurrentSettings();
  const uint8_t type = settings.Type;
  captionName_ = area ? TAreaList::ListName(area->Name()) : std::u16string();

  // The pages follow the area type, so their titles come from the message
  // list by page, not from the walker by position.
  tabs_ = new QTabWidget(this);
  AddPage(BuildGeneralPage(type, charsets), "Caption_TabGeneral");
  if (HasNewMailPage(type)) AddPage(BuildNewMailPage(type), "Caption_TabNewMail");
  AddPage(BuildMaintenancePage(), "Caption_TabMaintenance");
  Fill(settings);
  SetPages(tabs_);

  auto* lang = new TsmlFormLangRes(this, "TAreaProperties");
  lang->IgnoreFormCaption = true;
  lang->IgnoreControls = {QStringLiteral("DefaultEncoding"), QStringLiteral("Uplink"), QStringLiteral("Textgroup")};
  lang->Retranslate = [this, type] {
    setWindowTitle(WindowCaption(type, captionName_));
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabText(i, Msg(tabKeys_[i]));
    for (QComboBox* box : {uplink_, textgroup_})
      if (box) box->setItemText(0, Msg("MSG_None"));
  };
  lang->Apply();

  if (area_)
    listObserver_ = areas_.AddObserver([this](TPubLst& list) {
      if (area_ && list.IndexOfObject(area_) < 0) {
        area_ = nullptr;
        close();
      }
    });
}

TAreaProperties::~TAreaProperties() {
  OpenWindows().erase(key_);
  if (listObserver_) areas_.RemoveObserver(listObserver_);
}

const void* TAreaProperties::Key(const TArea* area, const TAreaList& areas) {
  return area ? static_cast<const void*>(area) : &areas.Prototype();
}

TAreaSettings TAreaProperties::CurrentSettings() const {
  return area_ ? area_->Settings() : areas_.Prototype().Settings;
}

void TAreaProperties::AddPage(QWidget* page, std::string_view titleKey) {
  tabs_->addTab(page, Msg(titleKey));
  tabKeys_.push_back(titleKey);
}

QWidget* TAreaProperties::BuildGeneralPage(uint8_t type, TCharsetRegistry& charsets) {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  encoding_ = new QComboBox(page);
  encoding_->setObjectName(QStringLiteral("DefaultEncoding"));
  charsetController_ = new TTNTCharsetComboController(charsets, this);
  charsetController_->Attach(encoding_);
  form->addRow(QStringLiteral("Standardcodierung:"), encoding_);
  QLabel* encodingNote = NewLabel(QStringLiteral("EncodingNote"),
                                  QStringLiteral("Für neue Nachrichten und Nachrichten ohne eigenen Zeichensatz; "
                                                 "geht der Standardkodierung der Optionen vor."),
                                  page);
  encodingNote->setWordWrap(true);
  form->addRow(encodingNote);
  form->addRow(NewLabel(QStringLiteral("DisplayMaskLabel"), QStringLiteral("Anzeigefilter"), page),
               NewMaskButton(QStringLiteral("DisplayMask"), TAreaMask::Display, page));
  if (type == AreaType::Echomail) {
    auto* box = new QGroupBox(QStringLiteral(" Verbindung "), page);
    box->setObjectName(QStringLiteral("UplinkBox"));
    auto* boxLayout = new QVBoxLayout(box);
    uplink_ = NewChoice(QStringLiteral("Uplink"), uplinks_, box);
    boxLayout->addWidget(uplink_);
    form->addRow(box);
  }
  return page;
}

QWidget* TAreaProperties::BuildNewMailPage(uint8_t type) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  tabsToSpaces_ = NewCheck(QStringLiteral("TabsToSpaces"), QStringLiteral("Tabs in Leerzeichen umwandeln"), page);
  noSZ_ = NewCheck(QStringLiteral("NoSZ"), QStringLiteral("ß als ss schreiben, wo der Zeichensatz der Mail kein ß hat"), page);
  noUmlaute_ = NewCheck(QStringLiteral("NoUmlaute"), QStringLiteral("ä, ö, ü als ae, oe, ue schreiben, wo der Zeichensatz der Mail sie nicht hat"), page);
  noRex_ = NewCheck(QStringLiteral("NoRex"), QStringLiteral("Kein Re: verwendern"), page);
  reflow_ = NewCheck(QStringLiteral("Reflow"), QStringLiteral("Zitate neu umbrechen"), page);
  for (QCheckBox* box : {tabsToSpaces_, noSZ_, noUmlaute_, noRex_, reflow_}) layout->addWidget(box);

  auto* groupBox = new QGroupBox(QStringLiteral(" Textgruppe "), page);
  groupBox->setObjectName(QStringLiteral("TextgroupBox"));
  auto* groupLayout = new QVBoxLayout(groupBox);
  textgroup_ = NewChoice(QStringLiteral("Textgroup"), textGroups_, groupBox);
  groupLayout->addWidget(textgroup_);
  layout->addWidget(groupBox);

  if (HasOriginChoice(type)) {
    auto* originBox = new QGroupBox(QStringLiteral(" Origin "), page);
    originBox->setObjectName(QStringLiteral("OriginBox"));
    auto* originLayout = new QVBoxLayout(originBox);
    origin_ = new QButtonGroup(originBox);
    origin_->setObjectName(QStringLiteral("Origin"));
    auto* first = new QRadioButton(QStringLiteral("Erster Origin der Textgruppe"), originBox);
    auto* random = new QRadioButton(QStringLiteral("Zufälliger Origin aus Textgruppe"), originBox);
    first->setObjectName(QStringLiteral("OriginFirst"));
    random->setObjectName(QStringLiteral("OriginRandom"));
    origin_->addButton(first, 0);
    origin_->addButton(random, 1);
    originLayout->addWidget(first);
    originLayout->addWidget(random);
    layout->addWidget(originBox);
  }
  layout->addStretch();
  return page;
}

QWidget* TAreaProperties::BuildMaintenancePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  maintain_ = NewCheck(QStringLiteral("Maintain"), QStringLiteral("Diese Area automatisch aufräumen"), page);
  layout->addWidget(maintain_);

  // A limit: its switch, its value and the value's unit in one row.
  auto addLimit = [&](QCheckBox* apply, QSpinBox* value, QLabel* unit) {
    auto* row = new QHBoxLayout;
    row->addWidget(apply);
    row->addWidget(value);
    if (unit) row->addWidget(unit);
    row->addStretch();
    layout->addLayout(row);
  };
  applyAge_ = NewCheck(QStringLiteral("ApplyAge"), QStringLiteral("Mails löschen, die älter sind als"), page);
  maxAge_ = NewSpin(QStringLiteral("MaxAge"), 0, 99999, page);
  addLimit(applyAge_, maxAge_, NewLabel(QStringLiteral("MaxAgeUnit"), QStringLiteral("Tage"), page));
  applyNumber_ = NewCheck(QStringLiteral("ApplyNumber"), QStringLiteral("Höchstens so viele Mails behalten:"), page);
  maxNumber_ = NewSpin(QStringLiteral("MaxNumber"), 0, 9999999, page);
  addLimit(applyNumber_, maxNumber_, nullptr);

  auto* maskBox = new QGroupBox(QStringLiteral(" Löschfilter "), page);
  maskBox->setObjectName(QStringLiteral("MaintainMaskBox"));
  auto* maskLayout = new QHBoxLayout(maskBox);
  maskLayout->addWidget(NewMaskButton(QStringLiteral("MaintainMask"), TAreaMask::Maintenance, maskBox), 0,
                        Qt::AlignLeft);
  layout->addWidget(maskBox);
  layout->addStretch();
  return page;
}

QPushButton* TAreaProperties::NewMaskButton(const QString& objectName, TAreaMask mask, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("Ändern ..."), parent);
  button->setObjectName(objectName);
  // The mask is stored by its own window's "OK" or "Übernehmen", apart from
  // the values of this window.
  connect(button, &QPushButton::clicked, this, [this, mask] {
    if (area_)
      EditAreaMask(*area_, mask, this);
    else if (key_ == &areas_.Prototype())
      EditPrototypeMask(areas_, mask, this);
  });
  return button;
}

void TAreaProperties::Fill(const TAreaSettings& s) {
  TTNTCharsetComboController::Select(encoding_, s.DefaultEncoding);
  if (uplink_) SelectPosition(uplink_, s.Uplink);
  if (tabsToSpaces_) {
    tabsToSpaces_->setChecked(s.TabsToSpaces);
    noSZ_->setChecked(s.NoSZ);
    noUmlaute_->setChecked(s.NoUmlaute);
    noRex_->setChecked(s.NoRex);
    reflow_->setChecked(s.Reflow);
    SelectPosition(textgroup_, s.Textgroup);
  }
  if (origin_) origin_->button(s.RandomOrig ? 1 : 0)->setChecked(true);
  maintain_->setChecked(s.Maintain);
  applyAge_->setChecked(s.ApplyAge);
  maxAge_->setValue(s.MaxAge);
  applyNumber_->setChecked(s.ApplyNumber);
  maxNumber_->setValue(s.MaxNumber);
}

bool TAreaProperties::Store() {
  TAreaSettings s = CurrentSettings();
  if (encoding_->currentIndex() >= 0)
    s.DefaultEncoding = TTNTCharsetComboController::SelectedCode(encoding_);
  if (uplink_) s.Uplink = SelectedPosition(uplink_);
  if (tabsToSpaces_) {
    s.TabsToSpaces = tabsToSpaces_->isChecked();
    s.NoSZ = noSZ_->isChecked();
    s.NoUmlaute = noUmlaute_->isChecked();
    s.NoRex = noRex_->isChecked();
    s.Reflow = reflow_->isChecked();
    s.Textgroup = SelectedPosition(textgroup_);
  }
  if (origin_) s.RandomOrig = origin_->checkedId() == 1;
  s.Maintain = maintain_->isChecked();
  s.ApplyAge = applyAge_->isChecked();
  s.MaxAge = maxAge_->value();
  s.ApplyNumber = applyNumber_->isChecked();
  s.MaxNumber = maxNumber_->value();
  if (area_)
    areas_.ChangeSettings(*area_, s);
  else if (key_ == &areas_.Prototype())
    areas_.SetPrototypeSettings(s);
  return true;
}
