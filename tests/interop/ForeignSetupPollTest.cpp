// "harbinet setup --from-binkd --from-crashmail" on the configurations of a
// point that runs binkd and crashmail today: the point it sets up polls
// the hub binkd with the session password taken from binkd's node line,
// no password is ever printed, crashmail's areas are made, and what could
// not be taken is listed.
#include <gtest/gtest.h>

#include <csignal>

#include "BinkdPeer.h"
#include "FileText.h"
#include "LoopbackPort.h"
#include "PeerCheck.h"
#include "Process.h"
#include "TempDir.h"
#include "app/ProgramUnderTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ForeignSetupPoll : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HavePeer(BinkdProgram, "binkd")) GTEST_SKIP() << BinkdProgram << " is not installed (Debian package binkd)";
    port_ = FreeLoopbackPort();
    WriteFileText(hub_ / "binkd.cfg", BinkdConfigFor(hub_, "2:5020/1042", "2:5020/1042.7", "secret", port_, true));
    binkd_ = std::make_unique<TProcess>(
        std::vector<std::string>{BinkdProgram, "-s", "-q", (hub_ / "binkd.cfg").string()}, std::vector<std::string>{});
    ASSERT_TRUE(WaitListening(port_)) << binkd_->ErrSoFar();
  }
  void TearDown() override {
    if (!binkd_) return;
    binkd_->Signal(SIGTERM);
    binkd_->Wait(20s);
  }

  TTempDir dir_;
  fs::path hub_ = dir_.Path() / "hub", old_ = dir_.Path() / "old", home_ = dir_.Path() / "home";
  uint16_t port_ = 0;
  std::unique_ptr<TProcess> binkd_;
};

TEST_F(ForeignSetupPoll, APointSetUpFromItsBinkdAndCrashmailFilesPollsTheHub) {
  // The point's own binkd calls the hub; its crashmail knows the hub and a neighbour.
  WriteFileText(old_ / "binkd.cfg", BinkdConfigFor(old_, "2:5020/1042.7", "2:5020/1042", "secret", port_, false,
                                                   "include /etc/binkd/more.inc\n"));
  WriteFileText(old_ / "crashmail.prefs",
                "; the point's tosser\nSYSOP \"Anna Point\"\nAKA 2:5020/1042.7\n"
                "NODE 2:5020/1042 \"\" \"pktsecret\"\nAREAFIXINFO \"afsecret\" \"A\" \"\" \"\"\n"
                "NODE 2:5020/1042.3 \"\" \"neighbour\"\n"
                "AREA \"BAD\" 2:5020/1042.7 JAM \"/var/spool/bad\"\n"
                "AREA \"FIDO.TEST\" 2:5020/1042.7 JAM \"/var/spool/fido.test\"\nEXPORT 2:5020/1042\n"
                "AREA \"RU.FIDO\" 2:5020/1042.7 JAM \"/var/spool/ru.fido\"\nEXPORT 2:5020/1042\n");
  const TProcessResult setup = Harbinet(home_, {"setup", "--from-binkd", (old_ / "binkd.cfg").string(),
                                                "--from-crashmail", (old_ / "crashmail.prefs").string()});
  ASSERT_EQ(setup.Status, 0) << setup.Out << setup.Err;
  for (const char* secret : {"secret", "pktsecret", "afsecret", "neighbour"}) {
    EXPECT_FALSE(Has(setup.Out, secret)) << setup.Out;
    EXPECT_FALSE(Has(setup.Err, secret)) << setup.Err;
  }
  EXPECT_TRUE(Has(setup.Out, "2 Areas aus crashmail angelegt")) << setup.Out;
  EXPECT_TRUE(Has(setup.Err, "nicht übernommen: binkd.cfg:")) << setup.Err;
  EXPECT_TRUE(Has(setup.Err, "include /etc/binkd/more.inc")) << setup.Err;
  EXPECT_TRUE(Has(setup.Err, "nicht übernommen: crashmail.prefs: NODE 2:5020/1042.3")) << setup.Err;
  const TProcessResult shown = Harbinet(home_, {"config", "show"});
  EXPECT_TRUE(Has(shown.Out, "2:5020/1042.7")) << shown.Out;
  EXPECT_TRUE(Has(shown.Out, "Host 127.0.0.1, Port " + std::to_string(port_))) << shown.Out;
  const TProcessResult areas = Harbinet(home_, {"area", "list"});
  EXPECT_TRUE(Has(areas.Out, "FIDO.TEST") && Has(areas.Out, "RU.FIDO")) << areas.Out;

  const TProcessResult poll = Harbinet(home_, {"poll"});
  EXPECT_EQ(poll.Status, 0) << poll.Out << poll.Err << ReadWholeFile(hub_ / "binkd.log");
  EXPECT_TRUE(Has(ReadWholeFile(hub_ / "binkd.log"), "2:5020/1042.7@fidonet")) << ReadWholeFile(hub_ / "binkd.log");
}

}  // namespace
