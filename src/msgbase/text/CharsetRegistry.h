#pragma once
// The program-wide list of selectable character sets: (caption, code) pairs
// in a fixed order, with observers that refill their lists when the captions
// change. Used from the user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TCharsetRegistryObserver {
public:
  virtual ~TCharsetRegistryObserver() = default;
  virtual void CaptionsChanged() = 0;
};

class TCharsetRegistry {
public:
  struct TEntry {
    std::u16string Caption;
    uint8_t Code;
  };
  // Looks up a language message by key.
  using TMessageLookup = std::function<std::u16string(std::string_view key)>;

  // Captions start as the display names.
  TCharsetRegistry();

  const std::vector<TEntry>& Entries() const { return entries_; }
  void AddObserver(TCharsetRegistryObserver* observer);
  void RemoveObserver(TCharsetRegistryObserver* observer);
  // Every entry takes the message of its caption key as caption; then every
  // observer is told.
  void RefreshCaptions(const TMessageLookup& msg);

private:
  std::vector<TEntry> entries_;
  std::vector<TCharsetRegistryObserver*> observers_;
};
