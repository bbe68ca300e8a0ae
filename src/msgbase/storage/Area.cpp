#include "msgbase/storage/Area.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "core/AtomicFile.h"
#include "core/LittleEndian.h"
#include "core/Log.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/model/MsgTime.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaCountersFile.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/storage/PackedIndex.h"

namespace fs = std::filesystem;

namespace {
constexpr std::string_view IndexExt = ".PackedIndex";
constexpr std::string_view BodyExt = ".PackedBody";
constexpr std::string_view IndexTempExt = ".$PX";
constexpr std::string_view BodyTempExt = ".ODY";
// The new index of a compaction, complete and waiting to replace the old one.
// Its presence marks a compaction that must be completed.
constexpr std::string_view CompactedIndexExt = ".$CX";
// Copies of index files that held whole records which could not be kept.
constexpr std::string_view DamagedIndexExt = ".DamagedIndex";
// The counters of the closed area (AreaCountersFile.h).
constexpr const char* CountersExt = ".Counters";

// A date the message base of an earlier version wrote for unreadable dates.
constexpr uint32_t BadDateWritten = 2085805696;

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

void RemoveIfPresent(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

void Rename(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) throw EIoError("Cannot rename " + from.string() + " to", to, ec.value());
}

// The index still has `size` bytes and `count` records, as an append of
// this program left it: its data ends at its end, on a record boundary.
bool IndexStillEndsAt(const fs::path& file, uint64_t size, int32_t count) {
  if (count < 0) return false;
  TAreaFile index(file, TAreaFile::TMode::Read);
  uint8_t header[PackedIndexHeaderSize];
  return index.Size() == size && index.ReadAt(0, header, sizeof header) &&
         std::memcmp(header, PackedIndexMagic, sizeof PackedIndexMagic) == 0 && PackedIndexCount(header) == count;
}

void CreateBodyFile(const fs::path& file) {
  TAtomicFile out(file);
  out.Write(PackedBodyMagic, sizeof PackedBodyMagic);
  out.Commit();
}
}  // namespace

TArea::TArea(std::string name, fs::path basePath, bool echomail)
    : name_(std::move(name)), basePath_(std::move(basePath)), echomail_(echomail) {}

void TArea::RemoveEarlierFormatFiles() const {
  for (std::string_view ext : {".Header", ".Dupes", ".$DX", ".$DY"}) RemoveIfPresent(FilePath(ext));
}

TArea::~TArea() = default;

fs::path TArea::FilePath(std::string_view extension) const {
  return fs::path(basePath_.string() + std::string(extension));
}

// ---- opening and closing ------------------------------------------------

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
  TAtomicFile out(FilePath(IndexExt), FilePath(IndexTempExt));
  out.Write(bytes.data(), bytes.size());
  out.Commit();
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

// ---- records --------------------------------------------------------------

int TArea::Count() const {
  std::shared_lock guard(guard_);
  return openCount_ > 0 ? static_cast<int>(records_.size()) : closedCount_;
}

TMailHeader TArea::GetEntry(int i) const {
  std::shared_lock guard(guard_);
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Area header index " + std::to_string(i) + " out of range !");
  return records_[static_cast<size_t>(i)];
}

void TArea::SetEntry(int i, const TMailHeader& record) {
  std::unique_lock guard(guard_);
  SetEntryLocked(i, record);
}

void TArea::SetEntryLocked(int i, const TMailHeader& record) {
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Index:" + std::to_string(i));
  TMailHeader& old = records_[static_cast<size_t>(i)];
  counters_.Change(old.Status, record.Status);
  if (old.MsgIdKey != record.MsgIdKey) msgIdHashValid_ = false;
  old = record;
  changed_ = true;
  ++generation_;
}

void TArea::ChangeFlags(int i, uint16_t mask, TFlagOp op) {
  std::unique_lock guard(guard_);
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Index:" + std::to_string(i));
  TMailHeader record = records_[static_cast<size_t>(i)];
  switch (op) {
    case TFlagOp::Clear: record.Status &= static_cast<uint16_t>(~mask); break;
    case TFlagOp::Set: record.Status |= mask; break;
    case TFlagOp::Toggle: record.Status ^= mask; break;
  }
  SetEntryLocked(i, record);
}

void TArea::Purge() {
  std::lock_guard write(writeMutex_);
  std::unique_lock guard(guard_);
  std::vector<bool> removed(records_.size());
  for (size_t i = 0; i < records_.size(); ++i) removed[i] = records_[i].Has(MailStatus::Deleted);
  RemoveLocked(removed);
}

void TArea::DeleteEntry(int i) {
  std::lock_guard write(writeMutex_);
  std::unique_lock guard(guard_);
  if (i < 0 || static_cast<size_t>(i) >= records_.size()) return;
  std::vector<bool> removed(records_.size());
  removed[static_cast<size_t>(i)] = true;
  RemoveLocked(removed);
}

void TArea::RemoveLocked(const std::vector<bool>& removed) {
  size_t kept = 0;
  int lastRead = lastRead_;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (removed[i]) {
      counters_.Add(records_[i].Status, -1);
      if (static_cast<int64_t>(i) < lastRead_) --lastRead;
      continue;
    }
    if (kept != i) records_[kept] = records_[i];
    ++kept;
  }
  if (kept == records_.size()) return;
  records_.resize(kept);
  lastRead_ = lastRead;
  changed_ = true;
  ++generation_;
  msgIdHashValid_ = false;
}

void TArea::RecountLocked() {
  counters_ = {};
  for (const TMailHeader& record : records_) counters_.Add(record.Status, 1);
}

void TArea::ApplyLastImportLocked() {
  if (lastImport_ == -1) return;
  for (size_t i = 0; i < records_.size(); ++i) {
    uint16_t& status = records_[i].Status;
    uint16_t before = status;
    if (static_cast<int64_t>(i) < lastImport_)
      status &= static_cast<uint16_t>(~MailStatus::Imported);
    else
      status |= MailStatus::Imported;
    if (status != before) changed_ = true;
  }
  ++generation_;
  lastImport_ = -1;
}

TAreaCounters TArea::Counters() const {
  std::shared_lock guard(guard_);
  return counters_;
}

int TArea::LastRead() const {
  std::shared_lock guard(guard_);
  return lastRead_;
}

void TArea::SetLastRead(int index) {
  std::unique_lock guard(guard_);
  lastRead_ = index;
}

int TArea::LastImport() const {
  std::shared_lock guard(guard_);
  return lastImport_;
}

void TArea::SetLastImport(int index) {
  std::unique_lock guard(guard_);
  lastImport_ = index;
}

TAreaSettings TArea::Settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void TArea::SetSettings(const TAreaSettings& settings) {
  std::lock_guard lock(settingsMutex_);
  settings_ = settings;
}

uint8_t TArea::Type() const {
  std::lock_guard lock(settingsMutex_);
  return settings_.Type;
}

// ---- messages ---------------------------------------------------------------

std::unique_ptr<TMail> TArea::ReplacementMail() const { return BuildFormatErrorMail(TTargetArea{name_, echomail_}); }

std::unique_ptr<TMail> TArea::ReadStored(const TMailHeader& record, const TAreaFile* body) const {
  try {
    if (!body) throw EAreaFormat("the body file is missing");
    if (record.BodyPos < 0) throw EAreaFormat("the message has no block");
    std::string bytes = ReadBodyMessage(*body, static_cast<uint64_t>(record.BodyPos), record.BodyLength);
    uint16_t attribute = 0;
    if (name_ == "NETMAIL") attribute |= PackedAttribute::Private;
    if (record.Has(MailStatus::FileAttached)) attribute |= PackedAttribute::Crash | PackedAttribute::FileAttached;
    if (record.Has(MailStatus::FileRequest))
      attribute |= PackedAttribute::Crash | PackedAttribute::FileRequest | PackedAttribute::KillSent;
    if (bytes.size() >= PackedAttributeOffset + 2)
      PutLE16(reinterpret_cast<uint8_t*>(bytes.data()) + PackedAttributeOffset, attribute);
    auto mail = std::make_unique<TMail>(bytes, record);
    mail->Header.BodyPos = record.BodyPos;
    mail->Header.Status = record.Status;
    return mail;
  } catch (const EHarbinet& e) {
    LogWarning("Area " + name_ + ": message at " + std::to_string(record.BodyPos) + " unreadable: " + e.what());
    return ReplacementMail();
  }
}

std::unique_ptr<TMail> TArea::ReadMessage(int i) const {
  std::shared_lock guard(guard_);
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Area header index " + std::to_string(i) + " out of range !");
  std::unique_ptr<TAreaFile> body;
  try {
    body = std::make_unique<TAreaFile>(FilePath(BodyExt), TAreaFile::TMode::Read);
  } catch (const EIoError& e) {
    LogWarning("Area " + name_ + ": " + e.what());
  }
  return ReadStored(records_[static_cast<size_t>(i)], body.get());
}

void TArea::RefreshRecord(TMailHeader& record, const TAreaFile* body) const {
  std::unique_ptr<TMail> mail = ReadStored(record, body);
  if (mail->Header.BodyPos < 0) return;
  mail->RefreshNames();
  record.Charset = mail->CharsetFromKludges();
  record.FromName = mail->Header.FromName;
  record.ToName = mail->Header.ToName;
  record.Subject = mail->Header.Subject;
  record.Status |= MailStatus::HeaderSet;
}

void TArea::RefreshEntry(int i) {
  TMailHeader refreshed = GetEntry(i);
  {
    std::unique_ptr<TAreaFile> body;
    try {
      body = std::make_unique<TAreaFile>(FilePath(BodyExt), TAreaFile::TMode::Read);
    } catch (const EIoError& e) {
      LogWarning("Area " + name_ + ": " + e.what());
    }
    RefreshRecord(refreshed, body.get());
  }
  std::unique_lock guard(guard_);
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Index:" + std::to_string(i));
  TMailHeader record = records_[static_cast<size_t>(i)];
  record.Charset = refreshed.Charset;
  record.FromName = refreshed.FromName;
  record.ToName = refreshed.ToName;
  record.Subject = refreshed.Subject;
  record.Status |= refreshed.Status & MailStatus::HeaderSet;
  SetEntryLocked(i, record);
}

// ---- appending ----------------------------------------------------------------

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
    bool indexFailed = result == TAppendResult::IndexFailed;
    if (UserNotifier().AskYesNo(DiskFullText(indexFailed))) continue;
    allStored = false;
    if (indexFailed)
      pending.clear();
    else
      pending.pop_front();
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
  std::string text = "Konnte Mail nicht schreiben in Area " + name_ + ". \r\n" +
                     "Wahrscheinlich ist der Datenträger, der die Areadateien enthält, voll." +
                     (indexFile ? "" : " ") + "Bitte schaffen Sie Platz auf dem Datenträger, der die Datei " +
                     basePath_.string() + (indexFile ? ".Index" : ".PackedBody") +
                     " enthält und wählen Sie dann \"Wiederholen\". " +
                     "Falls Sie \"Abbrechen\" wählen, so geht alle nicht gesicherte Mail in dieser Area verlohren!!!!";
  return Utf8ToUtf16(text);
}

// ---- message ids ----------------------------------------------------------------

void TArea::BuildMsgIdHash() {
  std::unique_lock guard(guard_);
  msgIdHash_.Build(records_);
  msgIdHashValid_ = true;
}

int TArea::FindByMsgIdKey(uint32_t key) {
  {
    std::shared_lock guard(guard_);
    if (msgIdHashValid_) return msgIdHash_.Find(key);
  }
  std::unique_lock guard(guard_);
  if (!msgIdHashValid_) {
    msgIdHash_.Build(records_);
    msgIdHashValid_ = true;
  }
  return msgIdHash_.Find(key);
}

// ---- compaction and files ---------------------------------------------------------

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

void TArea::DeleteAreaFiles() {
  for (std::string_view ext : {".Dupes", ".Header", ".Index", ".PackedIndex", ".Body", ".PackedBody", ".$DX", ".$PX",
                               ".$DY", ".ODY", ".$CX", CountersExt})
    RemoveIfPresent(FilePath(ext));
}
