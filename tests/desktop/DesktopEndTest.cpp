// The end of the desktop program, run as a process of its own with a
// scripted user (tests/desktopdriver): quitting with optimisation and
// maintenance due never hangs, and a termination signal ends the program
// in every state, with status 0, its configuration written and its profile
// free. A run that does not end is killed at its deadline and fails.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "Process.h"
#include "app/PointProfile.h"
#include "comm/support/TestServer.h"
#include "core/InstanceLock.h"
#include "core/Profile.h"
#include "mailer/PollProfile.h"
#include "msgbase/StoredMessage.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/AreaGuards.h"
#include "tosser/PacketFixture.h"

namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {
const std::string Driver = DESKTOP_DRIVER;
// How long one run may take to end, under the sanitizers on a busy machine.
constexpr std::chrono::seconds EndDeadline{30};

// A point profile whose RU.FIDO holds `count` read messages, of which
// maintenance keeps 10, with optimisation and maintenance due as given.
void WriteProfile(const fs::path& home, int optimize, int maintain, int count = 200) {
  CreatePointProfile(home);
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  store.WriteInteger("Tosser", "Optimize", optimize);
  store.WriteInteger("Tosser", "Maintain", maintain);
  TAreaList areas;
  areas.Load(store, home / "Msgbase/", 1, 2);
  TArea* echo = areas.FindByName("RU.FIDO");
  TAreaSettings s = echo->Settings();
  s.ApplyNumber = true;
  s.MaxNumber = 10;
  echo->SetSettings(s);
  areas.Save(store);
  store.Save(home / "harbinet.reg");
  TOpenArea open(*echo);
  for (int i = 0; i < count; ++i) {
    auto mail = std::make_unique<TMail>(StoredBytes("Nachricht " + std::to_string(i) + "\r"), TMailHeader{});
    echo->AddMessage(std::move(mail));
  }
  ASSERT_TRUE(echo->Flush(false));
}

bool ProfileFree(const fs::path& home) {
  TInstanceLock lock;
  return lock.Acquire(TProfile::Locate(home, home / "install").LockFile()) == TInstanceLock::TResult::Acquired;
}

// Waits until the driver says its state is there.
bool WaitReady(TProcess& driver) {
  for (auto end = steady_clock::now() + EndDeadline; steady_clock::now() < end;) {
    if (driver.OutSoFar().find("READY\n") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A packet from the uplink with one netmail to the point.
void WriteNetmailPacket(const fs::path& file) {
  TPacketHeader h = SamplePacketHeader();
  h.OrigNet = h.DestNet = 240;
  h.OrigNode = h.DestNode = 5853;
  h.DestPoint = 1;
  TPackedMsg m;
  m.OrigNet = m.DestNet = 240;
  m.OrigNode = m.DestNode = 5853;
  m.To = "Anna Point";
  m.From = "Uplink Sysop";
  m.Text = "\x01TOPT 1\rStopped before it was stored\r";
  fs::create_directories(file.parent_path());
  WriteBytes(file, PacketBytes(h, {m}));
}

double Seconds(steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

// The hang this guards against was intermittent: the user quits at moments
// spread over the start optimisation, the maintenance after it and the
// quiet time after both, many times in a row.
TEST(DesktopEnd, QuittingWithOptimisationAndMaintenanceDueAlwaysEnds) {
  struct TCase {
    int Optimize, Maintain;
  };
  // Both at start and end; optimisation at start and end, maintenance at
  // end; maintenance alone at end.
  const TCase cases[] = {{3, 3}, {3, 2}, {0, 2}};
  const int delays[] = {0, 10, 30, 60, 120, 250, 500};
  for (const TCase& c : cases)
    for (int delay : delays) {
        SCOPED_TRACE("Optimize " + std::to_string(c.Optimize) + ", Maintain " + std::to_string(c.Maintain) +
                     ", quit after " + std::to_string(delay) + " ms");
        TTempDir home;
        WriteProfile(home.Path(), c.Optimize, c.Maintain);
        const auto stored = fs::last_write_time(home.Path() / "harbinet.reg");
        TProcess driver({Driver, home.Path().string(), "quit", std::to_string(delay)}, {"HARBINET_LANG=Deutsch"});
        const TProcessResult r = driver.Wait(EndDeadline);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_GT(fs::last_write_time(home.Path() / "harbinet.reg"), stored);
        EXPECT_TRUE(ProfileFree(home.Path()));
        // Maintenance ran at the start or the end and kept RU.FIDO's newest ten.
        TWinRegistry store;
        store.Load(home.Path() / "harbinet.reg");
        TAreaList areas;
        areas.Load(store, home.Path() / "Msgbase/", 1, 2);
        TArea* echo = areas.FindByName("RU.FIDO");
        TOpenArea open(*echo);
        EXPECT_EQ(echo->Count(), 10);
      }
}

TEST(DesktopEnd, ATerminationSignalEndsTheProgramInEveryState) {
  struct TCase {
    const char* State;
    int Signal;
    int Optimize = 0, Maintain = 0;
  };
  const TCase cases[] = {
      {"question-at-load", SIGTERM},
      {"question", SIGINT},
      {"finished-window", SIGTERM},
      {"upkeep-running", SIGTERM, 1, 1},
      {"import-running", SIGTERM},
      {"export-running", SIGHUP},
      {"session-running", SIGTERM},
      {"hidden", SIGHUP},
  };
  double longest = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.State) + ", signal " + std::to_string(c.Signal));
    TTempDir home;
    WriteProfile(home.Path(), c.Optimize, c.Maintain, 20);
    // An area file that no area names: loading asks whether to add it.
    if (std::string(c.State) == "question-at-load") std::ofstream(home.Path() / "Msgbase" / "Other.PackedBody");
    const std::string state = c.State;
    // The import has a netmail to store into NETMAIL, which the user holds.
    const fs::path packet = home.Path() / "Inbound" / "0000cafe.pkt";
    if (state == "import-running") WriteNetmailPacket(packet);
    // The poll calls a peer that takes the call and says nothing.
    TTestServer silent;
    ASSERT_TRUE(silent.Ok());
    if (state == "session-running")
      ConfigurePoll(home.Path(), {2, 240, 5853, 0}, {2, 240, 5853, 1}, "geheim", silent.Port());
    TProcess driver({Driver, home.Path().string(), c.State}, {"HARBINET_LANG=Deutsch"});
    ASSERT_TRUE(WaitReady(driver)) << driver.ErrSoFar();
    const int call = state == "session-running" ? silent.Accept() : -1;
    if (state == "session-running") ASSERT_GE(call, 0) << "the session is connected when the signal comes";
    const auto stored = fs::last_write_time(home.Path() / "harbinet.reg");
    const auto signalled = steady_clock::now();
    driver.Signal(c.Signal);
    const TProcessResult r = driver.Wait(EndDeadline);
    const double took = Seconds(steady_clock::now() - signalled);
    longest = std::max(longest, took);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(ProfileFree(home.Path()));
    EXPECT_GE(fs::last_write_time(home.Path() / "harbinet.reg"), stored);
    // Questions open at the signal are answered "no".
    EXPECT_NE(r.Out.find("ANSWER " + std::string(std::string(c.State) == "question" ? "0" : "-1")),
              std::string::npos)
        << r.Out;
    TWinRegistry store;
    store.Load(home.Path() / "harbinet.reg");
    TAreaList areas;
    areas.Load(store, home.Path() / "Msgbase/", 1, 2);
    EXPECT_EQ(areas.FindByName("Other"), nullptr);
    // The import, stopped while it waited, lost nothing and stored nothing
    // twice: the netmail is stored once, or its packet waits for the next.
    if (state == "import-running") {
      TOpenArea open(*areas.FindByName("NETMAIL"));
      EXPECT_EQ(areas.FindByName("NETMAIL")->Count(), fs::exists(packet) ? 0 : 1);
    }
    if (call >= 0) ::close(call);
    std::cout << c.State << ": ended " << took << " s after the signal\n";
  }
  std::cout << "longest time to exit: " << longest << " s\n";
}
