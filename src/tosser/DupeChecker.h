#pragma once
// Recognises echomail seen before by a 32-bit key per message, kept in a ring
// of the 16000 most recent keys that survives restarts in "Harbinet.Dupes".
// One checker serves the whole installation; the toss and the scan thread
// share it through CheckAndAdd, which is atomic.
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
// count, last, then the slots: 4 bytes each, little-endian.
inline constexpr size_t DupeFileSize = 8 + 4 * DupeRingSize;

class TDupeChecker {
public:
  // Loads the ring from `fileName`. A missing, short or damaged file gives an
  // empty ring.
  explicit TDupeChecker(std::filesystem::path fileName);
  // Saves the ring; a failure is logged.
  ~TDupeChecker();
  TDupeChecker(const TDupeChecker&) = delete;
  TDupeChecker& operator=(const TDupeChecker&) = delete;

  // The key of a message: CRC-32 of its date, names and subject, plus the
  // hash of its origin address, plus the CRC-32 of its text without kludge
  // and SEEN-BY lines, plus its MSGID key (Header.MsgIdKey, so ParseIds must
  // have run). Headers rewritten in transit (net, node, attributes) and
  // SEEN-BY and PATH lines added by other systems leave it unchanged.
  static uint32_t DupeKey(const TMail& mail);

  // True when the message was seen before; otherwise remembers it.
  bool CheckAndAdd(const TMail& mail);
  bool CheckAndAddKey(uint32_t key);
  // True when the key is in the ring; adds nothing.
  bool IsKnown(uint32_t key) const;

  // Replaces the dupe file atomically with the current ring. Throws EIoError.
  void Save();

  const std::filesystem::path& FileName() const { return fileName_; }
  size_t Count() const;
  size_t Last() const;

private:
  void Load();
  bool Contains(uint32_t key) const;
  void Add(uint32_t key);

  std::filesystem::path fileName_;
  mutable std::mutex lock_;  // guards count_, last_, ring_ and occurrences_
  std::mutex saveLock_;      // keeps concurrent saves in order
  size_t count_ = 0;
  size_t last_ = 0;  // slot written last, 1-based; 0 before the first key
  std::array<uint32_t, DupeRingSize> ring_{};
  // How often each key stands in the used slots of the ring, so a lookup
  // need not scan the ring.
  std::unordered_map<uint32_t, uint32_t> occurrences_;
};
