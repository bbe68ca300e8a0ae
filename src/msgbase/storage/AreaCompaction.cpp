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
      std::vector<int32_t> positions(records.size());
      {
        TAreaFile out(FilePath(BodyTempExt), TAreaFile::TMode::Create);
        out.WriteAt(0, PackedBodyMagic, sizeof PackedBodyMagic);
        uint64_t pos = PackedBodyHeaderSize;
        for (size_t i = 0; i < records.size(); ++i) {
          try {
            if (records[i].BodyPos < 0) throw EAreaFormat("the message has no block");
            std::vector<uint8_t> block = ReadBodyBlock(body, static_cast<uint64_t>(records[i].BodyPos));
            if (pos + block.size() > static_cast<uint64_t>(INT32_MAX)) throw EAreaFormat("the body file is too large");
            out.WriteAt(pos, block.data(), block.size());
            positions[i] = static_cast<int32_t>(pos);
            records[i].BodyPos = positions[i];
            pos += block.size();
          } catch (const EHarbinet& e) {
            LogError("Area " + name_ + ": compaction: message " + std::to_string(i) + ": " + e.what());
            ok = false;
          }
        }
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
        changed_ = true;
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
