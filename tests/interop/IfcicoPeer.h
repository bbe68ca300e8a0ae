#pragma once
// ifcico as a test partner on 127.0.0.1: its configuration for one side of
// the hub 2:5020/1042 and its point 2:5020/1042.7, its outbound, and the
// two ways to run it: answering a connection that socat hands it, or
// calling a port. Every process is stopped by its id.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BinkdPeer.h"
#include "Process.h"

inline const char* const IfcicoProgram = "/usr/lib/ifmail/ifcico";
inline const char* const SocatProgram = "/usr/bin/socat";

// The missing one of ifcico and socat; empty when both are there.
inline std::string MissingIfcicoPeer() {
  for (const char* program : {IfcicoProgram, SocatProgram}) {
    if (::access(program, X_OK) != 0) return program;
  }
  return {};
}

// Whether a socket listens on `port` of 127.0.0.1, seen in the kernel's
// table: a probing connection would be the one connection socat serves.
inline bool LoopbackPortInListenState(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  for (std::string line; std::getline(table, line);) {
    if (line.find(wanted) != std::string::npos && line.find(" 0A ") != std::string::npos) return true;
  }
  return false;
}

inline bool WaitLoopbackPortInListenState(uint16_t port) {
  for (int i = 0; i < 200 && !LoopbackPortInListenState(port); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return LoopbackPortInListenState(port);
}

// The outbound name of a node (zone 2 is ifcico's own, so no zone
// extension): "139c0412" for 2:5020/1042, its point directory for a point.
inline std::filesystem::path IfcicoFlowFile(const std::filesystem::path& outbound, int net, int node, int point) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%04x%04x", net, node);
  if (point == 0) return outbound / (std::string(hex) + ".flo");
  char pointHex[16];
  std::snprintf(pointHex, sizeof pointHex, "%08x", point);
  return outbound / (std::string(hex) + ".pnt") / (std::string(pointHex) + ".flo");
}

// ifcico as `address` in `d` (in, pin, lin, outb): `options` chooses the
// protocols, `passwordLine` ("password ADDR PW") protects a session.
struct TIfcico {
  std::filesystem::path Dir, Config;

  TIfcico(const std::filesystem::path& d, const std::string& address, const std::string& options,
          const std::string& passwordLine = "")
      : Dir(d), Config(d / "cfg") {
    for (const char* sub : {"in", "pin", "lin", "outb", "nl"}) std::filesystem::create_directories(d / sub);
    const std::string D = d.string();
    WriteWholeFile(d / "nl" / "nodelist", "");
    WriteWholeFile(Config, "logfile " + D + "/log\ndebugfile " + D + "/debug\nverbose jk\naddress " + address +
                               "\ninbound " + D + "/in\nlistinbound " + D + "/lin\nprotinbound " + D +
                               "/pin\noutbound " + D + "/outb\nnodelist " + D + "/nl/nodelist\noptions " + options +
                               "\nName Loop Ifcico\nLocation Loopback\nSysOp Test Sysop\nPhone -Unpublished-\n"
                               "Speed 9600\nFlags XA\n" + passwordLine + "\n");
  }
  // Queues `file` (an absolute path) for `flow`.
  static void Queue(const std::filesystem::path& flow, const std::filesystem::path& file) {
    std::filesystem::create_directories(flow.parent_path());
    WriteWholeFile(flow, ReadWholeFile(flow) + file.string() + "\n");
  }
  // Answers the next connection to `port` (socat hands it the socket).
  TProcess Answer(uint16_t port) const {
    return TProcess({SocatProgram, "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                     "SYSTEM:" + std::string(IfcicoProgram) + " -I " + Config.string() + " -r 0,nofork"},
                    {});
  }
  // Calls `node` ("f1042.n5020.z2") on `port`; `telnet` for the
  // telnet mode.
  TProcess Call(uint16_t port, const std::string& node, bool telnet = false) const {
    return TProcess({IfcicoProgram, "-I", Config.string(), "-r", "1", "-t", telnet ? "1" : "0", "-a",
                     "127.0.0.1:" + std::to_string(port), node},
                    {});
  }
  std::string Log() const { return ReadWholeFile(Dir / "log") + ReadWholeFile(Dir / "debug"); }
};
