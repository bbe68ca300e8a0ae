// An import killed at random moments: the next import completes, and every
// message of the inbound is stored exactly once, none lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "tosser/PackerArchives.h"
#include "tosser/TossFixture.h"

namespace {

using namespace tosstest;
namespace fs = std::filesystem;

constexpr int Areas = 6;
constexpr int PacketsPerRun = 4;
constexpr int MessagesPerPacket = 25;

// Subjects per area name that the inbound of TossCrash holds.
using TExpected = std::map<std::string, std::multiset<std::string>>;

class TossCrash : public ::testing::Test {
protected:
  // A profile with the areas and an inbound of packets and one bundle:
  // echomail over the areas, a new area from the uplink, netmail, and
  // duplicates within the inbound.
  static TExpected Fill(TTossProfile& p) {
    TExpected expected;
    for (int a = 0; a < Areas; ++a) p.AddEcho("AREA" + std::to_string(a));
    p.FindUplink = [](const TFidoAddr& origin) { return origin == TFidoAddr{2, 5020, 1042, 0} ? 0 : -1; };
    int serial = 0;
    for (int k = 0; k < PacketsPerRun; ++k) {
      std::vector<TPackedMsg> msgs;
      for (int i = 0; i < MessagesPerPacket; ++i) {
        ++serial;
        std::string area = i % 7 == 6 ? "NEW.ECHO" : "AREA" + std::to_string(serial % Areas);
        TPackedMsg m = i % 11 == 10 ? Netmail("Test Point", serial) : Echo(area, serial, "Line one\rLine two\r");
        if (i % 11 == 10) area = "NETMAIL";
        msgs.push_back(m);
        expected[area].insert(m.Subject);
        if (i % 9 == 8) {
          msgs.push_back(m);
          expected["DUPES"].insert(m.Subject);
        }
      }
      std::string bytes = PacketBytes(SamplePacketHeader(), msgs);
      if (k == 0)
        packertest::WriteZip(p.Inbound / "0000beef.tu0", {{"0000beef.pkt", bytes}});
      else
        WriteBytes(p.Inbound / ("0000000" + std::to_string(k) + ".pkt"), bytes);
    }
    return expected;
  }

  static void Stored(TTossProfile& p, TExpected& stored) {
    for (int i = 0; i < p.Areas.Count(); ++i) {
      const std::string name = p.Areas.Item(i)->Name();
      if (name == "REPORT") continue;
      for (const auto& mail : p.Messages(name)) stored[name].insert(mail->Header.Subject.Str());
    }
    // An area made by a killed import is not listed; the next start of the
    // program offers its files to the user.
    for (const std::string& file : p.Areas.UnlistedAreaFiles()) {
      TArea area(file, p.Base / file, true);
      ASSERT_TRUE(area.Open());
      for (int i = 0; i < area.Count(); ++i) stored[file].insert(area.ReadMessage(i)->Header.Subject.Str());
      area.Close();
    }
    for (auto it = stored.begin(); it != stored.end();) it = it->second.empty() ? stored.erase(it) : std::next(it);
  }
  static TExpected Stored(TTossProfile& p) {
    TExpected stored;
    Stored(p, stored);
    return stored;
  }

  // The import in a child process, killed after `delay` unless it ended before.
  static void TossKilledAfter(TTossProfile& p, std::chrono::microseconds delay) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TRecordingView view;
      TTossRun run(p.Config, p.Context(), view);
      run.Run({});
      ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
};

TEST_F(TossCrash, AKilledImportIsFinishedByTheNextWithEveryMessageStoredOnce) {
  TTossProfile reference;
  reference.Config.ReportImport = false;
  const TExpected expected = Fill(reference);
  auto begin = std::chrono::steady_clock::now();
  reference.Toss();
  auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
  ASSERT_EQ(Stored(reference), expected);

  std::mt19937 random(20240229);
  std::uniform_int_distribution<long> moment(0, full.count() * 3 / 2);
  int runs = 0, recovered = 0;
  // At least eight kills, and until two of them fell between storing and
  // moving the files.
  while (runs < 8 || (recovered < 2 && runs < 40)) {
    ++runs;
    TTossProfile p;
    p.Config.ReportImport = false;
    Fill(p);
    const auto delay = std::chrono::microseconds(moment(random));
    TossKilledAfter(p, delay);
    // The next start of the program: the ring as saved, the areas as listed.
    p.Dupes = std::make_unique<TDupeChecker>(p.Base / std::string(DupeFileName));
    auto run = p.Toss();
    EXPECT_TRUE(run->Succeeded()) << "killed after " << delay.count() << " us";
    EXPECT_EQ(Stored(p), expected) << "killed after " << delay.count() << " us";
    EXPECT_EQ(p.FilesIn(p.Inbound), (std::vector<std::string>{"Backup"})) << "killed after " << delay.count() << " us";
    if (HasFailure()) break;
    for (const std::string& line : p.View.Lines) recovered += line.find("Unterbrochener") != std::string::npos;
  }
  EXPECT_GE(recovered, 2) << runs << " runs";
}

}  // namespace
