// ZModem against lrzsz on 127.0.0.1: socat joins rz or sz to a connection
// our listener accepts. Our sender to rz and sz to our receiver, with 1 KB
// and 8 KB subpackets, a part resumed from where it ended, an empty file and
// a name that needs cleaning; what arrives is compared byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "BinkdPeer.h"
#include "Process.h"
#include "TempDir.h"
#include "comm/TcpDevice.h"
#include "comm/TcpListener.h"
#include "comm/ZModem.h"
#include "comm/support/BinkPNode.h"
#include "comm/support/RecordingEvents.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const Sz = "/usr/bin/sz";
const char* const Rz = "/usr/bin/rz";
const char* const Socat = "/usr/bin/socat";

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class LrzszTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {Sz, Rz, Socat}) {
      if (::access(program, X_OK) == 0) continue;
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true")
        FAIL() << program << " is missing: install the Debian packages lrzsz and socat (scripts/setup)";
      GTEST_SKIP() << program << " is not installed (Debian packages lrzsz, socat); run scripts/setup";
    }
    ASSERT_TRUE(listener_.Listen("127.0.0.1", 0));
    fs::create_directories(remote_);
    fs::create_directories(local_);
  }

  // Runs `command` in the remote directory on the other end of one
  // connection and our core on this end until both have ended; the
  // program's log when it failed.
  std::string Run(TQLZModem& core, const std::string& command) {
    TProcess socat({Socat, "TCP:127.0.0.1:" + std::to_string(listener_.Port()),
                    "SYSTEM:cd " + remote_.string() + " && exec " + command},
                   {});
    TQLTCP device;
    if (!listener_.AcceptInto(device, 20s)) return "no connection: " + socat.ErrSoFar();
    RunSession(device, core);
    const TProcessResult result = socat.Wait(30s);
    return result.Status == 0 ? "" : "exit " + std::to_string(result.Status) + ": " + result.Err;
  }

  TTempDir dir_;
  fs::path remote_ = dir_.Path() / "remote", local_ = dir_.Path() / "local";
  TQLTcpListener listener_;
  TQLDiskFiles files_;
  TRecordingEvents owner_;
};

TEST_F(LrzszTest, OurSenderToRzWholeAndResumed) {
  for (bool zedzap : {false, true}) {
    SCOPED_TRACE("zedzap " + std::to_string(zedzap));
    fs::remove_all(remote_);
    fs::create_directories(remote_);
    const std::string big = RandomBytes(3'000'000, 7), resumed = RandomBytes(200'000, 8);
    WriteWholeFile(local_ / "big.bin", big);
    WriteWholeFile(local_ / "resumed.pkt", resumed);
    WriteWholeFile(local_ / "empty", "");
    WriteWholeFile(remote_ / "resumed.pkt", resumed.substr(0, 70'000));
    owner_.Lines.clear();
    owner_.ToSend = {(local_ / "big.bin").string(), (local_ / "resumed.pkt").string(), (local_ / "empty").string()};
    TQLZModem core(TQLZModemDirection::Send, files_, owner_);
    core.SetOptions({zedzap, 10s, 10});
    ASSERT_EQ(Run(core, std::string(Rz) + " -b -vv"), "");
    EXPECT_EQ(core.End(), TQLZModemEnd::Completed) << core.EndText();
    EXPECT_TRUE(ReadWholeFile(remote_ / "big.bin") == big);
    EXPECT_TRUE(ReadWholeFile(remote_ / "resumed.pkt") == resumed);
    EXPECT_TRUE(fs::exists(remote_ / "empty"));
    EXPECT_EQ(owner_.Starting("FileSent").size(), 3u);
    EXPECT_EQ(owner_.Starting("TxResume").size(), 1u) << "rz continued the part it had";
  }
}

TEST_F(LrzszTest, SzToOurReceiverWholeResumedAndUnderASafeName) {
  struct Case {
    std::string options;
  } cases[] = {{""}, {"-8"}, {"-8 -e"}, {"-o"}};
  uint32_t seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE("sz " + c.options);
    fs::remove_all(local_);
    fs::create_directories(local_);
    const std::string big = RandomBytes(3'000'000, ++seed), resumed = RandomBytes(200'000, ++seed);
    WriteWholeFile(remote_ / "big.bin", big);
    WriteWholeFile(remote_ / "resumed.pkt", resumed);
    WriteWholeFile(remote_ / "-odd\x01name.txt", "odd");
    const int64_t date = DateTimeToUnix(*FileDateTime(remote_ / "resumed.pkt"));
    WriteWholeFile(local_ / ("resumed.pkt.200000." + std::to_string(date) + ".part"), resumed.substr(0, 70'000));
    WriteWholeFile(local_ / "big.bin", "an older file of this name");
    owner_.Lines.clear();
    TQLZModem core(TQLZModemDirection::Receive, files_, owner_);
    core.SetDestinationPath(local_.string());
    core.SetOptions({false, 10s, 10});
    ASSERT_EQ(Run(core, std::string(Sz) + " -b -r -vv " + c.options + " big.bin resumed.pkt './-odd\x01name.txt'"), "");
    EXPECT_EQ(core.End(), TQLZModemEnd::Completed) << core.EndText();
    EXPECT_EQ(ReadWholeFile(local_ / "big.bin"), "an older file of this name");
    EXPECT_TRUE(ReadWholeFile(local_ / "big_1.bin") == big);
    EXPECT_TRUE(ReadWholeFile(local_ / "resumed.pkt") == resumed);
    EXPECT_EQ(ReadWholeFile(local_ / "_odd_name.txt"), "odd");
    EXPECT_EQ(owner_.Starting("FileReceived").size(), 3u);
    EXPECT_EQ(owner_.Starting("RxResume").size(), 1u);
  }
}

}  // namespace
