/*
 * Builds the assistant's six pages in the order of its page enum: intro, name and type, uplink,
 * ready, creating and done. The name is checked as it is typed, and the uplink page is skipped for
 * an internal area. Entering the creating page adds the area and jumps straight to the done page.
 * Restart resets every input and refills the uplink choice from the link list, so one window can
 * be reused.
 */
#include "ui/areamgr/AddAreaAssistant.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "areamgr/LinkList.h"
#include "core/MsgLangRes.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetNames.h"
#include "ui/areamgr/EntryReason.h"
#include "ui/common/FormLangRes.h"
#include "ui/common/PropertiesInputs.h"

namespace {

const TMsgText Texts[] = {
    {"MSG_WorkRunning", u"Während ein Import läuft, kann keine Area erzeugt werden. Bitte warten Sie, bis er beendet ist."},
};
const TsmlMsgLangRes Messages("TAddAreaAssistant", Texts);

// The name check in the constructor trims the text the same way, so the name that is checked is
// the name that is created.
QString NameOf(const QLineEdit* edit) { return edit->text().trimmed(); }

}  // namespace

TAddAreaAssistant::TAddAreaAssistant(TAreaList& areas, const TLinkList& links, QWidget* parent)
    : TAssistant(parent), areas_(areas), links_(links) {
  setObjectName(QStringLiteral("AddAreaAssistant"));
  setWindowTitle(QStringLiteral("Assistent für das Erzeugen neuer Areas"));

  QWidget* intro = NewPage(QStringLiteral("Intro"));
  AddText(intro, QStringLiteral("LblIntro"), QStringLiteral("Dieser Assistent hilft Ihnen beim  Erzeugen von Areas. "));
  AddText(intro, QStringLiteral("LblHint"),
          QStringLiteral("Echoareas werden beim Import automatisch angelegt, wenn in den Optionen das Anlegen neuer "
                         "Areas eingeschaltet ist."));
  AddPage(intro);

  QWidget* name = NewPage(QStringLiteral("NameAndType"));
  AddText(name, QStringLiteral("LblName"), QStringLiteral("Name der Area:"));
  name_ = NewEdit(QStringLiteral("AreaName"), name);
  name->layout()->addWidget(name_);
  // The reason widget shows why a name is refused. PageComplete asks its Right() to decide whether
  // the name page may be left.
  nameReason_ = new TEntryReason(
      name_, [](const QString& text) { return AreaNameReason(CheckNewAreaName(text.trimmed().toStdU16String())); },
      name);
  name->layout()->addWidget(nameReason_);
  type_ = new QButtonGroup(name);
  type_->setObjectName(QStringLiteral("Type"));
  const std::pair<QString, QString> types[] = {{QStringLiteral("Echo"), QStringLiteral("Echoarea")},
                                               {QStringLiteral("Internal"), QStringLiteral("Interne Lagerarea")}};
  for (const auto& [objectName, text] : types) {
    auto* radio = new QRadioButton(text, name);
    radio->setObjectName(objectName);
    // Each button's id is the number of buttons added before it, so Echo gets 0 and Internal gets
    // 1. PageSkipped and CreateArea both test for id 1.
    type_->addButton(radio, type_->buttons().size());
    name->layout()->addWidget(radio);
  }
  AddPage(name);

  QWidget* uplink = NewPage(QStringLiteral("UplinkChoice"));
  AddText(uplink, QStringLiteral("LblUplink"), QStringLiteral("Über welche Verbindung wird die Area bezogen?"));
  uplink_ = new QComboBox(uplink);
  uplink_->setObjectName(QStringLiteral("Uplink"));
  uplink->layout()->addWidget(uplink_);
  AddPage(uplink);

  QWidget* ready = NewPage(QStringLiteral("Ready"));
  AddText(ready, QStringLiteral("LblReady"), QStringLiteral("Die Area kann nun erzeugt werden."));
  AddPage(ready);

  // The creating page has no content. Entering it runs CreateArea, which moves on to the done page
  // at once.
  AddPage(NewPage(QStringLiteral("Creating")));

  QWidget* done = NewPage(QStringLiteral("Done"));
  AddText(done, QStringLiteral("LblDone"),
          QStringLiteral("Die gewählte Area wurde erfolgreich erzeugt. Sie können den Assistenten jetzt schließen."));
  AddPage(done, true);

  // The stretch keeps each page's content at the top. The empty creating page gets none.
  for (QWidget* page : {intro, name, uplink, ready, done}) qobject_cast<QVBoxLayout*>(page->layout())->addStretch(1);
  connect(name_, &QLineEdit::textChanged, this, &TAddAreaAssistant::UpdateButtons);

  auto* lang = new TsmlFormLangRes(this, "TAddAreaAssistant");
  // The uplink list holds link names filled at run time, so it is left out of the form's
  // translated controls.
  lang->IgnoreControls = {QStringLiteral("Uplink")};
  // After a language change, the reasons shown beside entries are computed again in the new
  // language.
  lang->Retranslate = [this] { RefreshEntryReasons(this); };
  lang->Apply();
  // Leaving the ready page is refused while the callback reports running work. An unset callback
  // counts as no work.
  RefuseWhileBusy(
      ReadyPage, [this] { return workRunning_ && workRunning_(); },
      [] { return QString::fromStdU16String(Messages.Msg("MSG_WorkRunning")); });
  // The constructor also calls Restart, so the first showing starts from the same state as every
  // later one.
  Restart();
}

void TAddAreaAssistant::Restart() {
  name_->clear();
  type_->button(0)->setChecked(true);
  uplink_->clear();
  // The combo index equals the link index, and CreateArea passes it on to AddArea unchanged.
  for (int i = 0; i < links_.Count(); ++i) uplink_->addItem(QString::fromStdU16String(links_.Name(i)));
  // With no links, nothing is selected and the index is -1.
  uplink_->setCurrentIndex(links_.Count() > 0 ? 0 : -1);
  ShowFirstPage();
}

// Only the name page can hold up "Weiter >"; every other page counts as complete.
bool TAddAreaAssistant::PageComplete(int page) const { return page != NamePage || nameReason_->Right(); }

// Button id 1 is the internal area, which has no uplink to choose.
bool TAddAreaAssistant::PageSkipped(int page) const { return page == UplinkPage && type_->checkedId() == 1; }

void TAddAreaAssistant::PageEntered(int page) {
  if (page == CreatePage) CreateArea();
}

void TAddAreaAssistant::CreateArea() {
  // The trimmed name is encoded to CP1252 bytes. The file name is then derived from those bytes.
  const std::string name = EncodeCharset(NameOf(name_).toStdU16String(), meCP1252);
  const uint8_t type = type_->checkedId() == 1 ? AreaType::Internal : AreaType::Echomail;
  // When AddArea returns null, no signal is emitted.
  if (TArea* area = areas_.AddArea(name, SanitizeFileName(name), type, uplink_->currentIndex())) emit AreaAdded(area);
  // Called from within PageEntered, this leaves the creating page for the done page straight away.
  EnterPage(DonePage);
}
