// "harbinet hatch" in real processes: the file and its TIC listed for the
// uplink, and the refusals that leave the outbound as it was.
#include <gtest/gtest.h>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "outbound/FlowFile.h"
#include "tosser/TicFile.h"

namespace fs = std::filesystem;

TEST(HatchCommand, ListsTheFileAndItsTicForTheUplink) {
  TTempDir home;
  CreatePointProfile(home.Path());
  const fs::path file = home.Path() / "prog.zip";
  WriteFileText(file, "program");
  TProcessResult run =
      Harbinet(home.Path(), {"hatch", "--area", "MYFILES", "--desc", "Ein Programm", "--kill", file.string()});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  const std::vector<std::string> lines = ReadFlowLines(home.Path() / "Outbound" / "00f016dd.flo");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "^" + file.string());
  ASSERT_EQ(lines[1].front(), '^');
  const TTicFile tic = ParseTic(ReadFileText(lines[1].substr(1)));
  EXPECT_EQ(tic.Area, "MYFILES");
  EXPECT_EQ(tic.File, "prog.zip");
  EXPECT_EQ(tic.To, "2:240/5853");
  EXPECT_EQ(tic.From, "2:240/5853.1");
  EXPECT_EQ(tic.Size, 7u);
  EXPECT_EQ(tic.LDesc, std::vector<std::string>{" Ein Programm"});
  EXPECT_NE(run.Out.find(lines[1].substr(1)), std::string::npos) << run.Out;
}

TEST(HatchCommand, RefusesWithoutWritingAnything) {
  TTempDir home;
  CreatePointProfile(home.Path());
  const fs::path file = home.Path() / "prog.zip";
  WriteFileText(file, "program");
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    const char* Says;
  };
  const std::vector<TCase> cases = {
      {{"hatch", file.string()}, 2, "Aufruf: harbinet hatch"},
      {{"hatch", "--area", "A", "--desc"}, 2, "Aufruf: harbinet hatch"},
      {{"hatch", "--area", "A", (home.Path() / "missing").string()}, 1, "Datei existiert nicht!"},
      {{"hatch", "--area", "A", "--uplink", "1:2/3", file.string()}, 1, "keinen Uplink mit der Adresse 1:2/3"},
  };
  for (const TCase& c : cases) {
    TProcessResult run = Harbinet(home.Path(), c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args.back();
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(fs::exists(home.Path() / "Outbound" / "00f016dd.flo"));
}
