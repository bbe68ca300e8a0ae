#include "ui/main/MainSearch.h"

#include <QTextBrowser>

#include "core/UserNotifier.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/SARForm.h"
#include "ui/common/TextSearch.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/SearchAssistant.h"

TMainSearch::TMainSearch(TMessageListWindow& window, TAreaList& areas, QTextBrowser& reading)
    : QObject(&window), window_(window), areas_(areas), reading_(reading) {}

TMainSearch::~TMainSearch() { delete assistant_; }

TSearchAssistent& TMainSearch::Assistant() {
  if (!assistant_) {
    // Without a parent window: a dialog with one would stay above it.
    assistant_ = new TSearchAssistent(areas_);
    assistant_->OnOpen = [this](const TSearchHit& hit) { OpenHit(hit); };
    assistant_->AreaName = [this](const TArea& area) { return window_.AreaDisplayName(&area); };
    assistant_->move(window_.frameGeometry().center() - assistant_->rect().center());
  }
  return *assistant_;
}

bool TMainSearch::Searching() const { return assistant_ && assistant_->Searching(); }

void TMainSearch::ShowAssistant(const std::vector<std::string>& areas) { Assistant().ShowFor(areas); }

void TMainSearch::OpenHit(const TSearchHit& hit) {
  TArea* area = areas_.FindByName(hit.AreaName);
  int index = -1;
  if (area) {
    TOpenArea open(*area);
    if (open) index = FindMessage(*area, hit.Key, hit.Index);
  }
  if (index < 0) {
    window_.Notifier().ShowInfo(
        TSearchAssistent::Msg("Msg_MessageGone", {hit.Subject, TAreaList::ListName(hit.AreaName)}).toStdU16String());
    return;
  }
  if (window_.CurrentArea() != area) window_.SelectArea(area);
  window_.GotoMessage(index);
  window_.raise();
  window_.activateWindow();
}

void TMainSearch::FindInMessage() {
  if (!findDialog_) {
    findDialog_ = new TSARForm(&window_);
    findDialog_->SetMode(TSARForm::TMode::Search);
    findDialog_->OnFindNext = [this] {
      lastText_ = findDialog_->SearchText();
      lastOptions_ = findDialog_->Options();
      FindNext();
    };
  }
  findDialog_->SetSearchText(lastText_.value_or(QString()));
  findDialog_->SetOptions(lastOptions_);
  findDialog_->show();
  findDialog_->raise();
  findDialog_->activateWindow();
}

void TMainSearch::ContinueSearch() {
  if (!lastText_ || lastText_->isEmpty()) {
    FindInMessage();
    return;
  }
  FindNext();
}

void TMainSearch::FindNext() {
  FindNextIn(TTextTarget::Of(&reading_), *lastText_, lastOptions_, [this] {
    return window_.Notifier().AskYesNo(TSARForm::Msg("Msg_SearchTextEnd").toStdU16String());
  });
}
