#include "app/MailerSetup.h"

#include <algorithm>

#include "app/SettingsModel.h"
#include "core/TextHelpers.h"
#include "mailwork/PollTargets.h"
#include "msgbase/storage/AreaListOwner.h"
#include "tosser/PostReport.h"

namespace {
TReceiveLimits LimitsOf(const TMailerCfg::TReceiveLimitsMB& limits) {
  constexpr int MiB = 20;
  return {int64_t{limits.MaxFile} << MiB, int64_t{limits.MaxSession} << MiB, int64_t{limits.MinFree} << MiB,
          limits.MaxFiles};
}
}  // namespace

TMailerSetup MailerSetupFrom(TSettingsModel& model) {
  const TSettings& settings = model.Settings();
  const TMailerCfg& cfg = model.Mailer();
  TMailerSetup setup;
  setup.SystemName = cfg.Name;
  setup.Sysop = cfg.Sysop;
  setup.Location = cfg.Location;
  setup.Phone = cfg.Phone;
  setup.DeviceFlags = cfg.AllDeviceFlags();
  setup.SendDummy = cfg.SendDummy;
  setup.Inbound = settings.Inbound;
  setup.Outbound = settings.Outbound;
  setup.Zone = static_cast<uint16_t>(settings.Zone);
  setup.AllowUnprotected = cfg.AllowUnprotected;
  setup.UnprotectedInbound = settings.Unprotected;
  setup.Protected = LimitsOf(cfg.Protected);
  setup.Unprotected = LimitsOf(cfg.Unprotected);
  const TLinkList& uplinks = model.Uplinks();
  for (int i = 0; i < uplinks.Count(); ++i) {
    const TNetLink& link = *uplinks.Item(i);
    const TMailBox* box = MailboxOf(model.Mailboxes(), link.UplinkAddress);
    setup.Uplinks.push_back({link.Name, link.Sysop, link.UplinkAddress, link.SysopAddress, link.Domain, link.Session,
                             link.Active, link.Password, box && box->Cram == TMailBox::TCram::Required});
  }
  return setup;
}

TCallOptions CallOptionsFrom(TSettingsModel& model) {
  TCallOptions options;
  options.ReDials = std::max(0, model.Mailer().ReDials);
  options.ReDialWait = std::chrono::seconds(std::max(0, model.Mailer().ReDialWait));
  options.Emsi.ZedZap = model.Mailer().ZedZap;
  options.Emsi.Hydra = model.Mailer().Hydra;
  options.LoginTimeout = std::chrono::seconds(model.Mailer().LoginTimeout);
  options.Modem.DeviceNames = model.Mailer().DeviceNames;
  options.Modem.DeviceFlags = model.Mailer().DeviceFlags;
  options.Modem.DialTrans = model.Mailer().DialTrans;
  return options;
}

void RememberCram(TMailBox* box, const TPollOutcome& outcome) {
  if (box && outcome.CramOffered && box->Cram == TMailBox::TCram::Unknown) box->Cram = TMailBox::TCram::Required;
}

bool RememberCertificate(TMailBox* box, const TPollOutcome& outcome) {
  if (!box || outcome.Certificate.empty()) return false;
  if (outcome.End == TPollEnd::CertificateChanged) {
    const bool changed = box->TlsOffered != outcome.Certificate;
    box->TlsOffered = outcome.Certificate;
    return changed;
  }
  if (outcome.End != TPollEnd::Completed || !box->TlsPinned.empty()) return false;
  box->TlsPinned = outcome.Certificate;
  box->TlsOffered.clear();
  return true;
}

TFidoAddr ReportAddress(TSettingsModel& model) {
  const TNetLink* own = model.Uplinks().FirstActive();
  return own ? own->SysopAddress : TFidoAddr{};
}

void PostMailerReport(TSettingsModel& model, const TReportMessage& report) {
  if (!model.Settings().ReportMailer) return;
  TAreaListOwner owner;
  PostReport(model.Areas(), report, owner);
}

void PostSessionReport(TSettingsModel& model, const TPollTarget& target, const TPollOutcome& outcome,
                       const std::vector<std::u16string>& lines, bool unwatched) {
  const bool failed = outcome.End != TPollEnd::Completed;
  if (lines.empty() || (!failed && !outcome.FilesReceived && !outcome.FilesSent)) return;
  TReportMessage report = MailerReport(target, outcome, lines, ReportAddress(model));
  report.Read = unwatched && !failed;
  PostMailerReport(model, report);
}
