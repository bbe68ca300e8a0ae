// Compacting the body file: the blocks the index refers to are copied in
// index order to a new body file, which reaches the disk before the new
// index is written under its own name. From then on an interrupted
// compaction is completed, never undone (RecoverCompaction, before the files
// are read again); before then, a failure removes what was written and the
// files stay as they were.
#include "msgbase/storage/Area.h"


#include "core/AtomicFile.h"
#include "core/Log.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaDisk.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/storage/PackedIndex.h"

namespace fs = std::filesystem;
using namespace AreaDisk;

namespace {
constexpr size_t CompactionWriteSize = size_t{1} << 20;
}

void TArea::RecoverCompaction() {
  if (Exists(FilePath(CompactedIndexExt))) {
    if (Exists(FilePath(BodyTempExt))) Rename(FilePath(BodyTempExt), FilePath(BodyExt));
    Rename(FilePath(CompactedIndexExt), FilePath(IndexExt));
    SyncDirectory(FilePath(IndexExt).parent_path());
  } else {
    RemoveIfPresent(FilePath(BodyTempExt));
  }
}

bool TArea::CompactBody() {
  if (!lock_.IsExclusive()) return false;
  if (!Open()) return false;
  // An area that never stored a message has no body file: nothing to do.
  if (Count() == 0 && !Exists(FilePath(BodyExt))) {
    Close();
    return true;
  }
  bool ok = true;
  bool bodyReplaced = false;
  {
    std::lock_guard write(writeMutex_);
    try {
      // The compacted index is written from these records, so changes not
      // yet saved need no save of their own; when compaction fails they stay
      // unsaved, as they were.
      std::vector<TMailHeader> records;
      uint64_t generation;
      {
        std::shared_lock guard(guard_);
        records = records_;
        generation = generation_;
      }
      TAreaFile body(FilePath(BodyExt), TAreaFile::TMode::Read);
      TBodyBlockReader blocks(body);
      // The new index is encoded while the bodies are copied, a piece as
      // soon as its records know their new places.
      TIndexEncoder index(records);
      {
        // The new file is written in pieces of about a megabyte: a write per
        // block would cost a system call per message.
        TAreaFile out(FilePath(BodyTempExt), TAreaFile::TMode::Create);
        std::vector<uint8_t> pending(PackedBodyMagic, PackedBodyMagic + sizeof PackedBodyMagic);
        uint64_t written = 0;
        const auto writePending = [&] {
          out.WriteAt(written, pending.data(), pending.size());
          out.StartWriteback(written, pending.size());
          written += pending.size();
          pending.clear();
        };
        for (size_t i = 0; i < records.size(); ++i) {
          try {
            if (records[i].BodyPos < 0) throw EAreaFormat("the message has no block");
            const std::span<const uint8_t> block = blocks.Block(static_cast<uint64_t>(records[i].BodyPos));
            const uint64_t pos = written + pending.size();
            if (pos + block.size() > static_cast<uint64_t>(INT32_MAX)) throw EAreaFormat("the body file is too large");
            pending.insert(pending.end(), block.begin(), block.end());
            records[i].BodyPos = static_cast<int32_t>(pos);
          } catch (const EAreaFormat& e) {
            LogError("Area " + name_ + ": compaction: message " + std::to_string(i) + ": " + e.what());
            ok = false;
          }
          index.Ready(i + 1);
          if (pending.size() >= CompactionWriteSize) writePending();
        }
        writePending();
        if (ok) out.Sync();
      }
      if (ok) {
        // The complete new index appears under its own name first; from then
        // on an interrupted compaction is completed, never undone.
        const std::vector<uint8_t> indexBytes = index.Finish();
        WritePackedIndexBytes(FilePath(CompactedIndexExt), FilePath(IndexTempExt), indexBytes);
        std::unique_lock guard(guard_);
        Rename(FilePath(BodyTempExt), FilePath(BodyExt));
        bodyReplaced = true;
        // The body's new name reaches the disk before the index's: the other
        // order, cut short, would leave the new index over the old body.
        SyncDirectory(FilePath(BodyExt).parent_path());
        for (size_t i = 0; i < records_.size() && i < records.size(); ++i) records_[i].BodyPos = records[i].BodyPos;
        // The index's own rename needs no flush: until it reaches the disk,
        // the next open completes it from the compacted index.
        Rename(FilePath(CompactedIndexExt), FilePath(IndexExt));
        // Appends to the open area go behind the index just written.
        indexDataEnd_ = indexBytes.size();
        if (generation_ == generation) changed_ = false;
        ++generation_;
      }
    } catch (const EHarbinet& e) {
      LogError("Area " + name_ + ": compaction: " + e.what());
      ok = false;
    }
    if (!bodyReplaced) {
      RemoveIfPresent(FilePath(CompactedIndexExt));
      RemoveIfPresent(FilePath(BodyTempExt));
    }
  }
  Close();
  return ok;
}
