#include "app/TossSetup.h"

#include "app/SettingsModel.h"
#include "tosser/TicImport.h"

TTossConfig TossConfigFrom(TSettingsModel& model, bool unprotected) {
  const TSettings& settings = model.Settings();
  TTossConfig config;
  config.Inbound = unprotected ? settings.Unprotected : settings.Inbound;
  config.Dupes = settings.DupesChoice();
  config.OnNewArea = settings.OnNewAreaChoice();
  config.FromUnprotected = unprotected;
  config.OnUnprotected = settings.UnprotectedAreaChoice();
  config.Zone = static_cast<uint16_t>(settings.Zone);
  config.ProcessTics = settings.TicChoice() == TTicFiles::Process;
  config.SysopNames = settings.Names;
  config.ReportImport = settings.ReportImport;
  config.UnpackLimits.MaxTotalBytes = static_cast<uint64_t>(settings.MaxUnpackMB) << 20;
  config.MaxNewAreas = settings.MaxNewAreas;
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
  context.Filters = &model.ImportSecretary();
  TTicConfig tics;
  tics.Filebase = model.Settings().Filebase;
  for (int i = 0; i < uplinks.Count(); ++i)
    tics.Uplinks.push_back({uplinks.Item(i)->UplinkAddress, uplinks.Item(i)->FileScan});
  context.Tics = std::make_shared<TTicImport>(std::move(tics));
  if (model.Settings().DiffChoice() == TListUpdateMode::AfterImport)
    context.AfterToss = std::make_shared<TListUpdateStep>(ListUpdateStepConfigFrom(model));
  return context;
}

TListUpdateStepConfig ListUpdateStepConfigFrom(TSettingsModel& model) {
  TListUpdateStepConfig lists;
  lists.Update = ListUpdateConfigFrom(model);
  lists.Packers = &model.Packers();
  lists.Areas = &model.Areas();
  lists.PostReport = model.Settings().ReportProcess;
  if (const TNetLink* own = model.Uplinks().FirstActive()) lists.ReportAddress = own->SysopAddress;
  return lists;
}

TListUpdateConfig ListUpdateConfigFrom(TSettingsModel& model) {
  const TSettings& settings = model.Settings();
  TListUpdateConfig config;
  config.Lists = ListsToCompile(model.Nodelists(), model.Pointlists(), settings.Zone);
  config.Inbound = settings.Inbound;
  config.ListDir = settings.FTSLists;
  config.IndexDir = settings.HBLists;
  config.Filebase = settings.Filebase;
  config.Limits = ListLimitsOf(settings);
  return config;
}
