#include "msgimport/BaseImport.h"

#include <chrono>
#include <unordered_set>

#include "core/TextHelpers.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/TextCase.h"
#include "msgbase/model/Mail.h"
#include "msgbase/model/MsgTime.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "tosser/TossBatch.h"

namespace {
// How long a batch waits for the area's exclusive lock.
constexpr std::chrono::minutes LockDeadline{5};

// What makes a message the same message: MSGID, date written, sender and
// subject as the header record keeps them.
uint64_t MessageKey(const TMailHeader& h) {
  uint64_t key = 1469598103934665603ull;
  auto mix = [&key](std::string_view bytes) {
    for (unsigned char c : bytes) key = (key ^ c) * 1099511628211ull;
    key = (key ^ 0xff) * 1099511628211ull;
  };
  mix(std::to_string(h.MsgIdKey));
  mix(std::to_string(h.DateWritten));
  mix(h.FromName.View());
  mix(h.Subject.View());
  return key;
}

std::unordered_set<uint64_t> KeysOf(TArea& area) {
  std::unordered_set<uint64_t> keys;
  TOpenArea open(area);
  if (!open) throw EHarbinet("Area " + area.Name() + ": its index cannot be read");
  for (int i = 0; i < area.Count(); ++i) keys.insert(MessageKey(area.GetEntry(i)));
  return keys;
}

bool ForUser(const TMail& mail, const std::vector<std::string>& names) {
  const std::u16string to = UpperText(DecodeCharset(mail.Header.ToName.View(), mail.CharsetFromKludges()));
  for (const std::string& name : names)
    if (UpperText(Utf8ToUtf16(name)) == to) return true;
  return false;
}
}  // namespace

TBaseImportCounts ImportBase(TBaseReader& reader, TArea& area, const TBaseImportConfig& config) {
  TBaseImportCounts counts;
  std::unordered_set<uint64_t> keys = KeysOf(area);
  TTossBatch batch(config.BatchBytes, LockDeadline);
  auto store = [&] {
    if (!batch.Empty())
      batch.Store({&area}, [&](TArea&, const TTossBatch::TOutcome& outcome) {
        if (!outcome.Stored) counts.StoreFailed = true;
      });
  };
  TImportedMessage message;
  while (!counts.StoreFailed && reader.Next(message)) {
    ++counts.Read;
    std::unique_ptr<TMail> mail = ToStoredMail(message, config.AreaTag, config.Echomail);
    // The date as the area's record will hold it (see TArea::AddMessage).
    mail->Header.DateWritten = DateTimeToUnix(mail->ParseDateWritten());
    if (!keys.insert(MessageKey(mail->Header)).second) {
      ++counts.Known;
      continue;
    }
    ++counts.Stored;
    if (ForUser(*mail, config.SysopNames)) mail->Header.Status |= MailStatus::ToUser;
    if (config.DryRun) continue;
    batch.Add(area, std::move(mail));
    if (batch.Full()) store();
  }
  store();
  return counts;
}
