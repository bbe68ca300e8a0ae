#include "msgbase/compose/UplinkChoice.h"

#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"

std::optional<TDraftUplink> AreaUplink(const TArea& area, const TUplinkSource& uplinks) {
  return uplinks.At(area.Settings().Uplink);
}

std::optional<TDraftUplink> AnswerUplink(const TMail& mail, TFidoAddr address, const TUplinkSource& uplinks) {
  return uplinks.BestMatch(mail.IsEchomail() ? address : mail.Header.DestAddr);
}
