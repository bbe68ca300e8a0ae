// File lists: lines by any line end with the last one kept, how a line is
// shown, the bounds on what is read and indexed, searching, and the areas
// found by their heading marks.
#include <gtest/gtest.h>

#include "FileText.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "filereq/FileList.h"
#include "filereq/FileListAreas.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> AllLines(const TFileList& list, int tabSize = 8) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < list.Lines(); ++i) lines.push_back(list.Line(i, tabSize));
  return lines;
}

// Sixth case traced: CR LF ends A.ZIP, the next CR LF ends an empty line, LF another, LF ends
// B.ZIP and the final CR one more, so LF followed by CR counts as two ends. The \x1A after the
// last end adds no line.
TEST(FileList, LinesEndAtCrLfOrCrLfAndTheLastOneNeedsNoEnd) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"A.ZIP\r\nB.ZIP\r\n", {"A.ZIP", "B.ZIP"}},
      {"A.ZIP\nB.ZIP\n", {"A.ZIP", "B.ZIP"}},
      {"A.ZIP\rB.ZIP\r", {"A.ZIP", "B.ZIP"}},
      {"A.ZIP\r\nB.ZIP", {"A.ZIP", "B.ZIP"}},
      {"LAST.ZIP", {"LAST.ZIP"}},
      {"A.ZIP\r\n\r\n\nB.ZIP\n\r", {"A.ZIP", "", "", "B.ZIP", ""}},
      {"A.ZIP\r\n\x1A", {"A.ZIP"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AllLines(TFileList::FromText(c.bytes)), c.lines) << c.bytes;
}

TEST(FileList, ALineIsShownWithBlanksForTabsWithoutControlsAndCut) {
  const TFileList list = TFileList::FromText("\tTAB.ZIP\x07\x1B" + std::string(300, 'x') + "\r\nA\tB");
  EXPECT_EQ(list.Line(0, 8).substr(0, 16), "        TAB.ZIPx") << "blanks, not a tab stop";
  EXPECT_EQ(list.Line(0, 8).size(), TFileList::MaxLineLength);
  // Tab size 2 gives two blanks after A, where padding to column 2 would give one: a tab becomes
  // tabSize blanks wherever it stands.
  EXPECT_EQ(list.Line(1, 2), "A  B");
  EXPECT_EQ(list.Line(1, 0), "AB");
  // Index 2 is the first one past a 2-line list.
  try {
    list.Line(2, 8);
    FAIL() << "a line beyond the list";
  } catch (const EFileListLineIndexOutOfRange& e) {
    EXPECT_STREQ(e.what(), "Filelist Line Index 2 is out of Range. List contains only 2 items!");
  }
}

TEST(FileList, WhatIsReadAndIndexedIsBoundedAndSaysSo) {
  TTempDir dir;
  const fs::path file = dir.Path() / "files.lst";
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "FILE" + std::to_string(i) + ".ZIP\r\n";
  WriteFileText(file, text);

  const TFileList whole = TFileList::Read(file);
  EXPECT_EQ(whole.Completeness(), TListCompleteness::Whole);
  EXPECT_EQ(whole.Lines(), 1000u);
  EXPECT_EQ(whole.Size(), text.size());

  const TFileList exact = TFileList::Read(file, text.size());
  EXPECT_EQ(exact.Completeness(), TListCompleteness::Whole);

  // Each of the first ten lines is 11 bytes, so 100 bytes hold nine whole lines (99 bytes) and the
  // F of the tenth.
  const TFileList cut = TFileList::Read(file, 100);
  EXPECT_EQ(cut.Completeness(), TListCompleteness::TooBig);
  EXPECT_EQ(cut.Size(), 100u);
  EXPECT_EQ(cut.Line(cut.Lines() - 1, 8), "F") << "the cut line is kept as far as it was read";

  // The third argument caps the indexed lines; stopping at 10 of the 1000 lines also reports
  // TooBig.
  const TFileList indexed = TFileList::Read(file, TFileList::MaxBytes, 10);
  EXPECT_EQ(indexed.Completeness(), TListCompleteness::TooBig);
  EXPECT_EQ(indexed.Lines(), 10u);

  EXPECT_THROW(TFileList::Read(dir.Path() / "missing.lst"), EIoError);
}

// Arguments are the text, a case-sensitive flag, the first line, the end line and the tab size.
// The end is exclusive, an end past the list is accepted, and a match may lie anywhere in a line.
TEST(FileList, SearchFindsTheNextLineWithinItsRange) {
  const TFileList list = TFileList::FromText("utils.zip\r\nGAMES.ZIP\r\nmore Utils.ARJ\r\n");
  EXPECT_EQ(list.Find("UTILS", false, 0, 3, 8), 0u);
  EXPECT_EQ(list.Find("UTILS", false, 1, 3, 8), 2u);
  EXPECT_EQ(list.Find("UTILS", true, 0, 3, 8), std::nullopt);
  EXPECT_EQ(list.Find("Utils", true, 0, 3, 8), 2u);
  EXPECT_EQ(list.Find("utils", false, 1, 2, 8), std::nullopt) << "the range ends before line 2";
  EXPECT_EQ(list.Find("utils", false, 0, 99, 8), 0u);
}

// A list as BBS programs write them: each area in a frame, its name in the
// frame's middle line.
const char* const FramedList =
    "Welcome to the Loop BBS\r\n"
    "+------------------------------+\r\n"
    "| Area 1:  UTILS               |\r\n"
    "+------------------------------+\r\n"
    "PKZ204G.EXE  202574  PKZIP 2.04g\r\n"
    "+------------------------------+\r\n"
    "| Area 2:  GAMES  (new)        |\r\n"
    "+------------------------------+\r\n"
    "DOOM.ZIP    2393103  Doom shareware\r\n";

TEST(FileListAreas, AreasAreFoundByTheirMarkAndFieldAndLinesFindTheirArea) {
  const TFileList list = TFileList::FromText(FramedList);
  struct Case {
    TAreaRecognition recognition;
    std::vector<std::pair<std::string, size_t>> areas;
  } cases[] = {
      {{"| Area", 0, 12, 14}, {{"UTILS", 2}, {"GAMES  (new)", 6}}},
      {{"| Area", 0, 12, 5}, {{"UTILS", 2}, {"GAMES", 6}}},
      {{"+---", 1, 11, 6}, {{"UTILS", 1}, {"E  202", 3}, {"GAMES", 5}, {"2393", 7}}},
      {{"+---", -1, 0, 0}, {{"Welcome to the Loop BBS", 1}, {"| Area 1:  UTILS               |", 3},
                            {"PKZ204G.EXE  202574  PKZIP 2.04g", 5}, {"| Area 2:  GAMES  (new)        |", 7}}},
      {{"DOOM", 1, 1, 0}, {}},
      {{"", 0, 1, 0}, {}},
      {{"| area", 0, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, size_t>> found;
    for (const TListArea& area : ScanAreas(list, c.recognition, 8)) found.emplace_back(area.Name, area.Line);
    EXPECT_EQ(found, c.areas) << c.recognition.Indicator << " " << c.recognition.LineOffset;
  }

  const std::vector<TListArea> areas = ScanAreas(list, {"| Area", 0, 12, 5}, 8);
  const std::pair<size_t, std::optional<size_t>> lines[] = {{0, std::nullopt}, {1, std::nullopt}, {2, 0},
                                                            {5, 0}, {6, 1}, {8, 1}};
  for (const auto& [line, area] : lines) EXPECT_EQ(AreaAtLine(areas, line), area) << line;
}

TEST(FileListAreas, MarksOnTheListBecomeARecognitionThatFindsEveryArea) {
  const TFileList list = TFileList::FromText(FramedList);
  // The name field of the first area, then the frame line above it.
  const TAreaRecognition below = RecognitionFromMarks({2, 12, 25}, {1, 1, 4}, "+---");
  EXPECT_EQ(below.LineOffset, 1);
  EXPECT_EQ(below.Column, 12);
  EXPECT_EQ(below.Width, 14);
  std::vector<std::string> names;
  for (const TListArea& area : ScanAreas(list, below, 8)) names.push_back(area.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"UTILS", "202574  PKZI", "GAMES  (new)", "2393103  Doom"}))
      << "a frame line also closes each box";
  // The indicator in the name's own line.
  names.clear();
  for (const TListArea& area : ScanAreas(list, RecognitionFromMarks({6, 12, 16}, {6, 1, 6}, "| Area"), 8))
    names.push_back(area.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"UTILS", "GAMES"}));
}

}  // namespace
