#pragma once
// Recognises echomail seen before by a 32-bit key per message, kept in a ring
// of the 16000 most recent keys that survives restarts in "Harbinet.Dupes".
// One checker serves the whole installation; the toss and the scan thread
// share it through CheckAndAdd, which is atomic.
//
// A 32-bit key alone collides: in an area of 150,000 messages some unique
// message meets an equal key now and then. So each entry keeps a second,
// independent 32-bit key beside the first, and a message is a duplicate only
// when both match. The file written is "HBDK", count, last, then the slots,
// each key and second key: 4 bytes each, little-endian. The earlier file
// (count, last, the slots with the key alone) is still read; its entries have
// no second key (0), and such an entry matches on its key alone, as it always
// did: without the second key it cannot tell a collision from a duplicate,
// and it leaves the ring as new keys arrive.
//
// Threads: every public method may be called from any thread. The checker
// has two locks of its own, taken in one order (the save lock, then the
// ring's); while one is held nothing but the log is called, so they cannot
// take part in a deadlock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

class TMail;

inline constexpr std::string_view DupeFileName = "Harbinet.Dupes";
inline constexpr size_t DupeRingSize = 16000;
inline constexpr std::string_view DupeFileMagic = "HBDK";
inline constexpr size_t DupeFileSize = 12 + 8 * DupeRingSize;
// The earlier file: count, last and the keys alone.
inline constexpr size_t OldDupeFileSize = 8 + 4 * DupeRingSize;

// The two keys of a message. Check is never 0 for a message; 0 marks an
// entry of the earlier file, which had no second key.
struct TDupeKey {
  uint32_t Key = 0;
  uint32_t Check = 0;
  friend bool operator==(const TDupeKey&, const TDupeKey&) = default;
};

struct TDupeKeyHash {
  size_t operator()(const TDupeKey& k) const noexcept { return (uint64_t{k.Key} << 32) ^ k.Check; }
};

class TDupeChecker {
public:
  // Loads the ring from `fileName`. A missing, short or damaged file gives an
  // empty ring.
  explicit TDupeChecker(std::filesystem::path fileName);
  // Saves the ring when it changed; a failure is logged.
  ~TDupeChecker();
  TDupeChecker(const TDupeChecker&) = delete;
  TDupeChecker& operator=(const TDupeChecker&) = delete;

  // The key of a message: CRC-32 of its date, names and subject, plus the
  // hash of its origin address, plus the CRC-32 of its text without kludge
  // and SEEN-BY lines, plus its MSGID key (Header.MsgIdKey, so ParseIds must
  // have run). The second key is FNV-1a over the same parts. Headers
  // rewritten in transit (net, node, attributes) and SEEN-BY and PATH lines
  // added by other systems leave both unchanged.
  static TDupeKey DupeKey(const TMail& mail);

  // True when the message was seen before; otherwise remembers it.
  bool CheckAndAdd(const TMail& mail);
  bool CheckAndAddKey(TDupeKey key);
  // True when the keys are in the ring; adds nothing.
  bool IsKnown(TDupeKey key) const;

  // Replaces the dupe file atomically with the current ring, when a key
  // was added since it was loaded or last saved. Throws EIoError (the
  // ring then counts as changed still).
  void Save();

  const std::filesystem::path& FileName() const { return fileName_; }
  size_t Count() const;
  size_t Last() const;

private:
  void Load();
  bool Contains(TDupeKey key) const;
  void Add(TDupeKey key);

  std::filesystem::path fileName_;
  mutable std::mutex lock_;  // guards count_, last_, ring_ and occurrences_
  std::mutex saveLock_;      // keeps concurrent saves in order
  size_t count_ = 0;
  size_t last_ = 0;  // slot written last, 1-based; 0 before the first key
  bool changed_ = false;  // since loaded or saved
  std::array<TDupeKey, DupeRingSize> ring_{};
  // How often each pair of keys stands in the used slots of the ring, so a
  // lookup need not scan the ring.
  std::unordered_map<TDupeKey, uint32_t, TDupeKeyHash> occurrences_;
};
