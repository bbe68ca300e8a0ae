#include "app/AnswerCommand.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <list>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/CallerGate.h"
#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/MailerSetup.h"
#include "app/ProfileHold.h"
#include "app/SessionConsole.h"
#include "app/SettingsModel.h"
#include "app/StrangerTally.h"
#include "comm/TcpListener.h"
#include "comm/TlsIdentity.h"
#include "core/ExceptionText.h"
#include "mailer/MailBox.h"

namespace {
constexpr int DefaultBinkPPort = 24554, DefaultEmsiPort = 60179;

const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet answer [--emsi] [--listen [HOST:]PORT] [--tls [--plain [HOST:]PORT]] [--once]"},
    {"MSG_CannotListen", u"auf %s:%s kann nicht gewartet werden (belegt oder keine Adresse dieses Rechners)"},
    {"MSG_Listening", u"Warte auf Anrufe auf %s:%s"},
    {"MSG_TurnedAway", u"Anruf von %s abgewiesen: zu viele Sitzungen"},
    {"MSG_ListeningTls", u"Warte auf Anrufe über TLS auf %s:%s (Zertifikat %s)"},
    {"MSG_NoTls", u"TLS nicht möglich: %s"},
};
const TsmlMsgLangRes Messages("TAnswerCommand", Texts);

std::atomic<bool> signalled{false};
extern "C" void Signalled(int) { signalled = true; }

struct TListenAddress {
  std::string Host;  // none: every address of both families
  int Port = 0;      // none given
};

// "[HOST:]PORT", an IPv6 host in brackets; none when the port is no port.
std::optional<TListenAddress> ParseListen(const std::string& text) {
  TListenAddress address;
  std::string port = text;
  if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    address.Host = text.substr(0, colon);
    if (address.Host.size() >= 2 && address.Host.front() == '[' && address.Host.back() == ']')
      address.Host = address.Host.substr(1, address.Host.size() - 2);
    port = text.substr(colon + 1);
  }
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.Port);
  if (error != std::errc() || end != port.data() + port.size() || address.Port < 1 || address.Port > 65535)
    return std::nullopt;
  return address;
}

// The sockets listened on: each address of `where` (both families when it
// names no host; IPv6 only where the system has it), speaking TLS with
// `tls`. False, with the message, when one given cannot be listened on.
struct TListening {
  std::unique_ptr<TQLTcpListener> Listener;
  std::shared_ptr<const TTlsContext> Tls;
};
bool ListenOn(const TListenAddress& where, std::shared_ptr<const TTlsContext> tls, std::vector<TListening>& all,
              std::ostream& err) {
  const std::vector<std::string> hosts =
      where.Host.empty() ? std::vector<std::string>{"0.0.0.0", "::"} : std::vector<std::string>{where.Host};
  for (const std::string& host : hosts) {
    auto listener = std::make_unique<TQLTcpListener>();
    if (listener->Listen(host, where.Port)) {
      all.push_back({std::move(listener), tls});
    } else if (host != "::" || !where.Host.empty()) {
      ErrorLine(err, ConsoleText(Messages, "MSG_CannotListen", {host, std::to_string(where.Port)}));
      return false;
    }
  }
  return true;
}

// The answering side's TLS context, its certificate made on first use in
// the profile; null, with the message, when that fails.
std::shared_ptr<const TTlsContext> AnsweringTls(const TProfile& profile, const std::string& name, std::string& fingerprint,
                                                std::ostream& err) {
  try {
    const TTlsIdentity identity = EnsureTlsIdentity(profile.ConfigDir, name.empty() ? "Harbinet" : name);
    fingerprint = CertificateFingerprint(identity.Certificate);
    return TTlsContext::Server(identity.Certificate, identity.Key);
  } catch (...) {
    ErrorLine(err, ConsoleText(Messages, "MSG_NoTls", {CurrentExceptionText()}));
    return nullptr;
  }
}


// A stranger's sessions are summed up at most once an hour (and at the end).
constexpr std::chrono::hours StrangerReportInterval{1};

// What follows the sessions, used only with the profile held (through
// TProfileHold::Use, one thread at a time): a known caller's report and
// toss, strangers counted for one summary report.
class TAfterSessions {
public:
  TAfterSessions(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

  // True when the session ended normally (and a toss after it succeeded).
  bool Finish(TSettingsModel& model, const std::string& caller, const TPollOutcome& outcome,
              const std::vector<std::u16string>& lines) {
    const bool known = outcome.Secure && outcome.Remote;
    const TPollTarget target{caller, outcome.Remote.value_or(TFidoAddr{}), {}, {}, {}};
    if (!known && outcome.End != TPollEnd::Stopped)
      strangers_.Count(caller.substr(0, caller.rfind(':')), outcome.End == TPollEnd::Refused);
    const bool ok = FinishSession(model, target, outcome, lines, out_, err_, known);
    if (std::chrono::steady_clock::now() - lastStrangerReport_ >= StrangerReportInterval) ReportStrangers(model);
    return ok;
  }
  bool StrangersCounted() const { return !strangers_.Empty(); }
  void ReportStrangers(TSettingsModel& model) {
    lastStrangerReport_ = std::chrono::steady_clock::now();
    if (!strangers_.Empty()) PostMailerReport(model, strangers_.TakeReport(ReportAddress(model)));
  }

private:
  std::ostream& out_;
  std::ostream& err_;
  TStrangerTally strangers_;
  std::chrono::steady_clock::time_point lastStrangerReport_ = std::chrono::steady_clock::now();
};

// The sessions running, each on its own thread with its own log, holding
// the profile while it runs; how each ended is handed over in the order
// they end. Destroying it stops every session and waits for its thread.
class TAnswerSessions {
public:
  TAnswerSessions(TProfileHold& hold, TAfterSessions& after, TMailerView* view, TMailerProtocol protocol,
                  TCallerGate& gate)
      : hold_(hold), after_(after), view_(view), protocol_(protocol), gate_(gate) {}
  ~TAnswerSessions() { StopAll(); }

  // Hangs up every session and waits for its thread.
  void StopAll() { running_.clear(); }

  // Serves the caller on `device` (from `address`) once its wait is over.
  void Start(std::unique_ptr<TQLTCP> device, const std::string& address, TCallerGate::TClock::time_point serveFrom) {
    std::erase_if(running_, [](const TRunning& r) { return r.Done.load(); });
    TRunning& running = running_.emplace_back();
    running.Thread = std::jthread([this, &running, device = std::move(device), address, serveFrom](std::stop_token stop) {
      Serve(*device, address, serveFrom, stop);
      running.Done = true;
    });
  }
  // Of each session ended since the last call: whether it ended normally.
  std::vector<bool> TakeFinished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
  }

private:
  struct TRunning {
    std::jthread Thread;
    std::atomic<bool> Done{false};
  };
  // The thread's body: nothing escapes it.
  void Serve(TQLTCP& device, const std::string& address, TCallerGate::TClock::time_point serveFrom,
             std::stop_token stop) {
    const std::string caller = device.Description();
    TPollOutcome outcome;
    outcome.End = TPollEnd::Stopped;
    bool ok = false;
    try {
      std::mutex waitMutex;
      std::condition_variable_any wake;
      std::unique_lock waiting(waitMutex);
      if (!wake.wait_until(waiting, stop, serveFrom, [] { return false; }) && !stop.stop_requested() &&
          hold_.Enter(stop)) {
        const struct TLeave {
          TProfileHold& Hold;
          ~TLeave() { Hold.Leave(); }
        } leave{hold_};
        ok = Answer(device, caller, stop, outcome);
      }
    } catch (...) {
      outcome.End = TPollEnd::Broken;
      ErrorLine(std::cerr, caller + ": " + CurrentExceptionText());
    }
    device.Disconnect();
    gate_.Leave(address, outcome.End == TPollEnd::Refused);
    std::lock_guard lock(mutex_);
    finished_.push_back(ok);
  }
  // One session with the profile held; `outcome` says how it ended.
  bool Answer(TQLTCP& device, const std::string& caller, std::stop_token stop, TPollOutcome& outcome) {
    TMailerSetup setup;
    TCallOptions options;
    hold_.Use([&](TSettingsModel& model) {
      setup = MailerSetupFrom(model);
      options = CallOptionsFrom(model);
    });
    TMailerCall call(setup, options, view_);
    outcome = call.Answer(device, stop, protocol_);
    bool ok = false;
    hold_.Use([&](TSettingsModel& model) { ok = after_.Finish(model, caller, outcome, call.Log().Lines()); });
    return ok;
  }

  TProfileHold& hold_;
  TAfterSessions& after_;
  TMailerView* view_;
  const TMailerProtocol protocol_;
  TCallerGate& gate_;
  std::mutex mutex_;
  std::vector<bool> finished_;
  std::list<TRunning> running_;  // last: its threads end first
};
}  // namespace

int RunAnswerCommand(const std::vector<std::string>& args, const TProfile& profile, std::chrono::milliseconds wait,
                     std::ostream& out, std::ostream& err) {
  TListenAddress listen;
  std::optional<TListenAddress> plain;
  bool once = false, tls = false;
  TMailerProtocol protocol = TMailerProtocol::BinkP;
  for (size_t i = 0; i < args.size(); ++i) {
    std::optional<TListenAddress> parsed;
    if (args[i] == "--once") {
      once = true;
    } else if (args[i] == "--emsi") {
      protocol = TMailerProtocol::Emsi;
    } else if (args[i] == "--tls") {
      tls = true;
    } else if (args[i] == "--plain" && i + 1 < args.size() && (parsed = ParseListen(args[++i]))) {
      plain = *parsed;
    } else if (args[i] == "--listen" && i + 1 < args.size() && (parsed = ParseListen(args[++i]))) {
      listen = *parsed;
    } else {
      ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
      return ExitUsage;
    }
  }
  if ((plain && !tls) || (tls && protocol == TMailerProtocol::Emsi)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
    return ExitUsage;
  }
  if (listen.Port == 0)
    listen.Port = tls ? TMailBox::DefaultTlsPort : protocol == TMailerProtocol::Emsi ? DefaultEmsiPort : DefaultBinkPPort;
  if (plain && plain->Port == 0) plain->Port = DefaultBinkPPort;
  TProfileHold hold(profile, wait, out, err);
  int maxSessions = 0, maxPerAddress = 0;
  std::string systemName;
  if (!hold.Use([&](TSettingsModel& model) {
        maxSessions = model.Mailer().MaxSessions;
        maxPerAddress = model.Mailer().MaxSessionsPerIp;
        systemName = model.Mailer().Name;
      }))
    return ExitRunning;
  std::string fingerprint;
  std::shared_ptr<const TTlsContext> context = tls ? AnsweringTls(profile, systemName, fingerprint, err) : nullptr;
  std::vector<TListening> listening;
  if ((tls && !context) || !ListenOn(listen, context, listening, err) || (plain && !ListenOn(*plain, nullptr, listening, err)))
    return ExitFailed;
  for (const TListening& l : listening) {
    const std::string host = l.Listener->Host(), port = std::to_string(l.Listener->Port());
    out << (l.Tls ? ConsoleText(Messages, "MSG_ListeningTls", {host, port, fingerprint})
                  : ConsoleText(Messages, "MSG_Listening", {host, port}))
        << "\n";
  }
  out << std::flush;
  // Each listener gets its share of a quarter second per round.
  const auto slice = std::chrono::milliseconds(250 / static_cast<int>(listening.size()));
  signalled = false;
  std::signal(SIGINT, Signalled);
  std::signal(SIGTERM, Signalled);
  TSessionConsole console(out);
  TCallerGate gate(maxSessions, maxPerAddress);
  TAfterSessions after(out, err);
  int status = ExitDone;
  bool done = false;
  {
    TAnswerSessions sessions(hold, after, &console, protocol, gate);
    for (size_t next = 0; !signalled && !done; next = (next + 1) % listening.size()) {
      auto device = std::make_unique<TQLTCP>();
      device->SetTls(listening[next].Tls);
      if (listening[next].Listener->AcceptInto(*device, slice)) {
        const std::string caller = device->Description();
        const std::string address = device->Remote();
        if (const auto serveFrom = gate.Enter(address)) {
          sessions.Start(std::move(device), address, *serveFrom);
        } else {
          device->Disconnect();
          out << ConsoleText(Messages, "MSG_TurnedAway", {caller}) << "\n" << std::flush;
        }
      }
      for (const bool ok : sessions.TakeFinished()) {
        if (!ok) status = ExitFailed;
        done = once;
      }
    }
    listening.clear();
    sessions.StopAll();
    for (const bool ok : sessions.TakeFinished()) {
      if (!ok) status = ExitFailed;
    }
  }
  if (after.StrangersCounted()) hold.Use([&](TSettingsModel& model) { after.ReportStrangers(model); });
  return once ? status : ExitDone;
}
