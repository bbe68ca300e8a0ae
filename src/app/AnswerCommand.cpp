#include "app/AnswerCommand.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <list>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/CallerGate.h"
#include "app/ConsoleText.h"
#include "app/MailerSetup.h"
#include "app/SessionConsole.h"
#include "app/SettingsModel.h"
#include "app/StrangerTally.h"
#include "comm/TcpListener.h"

namespace {
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2;
constexpr int DefaultBinkPPort = 24554, DefaultEmsiPort = 60179;

const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet answer [--emsi] [--listen [HOST:]PORT] [--once]"},
    {"MSG_CannotListen", u"auf %s:%s kann nicht gewartet werden (belegt oder keine Adresse dieses Rechners)"},
    {"MSG_Listening", u"Warte auf Anrufe auf %s:%s"},
    {"MSG_TurnedAway", u"Anruf von %s abgewiesen: zu viele Sitzungen"},
};
const TsmlMsgLangRes Messages("TAnswerCommand", Texts);

std::atomic<bool> signalled{false};
extern "C" void Signalled(int) { signalled = true; }

struct TListenAddress {
  std::string Host = "0.0.0.0";
  int Port = 0;  // none given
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


// A finished session, handed from its thread to the command's.
struct TAnswered {
  std::string Caller;  // "IP:port"
  TPollOutcome Outcome;
  std::vector<std::u16string> Lines;
};

// The sessions running, each on its own thread with its own log; finished
// ones are handed over in the order they end. Destroying it stops every
// session and waits for its thread.
class TAnswerSessions {
public:
  TAnswerSessions(TMailerSetup setup, TCallOptions options, TMailerView* view, TMailerProtocol protocol,
                  TCallerGate& gate)
      : setup_(std::move(setup)), options_(options), view_(view), protocol_(protocol), gate_(gate) {}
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
  std::vector<TAnswered> TakeFinished() {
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
    TAnswered answered{device.Description(), {}, {}};
    try {
      std::mutex waitMutex;
      std::condition_variable_any wake;
      std::unique_lock waiting(waitMutex);
      if (!wake.wait_until(waiting, stop, serveFrom, [] { return false; }) && !stop.stop_requested()) {
        TMailerCall call(setup_, options_, view_);
        answered.Outcome = call.Answer(device, stop, protocol_);
        answered.Lines = call.Log().Lines();
      } else {
        answered.Outcome.End = TPollEnd::Stopped;
      }
    } catch (const std::exception& e) {
      answered.Outcome.End = TPollEnd::Broken;
      answered.Outcome.Reason = e.what();
    }
    device.Disconnect();
    gate_.Leave(address, answered.Outcome.End == TPollEnd::Refused);
    std::lock_guard lock(mutex_);
    finished_.push_back(std::move(answered));
  }

  const TMailerSetup setup_;
  const TCallOptions options_;
  TMailerView* view_;
  const TMailerProtocol protocol_;
  TCallerGate& gate_;
  std::mutex mutex_;
  std::vector<TAnswered> finished_;
  std::list<TRunning> running_;  // last: its threads end first
};

// A stranger's sessions are summed up at most once an hour (and at the end).
constexpr std::chrono::hours StrangerReportInterval{1};

// What follows one session: a known caller's report and toss, a
// stranger's count; true when it ended normally.
bool Finish(TSettingsModel& model, const TAnswered& answered, TStrangerTally& strangers, std::ostream& out,
            std::ostream& err) {
  const bool known = answered.Outcome.Secure && answered.Outcome.Remote;
  const TPollTarget caller{answered.Caller, answered.Outcome.Remote.value_or(TFidoAddr{}), {}, {}};
  if (!known && answered.Outcome.End != TPollEnd::Stopped)
    strangers.Count(answered.Caller.substr(0, answered.Caller.rfind(':')), answered.Outcome.End == TPollEnd::Refused);
  return FinishSession(model, caller, answered.Outcome, answered.Lines, out, err, known);
}

void ReportStrangers(TSettingsModel& model, TStrangerTally& strangers) {
  if (!strangers.Empty()) PostMailerReport(model, strangers.TakeReport(ReportAddress(model)));
}
}  // namespace
int RunAnswerCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                     std::ostream& err) {
  TListenAddress listen;
  bool once = false;
  TMailerProtocol protocol = TMailerProtocol::BinkP;
  for (size_t i = 0; i < args.size(); ++i) {
    std::optional<TListenAddress> parsed;
    if (args[i] == "--once") {
      once = true;
    } else if (args[i] == "--emsi") {
      protocol = TMailerProtocol::Emsi;
    } else if (args[i] == "--listen" && i + 1 < args.size() && (parsed = ParseListen(args[++i]))) {
      listen = *parsed;
    } else {
      ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
      return ExitUsage;
    }
  }
  if (listen.Port == 0) listen.Port = protocol == TMailerProtocol::Emsi ? DefaultEmsiPort : DefaultBinkPPort;
  TQLTcpListener listener;
  if (!listener.Listen(listen.Host, listen.Port)) {
    ErrorLine(err, ConsoleText(Messages, "MSG_CannotListen", {listen.Host, std::to_string(listen.Port)}));
    return ExitFailed;
  }
  out << ConsoleText(Messages, "MSG_Listening", {listen.Host, std::to_string(listener.Port())}) << "\n" << std::flush;
  signalled = false;
  std::signal(SIGINT, Signalled);
  std::signal(SIGTERM, Signalled);
  TSessionConsole console(out);
  TCallerGate gate(model.Mailer().MaxSessions, model.Mailer().MaxSessionsPerIp);
  TStrangerTally strangers;
  auto lastStrangerReport = std::chrono::steady_clock::now();
  int status = ExitDone;
  bool done = false;
  {
    TAnswerSessions sessions(MailerSetupFrom(model), CallOptionsFrom(model), &console, protocol, gate);
    while (!signalled && !done) {
      auto device = std::make_unique<TQLTCP>();
      if (listener.AcceptInto(*device, std::chrono::milliseconds(250))) {
        const std::string caller = device->Description();
        const std::string address = device->Remote();
        if (const auto serveFrom = gate.Enter(address)) {
          sessions.Start(std::move(device), address, *serveFrom);
        } else {
          device->Disconnect();
          out << ConsoleText(Messages, "MSG_TurnedAway", {caller}) << "\n" << std::flush;
        }
      }
      for (const TAnswered& answered : sessions.TakeFinished()) {
        if (!Finish(model, answered, strangers, out, err)) status = ExitFailed;
        done = once;
      }
      if (std::chrono::steady_clock::now() - lastStrangerReport >= StrangerReportInterval) {
        ReportStrangers(model, strangers);
        lastStrangerReport = std::chrono::steady_clock::now();
      }
    }
    listener.Close();
    sessions.StopAll();
    for (const TAnswered& answered : sessions.TakeFinished()) {
      if (!Finish(model, answered, strangers, out, err)) status = ExitFailed;
    }
  }
  ReportStrangers(model, strangers);
  return once ? status : ExitDone;
}
