#include "app/ExportSetup.h"

#include "app/SettingsModel.h"

TExportConfig ExportConfigFrom(TSettingsModel& model) {
  const TSettings& settings = model.Settings();
  TExportConfig config;
  config.Outbound = settings.Outbound;
  config.Zone = static_cast<uint16_t>(settings.Zone);
  config.ReportExport = settings.ReportExport;
  const TLinkList& uplinks = model.Uplinks();
  for (int i = 0; i < uplinks.Count(); ++i) {
    const TNetLink& link = *uplinks.Item(i);
    config.Uplinks.push_back({link.Name, link.UplinkAddress, link.SysopAddress, link.Password, link.Active});
  }
  if (const TNetLink* own = uplinks.FirstActive()) config.ReportAddress = own->SysopAddress;
  return config;
}

TExportContext ExportContextFrom(TSettingsModel& model) {
  TExportContext context;
  context.Areas = &model.Areas();
  context.Dupes = &model.Dupes();
  context.Filters = &model.ExportSecretary();
  context.SaveConfiguration = [&model] { model.SaveConfiguration(); };
  const TPacketProcessors& processors = model.PacketProcessors();
  context.ProcessPacket = [&processors](const std::filesystem::path& packet, std::stop_token stop) {
    processors.LaunchPacketProcessor(TPacketDirection::Export, packet, std::move(stop),
                                     std::chrono::duration_cast<std::chrono::milliseconds>(ExportProcessorTimeLimit));
  };
  return context;
}
