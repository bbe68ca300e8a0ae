#pragma once
// The filter host of a run that stores into the area list (the import or
// the export): areas are found in the list, made on the owner's thread as
// internal areas, and every other change the filters ask for runs there too.
#include <functional>
#include <string>

#include "tosser/TossSteps.h"

class TAreaList;
class TAreaListOwner;

// Runs `save` (the configuration's write) on `owner`'s thread; the error's
// text, empty when it was written.
std::string SaveOnOwnerThread(TAreaListOwner& owner, const std::function<void()>& save);

class TFilterAreaHost : public TFilterHost {
public:
  // `created` hears of each area made for the filters (on the run's thread).
  TFilterAreaHost(TAreaList& areas, TAreaListOwner& owner, std::function<void(TArea&)> created)
      : areas_(areas), owner_(owner), created_(std::move(created)) {}

  TArea* FindArea(std::string_view name) override;
  TArea* CreateArea(std::string_view name) override;
  void RunOnOwnerThread(const std::function<void()>& change) override;
  // Whether the filters made an area or changed the address book: the
  // configuration then needs writing.
  bool ConfigurationChanged() const { return configurationChanged_; }

private:
  TAreaList& areas_;
  TAreaListOwner& owner_;
  std::function<void(TArea&)> created_;
  bool configurationChanged_ = false;
};
