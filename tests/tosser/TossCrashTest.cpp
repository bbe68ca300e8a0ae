// An import killed at random moments and at the moments that matter most:
// the next start lists every area the import created, the next import
// completes, and every message of the inbound is stored exactly once in a
// listed area, none lost.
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

  // The messages of the listed areas.
  static TExpected Stored(TTossProfile& p) {
    TExpected stored;
    for (int i = 0; i < p.Areas.Count(); ++i) {
      const std::string name = p.Areas.Item(i)->Name();
      if (name == "REPORT") continue;
      for (const auto& mail : p.Messages(name)) stored[name].insert(mail->Header.Subject.Str());
    }
    for (auto it = stored.begin(); it != stored.end();) it = it->second.empty() ? stored.erase(it) : std::next(it);
    return stored;
  }

  // A profile filled for the test whose configuration lists its areas.
  static TExpected Prepare(TTossProfile& p) {
    p.Config.ReportImport = false;
    p.Config.BatchBytes = 8 * 1024;
    TExpected expected = Fill(p);
    p.SaveConfiguration();
    return expected;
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

  // The next start and import after a kill: everything stored once, in
  // listed areas, and nothing left behind.
  static void ExpectFinishedByTheNext(TTossProfile& p, const TExpected& expected, const std::string& when) {
    p.Restart();
    auto run = p.Toss();
    EXPECT_TRUE(run->Succeeded()) << when;
    EXPECT_EQ(p.FilesIn(p.Inbound), (std::vector<std::string>{"Backup"})) << when;
    p.Restart();
    EXPECT_EQ(p.Areas.UnlistedAreaFiles(), std::vector<std::string>{}) << when;
    EXPECT_EQ(Stored(p), expected) << when;
  }
};

// Dies, as a killed process does, when the import reports `text` (in a
// caption or a report line) for the `nth` time.
class TDyingView : public TTossView {
public:
  TDyingView(std::string text, int nth) : text_(std::move(text)), left_(nth) {}
  void SetCaption(const std::u16string& text) override { Check(text); }
  void AddReportLine(const std::u16string& line) override { Check(line); }

private:
  void Check(const std::u16string& text) {
    if (Utf16ToUtf8(text).find(text_) != std::string::npos && --left_ == 0) ::kill(::getpid(), SIGKILL);
  }
  std::string text_;
  int left_;
};

TEST_F(TossCrash, KilledAtEachMomentThatMattersTheNextStartListsTheNewAreasAndLosesNothing) {
  TTossProfile reference;
  const TExpected expected = Prepare(reference);
  struct TMoment {
    const char* Text;
    int Nth;
  };
  // While storing, before the first file leaves the inbound, after the
  // first and the third have left, and after the journal is gone.
  for (TMoment m : {TMoment{"Schreiben in", 3}, TMoment{"Lösche Sicherungskopien", 1},
                    TMoment{"ins Backupverzeichnis verschoben", 1}, TMoment{"ins Backupverzeichnis verschoben", 3},
                    TMoment{"Nachrichten aus", 1}}) {
    const std::string when = std::string(m.Text) + " #" + std::to_string(m.Nth);
    TTossProfile p;
    Prepare(p);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TDyingView view(m.Text, m.Nth);
      TTossRun run(p.Config, p.Context(), view);
      run.Run({});
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when << " was never reached";
    ExpectFinishedByTheNext(p, expected, when);
    if (HasFailure()) break;
  }
}

TEST_F(TossCrash, AConfigurationThatCannotBeSavedKeepsEveryFileAndTheNextImportFinishes) {
  TTossProfile p;
  const TExpected expected = Prepare(p);
  p.SaveError = "Datenträger voll";
  auto run = p.Toss();
  EXPECT_FALSE(run->Succeeded());
  EXPECT_EQ(p.FilesIn(p.Backup()), std::vector<std::string>{});
  EXPECT_EQ(run->LeftInInbound().size(), 4u);
  bool reported = false;
  for (const std::string& line : p.View.Lines) reported = reported || line.find("Datenträger voll") != std::string::npos;
  EXPECT_TRUE(reported);
  p.SaveError.clear();
  ExpectFinishedByTheNext(p, expected, "after a failed save");
}

TEST_F(TossCrash, AKilledImportIsFinishedByTheNextWithEveryMessageStoredOnce) {
  TTossProfile reference;
  const TExpected expected = Prepare(reference);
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
    Prepare(p);
    const auto delay = std::chrono::microseconds(moment(random));
    TossKilledAfter(p, delay);
    ExpectFinishedByTheNext(p, expected, "killed after " + std::to_string(delay.count()) + " us");
    if (HasFailure()) break;
    for (const std::string& line : p.View.Lines) recovered += line.find("Unterbrochener") != std::string::npos;
  }
  EXPECT_GE(recovered, 2) << runs << " runs";
}

}  // namespace
