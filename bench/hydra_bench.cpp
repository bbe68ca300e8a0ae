// Hydra benchmark: our core against our core over loopback TCP, in one
// run on the same file: one way, and both ways at once (Hydra's batches
// are bidirectional). Every received file is checked against the
// original's size.
// Usage: hydra_bench [MB]   (default 64)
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

#include "../tests/TempDir.h"
#include "../tests/comm/support/BinkPNode.h"
#include "comm/Hydra.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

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

// One Hydra end receiving into `inbound` and sending `file` (none: empty).
struct TOurs {
  TQLDiskFiles Files;
  TOwner Owner;
  TQLHydra Core{Files, Owner};
  TQLTCP Device;

  TOurs(const fs::path& inbound, const fs::path& file) {
    fs::remove_all(inbound);
    fs::create_directories(inbound);
    Core.SetDestinationPath(inbound.string());
    Owner.Path = file.string();
  }
};

// The file sent to `to` arrived whole, under the name our sender gives.
bool Arrived(const fs::path& to, const fs::path& file) {
  std::error_code error;
  return fs::file_size(to / "BIG.BIN", error) == fs::file_size(file);
}

// A session between two of our ends; -1 when a file did not arrive.
double Session(const fs::path& root, const fs::path& file, bool bothWays) {
  TQLTcpListener listener;
  listener.Listen("127.0.0.1", 0);
  const uint16_t port = static_cast<uint16_t>(listener.Port());
  TOurs caller(root / "caller", file), answerer(root / "answerer", bothWays ? file : fs::path());
  const double seconds = Seconds([&] {
    std::jthread answering([&] {
      listener.AcceptInto(answerer.Device, 20s);
      RunSession(answerer.Device, answerer.Core);
    });
    caller.Device.SetRemote("127.0.0.1:" + std::to_string(port));
    caller.Device.Connect();
    WaitForDeviceState(caller.Device, TQLDeviceState::Connected);
    RunSession(caller.Device, caller.Core);
  });
  const bool whole = Arrived(root / "answerer", file) && (!bothWays || Arrived(root / "caller", file));
  return whole && caller.Core.End() == TQLHydraEnd::Completed ? seconds : -1;
}

void Report(const char* what, double seconds, uint64_t bytes) {
  if (seconds < 0) {
    std::printf("  %-22s FAILED\n", what);
    return;
  }
  std::printf("  %-22s %7.2f s  %8.1f MB/s\n", what, seconds, static_cast<double>(bytes) / 1e6 / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  TTempDir dir;
  const fs::path file = dir.Path() / "files" / "big.bin";
  fs::create_directories(file.parent_path());
  {
    std::mt19937_64 random(1);
    std::string block(1 << 20, '\0');
    FILE* out = std::fopen(file.c_str(), "wb");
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
  std::printf("Hydra, one file of %llu MB over loopback TCP\n", static_cast<unsigned long long>(megabytes));
  Report("ours -> ours", Session(dir.Path(), file, false), bytes);
  Report("ours <-> ours (2 files)", Session(dir.Path(), file, true), 2 * bytes);
  return 0;
}
