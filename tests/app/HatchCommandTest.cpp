// "harbinet hatch" in real processes: the file and its TIC listed for the
// uplink, and the refusals that leave the outbound as it was.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "FileText.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "outbound/FlowFile.h"
#include "tosser/TicFile.h"

namespace fs = std::filesystem;

// The TIC read back line by line: every line a file-echo processor looks
// for, Path and Seenby as a hatching system writes them, Pw last, and a
// lower-case name like every other file of the outbound.
TEST(HatchCommand, ListsTheFileAndItsTicForTheUplink) {
  TTempDir home;
  CreatePointProfile(home.Path());
  SetFileScanPassword(home.Path(), "filepw");
  const fs::path file = home.Path() / "prog.zip";
  WriteFileText(file, "program");
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  TProcessResult run =
      Harbinet(home.Path(), {"hatch", "--area", "MYFILES", "--desc", "Ein Programm", "--kill", file.string()});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  const std::vector<std::string> lines = ReadFlowLines(home.Path() / "Outbound" / "00f016dd.flo");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "^" + file.string());
  ASSERT_EQ(lines[1].front(), '^');
  const fs::path ticPath = lines[1].substr(1);
  EXPECT_TRUE(std::regex_match(ticPath.filename().string(), std::regex("[0-9a-f]{8}\\.tic"))) << ticPath;
  EXPECT_NE(run.Out.find(ticPath.string()), std::string::npos) << run.Out;

  const std::string text = ReadFileText(ticPath);
  std::vector<std::string> got;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    got.push_back(text.substr(at, end - at));
  const std::vector<std::string> wanted = {
      "Area MYFILES", "File prog.zip", "To   2:240/5853", "From 2:240/5853.1", "Origin 2:240/5853.1",
      "Crc ",         "Size 7",        "Date ",          "Desc Ein Programm", "LDesc Ein Programm",
      "Created by ",  "Path 2:240/5853.1 ", "Seenby 2:240/5853.1", "Seenby 2:240/5853", "Pw filepw"};
  ASSERT_EQ(got.size(), wanted.size()) << text;
  for (size_t i = 0; i < wanted.size(); ++i)
    EXPECT_TRUE(wanted[i].back() == ' ' ? got[i].starts_with(wanted[i]) : got[i] == wanted[i]) << i << ": " << got[i];
  // "Path ADDRESS SECONDS WEEKDAY MONTH DAY HH:MM:SS YEAR UTC", at the hatch.
  std::smatch path;
  ASSERT_TRUE(std::regex_match(got[11], path,
                               std::regex("Path 2:240/5853\\.1 (\\d+) [A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d "
                                          "\\d\\d:\\d\\d:\\d\\d \\d{4} UTC")))
      << got[11];
  EXPECT_GE(std::stoll(path[1]), before);
  const TTicFile tic = ParseTic(text);
  EXPECT_EQ(tic.Size, 7u);
  EXPECT_EQ(tic.Seenby, (std::vector<std::string>{"2:240/5853.1", "2:240/5853"}));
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
