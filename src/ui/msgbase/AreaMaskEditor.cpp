#include "ui/msgbase/AreaMaskEditor.h"

#include <QPointer>
#include <map>
#include <string_view>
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

// The window of `mask` of the settings that `get` reads and `set` stores,
// one per `object` (an area or a prototype) and mask.
TSrchMaskProperties* EditMask(const void* object, std::string_view name, TAreaMask mask, QWidget* parent,
                              std::function<TAreaSettings()> get, std::function<void(const TAreaSettings&)> set,
                              std::function<void()> applied) {
  static std::map<std::pair<const void*, TAreaMask>, QPointer<TSrchMaskProperties>> open;
  QPointer<TSrchMaskProperties>& window = open[{object, mask}];
  if (!window) {
    TAreaSettings settings = get();
    const TSearchRequest defaults = mask == TAreaMask::Display ? DisplayMaskRequest() : MaintenanceMaskRequest();
    const TSearchRequest request = RequestFromStoredKey(MaskOf(settings, mask), defaults);
    const std::u16string caption = Messages.Format(mask == TAreaMask::Display ? "Filter_Caption" : "Caption_MaintainMask",
                                                   {TAreaList::ListName(name)});
    window = new TSrchMaskProperties(request, QString::fromStdU16String(caption), parent);
    QObject::connect(window, &TSrchMaskProperties::Applied, window,
                     [mask, get = std::move(get), set = std::move(set),
                      applied = std::move(applied)](const TSearchRequest& changed) {
                       TAreaSettings s = get();
                       MaskOf(s, mask) = StoredKeyFromRequest(MaskOf(s, mask), changed);
                       set(s);
                       if (applied) applied();
                     });
  }
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
}  // namespace

TSrchMaskProperties* EditAreaMask(TArea& area, TAreaMask mask, QWidget* owner, std::function<void()> applied) {
  return EditMask(
      &area, area.Name(), mask, owner, [&area] { return area.Settings(); },
      [&area](const TAreaSettings& s) { area.SetSettings(s); }, std::move(applied));
}

TSrchMaskProperties* EditPrototypeMask(TAreaList& areas, TAreaMask mask, QWidget* owner) {
  return EditMask(
      &areas.Prototype(), areas.Prototype().Name, mask, owner, [&areas] { return areas.Prototype().Settings; },
      [&areas](const TAreaSettings& s) { areas.SetPrototypeSettings(s); }, {});
}
