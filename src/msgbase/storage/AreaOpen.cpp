// Opening and closing an area: the index read and, where its end is torn or
// holds records beyond the stored count, repaired (Area.h: nothing whole is
// dropped on a guess, what must be left out is copied aside first); dates
// and headers prepared once; a changed index written back by rename.
#include "msgbase/storage/Area.h"

#include <unordered_set>

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaCountersFile.h"
#include "msgbase/storage/AreaDisk.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/storage/PackedIndex.h"

namespace fs = std::filesystem;
using namespace AreaDisk;

namespace {
// A date the message base of an earlier version wrote for unreadable dates.
constexpr uint32_t BadDateWritten = 2085805696;
}  // namespace

bool TArea::Open() {
  int fixed = 0;
  {
    std::lock_guard write(writeMutex_);
    {
      std::unique_lock guard(guard_);
      if (openCount_ > 0) {
        ++openCount_;
        return true;
      }
    }
    TPackedIndex index;
    bool existed = false;
    try {
      RecoverCompaction();
      existed = Exists(FilePath(IndexExt));
      if (existed) index = ReadIndexFile();
    } catch (const EHarbinet& e) {
      LogError("Area " + name_ + " cannot be opened: " + e.what());
      return false;
    }
    bool refreshed = false;
    fixed = 0;
    {
      std::unique_ptr<TAreaFile> body;
      try {
        if (Exists(FilePath(BodyExt))) body = std::make_unique<TAreaFile>(FilePath(BodyExt), TAreaFile::TMode::Read);
      } catch (const EHarbinet& e) {
        LogWarning("Area " + name_ + ": " + e.what());
      }
      for (TMailHeader& record : index.Records) {
        if (record.DateWritten == BadDateWritten) {
          std::unique_ptr<TMail> mail = ReadStored(record, body.get());
          uint32_t date = mail->Header.BodyPos < 0 ? 0 : DateTimeToUnix(mail->ParseDateWritten());
          if (date != 0 && (date + 1 < BadDateWritten || date > BadDateWritten + 1)) {
            record.DateWritten = date;
            if (mail->DateWrittenUtc())
              record.Status |= MailStatus::WrittenUtc;
            else
              record.Status &= static_cast<uint16_t>(~MailStatus::WrittenUtc);
            ++fixed;
          }
        }
        if (!record.Has(MailStatus::HeaderSet)) {
          RefreshRecord(record, body.get());
          refreshed = true;
        }
      }
    }
    {
      std::unique_lock guard(guard_);
      records_ = std::move(index.Records);
      openCount_ = 1;
      changed_ = refreshed || fixed > 0 || !index.ExactEnd;
      ++generation_;
      indexDataEnd_ = existed ? index.DataEnd : 0;
      ApplyLastImportLocked();
      RecountLocked();
      msgIdHashValid_ = false;
    }
    if (fixed > 0) {
      try {
        SaveIndexLocked();
      } catch (const EHarbinet& e) {
        LogError("Area " + name_ + ": " + e.what());
      }
    }
  }
  if (fixed > 0) UserNotifier().ShowInfo(u"Fixed " + Utf8ToUtf16(std::to_string(fixed)) + u" bad message dates!");
  return true;
}

void TArea::Close() {
  std::string error;
  {
    std::lock_guard write(writeMutex_);
    bool save;
    {
      std::unique_lock guard(guard_);
      if (openCount_ == 0) return;
      if (openCount_ > 1) {
        --openCount_;
        return;
      }
      save = changed_;
    }
    if (save) {
      try {
        SaveIndexLocked();
      } catch (const EHarbinet& e) {
        error = e.what();
      }
    }
    std::unique_lock guard(guard_);
    // An Open may have taken a new reference while the index was written.
    if (--openCount_ > 0) return;
    closedCount_ = static_cast<int>(records_.size());
    if (error.empty())
      WriteAreaCounters(FilePath(CountersExt), FilePath(IndexExt), lastImport_, {closedCount_, counters_});
    records_ = {};
    changed_ = false;
    msgIdHashValid_ = false;
    msgIdHash_ = {};
  }
  if (!error.empty()) {
    LogError("Area " + name_ + ": " + error);
    UserNotifier().ShowError(Utf8ToUtf16("Area " + name_ + ": " + error));
  }
}

bool TArea::IsOpen() const {
  std::shared_lock guard(guard_);
  return openCount_ > 0;
}

int TArea::OpenCount() const {
  std::shared_lock guard(guard_);
  return openCount_;
}

bool TArea::LoadIndex() {
  std::lock_guard write(writeMutex_);
  TPackedIndex index;
  bool ok = true;
  try {
    if (Exists(FilePath(IndexExt))) index = ReadIndexFile();
  } catch (const EHarbinet& e) {
    LogError("Area " + name_ + ": " + e.what());
    ok = false;
    index = {};
  }
  std::unique_lock guard(guard_);
  records_ = std::move(index.Records);
  indexDataEnd_ = index.DataEnd;
  changed_ = !index.ExactEnd;
  ++generation_;
  RecountLocked();
  msgIdHashValid_ = false;
  return ok;
}

TPackedIndex TArea::ReadIndexFile() {
  const std::vector<uint8_t> bytes = TAreaFile(FilePath(IndexExt), TAreaFile::TMode::Read).ReadAll();
  TPackedIndex index = ParsePackedIndex(bytes);
  if (index.Uncounted.empty()) return index;
  const size_t counted = index.Records.size();
  const size_t kept = KeepReadableUncounted(index);
  std::string copy;
  if (kept < index.Uncounted.size()) {
    fs::path file = FilePath(DamagedIndexExt);
    for (int n = 2; Exists(file); ++n) file = FilePath(std::string(DamagedIndexExt) + std::to_string(n));
    WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    copy = "; the index as it was is kept as " + file.string();
  }
  index.DataEnd = WritePackedIndex(FilePath(IndexExt), FilePath(IndexTempExt), index.Records);
  index.ExactEnd = true;
  LogWarning("Area " + name_ + ": the index counts " + std::to_string(counted) + " records, but " +
             std::to_string(index.Uncounted.size()) + " more whole records follow; " + std::to_string(kept) +
             " of them are kept" + copy);
  index.Uncounted.clear();
  return index;
}

size_t TArea::KeepReadableUncounted(TPackedIndex& index) const {
  std::unique_ptr<TAreaFile> body;
  try {
    if (Exists(FilePath(BodyExt))) body = std::make_unique<TAreaFile>(FilePath(BodyExt), TAreaFile::TMode::Read);
  } catch (const EIoError& e) {
    LogWarning("Area " + name_ + ": " + e.what());
  }
  if (!body) return 0;
  std::unordered_set<int32_t> blocks;
  for (const TMailHeader& record : index.Records) blocks.insert(record.BodyPos);
  size_t kept = 0;
  for (const TMailHeader& record : index.Uncounted) {
    if (record.BodyPos < static_cast<int32_t>(PackedBodyHeaderSize) || blocks.contains(record.BodyPos)) continue;
    try {
      ReadBodyMessage(*body, static_cast<uint64_t>(record.BodyPos), record.BodyLength);
    } catch (const EHarbinet&) {
      continue;
    }
    blocks.insert(record.BodyPos);
    index.Records.push_back(record);
    ++kept;
  }
  return kept;
}

void TArea::SaveIndex() {
  std::lock_guard write(writeMutex_);
  if (IsOpen()) SaveIndexLocked();
}

void TArea::SaveIndexLocked() {
  std::vector<uint8_t> bytes;
  uint64_t generation;
  {
    std::shared_lock guard(guard_);
    bytes = EncodePackedIndex(records_);
    generation = generation_;
  }
  WritePackedIndexBytes(FilePath(IndexExt), FilePath(IndexTempExt), bytes);
  std::unique_lock guard(guard_);
  if (generation_ == generation) changed_ = false;
  indexDataEnd_ = bytes.size();
}

void TArea::ComputeCounters() {
  std::lock_guard write(writeMutex_);
  if (IsOpen()) return;
  TPackedIndex index;
  bool counted = false;
  try {
    RecoverCompaction();
    if (const auto stored = ReadAreaCounters(FilePath(CountersExt), FilePath(IndexExt), LastImport())) {
      std::unique_lock guard(guard_);
      closedCount_ = stored->Count;
      counters_ = stored->Counters;
      return;
    }
    if (Exists(FilePath(IndexExt))) index = ReadPackedIndex(FilePath(IndexExt));
    counted = true;
  } catch (const EHarbinet& e) {
    LogError("Area " + name_ + ": " + e.what());
  }
  std::unique_lock guard(guard_);
  closedCount_ = static_cast<int>(index.Records.size());
  counters_ = {};
  for (size_t i = 0; i < index.Records.size(); ++i) {
    uint16_t status = index.Records[i].Status;
    if (lastImport_ != -1) {
      if (static_cast<int64_t>(i) < lastImport_)
        status &= static_cast<uint16_t>(~MailStatus::Imported);
      else
        status |= MailStatus::Imported;
    }
    counters_.Add(status, 1);
  }
  if (counted) WriteAreaCounters(FilePath(CountersExt), FilePath(IndexExt), lastImport_, {closedCount_, counters_});
}
