#pragma once
// An export's configuration and context taken from the live configuration,
// the same for the export window and for "harbinet scan": the outbound and
// the default zone, copies of the uplinks, the report setting, the area
// list, the model's duplicate checker, the export filters and the export
// packet processor.
#include "tosser/ExportRun.h"

class TSettingsModel;

// How long the export packet processor may run on one packet.
inline constexpr std::chrono::minutes ExportProcessorTimeLimit{5};

TExportConfig ExportConfigFrom(TSettingsModel& model);
// Refers to the model's area list, duplicate checker and packet processors;
// the model must outlive the export.
TExportContext ExportContextFrom(TSettingsModel& model);
