// A process killed at random moments while it maintains and compacts an area
// must leave an area that opens, whose every message reads back whole, and
// that still holds every message maintenance was not allowed to remove.
#include <gtest/gtest.h>

#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AreaTestSupport.h"
#include "msgbase/maintain/AreaMaintenance.h"
#include "msgbase/storage/AreaGuards.h"

namespace {
constexpr int Protected = 40;

std::string Filler(int id) { return "K" + std::to_string(id) + ":" + std::string(200 + id * 37 % 3000, 'x'); }

[[noreturn]] void MaintainForever(const std::filesystem::path& base, int firstId) {
  TArea area("CRASH", base);
  TAreaSettings s = area.Settings();
  s.ApplyAge = false;
  s.MaxNumber = Protected + 20;
  area.SetSettings(s);
  for (int id = firstId;; id += 50) {
    for (int k = 0; k < 50; ++k) area.AddMessage(AreaMail(Filler(id + k)));
    area.Flush(false);
    TAreaLockGuard lock(area, true);
    MaintainArea(area, TodayLocal());
    area.CompactBody();
  }
}
}  // namespace

TEST(MaintenanceCrash, KilledMaintenanceLosesNothing) {
  TTempDir dir;
  const std::filesystem::path base = dir.Path() / "crash";
  {
    TArea area("CRASH", base);
    for (int i = 0; i < Protected; ++i) area.AddMessage(AreaMail("P" + std::to_string(i), MailStatus::Unread));
    ASSERT_TRUE(area.Flush(false));
  }
  std::mt19937 rng(20241213);
  for (int run = 0; run < 30; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) MaintainForever(base, run * 100000);
    ::usleep(2000 + rng() % 60000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    TArea area("CRASH", base);
    TOpenArea open(area);
    ASSERT_TRUE(open) << "run " << run;
    int kept = 0;
    for (int i = 0; i < area.Count(); ++i) {
      std::unique_ptr<TMail> mail = area.ReadMessage(i);
      ASSERT_NE(mail->Header.BodyPos, -1) << "run " << run << " message " << i;
      const std::string text(mail->Text());
      if (text[0] == 'P') {
        EXPECT_EQ(text, "P" + std::to_string(kept)) << "run " << run;
        ++kept;
      } else {
        ASSERT_EQ(text, Filler(std::stoi(text.substr(1)))) << "run " << run;
      }
    }
    EXPECT_EQ(kept, Protected) << "run " << run;
  }
}
