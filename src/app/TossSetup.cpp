#include "app/TossSetup.h"

#include "app/SettingsModel.h"

TTossConfig TossConfigFrom(TSettingsModel& model) {
  const TSettings& settings = model.Settings();
  TTossConfig config;
  config.Inbound = settings.Inbound;
  config.Dupes = settings.Dupes;
  config.OnNewArea = settings.OnNewArea;
  config.Zone = static_cast<uint16_t>(settings.Zone);
  config.ProcessTics = settings.TIC == 0;
  config.SysopNames = settings.Names;
  config.ReportImport = settings.ReportImport;
  if (const TNetLink* own = model.Uplinks().FirstActive()) config.ReportAddress = own->SysopAddress;
  return config;
}

TTossContext TossContextFrom(TSettingsModel& model) {
  TTossContext context;
  context.Areas = &model.Areas();
  context.Dupes = &model.Dupes();
  context.Packers = &model.Packers();
  TLinkList& uplinks = model.Uplinks();
  context.FindUplink = [&uplinks](const TFidoAddr& origin) {
    for (int i = 0; i < uplinks.Count(); ++i)
      if (uplinks.Item(i)->UplinkAddress == origin) return i;
    return -1;
  };
  return context;
}
