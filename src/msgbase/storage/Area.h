#pragma once
// One message area on disk: the index file (".PackedIndex", one 256-byte
// header per message) and the body file (".PackedBody", one compressed block
// per message), the index in memory while the area is open, the area lock,
// the queue of messages waiting to be appended and the counters.
//
// Guarantees:
// - A crash at any moment leaves the files either as they were or as the
//   completed operation left them: appends go to the ends of the files and
//   become visible only when the record count, written last after the new
//   data reached the disk, is raised; whole rewrites replace files by rename.
// - A record the index file holds is never dropped on a guess: whole records
//   beyond the stored count are taken in when their message blocks are whole
//   and theirs alone; when others must be left out, the file as it was is
//   first copied to basePath + ".DamagedIndex" (or ".DamagedIndex2" ...).
//   Only a torn end that holds no whole record is cut off.
// - The index in memory is guarded by a reader/writer lock: the user
//   interface may read records while a worker holding the exclusive area
//   lock appends, purges or compacts. Records are handed out by value.
// - Messages for the user (disk full, repaired dates) go through
//   UserNotifier() and are never raised while an internal lock is held.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/Errors.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MailHeader.h"
#include "msgbase/storage/AreaCounters.h"
#include "msgbase/storage/AreaLock.h"
#include "msgbase/storage/AreaSettings.h"
#include "msgbase/storage/MsgIdHash.h"

class TAreaFile;
struct TPackedIndex;

class EAreaHeaderMsgIndexOutOfRange : public EHarbinet {
public:
  using EHarbinet::EHarbinet;
};

// How ChangeFlags combines the mask with the status word.
enum class TFlagOp { Clear = 1, Set = 2, Toggle = 3 };

class TArea {
public:
  // `basePath` is the message base directory joined with the area's file
  // name; the files are basePath + ".PackedIndex" and so on. Constructing
  // touches no file.
  TArea(std::string name, std::filesystem::path basePath, bool echomail = false);
  ~TArea();
  TArea(const TArea&) = delete;
  TArea& operator=(const TArea&) = delete;

  const std::string& Name() const { return name_; }
  const std::filesystem::path& BasePath() const { return basePath_; }
  bool IsEchomail() const { return echomail_; }
  std::filesystem::path FilePath(std::string_view extension) const;
  // Deletes the files of the earlier format (".Header", ".Dupes", ".$DX",
  // ".$DY"), which are never read; the area list does so for every area it
  // adds, and for the loaded ones once per profile.
  void RemoveEarlierFormatFiles() const;

  // Reference-counted: the first Open loads the index and prepares it
  // (repairs dates, refreshes headers, applies the pending import marks);
  // false when the index file exists but cannot be read. The last Close
  // writes a changed index back.
  bool Open();
  void Close();
  bool IsOpen() const;
  int OpenCount() const;

  bool TryLock(bool exclusive) { return lock_.TryLock(exclusive); }
  void LockWait(bool exclusive) { lock_.LockWait(exclusive); }
  bool LockWait(bool exclusive, std::stop_token stop,
                std::chrono::milliseconds timeout = std::chrono::milliseconds::max()) {
    return lock_.LockWait(exclusive, std::move(stop), timeout);
  }
  bool LockWaitSharedAfterWriters(std::stop_token stop, std::chrono::milliseconds timeout) {
    return lock_.LockWaitSharedAfterWriters(std::move(stop), timeout);
  }
  void Unlock() { lock_.Unlock(); }
  const TAreaLock& Lock() const { return lock_; }

  // Number of records: of the index in memory while open, else as last
  // counted (ComputeCounters, Flush).
  int Count() const;
  // The record count as it stands: of the index in memory while open, else
  // from the index file's header (0 without an index file). Throws
  // EAreaFormat when the header cannot be read.
  int StoredCount() const;
  TMailHeader GetEntry(int i) const;
  void SetEntry(int i, const TMailHeader& record);
  void ChangeFlags(int i, uint16_t mask, TFlagOp op);
  void MarkDeleted(int i) { ChangeFlags(i, MailStatus::Deleted, TFlagOp::Set); }
  // Removes every record marked Deleted; LastRead follows the removals.
  void Purge();
  // Removes record i at once; ignored when i is out of range.
  void DeleteEntry(int i);
  // Never fails: a message that cannot be read comes back as the replacement
  // message with BodyPos -1.
  std::unique_ptr<TMail> ReadMessage(int i) const;
  // The messages at `indexes`, each as ReadMessage reads it, with the body
  // file opened once for all of them.
  std::vector<std::unique_ptr<TMail>> ReadMessages(std::span<const int> indexes) const;
  // The message given in place of one that cannot be read.
  std::unique_ptr<TMail> ReplacementMail() const;
  // Re-reads the Charset, names and subject of record i from its message.
  void RefreshEntry(int i);

  // Takes the message; it is stored by the next Flush. The caller sets the
  // status flags (Unread, ToUser, Unsent, Own ...) before.
  void AddMessage(std::unique_ptr<TMail> mail);
  // Appends the queued messages to the files. False when the files cannot be
  // opened or written (the queue is kept) or when the user gave up on a
  // message after a write failure (that message, or with a failed index
  // write all later ones, is not stored). With `markImported` the messages
  // stored begin the area's last import; with `continueImport` as well they
  // join the import an earlier Flush of the same run began (an import that
  // stores in batches), whose start stays where it was.
  bool Flush(bool markImported, bool continueImport = false);
  size_t QueuedCount() const;
  // Drops the queued messages (after a failed Flush whose caller keeps them elsewhere).
  void DiscardQueue();

  bool LoadIndex();
  // Replaces the index file atomically by the index in memory. Throws
  // EIoError when it cannot be written (the old file stays).
  void SaveIndex();
  // Count and counters from the index file, for an area that is not open.
  void ComputeCounters();
  TAreaCounters Counters() const;

  void BuildMsgIdHash();
  int FindByMsgIdKey(uint32_t key);

  // Rewrites the body file with only the blocks the index refers to, in
  // index order. Does nothing (false) unless the caller holds the exclusive
  // area lock.
  bool CompactBody();
  void DeleteAreaFiles();

  // Configuration values kept with the area: the message last shown, and
  // where the messages of the last import begin (-1: none pending).
  int LastRead() const;
  void SetLastRead(int index);
  int LastImport() const;
  void SetLastImport(int index);

  // The area's settings (type, uplink, text group, options, masks), handed
  // out and taken as copies so that workers may read them while the user
  // interface changes them.
  TAreaSettings Settings() const;
  void SetSettings(const TAreaSettings& settings);
  uint8_t Type() const;

private:
  // Outcome of one append batch: all stored; files unusable (nothing more
  // stored, the rest stays queued); the front message's block or index
  // chunk could not be written (what came before it is stored).
  enum class TAppendResult { Done, Failed, BlockFailed, IndexFailed };

  // Reads the index file; whole records beyond the stored count are taken
  // in or copied aside as the class comment says, and the index is then
  // rewritten to hold what was taken in. EHarbinet when it cannot be read.
  TPackedIndex ReadIndexFile();
  // Appends to the records those uncounted ones whose blocks are whole and
  // theirs alone; returns how many.
  size_t KeepReadableUncounted(TPackedIndex& index) const;
  std::unique_ptr<TMail> ReadStored(const TMailHeader& record, const TAreaFile* body) const;
  // The body file opened for reading, or null (logged) when it cannot be.
  std::unique_ptr<TAreaFile> OpenBodyForReading() const;
  void RefreshRecord(TMailHeader& record, const TAreaFile* body) const;
  void ApplyLastImportLocked();
  void RecountLocked();
  void SetEntryLocked(int i, const TMailHeader& record);
  void RemoveLocked(const std::vector<bool>& removed);
  bool MarkImportStart();
  TAppendResult AppendBatch(std::deque<std::unique_ptr<TMail>>& pending);
  void SaveIndexLocked();
  void CreateMissingFiles();
  // Completes an append to an area that had no files: gives the temporary
  // files their names once they hold `count` messages. False (nothing
  // stored) when that fails.
  bool CommitNewFiles(TAreaFile& index, TAreaFile& body, uint64_t indexEnd, uint64_t bodyEnd, size_t count);
  void RecoverCompaction();
  std::u16string DiskFullText(bool indexFile) const;

  const std::string name_;
  const std::filesystem::path basePath_;
  const bool echomail_;
  TAreaLock lock_;

  // Serialises the operations that change files or the shape of the index.
  std::mutex writeMutex_;
  // Guards everything below it.
  mutable std::shared_mutex guard_;
  int openCount_ = 0;
  std::vector<TMailHeader> records_;
  int closedCount_ = 0;
  bool changed_ = false;
  uint64_t generation_ = 0;  // counts changes, so a save knows whether it caught the latest
  uint64_t indexDataEnd_ = 0;  // where the next appended index chunk goes, while open
  // Where the last append to the closed area left the index: its end and
  // record count. The next append starts there without reading the index
  // while the file still has that size and count.
  uint64_t closedAppendEnd_ = 0;
  int32_t closedAppendCount_ = -1;
  TAreaCounters counters_;
  int lastRead_ = 0;
  int lastImport_ = -1;
  TMsgIdHash msgIdHash_;
  bool msgIdHashValid_ = false;

  mutable std::mutex settingsMutex_;
  TAreaSettings settings_;

  mutable std::mutex queueMutex_;
  std::deque<std::unique_ptr<TMail>> queue_;
};
