#pragma once
// What the assistants that remove uplinks or areas ask of the rest of the
// program. Any hook may be empty; an empty WorkRunning counts as "nothing
// runs". ReleaseArea is called with every area just before it is deleted;
// the main window acts only for the area it shows. An area still shown
// (or open anywhere else) counts as in use and is kept.
#include <functional>

class TArea;

struct TAreaReleaseHooks {
  std::function<void(TArea*)> ReleaseArea;  // the main window stops showing this area (selects NETMAIL) before it is deleted
  std::function<bool()> WorkRunning;        // true while an import runs: deleting is refused with a message
  std::function<void()> AreasChanged;       // the main window rebuilds its folder tree
};
