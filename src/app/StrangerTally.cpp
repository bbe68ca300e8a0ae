#include "app/StrangerTally.h"

#include "core/TextHelpers.h"
#include "mailer/MailerLog.h"

namespace {
const TMsgText Texts[] = {
    {"MSG_Subject", u"Anrufer ohne Passwort: %d Sitzungen"},
    {"MSG_Line", u"%s: %d abgewiesen, %d ohne Passwort angenommen"},
    {"MSG_Others", u"weitere Adressen"},
};
const TsmlMsgLangRes Messages("TStrangerTally", Texts);

std::u16string Number(int n) { return Utf8ToUtf16(std::to_string(n)); }
}  // namespace

void TStrangerTally::Count(const std::string& address, bool refused) {
  ++sessions_;
  auto found = byAddress_.find(address);
  if (found == byAddress_.end() && byAddress_.size() < MaxAddresses) found = byAddress_.emplace(address, TCounts{}).first;
  TCounts& counts = found == byAddress_.end() ? others_ : found->second;
  ++(refused ? counts.Refused : counts.Unprotected);
}

TReportMessage TStrangerTally::TakeReport(TFidoAddr ownAddress) {
  TReportMessage report;
  report.From = TMailerLog::Text("MSG_Report_From");
  report.To = TMailerLog::Text("MSG_Report_To");
  report.Subject = Messages.Format("MSG_Subject", {Number(sessions_)});
  const auto line = [&](const std::u16string& who, const TCounts& counts) {
    report.Lines.push_back(Messages.Format("MSG_Line", {who, Number(counts.Refused), Number(counts.Unprotected)}));
  };
  for (const auto& [address, counts] : byAddress_) line(EscapedText(Utf8ToUtf16(address), 64), counts);
  if (others_.Refused + others_.Unprotected > 0) line(Messages.Format("MSG_Others", {}), others_);
  report.Origin = TMailerLog::Text("MSG_Report_Origin", {u"Integrated Mailer"});
  report.Address = ownAddress;
  byAddress_.clear();
  others_ = {};
  sessions_ = 0;
  return report;
}
