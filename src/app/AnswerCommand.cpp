#include "app/AnswerCommand.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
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
#include "app/UnprovenPool.h"
#include "comm/BinkPFrames.h"
#include "comm/TcpListener.h"
#include "comm/TlsIdentity.h"
#include "core/ExceptionText.h"
#include "mailer/MailBox.h"

namespace {
constexpr int DefaultBinkPPort = 24554, DefaultEmsiPort = 60179;

const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet answer [--emsi] [--listen [HOST:]PORT] [--tls [--plain [HOST:]PORT]] [--once]"},
    {"MSG_BadListen", u"%s: \"%s\" ist kein [HOST:]PORT mit einem Port von 1 bis 65535"},
    {"MSG_NeedsListen", u"%s braucht [HOST:]PORT"},
    {"MSG_UnknownArgument", u"unbekanntes Argument %s; siehe harbinet answer --help"},
    {"MSG_PlainNeedsTls", u"--plain gilt nur zusammen mit --tls"},
    {"MSG_TlsNeedsBinkP", u"--tls gilt nur für BinkP, nicht mit --emsi"},
    {"MSG_CannotListen", u"auf %s:%s kann nicht gewartet werden (belegt oder keine Adresse dieses Rechners)"},
    {"MSG_Listening", u"Warte auf Anrufe auf %s:%s"},
    {"MSG_TurnedAway", u"Anruf von %s abgewiesen: zu viele Sitzungen"},
    {"MSG_ListeningTls", u"Warte auf Anrufe über TLS auf %s:%s (Zertifikat %s)"},
    {"MSG_NoTls", u"TLS nicht möglich: %s"},
    {"MSG_Dropped", u"Anruf von %s getrennt: zu viele Anrufer, die sich noch nicht angemeldet haben"},
    {"MSG_Barred", u"Anruf von %s abgewiesen: nach abgewiesener Anmeldung erst in %s s wieder"},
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
// The callers that have not logged in: room for this many per session
// slot, at least MinUnproven; the time a TLS caller has for its handshake.
constexpr size_t UnprovenPerSession = 8, MinUnproven = 64;
constexpr std::chrono::seconds HandshakeLimit{10};
// How long a caller that logged in waits for a slot that is being freed.
constexpr std::chrono::seconds SlotGrace{2};
// Connections taken from one listener before the others get their turn.
constexpr int AcceptsPerTurn = 32;

// What the sessions need of the configuration, copied whenever the
// profile is held, so a caller logs in without the profile.
class TAnswerSetup {
public:
  void Take(TSettingsModel& model) {
    TMailerSetup setup = MailerSetupFrom(model);
    TCallOptions options = CallOptionsFrom(model);
    std::lock_guard lock(mutex_);
    setup_ = std::move(setup);
    options_ = std::move(options);
  }
  std::pair<TMailerSetup, TCallOptions> Get() {
    std::lock_guard lock(mutex_);
    return {setup_, options_};
  }

private:
  std::mutex mutex_;
  TMailerSetup setup_;
  TCallOptions options_;
};

// Callers that proved no address (refused, or served without a password),
// counted from any thread; summed up in a report with the profile held.
class TStrangers {
public:
  void Count(const std::string& address, bool refused) {
    std::lock_guard lock(mutex_);
    tally_.Count(address, refused);
  }
  // With the profile held: the summary when an hour has passed since the
  // last one, or with `now` whenever there is one.
  void Report(TSettingsModel& model, bool now) {
    std::unique_lock lock(mutex_);
    if (tally_.Empty() || (!now && std::chrono::steady_clock::now() - lastReport_ < StrangerReportInterval)) return;
    lastReport_ = std::chrono::steady_clock::now();
    TReportMessage report = tally_.TakeReport(ReportAddress(model));
    lock.unlock();
    PostMailerReport(model, report);
  }
  bool Counted() {
    std::lock_guard lock(mutex_);
    return !tally_.Empty();
  }

private:
  std::mutex mutex_;
  TStrangerTally tally_;
  std::chrono::steady_clock::time_point lastReport_ = std::chrono::steady_clock::now();
};

// What the sessions share: the profile, the gate for logged-in callers,
// the pool of those that have not logged in, the setup copy and the tally.
struct TAnswering {
  TProfileHold& Hold;
  TCallerGate& Gate;
  TUnprovenPool& Unproven;
  TAnswerSetup& Setup;
  TStrangers& Strangers;
  TSessionConsole& Console;
  std::ostream& Out;
  std::ostream& Err;
  TMailerProtocol Protocol;

  void Say(const std::string& line) { Console.LogLine(Utf8ToUtf16(line)); }
};

// The host part of a caller's "HOST:PORT", as the strangers are counted.
std::string HostOf(const std::string& caller) { return caller.substr(0, caller.rfind(':')); }

// One caller's way in: it leaves the unproven pool when it has logged in,
// then takes a session slot and the profile; refused (and holding
// nothing) when either cannot be had. The slot is given back as soon as
// the session's protocol has ended, the profile after what follows it.
class TAdmission : public TMailerAdmission {
public:
  TAdmission(TAnswering& answering, std::string address, std::string caller, TUnprovenPool::TId id,
             std::stop_token stop)
      : a_(answering), address_(std::move(address)), caller_(std::move(caller)), id_(id), stop_(stop) {}
  ~TAdmission() override {
    LeaveSlot();
    if (served_) a_.Hold.Leave();
  }

  std::string Admit(const std::vector<std::string>& addresses, bool /*secure*/) override {
    if (!a_.Unproven.Leave(id_)) return "Dropped: too many callers";
    left_ = true;
    if (!a_.Gate.Enter(address_, SlotGrace)) {
      a_.Say(ConsoleText(Messages, "MSG_TurnedAway", {caller_}));
      return Refuse("Too many sessions, please call again later");
    }
    slot_ = true;
    if (!a_.Hold.Enter(addresses.empty() ? address_ : addresses.front(), stop_)) {
      LeaveSlot();
      return Refuse("The system is busy, please call again later");
    }
    served_ = true;
    return {};
  }
  // A login refused by its password or protocol (not by this side's
  // limits) is counted and bars the address before the connection closes:
  // a caller that hears the refusal and calls at once is already barred.
  void Ended(bool loginRefused) override {
    LeaveSlot();
    if (!loginRefused || refusedHere_) return;
    a_.Strangers.Count(HostOf(caller_), true);
    a_.Gate.LoginRefused(address_);
  }
  // Whether the caller logged in and was served.
  bool Served() const { return served_; }
  // Leaves the unproven pool, when still in it.
  void Gone() {
    if (!left_) a_.Unproven.Leave(id_);
    left_ = true;
  }

private:
  void LeaveSlot() {
    if (slot_) a_.Gate.Leave(address_);
    slot_ = false;
  }
  std::string Refuse(std::string why) {
    refusedHere_ = true;
    return why;
  }

  TAnswering& a_;
  const std::string address_, caller_;
  const TUnprovenPool::TId id_;
  std::stop_token stop_;
  bool left_ = false, slot_ = false, served_ = false, refusedHere_ = false;
};

// The sessions running, each on its own thread with its own log; how each
// ended is handed over in the order they end. Destroying it stops every
// session and waits for its thread.
class TAnswerSessions {
public:
  explicit TAnswerSessions(TAnswering& answering) : a_(answering) {}
  ~TAnswerSessions() { StopAll(); }

  // Hangs up every session and waits for its thread.
  void StopAll() {
    for (TRunning& r : running_) r.Stop.request_stop();
    running_.clear();
  }

  // Serves the caller on `device` (from `address`); it joins the unproven
  // pool, which may drop the oldest of another caller to make room.
  void Start(std::unique_ptr<TQLTCP> device, const std::string& address) {
    std::erase_if(running_, [](const TRunning& r) { return r.Done.load(); });
    TRunning& running = running_.emplace_back();
    const std::string caller = device->Description();
    const TUnprovenPool::TId id = a_.Unproven.Add(address, [this, stop = running.Stop, caller]() mutable {
      a_.Say(ConsoleText(Messages, "MSG_Dropped", {caller}));
      stop.request_stop();
    });
    running.Thread = std::jthread([this, &running, device = std::move(device), address, id] {
      Serve(*device, address, id, running.Stop.get_token());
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
    std::stop_source Stop;
    std::jthread Thread;
    std::atomic<bool> Done{false};
  };
  // The thread's body: nothing escapes it.
  void Serve(TQLTCP& device, const std::string& address, TUnprovenPool::TId id, std::stop_token stop) {
    const std::string caller = device.Description();
    bool ok = false;
    try {
      TAdmission admission(a_, address, caller, id, stop);
      auto [setup, options] = a_.Setup.Get();
      TMailerCall call(setup, options, &a_.Console);
      const TPollOutcome outcome = call.Answer(device, stop, a_.Protocol, &admission);
      admission.Gone();
      ok = admission.Served() ? Finish(caller, outcome, call.Log().Lines()) : Unserved(caller, outcome);
    } catch (...) {
      ErrorLine(a_.Err, caller + ": " + CurrentExceptionText());
    }
    device.Disconnect();
    std::lock_guard lock(mutex_);
    finished_.push_back(ok);
  }
  // After the session of a caller that was served, with the profile held:
  // its report and toss, or the stranger counted; the setup copied afresh.
  bool Finish(const std::string& caller, const TPollOutcome& outcome, const std::vector<std::u16string>& lines) {
    const bool known = outcome.Secure && outcome.Remote;
    if (!known && outcome.End != TPollEnd::Stopped) a_.Strangers.Count(HostOf(caller), false);
    const TPollTarget target{caller, outcome.Remote.value_or(TFidoAddr{}), {}, {}, {}};
    bool ok = false;
    a_.Hold.Use([&](TSettingsModel& model) {
      ok = FinishSession(model, target, outcome, lines, a_.Out, a_.Err, known);
      a_.Strangers.Report(model, false);
      a_.Setup.Take(model);
    });
    return ok;
  }
  // A caller that was not served: without the profile, its outcome said.
  bool Unserved(const std::string& caller, const TPollOutcome& outcome) {
    if (outcome.End == TPollEnd::Stopped) return false;
    const TPollTarget target{caller, outcome.Remote.value_or(TFidoAddr{}), {}, {}, {}};
    if (outcome.End != TPollEnd::Completed) ErrorLine(a_.Err, PollFailureText(target, outcome));
    return outcome.End == TPollEnd::Completed;
  }

  TAnswering& a_;
  std::mutex mutex_;
  std::vector<bool> finished_;
  std::list<TRunning> running_;  // last: its threads end first
};

// Refuses a caller from a barred address at once, with the reason: on the
// console, and to a plain BinkP caller as M_BSY.
void RefuseBarred(TAnswering& answering, const TQLTcpListener::TAccepted& accepted, bool plainBinkP,
                  std::chrono::seconds left) {
  const std::string seconds = std::to_string(left.count());
  if (plainBinkP) {
    const std::string busy =
        EncodeBinkPCommand(TBinkPCommand::M_BSY, "Refused logins from your address: call again in " + seconds + " s");
    (void)!::send(accepted.Socket, busy.data(), busy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  ::close(accepted.Socket);
  answering.Say(ConsoleText(Messages, "MSG_Barred", {accepted.Peer, seconds}));
}

// The address of a peer "HOST:PORT" (an IPv6 host in brackets).
std::string PeerHost(const std::string& peer) {
  std::string host = peer.substr(0, peer.rfind(':'));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

// Takes the calls of every listener, each as soon as it comes, until a
// signal (or with `once` the first session's end); the exit status.
int AcceptCalls(TAnswering& answering, TAnswerSessions& sessions, const std::vector<TListening>& listening, bool once) {
  std::vector<pollfd> ready;
  for (const TListening& l : listening) ready.push_back({l.Listener->Socket(), POLLIN, 0});
  int status = ExitDone;
  bool done = false;
  while (!signalled && !done) {
    if (::poll(ready.data(), ready.size(), 250) > 0) {
      for (size_t i = 0; i < ready.size(); ++i) {
        if (!(ready[i].revents & POLLIN)) continue;
        for (int taken = 0; taken < AcceptsPerTurn; ++taken) {
          std::optional<TQLTcpListener::TAccepted> accepted = listening[i].Listener->Take();
          if (!accepted) break;
          const std::string address = PeerHost(accepted->Peer);
          if (const std::optional<std::chrono::seconds> left = answering.Gate.Barred(address)) {
            RefuseBarred(answering, *accepted, !listening[i].Tls && answering.Protocol == TMailerProtocol::BinkP, *left);
            continue;
          }
          auto device = std::make_unique<TQLTCP>();
          if (!accepted->Peer.empty()) device->SetRemote(accepted->Peer);
          device->SetTls(listening[i].Tls);
          device->SetConnectTimeout(HandshakeLimit);
          if (device->Accept(accepted->Socket)) sessions.Start(std::move(device), address);
        }
      }
    }
    for (const bool ok : sessions.TakeFinished()) {
      if (!ok) status = ExitFailed;
      done = once;
    }
  }
  return status;
}
}  // namespace

int RunAnswerCommand(const std::vector<std::string>& args, const TProfile& profile, std::chrono::milliseconds wait,
                     std::ostream& out, std::ostream& err) {
  TListenAddress listen;
  std::optional<TListenAddress> plain;
  bool once = false, tls = false;
  TMailerProtocol protocol = TMailerProtocol::BinkP;
  const auto refuse = [&err](const char* key, const std::vector<std::string>& values = {}) {
    ErrorLine(err, ConsoleText(Messages, key, values));
    return ExitUsage;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--once") {
      once = true;
    } else if (word == "--emsi") {
      protocol = TMailerProtocol::Emsi;
    } else if (word == "--tls") {
      tls = true;
    } else if (word == "--plain" || word == "--listen") {
      if (i + 1 == args.size()) return refuse("MSG_NeedsListen", {word});
      const std::optional<TListenAddress> parsed = ParseListen(args[++i]);
      if (!parsed) return refuse("MSG_BadListen", {word, args[i]});
      if (word == "--plain")
        plain = *parsed;
      else
        listen = *parsed;
    } else {
      return refuse("MSG_UnknownArgument", {word});
    }
  }
  if (plain && !tls) return refuse("MSG_PlainNeedsTls");
  if (tls && protocol == TMailerProtocol::Emsi) return refuse("MSG_TlsNeedsBinkP");
  if (listen.Port == 0)
    listen.Port = tls ? TMailBox::DefaultTlsPort : protocol == TMailerProtocol::Emsi ? DefaultEmsiPort : DefaultBinkPPort;
  if (plain && plain->Port == 0) plain->Port = DefaultBinkPPort;
  TProfileHold hold(profile, wait, out, err);
  int maxSessions = 0, maxPerAddress = 0;
  std::string systemName;
  TAnswerSetup setup;
  if (!hold.Use([&](TSettingsModel& model) {
        maxSessions = model.Mailer().MaxSessions;
        maxPerAddress = model.Mailer().MaxSessionsPerIp;
        systemName = model.Mailer().Name;
        setup.Take(model);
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
  signalled = false;
  std::signal(SIGINT, Signalled);
  std::signal(SIGTERM, Signalled);
  TSessionConsole console(out);
  TCallerGate gate(maxSessions, maxPerAddress);
  TUnprovenPool unproven(std::max(MinUnproven, UnprovenPerSession * static_cast<size_t>(std::max(maxSessions, 1))));
  TStrangers strangers;
  TAnswering answering{hold, gate, unproven, setup, strangers, console, out, err, protocol};
  int status = ExitDone;
  {
    TAnswerSessions sessions(answering);
    status = AcceptCalls(answering, sessions, listening, once);
    listening.clear();
    sessions.StopAll();
    for (const bool ok : sessions.TakeFinished()) {
      if (!ok) status = ExitFailed;
    }
  }
  if (strangers.Counted()) hold.Use([&](TSettingsModel& model) { strangers.Report(model, true); });
  return once ? status : ExitDone;
}
