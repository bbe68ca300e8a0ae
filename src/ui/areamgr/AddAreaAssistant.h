#pragma once
// The assistant that makes a new area ("Assistent für das Erzeugen neuer
// Areas"): its name, its type ("Echoarea" or "Interne Lagerarea") and, for
// an echo area, its uplink; then the area list adds it (with its file name
// made from the name) and AreaAdded tells which area came. A name that
// cannot name an area keeps "Weiter >" disabled with the reason beside it;
// a name that an area has already is refused by the area list with its own
// message, and the last page follows all the same.
//
// One window serves the whole run: Restart shows it on its first page with
// an empty name, "Echoarea" and the first uplink chosen. While work runs
// that reads the area list (SetWorkRunning), "Weiter >" on the page before
// the area is made says so and stays.
#include <functional>

#include "ui/areamgr/Assistant.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class TArea;
class TAreaList;
class TEntryReason;
class TLinkList;

class TAddAreaAssistant : public TAssistant {
  Q_OBJECT
public:
  // The lists must outlive the window.
  TAddAreaAssistant(TAreaList& areas, const TLinkList& links, QWidget* parent = nullptr);
  void Restart();
  void SetWorkRunning(std::function<bool()> workRunning) { workRunning_ = std::move(workRunning); }

signals:
  void AreaAdded(TArea* area);

protected:
  void PageEntered(int page) override;
  bool PageComplete(int page) const override;
  bool PageSkipped(int page) const override;

private:
  enum { IntroPage, NamePage, UplinkPage, ReadyPage, CreatePage, DonePage };
  void CreateArea();

  TAreaList& areas_;
  const TLinkList& links_;
  std::function<bool()> workRunning_;

  QLineEdit* name_;
  TEntryReason* nameReason_;
  QButtonGroup* type_;
  QComboBox* uplink_;
};
