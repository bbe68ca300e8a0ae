// The engine's notes and questions in headless commands: one line each on
// standard error, every question answered "no", from any thread.
#include "app/HeadlessNotifier.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(HeadlessNotifier, OneLineEachAndNoForEveryQuestion) {
  std::ostringstream err;
  THeadlessNotifier notifier(err);
  notifier.ShowError(u"Konnte Mail nicht schreiben.\r\nDer Datenträger ist voll.");
  notifier.ShowInfo(u"Fixed 2 bad message dates!");
  EXPECT_FALSE(notifier.AskYesNo(u"Wiederholen?\r\nSonst geht Mail verloren."));
  EXPECT_EQ(err.str(),
            "harbinet: Konnte Mail nicht schreiben. Der Datenträger ist voll.\n"
            "harbinet: Fixed 2 bad message dates!\n"
            "harbinet: Wiederholen? Sonst geht Mail verloren. [mit \"nein\" beantwortet: niemand da, der gefragt "
            "werden kann]\n");

  // Workers writing at once never mix their lines.
  std::ostringstream shared;
  THeadlessNotifier many(shared);
  std::vector<std::jthread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&many] {
      for (int i = 0; i < 200; ++i) many.ShowError(u"Platte voll");
    });
  workers.clear();
  std::istringstream lines(shared.str());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) ASSERT_EQ(line, "harbinet: Platte voll");
  EXPECT_EQ(count, 800);
}

TEST(HeadlessNotifier, ACommandPrintsTheQuestionItAnswersNo) {
  TTempDir home;
  CreateEmptyProfile(home.Path());
  fs::create_directories(home.Path() / "Msgbase");
  std::ofstream(home.Path() / "Msgbase" / "Other.PackedBody");
  TProcessResult r = RunProcess({Program, "--home", home.Path().string(), "area", "list"}, {BuiltInTexts});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err,
            "harbinet: Soll die Area \"Other\" hinzugefügt werden? ACHTUNG: Falls die Area nicht von Ihrer "
            "Default-Verbindung bezogen wird, müssen Sie anschließend noch die Verbindung korrigieren! "
            "[mit \"nein\" beantwortet: niemand da, der gefragt werden kann]\n");
  EXPECT_EQ(r.Out.find("Other"), std::string::npos);
  EXPECT_TRUE(fs::exists(home.Path() / "Msgbase" / "Other.PackedBody"));
}

}  // namespace
