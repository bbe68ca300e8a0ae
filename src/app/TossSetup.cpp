#include "app/TossSetup.h"

#include "app/SettingsModel.h"

TTossConfig TossConfigFrom(TSettingsModel& model, bool unprotected) {
  const TSettings& settings = model.Settings();
  TTossConfig config;
  config.Inbound = unprotected ? settings.Unprotected : settings.Inbound;
  config.Dupes = settings.DupesChoice();
  config.OnNewArea = settings.OnNewAreaChoice();
  config.Zone = static_cast<uint16_t>(settings.Zone);
  config.ProcessTics = settings.TicChoice() == TTicFiles::Process;
  config.SysopNames = settings.Names;
  config.ReportImport = settings.ReportImport;
  config.UnpackLimits.MaxTotalBytes = static_cast<uint64_t>(settings.MaxUnpackMB) << 20;
  if (const TNetLink* own = model.Uplinks().FirstActive()) config.ReportAddress = own->SysopAddress;
  return config;
}

TTossContext TossContextFrom(TSettingsModel& model) {
  TTossContext context;
  context.Areas = &model.Areas();
  context.Dupes = &model.Dupes();
  context.Packers = &model.Packers();
  TLinkList& uplinks = model.Uplinks();
  context.FindUplink = [&uplinks](const TFidoAddr& origin) { return uplinks.PositionOfPacketOrigin(origin); };
  context.SaveConfiguration = [&model] { model.SaveConfiguration(); };
  context.Arealists = &model.Arealists();
  return context;
}
