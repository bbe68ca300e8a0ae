#pragma once
// The assistant that deletes areas ("Assistent für das Löschen von
// Areas"): it lists the names it was given and deletes each area with its
// files, in order. A name without an area and an area in use (open or
// locked) are reported and passed over; the area the main window shows is
// released first. Then the main window rebuilds its folder tree. Nothing
// is deleted while an import runs: "Weiter >" on the list then says so and
// stays.
//
// Modal (exec()); exec() returns QDialog::Accepted when it was closed with
// "Schließen", QDialog::Rejected when cancelled before.
#include <QStringList>

#include "ui/areamgr/AreaAssistantHooks.h"
#include "ui/areamgr/Assistant.h"

class QProgressBar;
class TAreaList;

class TKillAreaAssistant : public TAssistant {
  Q_OBJECT
public:
  // `names` are the areas' names as the area list shows them.
  TKillAreaAssistant(QStringList names, TAreaList& areas, TAreaReleaseHooks hooks, QWidget* parent = nullptr);

protected:
  void PageEntered(int page) override;

private:
  enum { IntroPage, ListPage, RunningPage, ReportPage };
  void Run();

  QStringList names_;
  TAreaList& areas_;
  TAreaReleaseHooks hooks_;
  QProgressBar* progress_;
};
