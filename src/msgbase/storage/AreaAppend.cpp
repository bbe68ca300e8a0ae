// Appending the queued messages: blocks and index chunks go to the ends of
// the files, and the record count, written last after the new data reached
// the disk, makes them visible; an area without files gets them by rename
// once they hold the whole batch. When a block or an index chunk cannot be
// written the user (if anybody can answer) is asked whether to try again;
// giving up leaves out that message and every later one of the batch, never
// one before it.
#include "msgbase/storage/Area.h"

#include <algorithm>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaDisk.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/storage/PackedIndex.h"
#include "msgbase/storage/StorageTexts.h"

namespace fs = std::filesystem;
using namespace AreaDisk;

namespace {
// The index still has `size` bytes and `count` records, as an append of
// this program left it: its data ends at its end, on a record boundary.
bool IndexStillEndsAt(const fs::path& file, uint64_t size, int32_t count) {
  if (count < 0) return false;
  TAreaFile index(file, TAreaFile::TMode::Read);
  uint8_t header[PackedIndexHeaderSize];
  return index.Size() == size && index.ReadAt(0, header, sizeof header) &&
         std::memcmp(header, PackedIndexMagic, sizeof PackedIndexMagic) == 0 && PackedIndexCount(header) == count;
}
}  // namespace

void TArea::AddMessage(std::unique_ptr<TMail> mail) {
  TMailHeader& h = mail->Header;
  h.Charset = mail->CharsetFromKludges();
  h.DateWritten = DateTimeToUnix(mail->ParseDateWritten());
  h.DateArrived = DateTimeToUnix(LocalToUtc(NowLocal()));
  h.Status |= MailStatus::HeaderSet | MailStatus::ArrivedUtc;
  if (mail->DateWrittenUtc())
    h.Status |= MailStatus::WrittenUtc;
  else
    h.Status &= static_cast<uint16_t>(~MailStatus::WrittenUtc);
  std::lock_guard queue(queueMutex_);
  queue_.push_back(std::move(mail));
}

void TArea::DiscardQueue() {
  std::lock_guard queue(queueMutex_);
  queue_.clear();
}

size_t TArea::QueuedCount() const {
  std::lock_guard queue(queueMutex_);
  return queue_.size();
}

int TArea::StoredCount() const {
  if (IsOpen()) return Count();
  if (!Exists(FilePath(IndexExt))) return 0;
  uint8_t header[PackedIndexHeaderSize];
  TAreaFile index(FilePath(IndexExt), TAreaFile::TMode::Read);
  if (!index.ReadAt(0, header, sizeof header)) throw EAreaFormat("Index file: shorter than its header");
  return std::max(0, PackedIndexCount(header));
}

bool TArea::MarkImportStart() {
  std::lock_guard write(writeMutex_);
  int count = 0;
  try {
    count = StoredCount();
  } catch (const EHarbinet& e) {
    LogError("Area " + name_ + ": " + e.what());
    return false;
  }
  std::unique_lock guard(guard_);
  lastImport_ = count;
  counters_.ImportedUnreadCount = 0;
  counters_.ImportedUnreadToUserCount = 0;
  return true;
}

bool TArea::Flush(bool markImported, bool continueImport) {
  std::deque<std::unique_ptr<TMail>> pending;
  {
    std::lock_guard queue(queueMutex_);
    pending.swap(queue_);
  }
  auto requeue = [&] {
    std::lock_guard queue(queueMutex_);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) queue_.push_front(std::move(*it));
  };
  if (markImported) {
    if (!continueImport && !MarkImportStart()) {
      requeue();
      return false;
    }
  } else if (LastImport() != -1) {
    // The marks of the last import go to the records before new ones follow.
    if (IsOpen()) {
      std::lock_guard write(writeMutex_);
      std::unique_lock guard(guard_);
      ApplyLastImportLocked();
      RecountLocked();
    } else if (Open()) {
      Close();
    }
  }
  bool allStored = true;
  while (!pending.empty()) {
    TAppendResult result;
    {
      std::lock_guard write(writeMutex_);
      result = AppendBatch(pending);
    }
    if (result == TAppendResult::Done) break;
    if (result == TAppendResult::Failed) {
      requeue();
      return false;
    }
    // Giving up gives up the whole batch: the messages behind the one that
    // did not fit would only fail again, one question each.
    const bool indexFailed = result == TAppendResult::IndexFailed;
    if (UserNotifier().Attended() && UserNotifier().AskYesNo(DiskFullText(indexFailed))) continue;
    allStored = false;
    pending.clear();
  }
  if (markImported) {
    std::lock_guard write(writeMutex_);
    std::unique_lock guard(guard_);
    if (openCount_ > 0) {
      ApplyLastImportLocked();
      RecountLocked();
    }
  }
  return allStored;
}

void TArea::CreateMissingFiles() {
  if (!Exists(FilePath(IndexExt))) {
    WritePackedIndex(FilePath(IndexExt), FilePath(IndexTempExt), {});
    std::unique_lock guard(guard_);
    indexDataEnd_ = PackedIndexHeaderSize;
  }
  if (!Exists(FilePath(BodyExt))) CreateBodyFile(FilePath(BodyExt));
}

TArea::TAppendResult TArea::AppendBatch(std::deque<std::unique_ptr<TMail>>& pending) {
  std::unique_ptr<TAreaFile> index, body;
  uint64_t indexEnd = 0, bodyEnd = 0;
  int32_t diskCount = 0;
  bool open = false;
  bool fresh = false;
  try {
    RecoverCompaction();
    bool save;
    {
      std::shared_lock guard(guard_);
      open = openCount_ > 0;
      save = open && changed_;
    }
    if (save) SaveIndexLocked();
    // An area without files gets them whole: written under temporary names
    // and renamed once complete, which takes three flushes in all.
    fresh = !Exists(FilePath(IndexExt)) && !Exists(FilePath(BodyExt));
    if (fresh) {
      if (open) {
        std::shared_lock guard(guard_);
        if (!records_.empty()) throw EAreaFormat("Index file: does not match the open index");
      }
      index = std::make_unique<TAreaFile>(FilePath(IndexTempExt), TAreaFile::TMode::Create);
      body = std::make_unique<TAreaFile>(FilePath(BodyTempExt), TAreaFile::TMode::Create);
      uint8_t header[PackedIndexHeaderSize] = {};
      std::memcpy(header, PackedIndexMagic, sizeof PackedIndexMagic);
      index->WriteAt(0, header, sizeof header);
      indexEnd = PackedIndexHeaderSize;
    } else {
      CreateMissingFiles();
      if (!open && IndexStillEndsAt(FilePath(IndexExt), closedAppendEnd_, closedAppendCount_)) {
        diskCount = closedAppendCount_;
        indexEnd = closedAppendEnd_;
      } else if (!open) {
        TPackedIndex parsed = ReadIndexFile();
        diskCount = static_cast<int32_t>(parsed.Records.size());
        indexEnd = parsed.DataEnd;
        // When the last chunk holds bytes beyond the last record, the index is
        // rewritten so that appended chunks start on a record boundary.
        if (!parsed.ExactEnd) indexEnd = WritePackedIndex(FilePath(IndexExt), FilePath(IndexTempExt), parsed.Records);
      }
      index = std::make_unique<TAreaFile>(FilePath(IndexExt), TAreaFile::TMode::ReadWrite);
      body = std::make_unique<TAreaFile>(FilePath(BodyExt), TAreaFile::TMode::ReadWrite);
      if (open) {
        uint8_t header[PackedIndexHeaderSize];
        if (!index->ReadAt(0, header, sizeof header)) throw EAreaFormat("Index file: shorter than its header");
        diskCount = PackedIndexCount(header);
        std::shared_lock guard(guard_);
        if (static_cast<size_t>(diskCount) != records_.size() || indexDataEnd_ < PackedIndexHeaderSize)
          throw EAreaFormat("Index file: does not match the open index");
        indexEnd = indexDataEnd_;
      }
    }
    // Chunks of an append that never completed lie beyond the data end.
    if (index->Size() > indexEnd) index->Truncate(indexEnd);
    bodyEnd = body->Size();
    if (bodyEnd < PackedBodyHeaderSize) {
      body->WriteAt(0, PackedBodyMagic, sizeof PackedBodyMagic);
      bodyEnd = PackedBodyHeaderSize;
    } else {
      uint8_t magic[4];
      if (!body->ReadAt(0, magic, 4) || std::memcmp(magic, PackedBodyMagic, 4) != 0)
        throw EAreaFormat("Body file: wrong magic");
    }
  } catch (const EHarbinet& e) {
    LogError("Area " + name_ + ": cannot append: " + e.what());
    return TAppendResult::Failed;
  }

  const uint64_t indexStart = indexEnd, bodyStart = bodyEnd;
  std::vector<TMailHeader> stored;
  std::vector<uint8_t> block, chunk;
  TAppendResult result = TAppendResult::Done;
  for (size_t k = 0; k < pending.size(); ++k) {
    const TMail& mail = *pending[k];
    block.clear();
    AppendBodyBlock(std::span(reinterpret_cast<const uint8_t*>(mail.Bytes().data()), mail.Bytes().size()), block);
    if (bodyEnd + block.size() > static_cast<uint64_t>(INT32_MAX)) {
      LogError("Area " + name_ + ": the body file has reached its largest size; compact the area");
      result = TAppendResult::Failed;
      break;
    }
    TMailHeader record = mail.Header;
    record.BodyPos = static_cast<int32_t>(bodyEnd);
    chunk.clear();
    AppendIndexRecord(record, chunk);
    try {
      body->WriteAt(bodyEnd, block.data(), block.size());
    } catch (const EIoError& e) {
      LogError("Area " + name_ + ": " + e.what());
      result = TAppendResult::BlockFailed;
      break;
    }
    try {
      index->WriteAt(indexEnd, chunk.data(), chunk.size());
    } catch (const EIoError& e) {
      LogError("Area " + name_ + ": " + e.what());
      result = TAppendResult::IndexFailed;
      break;
    }
    bodyEnd += block.size();
    indexEnd += chunk.size();
    stored.push_back(record);
  }

  if (fresh) {
    if (!CommitNewFiles(*index, *body, indexEnd, bodyEnd, stored.size())) return TAppendResult::Failed;
  } else {
    try {
      if (!stored.empty()) {
        // The new data must be on the disk before the count that makes it
        // visible, and the count before Flush reports success.
        body->Sync();
        index->Sync();
        uint8_t count[4];
        PutLE32(count, static_cast<uint32_t>(diskCount) + static_cast<uint32_t>(stored.size()));
        index->WriteAt(PackedIndexCountOffset, count, sizeof count);
        index->Sync();
      }
      // Whatever follows the stored data is a failed write: cut it off.
      index->Truncate(indexEnd);
      body->Truncate(bodyEnd);
    } catch (const EHarbinet& e) {
      LogError("Area " + name_ + ": cannot complete the append: " + e.what());
      try {
        uint8_t count[4];
        PutLE32(count, static_cast<uint32_t>(diskCount));
        index->WriteAt(PackedIndexCountOffset, count, sizeof count);
        index->Truncate(indexStart);
        body->Truncate(bodyStart);
        index->Sync();
      } catch (const EHarbinet& undo) {
        LogError("Area " + name_ + ": " + undo.what());
      }
      return TAppendResult::Failed;
    }
  }

  {
    std::unique_lock guard(guard_);
    if (open) {
      records_.insert(records_.end(), stored.begin(), stored.end());
      indexDataEnd_ = indexEnd;
      msgIdHashValid_ = false;
    } else {
      closedCount_ = diskCount + static_cast<int>(stored.size());
      closedAppendEnd_ = indexEnd;
      closedAppendCount_ = closedCount_;
    }
    for (const TMailHeader& record : stored) counters_.Add(record.Status, 1);
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(stored.size()));
  return result;
}

bool TArea::CommitNewFiles(TAreaFile& index, TAreaFile& body, uint64_t indexEnd, uint64_t bodyEnd, size_t count) {
  bool indexRenamed = false;
  try {
    if (count > 0) {
      uint8_t bytes[4];
      PutLE32(bytes, static_cast<uint32_t>(count));
      index.WriteAt(PackedIndexCountOffset, bytes, sizeof bytes);
      index.Truncate(indexEnd);
      body.Truncate(bodyEnd);
      // Both files are complete on the disk before either gets its name;
      // the body comes first, so a visible index never lacks its blocks.
      body.Sync();
      index.Sync();
      Rename(FilePath(BodyTempExt), FilePath(BodyExt));
      Rename(FilePath(IndexTempExt), FilePath(IndexExt));
      indexRenamed = true;
      SyncDirectory(FilePath(IndexExt).parent_path());
    } else {
      RemoveIfPresent(FilePath(IndexTempExt));
      RemoveIfPresent(FilePath(BodyTempExt));
    }
    return true;
  } catch (const EHarbinet& e) {
    LogError("Area " + name_ + ": cannot complete the append: " + e.what());
    // Messages reported as not stored must not turn up later.
    if (indexRenamed) RemoveIfPresent(FilePath(IndexExt));
    RemoveIfPresent(FilePath(IndexTempExt));
    RemoveIfPresent(FilePath(BodyTempExt));
    return false;
  }
}

std::u16string TArea::DiskFullText(bool indexFile) const {
  return StorageText("MSG_DiskFull",
                     {Utf8ToUtf16(name_), Utf8ToUtf16(basePath_.string() + (indexFile ? ".Index" : ".PackedBody"))});
}
