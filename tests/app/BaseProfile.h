#pragma once
// A profile that has been started before (its language, German, is stored)
// with the fixed areas in its message base "Msgbase". A test adds echomail
// areas and fills them, then writes the configuration with Save.
#include <filesystem>
#include <functional>

#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"

struct TBaseProfile {
  explicit TBaseProfile(std::filesystem::path home) : Home(std::move(home)) {
    Store.WriteString("Display", "Language", "Deutsch");
    std::filesystem::create_directories(Home / "Msgbase");
    Areas.Load(Store, Home / "Msgbase/", 0, 2);
  }

  // The new echomail area `name`, with the settings `change` makes.
  TArea& AddEcho(const char* name, const std::function<void(TAreaSettings&)>& change = {}) {
    TArea& area = *Areas.AddAreaSilently(name, name, AreaType::Echomail, -1);
    TAreaSettings settings = area.Settings();
    if (change) change(settings);
    area.SetSettings(settings);
    return area;
  }

  void Save() {
    Areas.Save(Store);
    Store.Save(Home / "harbinet.reg");
  }

  std::filesystem::path Home;
  TWinRegistry Store;
  TAreaList Areas;
};
