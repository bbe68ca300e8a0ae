#pragma once
// The busy flag of the common outbound layout: while a program writes or
// sends a node's outbound files it holds "nnnnoooo.bsy" in the node's zone
// directory. The flag is created exclusively, so of two programs (or two
// runs of this one) only one holds it; it is removed when the holder is
// destroyed. A flag left behind by a program that died stays until the user
// removes it: taking it over on a guess could let two writers in.
#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>

class TBusyFlag {
public:
  ~TBusyFlag();
  TBusyFlag(TBusyFlag&& other) noexcept;
  TBusyFlag& operator=(TBusyFlag&& other) noexcept;
  TBusyFlag(const TBusyFlag&) = delete;
  TBusyFlag& operator=(const TBusyFlag&) = delete;

  // Creates the flag `path`, trying again every 200 ms until `wait` has
  // passed or a stop is requested; none when another holder keeps it.
  // Throws EIoError when it cannot be created for another reason.
  static std::optional<TBusyFlag> Acquire(const std::filesystem::path& path, std::chrono::milliseconds wait,
                                          std::stop_token stop = {});

  const std::filesystem::path& Path() const { return path_; }

private:
  void Remove();
  explicit TBusyFlag(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};
