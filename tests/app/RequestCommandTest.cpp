// "harbinet request" in real processes: names join the waiting request in
// the node's or point's own place, the password goes into the file and
// never to the terminal, and wrong arguments leave the outbound as it was.
#include <gtest/gtest.h>

#include <cstdio>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(RequestCommand, NamesJoinTheWaitingRequestOnce) {
  TTempDir home;
  CreatePointProfile(home.Path());
  const fs::path request = home.Path() / "Outbound" / "007b01c8.req";
  TProcessResult first = Harbinet(home.Path(), {"request", "2:123/456", "FILES", "UTILS.ZIP"});
  ASSERT_EQ(first.Status, 0) << first.Out << first.Err;
  EXPECT_NE(first.Out.find("Request an 2:123/456: FILES UTILS.ZIP wartet auf den nächsten Poll"), std::string::npos)
      << first.Out;
  TProcessResult second =
      Harbinet(home.Path(), {"request", "2:123/456", "--password", "geheim", "UTILS.ZIP", "GAMES.ZIP"});
  ASSERT_EQ(second.Status, 0) << second.Out << second.Err;
  EXPECT_EQ(second.Out.find("geheim"), std::string::npos) << second.Out;
  EXPECT_EQ(ReadFileText(request), "FILES\r\nUTILS.ZIP\r\nGAMES.ZIP !geheim\r\n");

  TProcessResult point = Harbinet(home.Path(), {"request", "1:234/5.6", "NODELIST"});
  ASSERT_EQ(point.Status, 0) << point.Out << point.Err;
  EXPECT_EQ(ReadFileText(home.Path() / "Outbound.001" / "00ea0005.pnt" / "00000006.req"), "NODELIST\r\n");
}

TEST(RequestCommand, RefusesWithoutWritingAnything) {
  TTempDir home;
  CreatePointProfile(home.Path());
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Says;
  };
  const std::vector<TCase> cases = {
      {{"request", "2:123/456"}, 2, "Aufruf: harbinet request"},
      {{"request", "123/456", "FILES"}, 2, "\"123/456\" ist keine vollständige FidoNet-Adresse"},
      {{"request", "2:50x", "FILES"}, 2, "\"2:50x\" ist keine vollständige FidoNet-Adresse"},
      {{"request", "2:123/456", "FILES", "--password"}, 2, "Aufruf: harbinet request"},
      {{"request", "2:123/456", "--force", "FILES"}, 2, "unbekannte Option --force"},
      {{"request", "2:123/456", "TWO WORDS"}, 2, "\"TWO WORDS\" ist kein Wort"},
  };
  for (const TCase& c : cases) {
    TProcessResult run = Harbinet(home.Path(), c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args.back();
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(fs::exists(home.Path() / "Outbound" / "007b01c8.req"));
}

namespace {
// `count` request names "F0000001.ZIP" ... from `first` on.
std::vector<std::string> ManyNames(int first, int count) {
  std::vector<std::string> args = {"request", "2:123/456"};
  char name[32];
  for (int n = first; n < first + count; ++n) {
    std::snprintf(name, sizeof name, "F%07d.ZIP", n);
    args.emplace_back(name);
  }
  return args;
}
}  // namespace

// A request the store could not read again is never written, and a waiting
// request it cannot read is never replaced: no waiting name is lost.
TEST(RequestCommand, ARequestTooLargeToReadIsNeitherWrittenNorReplaced) {
  TTempDir home;
  CreatePointProfile(home.Path());
  const fs::path request = home.Path() / "Outbound" / "007b01c8.req";
  // 50,000 names (700,000 bytes) fit and are read whole by the next run.
  TProcessResult fits = Harbinet(home.Path(), ManyNames(1, 50000));
  ASSERT_EQ(fits.Status, 0) << fits.Err;
  TProcessResult more = Harbinet(home.Path(), ManyNames(49999, 3));
  ASSERT_EQ(more.Status, 0) << more.Err;
  const std::string waiting = ReadFileText(request);
  EXPECT_EQ(waiting.size(), 50001u * 14);
  EXPECT_TRUE(waiting.ends_with("F0049999.ZIP\r\nF0050000.ZIP\r\nF0050001.ZIP\r\n"));

  // 30,000 more would make 1,120,014 bytes.
  TProcessResult tooMany = Harbinet(home.Path(), ManyNames(60000, 30000));
  EXPECT_EQ(tooMany.Status, 1);
  EXPECT_EQ(tooMany.Err,
            "harbinet: Der Request an 2:123/456 würde größer als 1048576 Bytes und wurde nicht gespeichert; der "
            "wartende Request bleibt, wie er ist\n");
  EXPECT_EQ(ReadFileText(request), waiting);

  // Another program's request beyond the size is left as it is.
  const std::string foreign(1048577, 'x');
  WriteFileText(request, foreign);
  TProcessResult beside = Harbinet(home.Path(), {"request", "2:123/456", "FILES"});
  EXPECT_EQ(beside.Status, 1);
  EXPECT_EQ(beside.Err, "harbinet: Der wartende Request " + request.string() +
                            " ist größer als 1048576 Bytes; er wurde nicht gelesen und bleibt, wie er ist\n");
  EXPECT_EQ(ReadFileText(request), foreign);
}
