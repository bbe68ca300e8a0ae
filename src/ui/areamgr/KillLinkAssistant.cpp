/*
 * Runs the modal wizard that takes one uplink out of the link list. The constructor builds the
 * intro, list, running, report and failed pages and fills the list with the echomail areas this
 * uplink feeds. Keeping is preselected over deleting. Entering the running page calls Run, which
 * handles each fed area in turn and then tries to remove the link. On failure Run goes to the
 * failed page. On success it clears link_, shows the report and signals when no uplink is left.
 * Retranslate reads link_, so it must stay valid until the removal succeeds.
 */
#include "ui/areamgr/KillLinkAssistant.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>

#include "areamgr/LinkList.h"
#include "areamgr/LinkRemoval.h"
#include "core/MsgLangRes.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaRemoval.h"
#include "ui/common/FormLangRes.h"

namespace {

// Message texts by key; each %s is filled from the Format arguments in order.
const TMsgText Texts[] = {
    {"MSG_UplinkAreas", u"Die Verbindung \"%s\" soll gelöscht werden. Das betrifft die folgenden Echoareas:"},
    {"MSG_AreaInUse", u"Die Area %s ist gerade in Benutzung und kann deshalb nicht gelöscht werden!"},
    {"MSG_WorkRunning", u"Während ein Import läuft, kann nichts gelöscht werden. Bitte warten Sie, bis er beendet ist."},
};
const TsmlMsgLangRes Messages("TKillLinkAssistant", Texts);

// Formats a message in the current language and converts the UTF-16 result to a QString.
QString Msg(std::string_view name, const std::vector<std::u16string>& args = {}) {
  return QString::fromStdU16String(Messages.Format(name, args));
}

// Appends the radio button to the page's layout, so page->layout() must already be set.
QRadioButton* AddRadio(QWidget* page, const QString& objectName, const QString& text) {
  auto* radio = new QRadioButton(text, page);
  radio->setObjectName(objectName);
  page->layout()->addWidget(radio);
  return radio;
}

}  // namespace

TKillLinkAssistant::TKillLinkAssistant(TNetLink& link, TLinkList& links, TAreaList& areas, TAreaReleaseHooks hooks,
                                       QWidget* parent)
    : TAssistant(parent), link_(&link), links_(links), areas_(areas), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("KillLinkAssistant"));
  setWindowTitle(QStringLiteral("Assistent für das Löschen einer Verbindung"));
  setModal(true);

  QWidget* intro = NewPage(QStringLiteral("Intro"));
  AddText(intro, QStringLiteral("LblIntro"), QStringLiteral("Dieser Assistent hilft Ihnen beim Löschen von Verbindungen. "));
  AddText(intro, QStringLiteral("LblWarning"),
          QStringLiteral("Sie können das Löschen einer Verbindung nicht rückgängig machen! "));
  AddPage(intro);

  QWidget* list = NewPage(QStringLiteral("List"));
  // The caption starts empty and Retranslate puts the uplink's name into it.
  caption_ = AddText(list, QString(), QString());
  list_ = new QListWidget(list);
  list_->setObjectName(QStringLiteral("Areas"));
  list->layout()->addWidget(list_);
  // Shows each fed area under its list name, so the entries match what the area list displays.
  for (TArea* area : UplinkEchoAreas(areas_, links_, link))
    list_->addItem(QString::fromStdU16String(TAreaList::ListName(area->Name())));
  keep_ = AddRadio(list, QStringLiteral("Keep"), QStringLiteral("Areas als inaktiv behalten"));
  AddRadio(list, QStringLiteral("Delete"), QStringLiteral("Areas endgültig löschen"));
  // Keeping is the default, so moving on without a choice never deletes an area.
  keep_->setChecked(true);
  AddPage(list);

  QWidget* running = NewPage(QStringLiteral("Running"));
  progress_ = AddProgress(running);
  AddPage(running);

  QWidget* report = NewPage(QStringLiteral("Report"));
  AddText(report, QStringLiteral("LblReport"),
          QStringLiteral("Die Verbindung wurde erfolgreich gelöscht. Sie können den Assistenten jetzt schließen."));
  AddPage(report, true);
  QWidget* failed = NewPage(QStringLiteral("Failed"));
  AddText(failed, QStringLiteral("LblFailed"),
          QStringLiteral("Die Verbindung konnte nicht gelöscht werden. Wahrscheinlich konnten Areas mit dieser "
                         "Verbindung nicht gelöscht werden, da sie momentan benutzt werden.            Sie können "
                         "den Assistenten jetzt schließen."));
  AddPage(failed, true);

  // The language resource is a child of the window and is destroyed with it.
  auto* lang = new TsmlFormLangRes(this, "TKillLinkAssistant");
  // The hook is assigned before Apply so that it is in place when the language is applied.
  lang->Retranslate = [this] { Retranslate(); };
  lang->Apply();
  // WatchRunning is tested before it is called because the hooks may leave it empty. The message
  // is built only when it is shown, so it uses the language current at that moment.
  RefuseWhileBusy(
      ListPage, [this] { return hooks_.WorkRunning && hooks_.WorkRunning(); },
      [] { return Msg("MSG_WorkRunning"); });
  ShowFirstPage();
}

void TKillLinkAssistant::Retranslate() {
  // After a successful removal link_ is null, so the caption is left as it was instead of reading
  // a removed link.
  if (link_) caption_->setText(Msg("MSG_UplinkAreas", {link_->Name}));
}

void TKillLinkAssistant::PageEntered(int page) {
  if (page == RunningPage) Run();
}

void TKillLinkAssistant::Run() {
  // The fed areas are looked up again here, so the run acts on the area list as it is now, not on
  // the list shown earlier.
  const std::vector<TArea*> fed = UplinkEchoAreas(areas_, links_, *link_);
  // The choice is read once, so all areas are treated the same way.
  const bool keep = keep_->isChecked();
  // The range has one step per area; with no fed areas it is 0 to 0 and the loop is skipped.
  progress_->setRange(0, static_cast<int>(fed.size()));
  int done = 0;
  for (TArea* area : fed) {
    if (keep) {
      KeepWithoutUplink(areas_, *area);
    } else {
      // The main window lets go of the area before it is removed.
      if (hooks_.ReleaseArea) hooks_.ReleaseArea(area);
      // The name is taken before RemoveArea, so the error message does not read the area after its
      // removal.
      const std::u16string name = TAreaList::ListName(area->Name());
      if (RemoveArea(areas_, *area) == TAreaRemoval::InUse)
        UserNotifier().ShowError(Messages.Format("MSG_AreaInUse", {name}));
    }
    progress_->setValue(++done);
  }
  // Only deleting calls AreasChanged, and it does so once after all areas, not once per area.
  if (!keep && hooks_.AreasChanged) hooks_.AreasChanged();
  // Removal fails while an area still refers to the link, for example one that was in use and
  // kept. The window then shows the failed page and link_ stays set.
  if (!RemoveUnusedLink(links_, areas_, *link_)) {
    EnterPage(FailedPage);
    return;
  }
  // Cleared so Retranslate no longer touches the removed link.
  link_ = nullptr;
  EnterPage(ReportPage);
  // The signal is sent only after the report page is shown, and only when this removal left the
  // list empty.
  if (links_.Count() == 0) emit LinkListEmptied();
}
