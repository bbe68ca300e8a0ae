#include "app/ProfileLock.h"

#include <ostream>

#include "app/ConsoleText.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_HeldByDesktop", u"das Programmfenster von Harbinet (PID %s)"},
    {"MSG_HeldBySession", u"eine angenommene Sitzung mit %s (PID %s)"},
    {"MSG_HeldByCommand", u"der Befehl \"harbinet %s\" (PID %s)"},
    {"MSG_HeldByOther", u"ein anderes Harbinet (PID %s)"},
    {"MSG_HeldByUnknown", u"ein anderes Harbinet"},
    {"MSG_Waiting", u"warte bis zu %s s, bis %s endet"},
};
const TsmlMsgLangRes Messages("TProfileLock", Texts);

constexpr std::string_view CommandKind = "command ", SessionKind = "session ";

std::string Described(const TInstanceLock::THolder& holder, bool desktop) {
  const std::string pid = std::to_string(holder.Pid);
  if (holder.Pid <= 0) return ConsoleText(Messages, "MSG_HeldByUnknown");
  if (desktop) return ConsoleText(Messages, "MSG_HeldByDesktop", {pid});
  if (holder.What.starts_with(SessionKind))
    return ConsoleText(Messages, "MSG_HeldBySession", {holder.What.substr(SessionKind.size()), pid});
  if (holder.What.starts_with(CommandKind))
    return ConsoleText(Messages, "MSG_HeldByCommand", {holder.What.substr(CommandKind.size()), pid});
  return ConsoleText(Messages, "MSG_HeldByOther", {pid});
}
}  // namespace

std::string CommandHolder(const std::string& command) { return std::string(CommandKind) + command; }
std::string SessionHolder(const std::string& address) { return std::string(SessionKind) + address; }

std::string ProfileHolderText(const TProfile& profile) {
  if (TInstanceLock::Held(profile.DesktopLockFile()))
    return Described(TInstanceLock::HolderOf(profile.DesktopLockFile()), true);
  return Described(TInstanceLock::HolderOf(profile.LockFile()), false);
}

TInstanceLock::TResult TakeProfile(TInstanceLock& lock, const TProfile& profile, std::chrono::milliseconds wait,
                                   std::stop_token stop, const std::string& holder, std::ostream& err) {
  TInstanceLock::TResult result = lock.Acquire(profile.LockFile());
  if (result == TInstanceLock::TResult::AlreadyRunning && wait.count() > 0 && !stop.stop_requested()) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    ErrorLine(err, ConsoleText(Messages, "MSG_Waiting", {std::to_string(seconds), ProfileHolderText(profile)}));
    result = lock.Acquire(profile.LockFile(), wait, stop);
  }
  if (result == TInstanceLock::TResult::Acquired) lock.SetHolder(holder);
  return result;
}
