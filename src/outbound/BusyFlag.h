#pragma once
// The busy flag of the common outbound layout: while a program writes or
// sends a node's outbound files it holds "nnnnoooo.bsy" in the node's zone
// directory. The flag is created exclusively, so of two programs (or two
// runs of this one) only one holds it; it names its holder (process id on
// the first line, host name on the second, a count that tells this
// process's flags apart on the third) and is removed when the holder
// is destroyed, or by RemoveAllHeld when a signal ends the process.
//
// A flag is stale, and taken over with a log line, when the process it
// names no longer runs on this host, or when it is older than AgeLimit
// (zero: never by age). A flag that names only a process id, as other
// mailers write it, counts as one of this host; a flag whose holder cannot
// be read is stale only by age. Taking over and removing happen under an
// advisory lock on the flag file and only while the path still names the
// file that was examined, so two takers never both succeed and a holder
// never removes a flag that is no longer its own.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

class TBusyFlag {
public:
  // Twelve hours: far beyond any session, and soon enough for a flag that
  // a foreign program left behind.
  static constexpr std::chrono::hours DefaultAgeLimit{12};

  ~TBusyFlag();
  TBusyFlag(TBusyFlag&& other) noexcept;
  TBusyFlag& operator=(TBusyFlag&& other) noexcept;
  TBusyFlag(const TBusyFlag&) = delete;
  TBusyFlag& operator=(const TBusyFlag&) = delete;

  // Creates the flag `path`, trying again every 200 ms until `wait` has
  // passed or a stop is requested; none when another holder keeps it. A
  // stale flag is taken over. Throws EIoError when it cannot be created
  // for another reason.
  static std::optional<TBusyFlag> Acquire(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                          std::stop_token stop = {});

  // For the whole process; zero turns the rule by age off.
  static void SetAgeLimit(std::chrono::seconds limit);
  static std::chrono::seconds AgeLimit();

  // Removes every flag this process holds; safe inside a signal handler.
  static void RemoveAllHeld() noexcept;

  const std::filesystem::path& Path() const { return path_; }

private:
  TBusyFlag(std::filesystem::path path, std::string holder);
  void Remove();

  std::filesystem::path path_;
  std::string holder_;  // the text written, unique to this flag
  int slot_ = -1;  // in the list RemoveAllHeld walks; -1: not listed
};
