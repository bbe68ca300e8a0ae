/*
 * Holds one message area: an in-memory vector of index records guarded by the shared mutex guard_,
 * with the message bodies in a separate body file. Every record change goes through
 * SetEntryLocked, which keeps the status counters current, invalidates the message-id hash when a
 * key changes, sets changed_ and bumps generation_. Removals also take writeMutex_ before guard_.
 * Bodies are read under the shared lock, and the body file is opened once per read call. Settings
 * have their own mutex, so reading them never waits on guard_.
 */
#include "msgbase/storage/Area.h"


#include "core/AtomicFile.h"
#include "core/Log.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaDisk.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/PackedBody.h"

namespace fs = std::filesystem;
using namespace AreaDisk;

TArea::TArea(std::string name, fs::path basePath, bool echomail)
    : name_(std::move(name)), basePath_(std::move(basePath)), echomail_(echomail) {}

void TArea::RemoveEarlierFormatFiles() const {
  for (std::string_view ext : {".Header", ".Dupes", ".$DX", ".$DY"}) RemoveIfPresent(FilePath(ext));
}

TArea::~TArea() = default;

fs::path TArea::FilePath(std::string_view extension) const {
  // The extension is appended to the whole path string rather than replacing one. Example:
  // "Areas/foo.bar" with ".Body" gives "Areas/foo.bar.Body".
  return fs::path(basePath_.string() + std::string(extension));
}

// ---- records --------------------------------------------------------------

int TArea::Count() const {
  std::shared_lock guard(guard_);
  // While openCount_ is 0, records_ is not used for the count, and closedCount_ is returned
  // instead.
  return openCount_ > 0 ? static_cast<int>(records_.size()) : closedCount_;
}

TMailHeader TArea::GetEntry(int i) const {
  std::shared_lock guard(guard_);
  // A copy is returned, so the caller holds nothing inside records_ after the shared lock is
  // released.
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Area header index " + std::to_string(i) + " out of range !");
  return records_[static_cast<size_t>(i)];
}

void TArea::SetEntry(int i, const TMailHeader& record) {
  std::unique_lock guard(guard_);
  SetEntryLocked(i, record);
}

// The caller must hold guard_ exclusively.
void TArea::SetEntryLocked(int i, const TMailHeader& record) {
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Index:" + std::to_string(i));
  TMailHeader& old = records_[static_cast<size_t>(i)];
  // The counters move from the old status to the new one before the record is overwritten.
  counters_.Change(old.Status, record.Status);
  // The hash is not rebuilt here; FindByMsgIdKey rebuilds it on its next call.
  if (old.MsgIdKey != record.MsgIdKey) msgIdHashValid_ = false;
  old = record;
  changed_ = true;
  ++generation_;
}

void TArea::ChangeFlags(int i, uint16_t mask, TFlagOp op) {
  std::unique_lock guard(guard_);
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Index:" + std::to_string(i));
  // The change is made on a copy and passed through SetEntryLocked, so the counters see both
  // statuses. Example: status 0x0005 toggled with mask 0x0004 becomes 0x0001.
  TMailHeader record = records_[static_cast<size_t>(i)];
  switch (op) {
    case TFlagOp::Clear: record.Status &= static_cast<uint16_t>(~mask); break;
    case TFlagOp::Set: record.Status |= mask; break;
    case TFlagOp::Toggle: record.Status ^= mask; break;
  }
  SetEntryLocked(i, record);
}

void TArea::Purge() {
  // Both removal paths take writeMutex_ and then guard_, in that order.
  std::lock_guard write(writeMutex_);
  std::unique_lock guard(guard_);
  std::vector<bool> removed(records_.size());
  for (size_t i = 0; i < records_.size(); ++i) removed[i] = records_[i].Has(MailStatus::Deleted);
  RemoveLocked(removed);
}

void TArea::DeleteEntry(int i) {
  std::lock_guard write(writeMutex_);
  std::unique_lock guard(guard_);
  // An index out of range is ignored here, whereas SetEntry and ChangeFlags throw.
  if (i < 0 || static_cast<size_t>(i) >= records_.size()) return;
  std::vector<bool> removed(records_.size());
  removed[static_cast<size_t>(i)] = true;
  RemoveLocked(removed);
}

void TArea::RemoveLocked(const std::vector<bool>& removed) {
  // The kept records are moved down in place, so their order is preserved.
  size_t kept = 0;
  int lastRead = lastRead_;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (removed[i]) {
      counters_.Add(records_[i].Status, -1);
      // The test uses the original lastRead_, so each removed record below it counts once.
      // Example: lastRead_ 5 with records 1 and 7 removed gives 4.
      if (static_cast<int64_t>(i) < lastRead_) --lastRead;
      continue;
    }
    if (kept != i) records_[kept] = records_[i];
    ++kept;
  }
  // When nothing was removed, nothing is marked changed and generation_ stays as it was.
  if (kept == records_.size()) return;
  records_.resize(kept);
  lastRead_ = lastRead;
  changed_ = true;
  ++generation_;
  // Indexes have shifted, so the message-id hash must be rebuilt.
  msgIdHashValid_ = false;
}

void TArea::RecountLocked() {
  counters_ = {};
  for (const TMailHeader& record : records_) counters_.Add(record.Status, 1);
}

void TArea::ApplyLastImportLocked() {
  // A value of -1 means no import mark is pending.
  if (lastImport_ == -1) return;
  for (size_t i = 0; i < records_.size(); ++i) {
    uint16_t& status = records_[i].Status;
    uint16_t before = status;
    // Example: with lastImport_ 3 and five records, records 0 to 2 lose Imported and records 3 and
    // 4 gain it.
    if (static_cast<int64_t>(i) < lastImport_)
      status &= static_cast<uint16_t>(~MailStatus::Imported);
    else
      status |= MailStatus::Imported;
    if (status != before) changed_ = true;
  }
  ++generation_;
  // The mark is cleared, so it is applied only once.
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
    // Any EHarbinet raised while reading is logged and turned into the replacement mail, so the
    // caller always gets a mail back. Other exceptions propagate.
    std::string bytes = ReadBodyMessage(*body, static_cast<uint64_t>(record.BodyPos), record.BodyLength);
    uint16_t attribute = 0;
    // The attribute word is rebuilt from the area name and the record's flags and is written into
    // the stored bytes, but only when the bytes reach past PackedAttributeOffset.
    if (name_ == "NETMAIL") attribute |= PackedAttribute::Private;
    if (record.Has(MailStatus::FileAttached)) attribute |= PackedAttribute::Crash | PackedAttribute::FileAttached;
    if (record.Has(MailStatus::FileRequest))
      attribute |= PackedAttribute::Crash | PackedAttribute::FileRequest | PackedAttribute::KillSent;
    if (bytes.size() >= PackedAttributeOffset + 2)
      PutLE16(reinterpret_cast<uint8_t*>(bytes.data()) + PackedAttributeOffset, attribute);
    auto mail = std::make_unique<TMail>(bytes, record);
    // The index record's BodyPos and Status win over whatever the stored bytes carry.
    mail->Header.BodyPos = record.BodyPos;
    mail->Header.Status = record.Status;
    return mail;
  } catch (const EHarbinet& e) {
    LogWarning("Area " + name_ + ": message at " + std::to_string(record.BodyPos) + " unreadable: " + e.what());
    return ReplacementMail();
  }
}

std::unique_ptr<TAreaFile> TArea::OpenBodyForReading() const {
  try {
    // When the file cannot be opened, nullptr is returned, and ReadStored then gives the
    // replacement mail for each record.
    return std::make_unique<TAreaFile>(FilePath(BodyExt), TAreaFile::TMode::Read);
  } catch (const EIoError& e) {
    LogWarning("Area " + name_ + ": " + e.what());
    return nullptr;
  }
}

std::unique_ptr<TMail> TArea::ReadMessage(int i) const {
  // A single message goes through the batch path with one index.
  return std::move(ReadMessages(std::span<const int>(&i, 1)).front());
}

std::vector<std::unique_ptr<TMail>> TArea::ReadMessages(std::span<const int> indexes) const {
  std::shared_lock guard(guard_);
  // Every index is checked before any body is read, so one bad index throws without reading
  // anything.
  for (int i : indexes)
    if (i < 0 || static_cast<size_t>(i) >= records_.size())
      throw EAreaHeaderMsgIndexOutOfRange("Area header index " + std::to_string(i) + " out of range !");
  const std::unique_ptr<TAreaFile> body = OpenBodyForReading();
  std::vector<std::unique_ptr<TMail>> mails;
  mails.reserve(indexes.size());
  for (int i : indexes) mails.push_back(ReadStored(records_[static_cast<size_t>(i)], body.get()));
  return mails;
}

void TArea::RefreshRecord(TMailHeader& record, const TAreaFile* body) const {
  std::unique_ptr<TMail> mail = ReadStored(record, body);
  // A mail with a negative BodyPos leaves the record as it was.
  if (mail->Header.BodyPos < 0) return;
  mail->RefreshNames();
  record.Charset = mail->CharsetFromKludges();
  record.FromName = mail->Header.FromName;
  record.ToName = mail->Header.ToName;
  record.Subject = mail->Header.Subject;
  // HeaderSet marks the record's names, subject and charset as taken from the body.
  record.Status |= MailStatus::HeaderSet;
}

void TArea::RefreshEntry(int i) {
  // The body is read and parsed without the exclusive lock, so writers are not held up by the
  // read.
  TMailHeader refreshed = GetEntry(i);
  RefreshRecord(refreshed, OpenBodyForReading().get());
  std::unique_lock guard(guard_);
  // The index is checked again because the records may have changed since GetEntry.
  if (i < 0 || static_cast<size_t>(i) >= records_.size())
    throw EAreaHeaderMsgIndexOutOfRange("Index:" + std::to_string(i));
  TMailHeader record = records_[static_cast<size_t>(i)];
  // Only the refreshed fields are copied onto the current record, so a status change made
  // meanwhile is kept.
  record.Charset = refreshed.Charset;
  record.FromName = refreshed.FromName;
  record.ToName = refreshed.ToName;
  record.Subject = refreshed.Subject;
  record.Status |= refreshed.Status & MailStatus::HeaderSet;
  SetEntryLocked(i, record);
}

// ---- appending ----------------------------------------------------------------
// ---- message ids ----------------------------------------------------------------

void TArea::BuildMsgIdHash() {
  std::unique_lock guard(guard_);
  msgIdHash_.Build(records_);
  msgIdHashValid_ = true;
}

int TArea::FindByMsgIdKey(uint32_t key) {
  {
    std::shared_lock guard(guard_);
    // When the hash is valid, the lookup needs only the shared lock.
    if (msgIdHashValid_) return msgIdHash_.Find(key);
  }
  std::unique_lock guard(guard_);
  // The check is repeated because another thread may have built the hash between releasing the
  // shared lock and taking the exclusive one.
  if (!msgIdHashValid_) {
    msgIdHash_.Build(records_);
    msgIdHashValid_ = true;
  }
  return msgIdHash_.Find(key);
}

// ---- compaction and files ---------------------------------------------------------
void TArea::DeleteAreaFiles() {
  // Removes the files of every format, earlier ones included, along with the counters file.
  for (std::string_view ext : std::initializer_list<std::string_view>{".Dupes", ".Header", ".Index", ".PackedIndex",
                                                                      ".Body", ".PackedBody", ".$DX", ".$PX", ".$DY",
                                                                      ".ODY", ".$CX", CountersExt})
    RemoveIfPresent(FilePath(ext));
}
