#pragma once
// The user's side of area list recognition: an uplink's layout for one
// robot read and changed, the robot a message's sender is, the robot's
// titles extended, and an area list read from a file. A list file that
// cannot be read whole is an error naming it, never a shorter list.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "areamgr/AreaListParse.h"
#include "areamgr/AreaManager.h"

class TLinkList;
class TMail;
class TNetLink;

// The layout of the uplink's AreaFix (echo) or FileScan (file) lists.
TAreaListLayout RobotLayout(const TNetLink& link, TAreaKind kind);
void SetRobotLayout(TNetLink& link, TAreaKind kind, const TAreaListLayout& layout);

// The first line, from the top, in which the layout finds an area name.
std::optional<size_t> FirstListedLine(const std::vector<std::u16string>& lines, const TAreaListLayout& layout);

// The uplink a message used as an area list belongs to: the first (active
// or not) whose uplink address is the sender's and own address the
// receiver's; -1 when none is.
int ArealistUplink(const TLinkList& links, const TMail& mail);
// The robot whose sender name `sender` is (AreaFix wins when both are);
// none when it is neither.
std::optional<TAreaKind> RobotOfSender(const TNetLink& link, const std::u16string& sender);
void SetRobotSender(TNetLink& link, TAreaKind kind, const std::u16string& sender);
// Whether the robot's titles hold `subject` (case ignored).
bool HasRobotTitle(const TNetLink& link, TAreaKind kind, const std::u16string& subject);
// Adds `subject` to the robot's titles (when missing) and sorts them.
void AddRobotTitle(TNetLink& link, TAreaKind kind, const std::u16string& subject);

// The lines of a list file decoded from `charset`; throws EIoError naming
// the file when it cannot be opened or read.
std::vector<std::u16string> ReadAreaListFile(const std::filesystem::path& file, uint8_t charset);
