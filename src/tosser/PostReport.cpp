#include "tosser/PostReport.h"

#include "core/UserNotifier.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaListOwner.h"
#include "msgbase/text/CharsetNames.h"
#include "tosser/TossTexts.h"

TArea* PostReport(TAreaList& areas, const TReportMessage& report, TAreaListOwner& owner) {
  TArea* area = areas.FindByName("REPORT");
  if (area == nullptr) {
    owner.RunOnOwnerThread([&] { area = &areas.ReportArea(); });
  }
  if (area == nullptr) {
    UserNotifier().ShowError(TossText("MSG_AreaMissing", {u"REPORT"}));
    return nullptr;
  }
  THBMail builder;
  builder.TargetArea = TTargetArea{area->Name(), false};
  builder.OrigAddr = report.Address;
  builder.FromName = report.From;
  builder.ToName = report.To;
  builder.Subject = report.Subject;
  builder.OriginText = report.Origin;
  builder.WithOrigin = !report.Origin.empty();
  builder.WithTear = false;
  builder.WithPid = false;
  builder.WithSeenBy = true;
  builder.Charset = meUTF8;
  builder.Status = report.Read ? 0 : MailStatus::Unread;
  builder.Lines = report.Lines;
  std::unique_ptr<TMail> mail = builder.Build();
  bool stored = false;
  {
    TAreaLockGuard lock(*area, true, ReportLockDeadline);
    if (lock.OwnsLock()) {
      area->AddMessage(std::move(mail));
      stored = area->Flush(false);
    }
  }
  if (!stored) UserNotifier().ShowError(TossText("MSG_StoreErr", {TAreaList::ListName(area->Name())}));
  owner.AreaStored(*area);
  return area;
}
