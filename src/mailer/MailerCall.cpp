#include "mailer/MailerCall.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "comm/Session.h"
#include "comm/TelnetFilter.h"
#include "mailer/DialNumber.h"
#include "mailer/MailerCfg.h"
#include "core/ExceptionText.h"
#include "core/TextHelpers.h"
#include "mailer/CertificateCheck.h"

namespace {

using namespace std::chrono_literals;

std::u16string U(const std::string& s) { return Utf8ToUtf16(s); }

// A log line: its code and its text's key.
struct TTransportLine {
  const char* Code;
  const char* Key;
};

// Wakes the waiting thread on every state change of the device, and keeps
// the last reason a connection could not be made.
class TStateWaiter : public TQLDeviceEvents {
public:
  explicit TStateWaiter(TQLDevice& device) : device_(device) { device_.SetEvents(this); }
  ~TStateWaiter() override { device_.SetEvents(nullptr); }
  void DeviceEvent(TQLDeviceEvent event) override {
    std::lock_guard lock(mutex_);
    if (event == TQLDeviceEvent::Busy || event == TQLDeviceEvent::NoAnswer ||
        event == TQLDeviceEvent::DeviceUnavailable || event == TQLDeviceEvent::InvalidRemote)
      reason_ = event;
    changed_.notify_all();
  }
  std::optional<TQLDeviceEvent> Reason() {
    std::lock_guard lock(mutex_);
    return reason_;
  }
  // Waits until the device is in one of `states`; false on `stop`.
  bool WaitFor(std::initializer_list<TQLDeviceState> states, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (std::find(states.begin(), states.end(), device_.State()) == states.end()) {
      if (stop.stop_requested()) return false;
      changed_.wait_for(lock, 50ms);
    }
    return true;
  }

private:
  TQLDevice& device_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<TQLDeviceEvent> reason_;
};

// The log line for why a call could not be made.
TTransportLine ReasonLine(TQLDeviceEvent event) {
  switch (event) {
    case TQLDeviceEvent::Busy: return {"BUSY", "MSG_BUSY"};
    case TQLDeviceEvent::NoAnswer: return {"NOAN", "MSG_NOAN"};
    case TQLDeviceEvent::DeviceUnavailable: return {"NODV", "MSG_NODV"};
    default: return {"IREM", "MSG_IREM"};
  }
}

TPollEnd EndOf(TSessionEnd end) {
  switch (end) {
    case TSessionEnd::Completed: return TPollEnd::Completed;
    case TSessionEnd::Refused: return TPollEnd::Refused;
    case TSessionEnd::Broken: break;
  }
  return TPollEnd::Broken;
}

TTransportLine LineOf(TTransportMode mode) {
  switch (mode) {
    case TTransportMode::BinkP: return {"TBNK", "MSG_TBNK"};
    case TTransportMode::RawTcp: return {"TIFC", "MSG_TIFC"};
    default: return {"TTEL", "MSG_TTEL"};
  }
}

bool AnyActive(const std::vector<TMailerUplink>& uplinks) {
  return std::any_of(uplinks.begin(), uplinks.end(), [](const TMailerUplink& u) { return u.Active; });
}

// Sleeps `wait`; false on `stop`.
bool Pause(std::chrono::seconds wait, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock lock(mutex);
  cv.wait_for(lock, stop, wait, [] { return false; });
  return !stop.stop_requested();
}

TPollOutcome Ended(TPollEnd end) {
  TPollOutcome outcome;
  outcome.End = end;
  return outcome;
}

}  // namespace

TMailerCall::TMailerCall(TMailerSetup setup, TCallOptions options, TMailerView* view)
    : setup_(std::move(setup)), options_(options), view_(view), log_(view) {}

TPollOutcome TMailerCall::Poll(const TPollTarget& target, std::stop_token stop) {
  log_.Clear();
  if (!AnyActive(setup_.Uplinks)) {
    log_.Add("FAIL", "MSG_NoUplink");
    return Ended(TPollEnd::NoUplink);
  }
  log_.Add("DSYS", "MSG_DSYS", {U(target.SystemName), U(AddrToStr(target.Address))});
  const TTransport transport = ChooseTransport(target.Flags, target.SystemName);
  const TModemSetup& modem = options_.Modem;
  const std::string modemLine = transport.Mode == TTransportMode::Modem
                                    ? FindModemDevice(modem.DeviceNames, modem.DeviceFlags, target.Flags)
                                    : std::string();
  if (transport.Mode == TTransportMode::Modem && modemLine.empty()) {
    log_.Add("DIAL", "MSG_NoDev");
    return Ended(TPollEnd::NoTransport);
  }
  if (transport.Mode == TTransportMode::Modem && target.Numbers.empty()) {
    log_.Add("IREM", "MSG_IREM");
    return Ended(TPollEnd::NoTransport);
  }
  if (transport.Mode != TTransportMode::Modem && transport.Host.empty()) {
    log_.Add("DIAL", "MSG_NoTransport", {U(AddrToStr(target.Address))});
    return Ended(TPollEnd::NoTransport);
  }
  if (transport.Mode != TTransportMode::Modem) {
    const TTransportLine line = LineOf(transport.Mode);
    log_.Add(line.Code, line.Key);
  }
  for (int redialsLeft = options_.ReDials;; --redialsLeft) {
    const size_t attempt = static_cast<size_t>(options_.ReDials - redialsLeft);
    TPollOutcome outcome = Attempt(target, transport, modemLine, attempt, stop);
    if (outcome.End != TPollEnd::ConnectFailed || redialsLeft <= 0 || deviceUnavailable_) return outcome;
    log_.Add("FAIL", "MSG_Redial", {U(std::to_string(options_.ReDialWait.count()))});
    if (view_) view_->Redialling(options_.ReDialWait);
    if (!Pause(options_.ReDialWait, stop)) {
      log_.Add("USRD", "MSG_USRD");
      return Ended(TPollEnd::Stopped);
    }
    if (redialsLeft == 1) log_.Add("RDIA", "MSG_TooManyRedials");
  }
}

TPollOutcome TMailerCall::Attempt(const TPollTarget& target, const TTransport& transport,
                                  const std::string& modemLine, size_t attempt, std::stop_token stop) {
  TMailerSession session(setup_, log_, view_, TMailerRole::Caller,
                         transport.Mode == TTransportMode::BinkP ? TMailerProtocol::BinkP : TMailerProtocol::Emsi);
  TQLBinkPOptions binkp = options_.BinkP;
  binkp.RequireCram = !target.PlainAllowed;
  session.SetOptions(binkp, options_.Emsi);
  if (!session.Call(target.Address)) return Ended(TPollEnd::NodeBusy);
  if (transport.Mode == TTransportMode::Modem) {
    const TModemSetup& modem = options_.Modem;
    const std::string number = TranslateDialNumber(modem.DialTrans, target.Numbers[attempt % target.Numbers.size()]);
    const std::string canonical = CanonicalNumber(number);
    if (canonical.empty()) log_.Add("DIAL", "MSG_NonCanonical", {U(DialString(number))});
    else log_.Add("DIAL", "MSG_Canonical", {U(canonical)});
    TQLModem device;
    device.SetLine(modemLine);
    device.SetSettings(modem.Line);
    device.SetLockDirectory(modem.LockDirectory);
    device.SetRemote(DialString(number));
    if (view_) view_->Dialling(modemLine);
    return Dial(device, session, stop);
  }
  TQLTelnetBinaryFilter telnet;
  TQLTCP device;
  if (transport.Mode == TTransportMode::Telnet) device.SetFilter(&telnet);
  const bool tls = target.Tls.Use && transport.Mode == TTransportMode::BinkP;
  if (tls) {
    try {
      device.SetTls(TTlsContext::Client());
    } catch (...) {
      log_.Add("FAIL", "MSG_TlsFailed", {U(CurrentExceptionText())});
      return Ended(TPollEnd::ConnectFailed);
    }
  }
  device.SetConnectTimeout(options_.ConnectTimeout);
  device.SetHangupTimeout(options_.HangupGrace);
  device.SetRemote(transport.Host);
  device.SetPort(tls ? target.Tls.Port : transport.Port);
  if (view_) view_->Dialling("TCP/IP");
  return Dial(device, session, stop, tls ? &target.Tls : nullptr);
}

TPollOutcome TMailerCall::Dial(TQLDevice& device, TMailerSession& session, std::stop_token stop,
                               const TTlsTarget* tls) {
  // The view may switch the device's log while the device is in use.
  struct TInUse {
    TMailerView* View;
    ~TInUse() {
      if (View) View->DeviceInUse(nullptr);
    }
  } inUse{view_};
  if (view_) view_->DeviceInUse(&device.Log());
  deviceUnavailable_ = false;
  log_.Add("HOST", "MSG_HOST", {U(device.Description())});
  TStateWaiter waiter(device);
  device.Connect();
  if (!waiter.WaitFor({TQLDeviceState::Connected, TQLDeviceState::Idle}, stop)) {
    log_.Add("UBRK", "MSG_UBRK");
    device.ChangeState(TQLDeviceState::Idle);
    waiter.WaitFor({TQLDeviceState::Idle}, {});
    return Ended(TPollEnd::Stopped);
  }
  if (device.State() != TQLDeviceState::Connected) {
    const std::optional<TQLDeviceEvent> reason = waiter.Reason();
    deviceUnavailable_ = reason == TQLDeviceEvent::DeviceUnavailable;
    TPollOutcome outcome = Ended(TPollEnd::ConnectFailed);
    outcome.Reason = Utf16ToUtf8(LogConnectFailure(device, reason));
    log_.Add("FAIL", "MSG_ConnectFailed");
    return outcome;
  }
  std::string certificate;
  if (tls) {
    // Only a TCP device is ever given TLS.
    if (std::optional<TPollOutcome> refused = RefuseCertificate(static_cast<TQLTCP&>(device), *tls, certificate))
      return *refused;
  }
  const auto* modem = dynamic_cast<const TQLModem*>(&device);
  TPollOutcome outcome = Run(device, session, stop, modem ? modem->Rate() : 0);
  outcome.Certificate = certificate;
  return outcome;
}

std::u16string TMailerCall::LogConnectFailure(TQLDevice& device, std::optional<TQLDeviceEvent> reason) {
  // The line that says why, and its text for the outcome.
  const auto say = [this](std::string_view code, std::string_view key, const std::vector<std::u16string>& args) {
    log_.Add(code, key, args);
    return TMailerLog::Text(key, args);
  };
  if (auto* tcp = dynamic_cast<TQLTCP*>(&device)) {
    if (const std::string failure = tcp->TlsFailure(); !failure.empty())
      return say("FAIL", "MSG_TlsFailed", {U(failure)});
    switch (tcp->ConnectFailure()) {
      case TQLTCP::TConnectFailure::HostNotFound: return say("IREM", "MSG_HostNotFound", {U(tcp->Remote())});
      case TQLTCP::TConnectFailure::Refused: return say("FAIL", "MSG_ConnRefused", {U(tcp->Description())});
      case TQLTCP::TConnectFailure::TimedOut:
        return say("TOUT", "MSG_ConnTimedOut",
                   {U(tcp->Description()),
                    U(MailerDuration(std::chrono::duration_cast<std::chrono::seconds>(options_.ConnectTimeout)))});
      case TQLTCP::TConnectFailure::Unreachable: return say("FAIL", "MSG_Unreachable", {U(tcp->Description())});
      case TQLTCP::TConnectFailure::None: break;
    }
  }
  if (!reason) return TMailerLog::Text("MSG_ConnectFailed");
  const TTransportLine line = ReasonLine(*reason);
  return say(line.Code, line.Key, {});
}

std::optional<TPollOutcome> TMailerCall::RefuseCertificate(TQLTCP& device, const TTlsTarget& tls,
                                                           std::string& certificate) {
  const TTlsPeer peer = device.TlsPeer();
  const TCertificateCheck check = CheckCertificate(peer, tls.Pinned);
  if (check != TCertificateCheck::Trusted) certificate = peer.Fingerprint;
  switch (check) {
    case TCertificateCheck::Trusted: log_.Add("CERT", "MSG_TlsTrusted", {U(peer.Version)}); return std::nullopt;
    case TCertificateCheck::Pinned: log_.Add("CERT", "MSG_TlsPinned", {U(peer.Version), U(peer.Fingerprint)}); return std::nullopt;
    case TCertificateCheck::FirstSeen:
      log_.Add("CERT", "MSG_TlsFirstSeen", {U(peer.Version), U(peer.Fingerprint), U(peer.Untrusted)});
      return std::nullopt;
    case TCertificateCheck::Changed: break;
  }
  const std::u16string reason = TMailerLog::Text("MSG_TlsChanged", {U(peer.Fingerprint), U(tls.Pinned)});
  log_.Add("FAIL", "MSG_TlsChanged", {U(peer.Fingerprint), U(tls.Pinned)});
  TStateWaiter waiter(device);
  device.Disconnect();
  waiter.WaitFor({TQLDeviceState::Idle}, {});
  TPollOutcome outcome = Ended(TPollEnd::CertificateChanged);
  outcome.Connected = true;
  outcome.Reason = Utf16ToUtf8(reason);
  outcome.Certificate = certificate;
  return outcome;
}

TPollOutcome TMailerCall::Answer(TQLTCP& device, std::stop_token stop, TMailerProtocol protocol,
                                 TMailerAdmission* admission) {
  log_.Clear();
  log_.Add("CONN", "MSG_Answered", {U(device.Description())});
  device.SetHangupTimeout(options_.HangupGrace);
  TMailerSession session(setup_, log_, view_, TMailerRole::Answerer, protocol);
  TQLBinkPOptions binkp = options_.BinkP;
  TQLEmsiOptions emsi = options_.Emsi;
  binkp.HandshakeTimeout = emsi.HandshakeTimeout = options_.LoginTimeout;
  binkp.FirstByteTimeout = emsi.FirstByteTimeout = options_.FirstByteTimeout;
  binkp.AllowUnprotected = emsi.AllowUnprotected = setup_.AllowUnprotected;
  session.SetOptions(binkp, emsi);
  {
    TStateWaiter waiter(device);  // a TLS caller first completes the handshake
    if (!waiter.WaitFor({TQLDeviceState::Connected, TQLDeviceState::Idle}, stop)) {
      device.ChangeState(TQLDeviceState::Idle);
      waiter.WaitFor({TQLDeviceState::Idle}, {});
      return Ended(TPollEnd::Stopped);
    }
    if (device.State() != TQLDeviceState::Connected) {
      // A TLS handshake that failed says why; otherwise the caller went.
      TPollOutcome outcome = Ended(TPollEnd::Broken);
      outcome.Reason = device.TlsFailure();
      if (outcome.Reason.empty()) {
        log_.Add("DISC", "MSG_CallerGone");
        outcome.Reason = Utf16ToUtf8(TMailerLog::Text("MSG_CallerGone"));
      } else {
        log_.Add("FAIL", "MSG_TlsFailed", {U(outcome.Reason)});
      }
      return outcome;
    }
    if (const std::string version = device.TlsPeer().Version; !version.empty())
      log_.Add("CERT", "MSG_TlsAnswered", {U(version)});
  }
  session.Answer(admission);
  return Run(device, session, stop, 0, admission);
}

TPollOutcome TMailerCall::Run(TQLDevice& device, TMailerSession& session, std::stop_token stop, int rate,
                              TMailerAdmission* admission) {
  const auto connected = std::chrono::steady_clock::now();
  log_.Add("CONN", "MSG_Connected");
  if (view_) view_->Connected();
  if (rate > 0) log_.Add("RATE", "MSG_Rate", {U(std::to_string(rate))});
  TStateWaiter waiter(device);
  std::string failure;  // what broke the session on its thread
  {
    TQLSession protocol(device, session.Core());
    protocol.Start();
    std::stop_callback hangUp(stop, [&] { protocol.Stop(); });
    protocol.Wait();
    failure = protocol.Failure();
  }
  // A stop that came after the protocol had ended changes nothing.
  const bool stopped = stop.stop_requested() && !session.Core().Finished();
  if (admission) admission->Ended(!stopped && failure.empty() && session.End() == TSessionEnd::Refused);
  if (!failure.empty()) log_.Add("BRKN", "MSG_SessionBroken", {U(failure)});
  if (stopped) log_.Add("UBRK", "MSG_UBRK");
  if (device.State() == TQLDeviceState::Connected) log_.Add("DISG", "MSG_Disconnecting");
  device.Disconnect();
  waiter.WaitFor({TQLDeviceState::Idle}, {});
  log_.Add("DISC", "MSG_Disconnected");
  TPollOutcome outcome;
  outcome.Connected = true;
  outcome.ConnectTime = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - connected);
  log_.Add("TIME", "MSG_ConnectTime", {U(MailerDuration(outcome.ConnectTime))});
  outcome.FilesReceived = session.FilesReceived();
  outcome.FilesSent = session.FilesSent() > 0;
  outcome.Received = session.Received();
  outcome.End = stopped ? TPollEnd::Stopped : failure.empty() ? EndOf(session.End()) : TPollEnd::Broken;
  outcome.Reason = failure.empty() ? session.EndText() : failure;
  outcome.Secure = session.Secure();
  outcome.Remote = session.Served();
  outcome.CramOffered = session.RemoteOfferedCram();
  if (session.PlainWithheld()) {
    outcome.End = TPollEnd::PlainWithheld;
    log_.Add("FAIL", "MSG_PlainWithheld");
  }
  return outcome;
}

TReportMessage MailerReport(const TPollTarget& target, const TPollOutcome& outcome,
                            const std::vector<std::u16string>& lines, TFidoAddr ownAddress) {
  TReportMessage report;
  const std::u16string system = U(target.SystemName), address = U(AddrToStr(target.Address));
  report.From = TMailerLog::Text("MSG_Report_From");
  report.To = TMailerLog::Text("MSG_Report_To");
  report.Subject = outcome.Connected ? TMailerLog::Text("MSG_Report_SubjectSuccess",
                                                        {system, address, U(MailerDuration(outcome.ConnectTime))})
                                     : TMailerLog::Text("MSG_Report_SubjectFailed", {system, address});
  report.Lines = lines;
  report.Origin = TMailerLog::Text("MSG_Report_Origin", {u"Integrated Mailer"});
  report.Address = ownAddress;
  return report;
}
