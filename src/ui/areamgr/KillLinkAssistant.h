#pragma once
// The assistant that removes an uplink ("Assistent für das Löschen einer
// Verbindung"). It lists the echomail areas the uplink feeds and either
// keeps them without an uplink or deletes them (an area in use is reported
// and kept; the area shown in the main window is released first). The
// uplink is removed, which closes its properties window, only when no
// echomail area refers to it any more; otherwise the page "Failed" says
// why. Nothing is changed while an import runs: "Weiter >" on the list
// then says so and stays.
//
// Modal (exec()); exec() returns QDialog::Accepted when it was closed with
// "Schließen". When the last uplink went, LinkListEmptied asks the opener
// to open the add-link assistant.
#include "ui/areamgr/AreaAssistantHooks.h"
#include "ui/areamgr/Assistant.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QRadioButton;
class TAreaList;
class TLinkList;
class TNetLink;

class TKillLinkAssistant : public TAssistant {
  Q_OBJECT
public:
  // `link` is in `links`; the lists must outlive the window.
  TKillLinkAssistant(TNetLink& link, TLinkList& links, TAreaList& areas, TAreaReleaseHooks hooks,
                     QWidget* parent = nullptr);

signals:
  void LinkListEmptied();

protected:
  void PageEntered(int page) override;

private:
  enum { IntroPage, ListPage, RunningPage, ReportPage, FailedPage };
  void Retranslate();
  void Run();

  TNetLink* link_;  // null once removed
  TLinkList& links_;
  TAreaList& areas_;
  TAreaReleaseHooks hooks_;

  QLabel* caption_;
  QListWidget* list_;
  QRadioButton* keep_;
  QProgressBar* progress_;
};
