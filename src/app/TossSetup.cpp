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
  context.FindUplink = [&uplinks](const TFidoAddr& origin) {
    for (int i = 0; i < uplinks.Count(); ++i) {
      const TFidoAddr& uplink = uplinks.Item(i)->UplinkAddress;
      if (uplink.Net == origin.Net && uplink.Node == origin.Node && (origin.Zone == 0 || uplink.Zone == origin.Zone))
        return i;
    }
    return -1;
  };
  context.SaveConfiguration = [&model] { model.SaveConfiguration(); };
  context.Arealists = &model.Arealists();
  return context;
}
