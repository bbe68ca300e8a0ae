#pragma once
// Two sites for session tests over TCP on 127.0.0.1: a mailer setup with
// its own inbound and outbound and one uplink ("secret"), and our
// answering side (BinkP or EMSI, raw or telnet) taking one call on a
// listener.
#include <chrono>
#include <filesystem>
#include <thread>

#include "comm/TcpListener.h"
#include "comm/TelnetFilter.h"
#include "mailer/MailerCall.h"

inline TMailerSetup SiteSetup(const std::filesystem::path& dir, TFidoAddr uplink, TFidoAddr own) {
  for (const char* d : {"in", "out"}) std::filesystem::create_directories(dir / d);
  TMailerSetup setup;
  setup.SystemName = dir.filename().string();
  setup.Inbound = dir / "in";
  setup.Outbound = dir / "out";
  setup.Uplinks = {{u"Loop", u"Sysop", uplink, own, "fidonet", "secret", true, ""}};
  return setup;
}

// Answers one call on `listener` as `site` (waiting at most 30 s) with
// `protocol`, through the telnet filter when asked; the outcome lands in
// `outcome` before the thread ends.
inline std::jthread AnswerOnce(TQLTcpListener& listener, const TMailerSetup& site, TPollOutcome& outcome,
                               TMailerProtocol protocol = TMailerProtocol::BinkP, bool telnet = false) {
  return std::jthread([&listener, site, &outcome, protocol, telnet] {
    TQLTelnetBinaryFilter filter;
    TQLTCP device;
    if (telnet) device.SetFilter(&filter);
    TMailerCall answering(site, {}, nullptr);
    if (listener.AcceptInto(device, std::chrono::seconds(30))) outcome = answering.Answer(device, {}, protocol);
  });
}
