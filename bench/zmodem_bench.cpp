// ZModem benchmark: one file moved over loopback TCP, in one run, by
//   sz    -> rz    (lrzsz on both ends, socat giving them the sockets)
//   ours  -> ours  (our ZedZap sender to our receiver)
//   ours  -> rz    (our ZedZap sender, rz behind socat)
//   sz    -> ours  (sz -8 behind socat, our receiver)
// Every received file is checked against the original's size.
// Usage: zmodem_bench [MB]   (default 128)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "../tests/Process.h"
#include "../tests/TempDir.h"
#include "../tests/comm/support/BinkPNode.h"
#include "../tests/interop/BinkdPeer.h"
#include "comm/ZModem.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const Socat = "/usr/bin/socat";

// One ZModem end on a connection `listener` accepts, until its batch ends.
struct TOurs {
  TQLDiskFiles Files;
  TOneFileOwner Owner;
  TQLZModem Core;
  TQLTCP Device;

  TOurs(TQLZModemDirection direction, const fs::path& inbound) : Core(direction, Files, Owner) {
    Core.SetDestinationPath(inbound.string());
    Core.SetOptions({true, 10s, 10});
  }
  void Run() { RunSession(Device, Core); }
};

struct TBench {
  fs::path Root, File;

  fs::path Inbound(const char* name) const {
    const fs::path in = Root / name;
    fs::remove_all(in);
    fs::create_directories(in);
    return in;
  }
  bool Arrived(const fs::path& inbound) const {
    std::error_code error;
    return fs::file_size(inbound / File.filename(), error) == fs::file_size(File);
  }
  // `command` behind socat, connecting to `port`.
  std::unique_ptr<TProcess> Peer(uint16_t port, const fs::path& dir, const std::string& command) const {
    return std::make_unique<TProcess>(
        std::vector<std::string>{Socat, "TCP:127.0.0.1:" + std::to_string(port) + ",retry=200,interval=0.01",
                                 "SYSTEM:cd " + dir.string() + " && exec " + command},
        std::vector<std::string>{});
  }

  double SzToRz() const {
    const fs::path in = Inbound("lrzsz");
    const uint16_t port = FreeLoopbackPort();
    TProcess receiver({Socat, "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                       "SYSTEM:cd " + in.string() + " && exec rz -b"},
                      {});
    const double seconds = Seconds([&] { Peer(port, File.parent_path(), "sz -b -8 " + File.filename().string())->Wait(600s); });
    receiver.Wait(60s);
    return Arrived(in) ? seconds : -1;
  }
  double Ours(TQLZModemDirection direction, const std::string& peerCommand, bool peerToo) const {
    const fs::path in = Inbound("ours");
    TQLTcpListener listener;
    listener.Listen("127.0.0.1", 0);
    const uint16_t port = static_cast<uint16_t>(listener.Port());
    TOurs ours(direction, in);
    ours.Owner.Path = File.string();
    double seconds = Seconds([&] {
      if (peerToo) {
        TOurs receiver(TQLZModemDirection::Receive, in);
        std::jthread answering([&] {
          listener.AcceptInto(receiver.Device, 20s);
          receiver.Run();
        });
        ours.Device.SetRemote("127.0.0.1:" + std::to_string(port));
        ours.Device.Connect();
        WaitForDeviceState(ours.Device, TQLDeviceState::Connected);
        ours.Run();
        return;
      }
      auto peer = Peer(port, direction == TQLZModemDirection::Send ? in : File.parent_path(), peerCommand);
      listener.AcceptInto(ours.Device, 20s);
      ours.Run();
      peer->Wait(600s);
    });
    return Arrived(in) ? seconds : -1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
  TTempDir dir;
  TBench bench{dir.Path(), dir.Path() / "files" / "big.bin"};
  WriteRandomFile(bench.File, megabytes);
  const uint64_t bytes = megabytes << 20;
  std::printf("ZModem, one file of %llu MB over loopback TCP\n", static_cast<unsigned long long>(megabytes));
  Report("sz -> rz", bench.SzToRz(), bytes);
  Report("ours -> ours", bench.Ours(TQLZModemDirection::Send, "", true), bytes);
  Report("ours -> rz", bench.Ours(TQLZModemDirection::Send, "rz -b", false), bytes);
  Report("sz -> ours", bench.Ours(TQLZModemDirection::Receive, "sz -b -8 " + bench.File.filename().string(), false),
         bytes);
  return 0;
}
