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
  bool ok = true;
  bool bodyReplaced = false;
  {
    std::lock_guard write(writeMutex_);
    try {
      bool save;
      std::vector<TMailHeader> records;
      {
        std::shared_lock guard(guard_);
        save = changed_;
        records = records_;
      }
      if (save) SaveIndexLocked();
      TAreaFile body(FilePath(BodyExt), TAreaFile::TMode::Read);
      TBodyBlockReader blocks(body);
      std::vector<int32_t> positions(records.size());
      {
        // The new file is written in pieces of about a megabyte: a write per
        // block would cost a system call per message.
        TAreaFile out(FilePath(BodyTempExt), TAreaFile::TMode::Create);
        std::vector<uint8_t> pending(PackedBodyMagic, PackedBodyMagic + sizeof PackedBodyMagic);
        uint64_t written = 0;
        const auto writePending = [&] {
          out.WriteAt(written, pending.data(), pending.size());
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
            positions[i] = static_cast<int32_t>(pos);
            records[i].BodyPos = positions[i];
          } catch (const EAreaFormat& e) {
            LogError("Area " + name_ + ": compaction: message " + std::to_string(i) + ": " + e.what());
            ok = false;
          }
          if (pending.size() >= CompactionWriteSize) writePending();
        }
        writePending();
        if (ok) out.Sync();
      }
      if (ok) {
        // The complete new index appears under its own name first; from then
        // on an interrupted compaction is completed, never undone.
        WritePackedIndex(FilePath(CompactedIndexExt), FilePath(IndexTempExt), records);
        std::unique_lock guard(guard_);
        Rename(FilePath(BodyTempExt), FilePath(BodyExt));
        bodyReplaced = true;
        SyncDirectory(FilePath(BodyExt).parent_path());
        for (size_t i = 0; i < records_.size() && i < positions.size(); ++i) records_[i].BodyPos = positions[i];
        ++generation_;
        Rename(FilePath(CompactedIndexExt), FilePath(IndexExt));
        SyncDirectory(FilePath(IndexExt).parent_path());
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
