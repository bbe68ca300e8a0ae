#pragma once
// TLS test partners on loopback: stunnel (in front of a port, or calling
// one as a client) and the openssl command, a self-signed certificate for
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "FileText.h"
#include "Process.h"
#include "mailer/PollProfile.h"

inline const char* const StunnelProgram = "/usr/bin/stunnel4";
inline const char* const OpenSslProgram = "/usr/bin/openssl";

// Fails under CI=true, else skips, when one of `programs` is missing.
#define REQUIRE_PROGRAMS(...)                                                                           \
  for (const char* program : {__VA_ARGS__}) {                                                           \
    if (::access(program, X_OK) == 0) continue;                                                         \
    const char* ci = std::getenv("CI");                                                                 \
    if (ci != nullptr && std::string(ci) == "true") FAIL() << program << " is missing (scripts/setup)"; \
    GTEST_SKIP() << program << " is not installed; run scripts/setup";                                 \
  }

// The SHA-256 fingerprint of the first PEM certificate in `file`, as
// openssl prints it ("AB:CD:…"); empty when there is none.
inline std::string FingerprintOf(const std::filesystem::path& file) {
  const TProcessResult r = RunProcess({OpenSslProgram, "x509", "-noout", "-fingerprint", "-sha256", "-in", file.string()});
  const size_t equals = r.Out.find('=');
  return r.Status != 0 || equals == std::string::npos ? "" : r.Out.substr(equals + 1, r.Out.find('\n') - equals - 1);
}

// A self-signed certificate and key "name.crt", "name.key" in `d`; its
// fingerprint.
inline std::string MakeCertificate(const std::filesystem::path& d, const std::string& name) {
  RunProcess({OpenSslProgram, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
              "-keyout", (d / (name + ".key")).string(), "-out", (d / (name + ".crt")).string(), "-subj",
              "/CN=" + name, "-days", "2"});
  return FingerprintOf(d / (name + ".crt"));
}

// stunnel in the foreground with one service: `accept` → `connect`, as
// a TLS server with `name`'s certificate, or as a TLS client.
inline std::unique_ptr<TProcess> StartStunnel(const std::filesystem::path& d, const std::string& name, uint16_t accept,
                                              uint16_t connect, bool client) {
  std::string config = "foreground = yes\npid =\noutput = " + (d / (name + ".log")).string() + "\ndebug = 5\n[" +
                       name + "]\naccept = 127.0.0.1:" + std::to_string(accept) +
                       "\nconnect = 127.0.0.1:" + std::to_string(connect) + "\n";
  config += client ? "client = yes\n"
                   : "cert = " + (d / (name + ".crt")).string() + "\nkey = " + (d / (name + ".key")).string() + "\n";
  WriteFileText(d / (name + ".conf"), config);
  auto process = std::make_unique<TProcess>(std::vector<std::string>{StunnelProgram, (d / (name + ".conf")).string()},
                                            std::vector<std::string>{});
  for (int i = 0; i < 400 && !ListeningOnLoopback(accept); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return process;
}

// Whether something listens on `address` (as the kernel's `table` writes
// it) at `port`.
inline bool ListeningIn(const char* table, const char* address, uint16_t port) {
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%s:%04X", address, port);
  std::ifstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}
inline bool ListeningOnIpv6Loopback(uint16_t port) {
  return ListeningIn("/proc/net/tcp6", "00000000000000000000000001000000", port);
}
