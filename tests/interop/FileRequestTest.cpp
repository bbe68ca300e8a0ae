// File requests with real peers on 127.0.0.1: "harbinet request" queues a
// request for the uplink 2:5020/1042, "harbinet poll" sends it, and the
// uplink answers in the same session. ifcico (EMSI with Hydra and with
// ZedZap) serves it from its public directory; binkd (BinkP) hands it to
// the request hook the test gives it, which answers with the file. The file
// arrives byte for byte; a request for a file the uplink lacks ends the
// session cleanly, and either way the request leaves the outbound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "BinkdPeer.h"
#include "FileText.h"
#include "IfcicoPeer.h"
#include "Process.h"
#include "TempDir.h"
#include "app/PointProfile.h"
#include "app/ProgramUnderTest.h"
#include "mailer/PollProfile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Point{2, 5020, 1042, 7};

// A missing peer skips the test, or fails it under CI=true.
void RequirePeer(const std::string& missing, const char* packages) {
  if (missing.empty()) return;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true")
    FAIL() << missing << " is missing: install the Debian packages " << packages << " (scripts/setup)";
  GTEST_SKIP() << missing << " is not installed (Debian packages " << packages << "); run scripts/setup";
}

class FileRequestTest : public ::testing::Test {
protected:
  void MakePoint(const std::string& transport) {
    home_ = dir_.Path() / "point";
    fs::create_directories(home_);
    CreatePointProfile(home_);
    port_ = FreeLoopbackPort();
    ConfigurePoll(home_, Hub, Point, "secret", port_, transport);
    fs::create_directories(public_);
    WriteFileText(public_ / "nodelist.zip", wanted_);
  }
  // Queues a request for `name` and polls; the poll's outcome.
  TProcessResult RequestAndPoll(const std::string& name) {
    const TProcessResult queued = Harbinet(home_, {"request", "2:5020/1042", name});
    EXPECT_EQ(queued.Status, 0) << queued.Out << queued.Err;
    EXPECT_TRUE(fs::exists(Request()));
    return Harbinet(home_, {"poll"});
  }
  fs::path Request() const { return home_ / "Outbound" / "139c0412.req"; }
  fs::path Received(const std::string& name) const { return home_ / "Inbound" / name; }

  TTempDir dir_;
  fs::path home_, public_ = dir_.Path() / "public";
  uint16_t port_ = 0;
  const std::string wanted_ = RandomBytes(200'000, 41);
};

struct TProtocolCase {
  const char* Name;
  const char* IfcicoOptions;
};

class IfcicoFileRequestTest : public FileRequestTest, public ::testing::WithParamInterface<TProtocolCase> {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RequirePeer(MissingIfcicoPeer(), "ifcico and socat"));
    MakePoint("IFC");
  }
  // ifcico serves requests from the public directory.
  void ServePublic(const TIfcico& hub) {
    WriteWholeFile(hub.Config, ReadWholeFile(hub.Config) + "public " + public_.string() + "\n");
  }
  bool Answering() const {
    for (int i = 0; i < 400 && !ListeningOnLoopback(port_); ++i) std::this_thread::sleep_for(25ms);
    return ListeningOnLoopback(port_);
  }
};

TEST_P(IfcicoFileRequestTest, TheRequestedFileComesBackInTheSameSession) {
  const TIfcico hub(dir_.Path() / "hub", "2:5020/1042@fidonet", GetParam().IfcicoOptions,
                    "password 2:5020/1042.7 secret");
  ServePublic(hub);
  {
    SCOPED_TRACE("a file the uplink has");
    TProcess answering = hub.Answer(port_);
    ASSERT_TRUE(Answering()) << answering.ErrSoFar();
    const TProcessResult poll = RequestAndPoll("nodelist.zip");
    answering.Wait(30s);
    ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << hub.Log();
    EXPECT_TRUE(ReadFileText(Received("nodelist.zip")) == wanted_) << "damaged or missing\n" << poll.Out << hub.Log();
    EXPECT_FALSE(fs::exists(Request())) << poll.Out;
  }
  {
    SCOPED_TRACE("a file the uplink lacks");
    TProcess answering = hub.Answer(port_);
    ASSERT_TRUE(Answering()) << answering.ErrSoFar();
    const TProcessResult poll = RequestAndPoll("missing.zip");
    answering.Wait(30s);
    EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err << hub.Log();
    EXPECT_FALSE(fs::exists(Received("missing.zip")));
    EXPECT_FALSE(fs::exists(Request())) << poll.Out;
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, IfcicoFileRequestTest,
                         ::testing::Values(TProtocolCase{"Hydra", "NoTcp NoZedZap NoZmodem"},
                                           TProtocolCase{"ZedZap", "NoTcp NoHydra"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// binkd takes the request as a file and runs its hook on it; the hook
// (written here) lists the public files asked for in binkd's response list,
// and binkd sends them before the session ends.
class BinkdFileRequestTest : public FileRequestTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RequirePeer(::access(BinkdProgram, X_OK) == 0 ? "" : BinkdProgram, "binkd"));
    MakePoint("IBN");
    hub_ = dir_.Path() / "hub";
    const fs::path hook = dir_.Path() / "freq.sh";
    WriteFileText(hook,
                  "#!/bin/sh\n"
                  "requests=$(sed -n 's/^RequestList[ \\t]*//p' \"$1\" | tr -d '\\r')\n"
                  "answers=$(sed -n 's/^ResponseList[ \\t]*//p' \"$1\" | tr -d '\\r')\n"
                  "tr -d '\\r' < \"$requests\" | while read -r name password; do\n"
                  "  if [ -f \"" + public_.string() + "/$name\" ]; then\n"
                  "    echo \"+" + public_.string() + "/$name\" >> \"$answers\"\n"
                  "  fi\n"
                  "done\n");
    ::chmod(hook.c_str(), 0755);
    WriteFileText(hub_ / "binkd.cfg",
                  BinkdConfigFor(hub_, "2:5020/1042", "2:5020/1042.7", "secret", port_, true,
                                 "exec \"!" + hook.string() + " *S\" *.req\n"));
    binkd_ = std::make_unique<TProcess>(std::vector<std::string>{BinkdProgram, "-s", "-q", (hub_ / "binkd.cfg").string()},
                                        std::vector<std::string>{});
    ASSERT_TRUE(WaitListening(port_)) << binkd_->ErrSoFar() << Log();
  }
  void TearDown() override {
    if (!binkd_) return;
    binkd_->Signal(SIGTERM);
    binkd_->Wait(20s);
  }
  std::string Log() const { return ReadWholeFile(hub_ / "binkd.log"); }

  fs::path hub_;
  std::unique_ptr<TProcess> binkd_;
};

TEST_F(BinkdFileRequestTest, TheHookAnswersTheRequestInTheSameSession) {
  {
    SCOPED_TRACE("a file the uplink has");
    const TProcessResult poll = RequestAndPoll("nodelist.zip");
    ASSERT_EQ(poll.Status, 0) << poll.Out << poll.Err << Log();
    EXPECT_TRUE(ReadFileText(Received("nodelist.zip")) == wanted_) << "damaged or missing\n" << poll.Out << Log();
    EXPECT_FALSE(fs::exists(Request())) << poll.Out;
  }
  {
    SCOPED_TRACE("a file the uplink lacks");
    const TProcessResult poll = RequestAndPoll("missing.zip");
    EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err << Log();
    EXPECT_FALSE(fs::exists(Received("missing.zip")));
    EXPECT_FALSE(fs::exists(Request())) << poll.Out;
  }
}

}  // namespace
