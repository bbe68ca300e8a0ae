#pragma once
// What every message editor of a run works with: the lists of the settings
// model (read and changed only on the user-interface thread), the character
// set registry, the configuration store the window placement is kept in,
// and where its questions and notes go.
#include <QString>
#include <chrono>
#include <functional>

class TArea;
class TAreaList;
class TCharsetRegistry;
class TGroup;
class TLinkList;
class TNodelistLookup;
class TUserNotifier;
class TWinRegistry;
struct TSettings;

struct TEditorContext {
  TAreaList& Areas;
  const TLinkList& Uplinks;
  TCharsetRegistry& Charsets;
  TWinRegistry& Registry;
  const TSettings& Settings;
  TUserNotifier* Notifier = nullptr;
  // An area's name as the main window's folder tree shows it.
  std::function<QString(const TArea&)> AreaName;
  // How long a save waits for an area another process holds.
  std::chrono::milliseconds LockTimeout = std::chrono::minutes(1);
  // The nodelist the receiver lookup searches; none: the lookup is off.
  TNodelistLookup* Nodelist = nullptr;
  // The address book the contacts menus offer; none: the menus are off.
  const TGroup* Contacts = nullptr;
};
