// A writer process killed at random moments (while appending, flushing,
// purging or compacting) must leave an area that opens and whose every
// message reads back whole.
#include <gtest/gtest.h>

#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AreaTestSupport.h"
#include "msgbase/storage/Area.h"

namespace {
// "M<id>:" followed by a filler whose length and letter follow from the id.
std::string CrashText(int id) {
  // The filler length runs from 10 to 6009. For id 1: 7919 % 6000 = 1919, so the length is 1929,
  // and 1 % 26 picks 'b', giving "M1:" followed by 1929 'b's.
  size_t length = 10 + static_cast<size_t>(id) * 7919 % 6000;
  return "M" + std::to_string(id) + ":" + std::string(length, static_cast<char>('a' + id % 26));
}

// The id between 'M' and the colon is parsed and the full text rebuilt from it, so a body cut
// short or mixed with another message fails the comparison.
bool IsWholeCrashText(std::string_view text) {
  size_t colon = text.find(':');
  if (text.size() < 2 || text[0] != 'M' || colon == std::string_view::npos) return false;
  return text == CrashText(std::stoi(std::string(text.substr(1, colon - 1))));
}

// Each round appends 1 to 5 messages and flushes, with true every third round. Every fourth round,
// under an exclusive lock, it deletes every third message, purges, and compacts the body. The loop
// never ends, so only the kill stops it.
[[noreturn]] void WriteForever(const std::filesystem::path& base, int firstId, unsigned seed) {
  std::mt19937 rng(seed);
  TArea area("CRASH", base);
  for (int id = firstId, round = 0;; ++round) {
    int n = 1 + static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) area.AddMessage(AreaMail(CrashText(id++), MailStatus::Unread));
    area.Flush(round % 3 == 0);
    if (round % 4 == 3) {
      area.LockWait(true);
      if (area.Open()) {
        for (int i = 0; i < area.Count(); i += 3) area.MarkDeleted(i);
        area.Purge();
        area.Close();
      }
      area.CompactBody();
      area.Unlock();
    }
  }
}
}  // namespace

TEST(AreaCrash, KilledWriterLeavesAReadableArea) {
  TTempDir dir;
  std::filesystem::path base = dir.Path() / "crash";
  std::mt19937 rng(20240611);
  int kills = 0;
  for (int run = 0; run < 60; ++run) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never returns from WriteForever, so only the parent goes on past this line. Each
    // run's ids start at run * 100000.
    if (child == 0) WriteForever(base, run * 100000, static_cast<unsigned>(run));
    ::usleep(1000 + rng() % 30000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a death by signal counts; the later check for 60 kills means every child was still
    // writing when it was killed.
    if (WIFSIGNALED(status)) ++kills;

    // The area files stay in place across runs, so each run opens what every earlier kill left
    // behind.
    TArea area("CRASH", base);
    ASSERT_TRUE(area.Open()) << "run " << run;
    for (int i = 0; i < area.Count(); ++i) {
      std::unique_ptr<TMail> mail = area.ReadMessage(i);
      ASSERT_NE(mail->Header.BodyPos, -1) << "run " << run << " message " << i;
      ASSERT_TRUE(IsWholeCrashText(mail->Text())) << "run " << run << " message " << i;
    }
    area.Close();
    // No file with the .ODY suffix may be left beside the area after it was opened and closed.
    EXPECT_FALSE(std::filesystem::exists(base.string() + ".ODY"));
  }
  EXPECT_EQ(kills, 60);
  // A final open shows the runs left messages behind; their count is recorded as a test property.
  TArea area("CRASH", base);
  ASSERT_TRUE(area.Open());
  EXPECT_GT(area.Count(), 0);
  RecordProperty("messages", area.Count());
  area.Close();
}
