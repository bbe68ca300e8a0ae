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
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "../tests/Process.h"
#include "../tests/TempDir.h"
#include "../tests/comm/support/BinkPNode.h"
#include "../tests/interop/BinkdPeer.h"
#include "comm/ZModem.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const Socat = "/usr/bin/socat";

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TOwner : public TQLProtocolEvents {
public:
  std::string Path;
  void TxFile(std::string& path, std::string& /*alias*/) override { path = std::exchange(Path, {}); }
};

// One ZModem end on a connection `listener` accepts, until its batch ends.
struct TOurs {
  TQLDiskFiles Files;
  TOwner Owner;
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

void Report(const char* what, double seconds, uint64_t bytes) {
  if (seconds < 0) {
    std::printf("  %-14s FAILED\n", what);
    return;
  }
  std::printf("  %-14s %7.2f s  %8.1f MB/s\n", what, seconds, static_cast<double>(bytes) / 1e6 / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 128;
  TTempDir dir;
  TBench bench{dir.Path(), dir.Path() / "files" / "big.bin"};
  fs::create_directories(bench.File.parent_path());
  {
    std::mt19937_64 random(1);
    std::string block(1 << 20, '\0');
    FILE* out = std::fopen(bench.File.c_str(), "wb");
    for (uint64_t i = 0; i < megabytes; ++i) {
      for (size_t at = 0; at < block.size(); at += 8) {
        const uint64_t value = random();
        std::memcpy(block.data() + at, &value, 8);
      }
      std::fwrite(block.data(), 1, block.size(), out);
    }
    std::fclose(out);
  }
  const uint64_t bytes = megabytes << 20;
  std::printf("ZModem, one file of %llu MB over loopback TCP\n", static_cast<unsigned long long>(megabytes));
  Report("sz -> rz", bench.SzToRz(), bytes);
  Report("ours -> ours", bench.Ours(TQLZModemDirection::Send, "", true), bytes);
  Report("ours -> rz", bench.Ours(TQLZModemDirection::Send, "rz -b", false), bytes);
  Report("sz -> ours", bench.Ours(TQLZModemDirection::Receive, "sz -b -8 " + bench.File.filename().string(), false),
         bytes);
  return 0;
}
