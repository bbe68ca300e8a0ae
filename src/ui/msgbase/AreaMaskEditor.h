#pragma once
// Opens the editing window of one of an area's two search requests, one
// window per area and mask: the display mask captioned "Anzeigefilter der
// Area %s", the maintenance mask "Löschmaske der Area %s". What the user
// applies is stored in the area's settings at once, then `applied` runs
// (the message list refilters through it).
#include <functional>

class QWidget;
class TArea;
class TAreaList;
class TSrchMaskProperties;

enum class TAreaMask { Display, Maintenance };

TSrchMaskProperties* EditAreaMask(TArea& area, TAreaMask mask, QWidget* owner,
                                  std::function<void()> applied = {});
// The same for the prototype of `areas`, whose masks new areas take over.
TSrchMaskProperties* EditPrototypeMask(TAreaList& areas, TAreaMask mask, QWidget* owner);
