/*
 * Guides the user through deleting the areas named in names_, over four pages: an intro with a
 * warning, the list of names, a page that runs the deletion, and a final report page. Entering the
 * running page calls Run. Run looks up each name, lets the hooks release the area, removes it and
 * advances the progress bar. It then calls AreasChanged and moves on to the report page by itself.
 * Leaving the list page is refused while hooks_.WorkRunning reports an import.
 */
#include "ui/areamgr/KillAreaAssistant.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/MsgLangRes.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaRemoval.h"
#include "ui/common/FormLangRes.h"

namespace {

const TMsgText Texts[] = {
    {"MSG_AreaNotFound", u"Konnte Area %s nicht finden!"},
    {"MSG_AreaInUse", u"Die Area %s ist in Benutzung und kann nicht gelöscht werden!"},
    {"MSG_WorkRunning", u"Während ein Import läuft, kann nichts gelöscht werden. Bitte warten Sie, bis er beendet ist."},
};
const TsmlMsgLangRes Messages("TKillAreaAssistant", Texts);

}  // namespace

TKillAreaAssistant::TKillAreaAssistant(QStringList names, TAreaList& areas, TAreaReleaseHooks hooks, QWidget* parent)
    : TAssistant(parent), names_(std::move(names)), areas_(areas), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("KillAreaAssistant"));
  setWindowTitle(QStringLiteral("Assistent für das Löschen von Areas"));
  setModal(true);

  QWidget* intro = NewPage(QStringLiteral("Intro"));
  AddText(intro, QStringLiteral("LblIntro"), QStringLiteral("Dieser Assistent hilft Ihnen beim  Löschen von Areas. "));
  AddText(intro, QStringLiteral("LblWarning"),
          QStringLiteral("Sie können das Löschen einer Area nicht rückgängig machen! Überlegen sie also genau, bevor "
                         "sie Areas löschen. Sie verlieren dabei alle in den jeweiligen Areas gespeicherten Mails!"));
  AddPage(intro);

  QWidget* list = NewPage(QStringLiteral("List"));
  AddText(list, QStringLiteral("LblList"), QStringLiteral("Die folgenden Bretter sind zum Löschen markiert:"));
  auto* names_list = new QListWidget(list);
  names_list->setObjectName(QStringLiteral("Names"));
  names_list->addItems(names_);
  list->layout()->addWidget(names_list);
  AddPage(list);

  QWidget* running = NewPage(QStringLiteral("Deleting"));
  AddText(running, QStringLiteral("LblRunning"), QStringLiteral("Die Bretter werden gelöscht ..."));
  progress_ = AddProgress(running);
  AddPage(running);

  QWidget* report = NewPage(QStringLiteral("Report"));
  AddText(report, QStringLiteral("LblReport"),
          QStringLiteral("Die gewählten Areas wurdem bearbeitet. Sie können den Assistenten jetzt schließen."));
  AddPage(report, true);

  auto* lang = new TsmlFormLangRes(this, "TKillAreaAssistant");
  // The list holds area names, which are not translated.
  lang->IgnoreControls = {QStringLiteral("Names")};
  lang->Apply();
  // An empty WorkRunning hook counts as nothing running, so the list page can then always be left.
  RefuseWhileBusy(
      ListPage, [this] { return hooks_.WorkRunning && hooks_.WorkRunning(); },
      [] { return QString::fromStdU16String(Messages.Msg("MSG_WorkRunning")); });
  ShowFirstPage();
}

void TKillAreaAssistant::PageEntered(int page) {
  // This runs while working_ is set, so every button is disabled and cancelling is ignored during
  // the deletion.
  if (page == RunningPage) Run();
}

void TKillAreaAssistant::Run() {
  progress_->setRange(0, static_cast<int>(names_.size()));
  int done = 0;
  for (const QString& name : names_) {
    // A name that is not found is reported and still counted, so the progress bar always reaches
    // names_.size().
    TArea* area = areas_.FindByListName(name.toStdU16String());
    if (!area) {
      UserNotifier().ShowError(Messages.Format("MSG_AreaNotFound", {name.toStdU16String()}));
    } else {
      // The release hook runs before the removal. An area that is still in use afterwards is
      // reported and left in the list.
      if (hooks_.ReleaseArea) hooks_.ReleaseArea(area);
      if (RemoveArea(areas_, *area) == TAreaRemoval::InUse)
        UserNotifier().ShowError(Messages.Format("MSG_AreaInUse", {name.toStdU16String()}));
    }
    progress_->setValue(++done);
  }
  // AreasChanged is called once after all names, even when no area was removed.
  if (hooks_.AreasChanged) hooks_.AreasChanged();
  // Because this nested EnterPage makes the report page current, the outer EnterPage skips its own
  // button update.
  EnterPage(ReportPage);
}
