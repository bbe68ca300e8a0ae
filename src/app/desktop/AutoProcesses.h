#pragma once
// The message base's upkeep at the desktop program's start and end, as the
// "Tosser" settings `Optimize` and `Maintain` ask for it:
// - at start, a due optimisation runs without its window (maintenance
//   follows it when that is due at start too); otherwise a due maintenance
//   runs with its window shown;
// - at end, a due optimisation is shown (the one from the start, if it still
//   runs, else a new one), followed by maintenance when that was to follow
//   or is due at end; otherwise a due maintenance starts, shown, unless one
//   runs; then the program waits, serving window events, until neither run
//   is left. A run from the start is always waited for. The windows of these
//   runs close themselves; the end waits for the runs, never for a window.
// Both run on the user-interface thread of the desktop program.
#include <vector>

#include "core/SettingChoices.h"

class QWidget;
class TArea;

void StartUpkeepAtStart(const std::vector<TArea*>& areas, TRunWhen optimize, TRunWhen maintain, QWidget* owner);
void RunUpkeepAtEnd(const std::vector<TArea*>& areas, TRunWhen optimize, TRunWhen maintain, QWidget* owner);
// Serves window events until no optimisation or maintenance runs (also
// one the user started); a run asked to stop ends before its next area.
void WaitForUpkeep();
