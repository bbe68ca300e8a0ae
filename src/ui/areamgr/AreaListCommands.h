#pragma once
// The flows that take an area list in by hand:
// - a message used as area list ("Als Arealiste verwenden"): the uplink is
//   the one whose addresses the message goes between; the robot is the one
//   the sender is, or the one the user names; the subject becomes one of
//   the robot's titles only when the user agrees (from then on the robot's
//   mail with that subject is taken in by the import and not shown); the
//   calibration dialog then reads the areas;
// - a list file ("Arealiste hinzufügen ..."), read whole in its character
//   set; a file that cannot be read is an error naming it;
// - one area typed ("Neu ...").
// Each tells how many areas are new. `changed` runs when an uplink changed.
#include <functional>

class QWidget;
class TAreaManager;
class TLinkList;
class TMail;
class TUserNotifier;

void UseMailAsAreaList(QWidget* parent, const TMail& mail, const TLinkList& links, TAreaManager& echo,
                       TAreaManager& file, TUserNotifier& notifier, const std::function<void()>& changed);
void AddAreaListFile(QWidget* parent, TAreaManager& manager, const TLinkList& links, int defaultCharset,
                     TUserNotifier& notifier, const std::function<void()>& changed);
void AddAreaByHand(QWidget* parent, TAreaManager& manager, const TLinkList& links, TUserNotifier& notifier);
