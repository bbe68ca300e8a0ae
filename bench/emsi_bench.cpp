// EMSI benchmark: whole sessions over loopback TCP, the caller's one file
// to the answerer, in one run, by
//   ours   -> ours    (our caller to our answering side)
//   ifcico -> ifcico  (a calling ifcico to one that socat hands the call)
// with Hydra and with ZedZap, and a session that moves nothing. A time
// is the whole session, from the call to its end; every received file is
// checked against the original's size.
// Usage: emsi_bench [MB]   (default 64)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "../tests/TempDir.h"
#include "../tests/comm/support/BinkPNode.h"
#include "../tests/comm/support/BinkPScript.h"
#include "../tests/interop/IfcicoPeer.h"
#include "comm/Emsi.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Hands out `Path` once, then nothing.
class TEmsiOneFile : public TQLEmsiEvents {
public:
  std::string Path;
  void TxFile(std::string& path, std::string& /*alias*/) override { path = std::exchange(Path, {}); }
};

// One of our ends: an EMSI core on a TCP device.
struct TOurs {
  TQLDiskFiles Files;
  TEmsiOneFile Owner;
  TQLEmsi Core;
  TQLTCP Device;

  TOurs(TQLEmsiRole role, const std::string& address, TEmsiProtocol protocol, const fs::path& inbound)
      : Core(role, Files, Owner) {
    TEmsiData own;
    own.Addresses = {address};
    own.SystemName = "Harbinet Bench";
    Core.SetOwnData(own);
    TQLEmsiOptions options;
    options.Hydra = protocol == TEmsiProtocol::Hydra;
    options.ZedZap = protocol == TEmsiProtocol::ZedZap;
    Core.SetOptions(options);
    Core.SetDestinationPath(inbound.string() + "/");
  }
};

// A line of the table for a session that moved nothing: its time only.
void ReportTime(const char* what, double seconds) {
  if (seconds < 0) return Report(what, seconds, 0);
  std::printf("  %-24s %7.3f s\n", what, seconds);
}

struct TBench {
  fs::path Root, File;

  fs::path Fresh(const std::string& name) const {
    const fs::path dir = Root / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }
  // Whether a file of the original's size is in `inbound` (Hydra may
  // have changed its name's case); always true for an empty session.
  bool Arrived(const fs::path& inbound, bool empty) const {
    if (empty) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator(inbound)) {
      if (entry.is_regular_file() && entry.file_size() == fs::file_size(File)) return true;
    }
    return false;
  }

  double Ours(TEmsiProtocol protocol, bool empty) const {
    const fs::path in = Fresh("ours");
    TQLTcpListener listener;
    listener.Listen("127.0.0.1", 0);
    TPasswordList passwords;
    passwords.Passwords = {{"2:5020/1042.7", "secret"}};
    TOurs hub(TQLEmsiRole::Answerer, "2:5020/1042", protocol, in);
    hub.Core.SetPasswords(&passwords);
    TOurs point(TQLEmsiRole::Caller, "2:5020/1042.7", protocol, Root / "point-in");
    point.Core.SetCalled("2:5020/1042", "secret");
    if (!empty) point.Owner.Path = File.string();
    const double seconds = Seconds([&] {
      std::jthread answering([&] {
        if (listener.AcceptInto(hub.Device, 20s)) RunSession(hub.Device, hub.Core);
      });
      point.Device.SetRemote("127.0.0.1:" + std::to_string(listener.Port()));
      point.Device.Connect();
      if (WaitForDeviceState(point.Device, TQLDeviceState::Connected)) RunSession(point.Device, point.Core);
    });
    const bool ok = point.Core.End() == TQLEmsiEnd::Completed && hub.Core.End() == TQLEmsiEnd::Completed;
    return ok && Arrived(in, empty) ? seconds : -1;
  }

  double Ifcico(const std::string& options, bool empty) const {
    const fs::path dir = Fresh("ifcico");
    const TIfcico hub(dir / "hub", "2:5020/1042", options, "password 2:5020/1042.7 secret");
    const TIfcico point(dir / "point", "2:5020/1042.7", options, "password 2:5020/1042 secret");
    if (!empty) TIfcico::Queue(IfcicoFlowFile(point.Dir / "outb", 5020, 1042, 0), File);
    const uint16_t port = FreeLoopbackPort();
    TProcess answering = hub.Answer(port);
    if (!WaitLoopbackPortInListenState(port)) return -1;
    int status = -1;
    const double seconds = Seconds([&] { status = point.Call(port, "f1042.n5020.z2").Wait(600s).Status; });
    answering.Wait(60s);
    return status == 0 && Arrived(hub.Dir / "pin", empty) ? seconds : -1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  TTempDir dir;
  TBench bench{dir.Path(), dir.Path() / "files" / "big.bin"};
  WriteRandomFile(bench.File, megabytes);
  fs::create_directories(dir.Path() / "point-in");
  const uint64_t bytes = megabytes << 20;
  const std::string hydra = "NoTcp NoZedZap NoZmodem", zedzap = "NoTcp NoHydra";
  std::printf("EMSI sessions over loopback TCP, one file of %llu MB from the caller\n",
              static_cast<unsigned long long>(megabytes));
  Report("Hydra  ours -> ours", bench.Ours(TEmsiProtocol::Hydra, false), bytes);
  Report("Hydra  ifcico -> ifcico", bench.Ifcico(hydra, false), bytes);
  Report("ZedZap ours -> ours", bench.Ours(TEmsiProtocol::ZedZap, false), bytes);
  Report("ZedZap ifcico -> ifcico", bench.Ifcico(zedzap, false), bytes);
  std::printf("Sessions that move nothing\n");
  ReportTime("Hydra  ours -> ours", bench.Ours(TEmsiProtocol::Hydra, true));
  ReportTime("Hydra  ifcico -> ifcico", bench.Ifcico(hydra, true));
  ReportTime("ZedZap ours -> ours", bench.Ours(TEmsiProtocol::ZedZap, true));
  ReportTime("ZedZap ifcico -> ifcico", bench.Ifcico(zedzap, true));
  return 0;
}
