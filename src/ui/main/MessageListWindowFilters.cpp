// "Absender zukünftig filtern" and "Betreff zukünftig filtern".
#include "automation/FilterFromMessage.h"
#include "automation/FilterList.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/view/HeaderText.h"
#include "ui/common/MainTexts.h"
#include "ui/main/MessageListWindow.h"
#include "ui/tosser/ImportWindow.h"

void TMessageListWindow::FilterFromNowOn(bool bySubject) {
  if (!mail_ || !area_ || !importFilters_) return;
  if (ImportWindow() != nullptr && ImportWindow()->Running()) {
    notifier_->ShowInfo(MainText("Msg_FiltersInUse").toStdU16String());
    return;
  }
  const QString area = QString::fromStdU16String(TAreaList::ListName(area_->Name()));
  TFilter filter;
  if (bySubject) {
    const std::u16string subject = WithoutReplyMark(SubjectText(mail_->Header));
    // An empty subject criterion matches nothing.
    if (subject.empty()) return;
    const QString shown = QString::fromStdU16String(subject);
    if (!notifier_->AskYesNo(MainText("Msg_ConfirmFilterSubject", {shown}).toStdU16String())) return;
    filter = SubjectKillFilter(MainText("Msg_SubjectFilterName", {shown}).toStdU16String(), subject,
                               area.toStdU16String());
  } else {
    const std::u16string sender = FromText(mail_->Header);
    const QString shown = QString::fromStdU16String(sender);
    if (!notifier_->AskYesNo(MainText("Msg_ConfirmFilterSender", {shown}).toStdU16String())) return;
    filter = SenderKillFilter(MainText("Msg_SenderFilterName", {shown, area}).toStdU16String(), sender,
                              area.toStdU16String());
  }
  importFilters_->AddFilter(filter);
  SaveConfiguration();
}
