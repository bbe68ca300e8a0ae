#include "app/SettingsModel.h"

#include <utility>

namespace {
// One-time upgrade markers that record the message base format and the
// packer upgrade; this program has those integrated from the start.
constexpr const char* FormatMarkers[] = {"Packed Bodys", "Enhanced Headers"};
constexpr const char* PackerMarkers[] = {"Standard Packers", "Integrated UnZIP", "Integrated UnARJ",
                                         "Integrated UnLHA", "Integrated UnRAR", "Integrated Packers"};
}  // namespace

TSettingsModel::TSettingsModel(TProfile profile) : profile_(std::move(profile)) {}

void TSettingsModel::LoadSettings() {
  registry_.Load(profile_.ConfigFile());
  settings_.LoadTosser(registry_);
  settings_.LoadPaths(registry_, profile_.ProgramDir());
  settings_.LoadGateway(registry_);
  settings_.LoadFonts(registry_);
  settings_.LoadNames(registry_);
  settings_.LoadAutomatic(registry_);
  settings_.LoadDisplay(registry_);
  settings_.LoadReport(registry_);
  settings_.LoadLanguage(registry_);
  for (const char* marker : FormatMarkers) SetUpdateMarker(registry_, marker);
}

void TSettingsModel::SaveSettings() {
  settings_.SaveDisplayLanguage(registry_);
  settings_.SaveNames(registry_);
  settings_.SaveFonts(registry_);
  settings_.SavePaths(registry_);
  settings_.SaveReport(registry_);
  settings_.SaveAutomatic(registry_);
  settings_.SaveTosser(registry_);
  settings_.SaveDisplayColours(registry_);
  settings_.SaveGateway(registry_);
  for (const char* marker : PackerMarkers) SetUpdateMarker(registry_, marker);
  registry_.Save(profile_.ConfigFile());
}
