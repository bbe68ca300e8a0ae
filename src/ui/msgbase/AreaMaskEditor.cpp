#include "ui/msgbase/AreaMaskEditor.h"

#include <QPointer>
#include <map>
#include <utility>

#include "core/MsgLangRes.h"
#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaList.h"
#include "ui/msgbase/SrchMaskProperties.h"

namespace {
const TMsgText Texts[] = {
    {"Filter_Caption", u"Anzeigefilter der Area %s"},
    {"Caption_MaintainMask", u"Löschmaske der Area %s"},
};
const TsmlMsgLangRes Messages("TAreaMaskEditor", Texts);

TStoredKey& MaskOf(TAreaSettings& settings, TAreaMask mask) {
  return mask == TAreaMask::Display ? settings.Masks.DisplayMask : settings.Masks.MaintenanceMask;
}
}  // namespace

TSrchMaskProperties* EditAreaMask(TArea& area, TAreaMask mask, QWidget* owner, std::function<void()> applied) {
  static std::map<std::pair<const TArea*, TAreaMask>, QPointer<TSrchMaskProperties>> open;
  QPointer<TSrchMaskProperties>& window = open[{&area, mask}];
  if (!window) {
    TAreaSettings settings = area.Settings();
    const TSearchRequest defaults = mask == TAreaMask::Display ? DisplayMaskRequest() : MaintenanceMaskRequest();
    const TSearchRequest request = RequestFromStoredKey(MaskOf(settings, mask), defaults);
    const std::u16string caption = Messages.Format(mask == TAreaMask::Display ? "Filter_Caption" : "Caption_MaintainMask",
                                                   {TAreaList::ListName(area.Name())});
    window = new TSrchMaskProperties(request, QString::fromStdU16String(caption), owner);
    QObject::connect(window, &TSrchMaskProperties::Applied, window,
                     [&area, mask, applied = std::move(applied)](const TSearchRequest& changed) {
                       TAreaSettings s = area.Settings();
                       MaskOf(s, mask) = StoredKeyFromRequest(MaskOf(s, mask), changed);
                       area.SetSettings(s);
                       if (applied) applied();
                     });
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
