#include "app/AnswerCommand.h"

#include <atomic>
#include <charconv>
#include <csignal>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/MailerSetup.h"
#include "app/SessionConsole.h"
#include "app/SettingsModel.h"
#include "comm/TcpListener.h"

namespace {
constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2;
constexpr int DefaultBinkPPort = 24554, DefaultEmsiPort = 60179;

const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet answer [--emsi] [--listen [HOST:]PORT] [--once]"},
    {"MSG_CannotListen", u"auf %s:%s kann nicht gewartet werden (belegt oder keine Adresse dieses Rechners)"},
    {"MSG_Listening", u"Warte auf Anrufe auf %s:%s"},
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
  TMailerCall call(MailerSetupFrom(model), CallOptionsFrom(model), &console);
  while (!signalled) {
    TQLTCP device;
    if (!listener.AcceptInto(device, std::chrono::seconds(1))) continue;
    std::stop_source stop;
    std::jthread watch([&](std::stop_token done) {
      while (!done.stop_requested() && !signalled) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (signalled) stop.request_stop();
    });
    const TPollTarget caller{device.Description(), {}, {}, {}};
    const TPollOutcome outcome = call.Answer(device, stop.get_token(), protocol);
    watch.request_stop();
    const bool ok = FinishSession(model, caller, outcome, call.Log().Lines(), out, err);
    if (once) return ok ? ExitDone : ExitFailed;
  }
  return ExitDone;
}
