#pragma once
// An import's configuration and context taken from the live configuration,
// the same for the import window and for "harbinet toss": the inbound and
// tosser settings, the sysop names, the area list, the model's duplicate
// checker, the packer list, the uplinks and the saving of the configuration
// (the whole configuration, so new areas are listed before their packets
// leave the inbound).
#include "tosser/ListUpdate.h"
#include "tosser/TossRun.h"

class TSettingsModel;

// `unprotected`: the inbound of callers without a password instead, its
// mail marked as such and making no areas.
TTossConfig TossConfigFrom(TSettingsModel& model, bool unprotected = false);
// Refers to the model's lists; the model must outlive the import. TIC files
// are filed into the file base (from the uplinks, with their FileScan
// passwords), and the nodelist update runs after every import unless the
// user starts it on command only ("Automatic" `Diff`).
TTossContext TossContextFrom(TSettingsModel& model);
// The nodelist update on the model's directories, lists and packers.
TListUpdateConfig ListUpdateConfigFrom(TSettingsModel& model);
// ... with its report into the model's REPORT area, as an import or the
// command "Nodelisten verarbeiten" runs it; refers to the model's lists.
TListUpdateStepConfig ListUpdateStepConfigFrom(TSettingsModel& model);
