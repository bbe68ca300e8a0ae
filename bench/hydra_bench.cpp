// Hydra benchmark: our core against our core over loopback TCP, in one
// run on the same file: one way, and both ways at once (Hydra's batches
// are bidirectional). Every received file is checked against the
// original's size.
// Usage: hydra_bench [MB]   (default 64)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../tests/TempDir.h"
#include "../tests/comm/support/BinkPNode.h"
#include "BenchSupport.h"
#include "comm/Hydra.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One Hydra end receiving into `inbound` and sending `file` (none: empty).
struct TOurs {
  TQLDiskFiles Files;
  TOneFileOwner Owner;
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
  return fs::file_size(to / "big.bin", error) == fs::file_size(file);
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

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
  TTempDir dir;
  const fs::path file = dir.Path() / "files" / "big.bin";
  WriteRandomFile(file, megabytes);
  const uint64_t bytes = megabytes << 20;
  std::printf("Hydra, one file of %llu MB over loopback TCP\n", static_cast<unsigned long long>(megabytes));
  Report("ours -> ours", Session(dir.Path(), file, false), bytes);
  Report("ours <-> ours (2 files)", Session(dir.Path(), file, true), 2 * bytes);
  return 0;
}
