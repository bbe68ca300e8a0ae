#include "tosser/FilterAreaHost.h"

#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaListOwner.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/storage/NewAreaName.h"

std::string SaveOnOwnerThread(TAreaListOwner& owner, const std::function<void()>& save) {
  std::string error;
  owner.RunOnOwnerThread([&] {
    try {
      save();
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  return error;
}

TArea* TFilterAreaHost::FindArea(std::string_view name) { return areas_.FindByName(name); }

TArea* TFilterAreaHost::CreateArea(std::string_view name) {
  TArea* area = nullptr;
  owner_.RunOnOwnerThread(
      [&] { area = areas_.AddAreaSilently(std::string(name), MakeFileName(name), AreaType::Internal, -1); });
  if (area == nullptr) return nullptr;
  configurationChanged_ = true;
  if (created_) created_(*area);
  return area;
}

void TFilterAreaHost::RunOnOwnerThread(const std::function<void()>& change) {
  configurationChanged_ = true;
  owner_.RunOnOwnerThread(change);
}
