// "harbinet request" in real processes: names join the waiting request in
// the node's or point's own place, the password goes into the file and
// never to the terminal, and wrong arguments leave the outbound as it was.
#include <gtest/gtest.h>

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
      {{"request", "123/456", "FILES"}, 2, "Aufruf: harbinet request"},
      {{"request", "2:123/456", "FILES", "--password"}, 2, "Aufruf: harbinet request"},
      {{"request", "2:123/456", "--force", "FILES"}, 2, "Aufruf: harbinet request"},
      {{"request", "2:123/456", "TWO WORDS"}, 2, "Aufruf: harbinet request"},
  };
  for (const TCase& c : cases) {
    TProcessResult run = Harbinet(home.Path(), c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args.back();
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(fs::exists(home.Path() / "Outbound" / "007b01c8.req"));
}
