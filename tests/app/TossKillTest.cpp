// The toss through the program, in a profile made by `harbinet setup` as
// users have them, stopped the hard ways: killed at moments spread over the
// run (early, while it creates the areas, mid-batch, near its end) and out
// of room for its files. Each time the next toss stores exactly what the
// packets held, once, in areas the configuration lists, without asking
// anything and in the run's language.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "FileText.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/WinRegistry.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "tosser/PacketFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Subjects per area.
using TMailByArea = std::map<std::string, std::multiset<std::string>>;

const std::vector<std::string> English = {"HARBINET_LANG=English"};

TProcessResult RunEnglish(const fs::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {Program, "--home", home.string()});
  return RunProcess(args, English);
}

// A point set up from the shell, its inbound holding `packets` packets of
// `perPacket` echomail messages from the uplink over `areas` areas that the
// toss has to create. Returns what the packets hold.
TMailByArea MakePoint(const fs::path& home, int packets, int perPacket, int areas) {
  fs::create_directories(home);
  WriteFileText(home / "passwords", "session\npacket\nareafix\n");
  const TProcessResult setup =
      RunEnglish(home, {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink", "2:5020/1042",
                        "--host", "127.0.0.1", "--password-file", (home / "passwords").string()});
  EXPECT_EQ(setup.Status, 0) << setup.Err;
  TMailByArea expected;
  fs::create_directories(home / "Inbound");
  int serial = 0;
  for (int p = 0; p < packets; ++p) {
    std::vector<TPackedMsg> msgs;
    for (int i = 0; i < perPacket; ++i) {
      ++serial;
      const std::string area = "KILL.AREA" + std::to_string(serial % areas);
      std::ostringstream id;
      id << std::hex << (0x10000000 + serial);
      TPackedMsg m;
      m.Subject = "Subject " + std::to_string(serial);
      m.Text = "AREA:" + area + "\r\x01MSGID: 2:5020/1042 " + id.str() + "\rLine one of " + m.Subject +
               "\rLine two\r--- \r * Origin: Uplink (2:5020/1042)\r";
      expected[area].insert(m.Subject);
      msgs.push_back(m);
    }
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", 0x00c0ffee + p);
    WriteBytes(home / "Inbound" / name, PacketBytes(SamplePacketHeader(), msgs));
  }
  return expected;
}

// What the profile's listed areas hold (areas without mail left out), and
// in `unlisted` the area files that no listed area owns.
TMailByArea StoredMail(const fs::path& home, std::vector<std::string>& unlisted) {
  TWinRegistry store;
  store.Load(home / "harbinet.reg");
  TAreaList areas;
  areas.Load(store, home / "Msgbase/", 1, 2);
  unlisted = areas.UnlistedAreaFiles();
  TMailByArea stored;
  for (int i = 0; i < areas.Count(); ++i) {
    TArea* area = areas.Item(i);
    if (area->Name() == "REPORT" || !area->Open()) continue;
    for (int m = 0; m < area->Count(); ++m) stored[area->Name()].insert(area->ReadMessage(m)->Header.Subject.Str());
    area->Close();
  }
  for (auto it = stored.begin(); it != stored.end();) it = it->second.empty() ? stored.erase(it) : std::next(it);
  return stored;
}

// The next toss after an interruption: it succeeds without a question,
// every message is stored once in a listed area, and the inbound is empty.
void ExpectFinishedByTheNextToss(const fs::path& home, const TMailByArea& expected, const std::string& when) {
  const TProcessResult toss = RunEnglish(home, {"toss"});
  EXPECT_EQ(toss.Status, 0) << when << "\n" << toss.Err;
  EXPECT_EQ(toss.Err, "") << when;
  EXPECT_FALSE(Has(toss.Out, "is not in the message base")) << when << "\n" << toss.Out;
  std::vector<std::string> unlisted;
  const TMailByArea stored = StoredMail(home, unlisted);
  EXPECT_EQ(unlisted, std::vector<std::string>{}) << when;
  EXPECT_TRUE(stored == expected) << when << ": " << stored.size() << " areas hold mail, "
                                  << [&] {
                                       size_t n = 0;
                                       for (const auto& [area, subjects] : stored) n += subjects.size();
                                       return n;
                                     }() << " messages";
  std::vector<std::string> inbound;
  for (const fs::directory_entry& entry : fs::directory_iterator(home / "Inbound"))
    if (entry.is_regular_file() && entry.path().extension() == ".pkt") inbound.push_back(entry.path().filename().string());
  EXPECT_EQ(inbound, std::vector<std::string>{}) << when;
}

void CopyProfile(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

class TossKill : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    templateDir = new TTempDir;
    expected = new TMailByArea(MakePoint(Template(), 20, 1000, 8));
    // An uninterrupted toss of a copy gives the time the kills spread over.
    TTempDir probe;
    CopyProfile(Template(), probe.Path() / "home");
    const auto start = std::chrono::steady_clock::now();
    const TProcessResult toss = RunEnglish(probe.Path() / "home", {"toss"});
    fullRun = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(toss.Status, 0) << toss.Err;
  }
  static void TearDownTestSuite() {
    delete expected;
    delete templateDir;
  }
  static fs::path Template() { return templateDir->Path() / "template"; }

  static TTempDir* templateDir;
  static TMailByArea* expected;
  static std::chrono::microseconds fullRun;
};

TTempDir* TossKill::templateDir = nullptr;
TMailByArea* TossKill::expected = nullptr;
std::chrono::microseconds TossKill::fullRun{};

// Killed when it first reports `line` on its output, or, without a line,
// after `fraction` of an uninterrupted run.
struct TKillPoint {
  const char* Name;
  const char* Line;
  double Fraction;
};

TEST_F(TossKill, AKilledTossIsFinishedByTheNextWithEveryMessageStoredOnce) {
  ASSERT_EQ(expected->size(), 8u);
  for (const TKillPoint& point : std::initializer_list<TKillPoint>{
           {"right after the start", "Starting the import", 0},
           {"while it creates the areas", "New area KILL.AREA3 created", 0},
           {"early in the first batch", nullptr, 0.15},
           {"mid-batch", nullptr, 0.4},
           {"mid-run", nullptr, 0.65},
           {"near the end", nullptr, 0.9},
           {"while the files go to the backup", "moved to the backup", 0},
       }) {
    TTempDir dir;
    const fs::path home = dir.Path() / "home";
    CopyProfile(Template(), home);
    TProcess toss({Program, "--home", home.string(), "toss"}, English);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + 5 * fullRun + 30s;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      if (point.Line ? Has(toss.OutSoFar(), point.Line)
                     : std::chrono::steady_clock::now() - start >= fullRun * point.Fraction)
        break;
      siginfo_t info{};
      ended = ::waitid(P_PID, static_cast<id_t>(toss.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
              info.si_pid != 0;
      std::this_thread::sleep_for(1ms);
    }
    toss.Signal(SIGKILL);
    toss.Wait();
    ExpectFinishedByTheNextToss(home, *expected, point.Name);
  }
}

// The process file size limit makes writes fail with EFBIG exactly like a
// full disk; the toss runs under it in a child that inherits it.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

private:
  rlimit saved_{};
  sighandler_t previous_ = nullptr;
};

TEST(TossOutOfRoom, StopsWithOneLineAsksNothingAndTheNextTossStoresTheRestOnce) {
  TTempDir dir;
  const fs::path home = dir.Path() / "home";
  const TMailByArea expected = MakePoint(home, 4, 500, 2);
  TProcessResult toss;
  {
    // Room for a few hundred messages in an area's body file.
    TFileSizeLimit limit(96 * 1024);
    toss = RunEnglish(home, {"toss"});
  }
  EXPECT_EQ(toss.Status, 1) << toss.Err;
  EXPECT_FALSE(Has(toss.Err, "Retry")) << toss.Err;
  EXPECT_FALSE(Has(toss.Err, "?\n")) << toss.Err;
  // What failed (the write of each area that tried, then the one line that
  // the toss stopped) and the packets it kept, each said once.
  std::istringstream lines(toss.Err);
  std::multiset<std::string> said;
  for (std::string line; std::getline(lines, line);) said.insert(line);
  for (const std::string& line : said) EXPECT_EQ(said.count(line), 1u) << line;
  EXPECT_LE(said.size(), 2 + 1 + 4) << toss.Err;
  EXPECT_EQ(std::count_if(said.begin(), said.end(),
                          [](const std::string& line) {
                            return line.starts_with("harbinet: Writing to the area KILL.AREA") &&
                                   line.ends_with(" failed (is the disk full?): the toss stopped, and what was not "
                                                  "stored stays in the inbound.");
                          }),
            1)
      << toss.Err;
  EXPECT_TRUE(Has(toss.Err, "left in the inbound: 00c0")) << toss.Err;
  ExpectFinishedByTheNextToss(home, expected, "after the disk was full");
}

}  // namespace
