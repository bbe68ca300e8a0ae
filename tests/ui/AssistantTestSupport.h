#pragma once
// What the assistant tests share: a message base with an echo area for each
// of two uplinks, the lists wired as the settings model wires them, the
// messages the engine gave the user, and stepping through pages.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStackedWidget>

#include "TempDir.h"
#include "UiTestHelpers.h"
#include "areamgr/LinkList.h"
#include "core/Settings.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "mailer/MBList.h"
#include "msgbase/storage/AreaList.h"

// The engine's error boxes, kept for the test.
class TNoticeLog : public TUserNotifier {
public:
  TNoticeLog() { SetUserNotifier(this); }
  ~TNoticeLog() override { SetUserNotifier(nullptr); }
  void ShowError(const std::u16string& text) override { Errors.push_back(text); }
  std::vector<std::u16string> Errors;
};

class TAssistantSubject {
public:
  TAssistantSubject() {
    areas.Load(TWinRegistry(), dir.Path(), 0, 2);
    for (const char16_t* name : {u"Fidonet", u"Othernet"}) {
      auto link = TLinkList::NewDefaultLink();
      link->Name = name;
      links.AddLink(std::move(link));
    }
    links.OnItemDeleted = [this](int index) { areas.UplinkDeleted(index); };
    fido = areas.AddAreaSilently("FIDO.GER", "", AreaType::Echomail, 0);
    other = areas.AddAreaSilently("OTHER.ECHO", "", AreaType::Echomail, 1);
    fido2 = areas.AddAreaSilently("FIDO.TEST", "", AreaType::Echomail, 0);
  }

  TTempDir dir;
  TAreaList areas;
  TLinkList links;
  TMBList mailboxes;
  TSettings settings;
  TNoticeLog notices;
  TArea* fido = nullptr;
  TArea* other = nullptr;
  TArea* fido2 = nullptr;
};

inline bool NextEnabled(QWidget* w) { return Child<QPushButton>(w, "BtnNext")->isEnabled(); }
inline void Next(QWidget* w) { Click(w, "BtnNext"); }
// The object name of the page shown.
inline QString PageShown(QWidget* w) {
  auto* pages = w->findChild<QStackedWidget*>(QStringLiteral("Pages"));
  return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}
// Only "Schließen" is offered.
inline bool OnlyCloseOffered(QWidget* w) {
  for (const char* name : {"BtnBack", "BtnNext", "BtnCancel"})
    if (Child<QPushButton>(w, name)->isVisibleTo(w)) return false;
  return Child<QPushButton>(w, "BtnClose")->isVisibleTo(w);
}
