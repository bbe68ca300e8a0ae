#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileText.h"
#include "TempDir.h"
#include "msgbase/text/UUDecode.h"
#include "msgbase/text/UUEncode.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 37 + 11) % 256);
  return bytes;
}

// The same lines as classic uuencode writes them: blanks for zero values.
std::vector<std::string> WithBlanks(std::vector<std::string> lines) {
  for (std::string& line : lines)
    if (!line.starts_with("begin") && line != "end") std::replace(line.begin(), line.end(), '`', ' ');
  return lines;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct TRun {
  size_t Complete = 0;
  std::vector<TUUReport> Reports;
  std::vector<TUUEvent> Events() const {
    std::vector<TUUEvent> events;
    for (const TUUReport& r : Reports) events.push_back(r.Event);
    return events;
  }
};

TRun Decode(const std::vector<std::string>& lines, const fs::path& directory) {
  TRun run;
  run.Complete = UUDecodeLines(lines, directory, [&](const TUUReport& r) { run.Reports.push_back(r); });
  return run;
}

std::vector<std::string> Names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using E = TUUEvent;

}  // namespace

TEST(UUEncode, WritesKnownLinesWithGraveAccentsForZero) {
  EXPECT_EQ(UUEncodeLines("Cat", "cat.txt"), (std::vector<std::string>{"begin 644 cat.txt", "#0V%T", "`", "end"}));
  // One byte: the length character and two data characters.
  EXPECT_EQ(UUEncodeLines(std::string(1, '\0'), "z")[1], "!``");
  EXPECT_EQ(UUEncodeLines(Bytes(45), "x")[1].size(), 61u);
}

TEST(UUDecode, RoundTripsEverySizeInBothLineStyles) {
  for (size_t size : {0u, 1u, 2u, 3u, 44u, 45u, 46u, 90u, 1000u}) {
    for (bool blanks : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (blanks ? " classic" : " grave"));
      TTempDir dir;
      std::vector<std::string> lines = UUEncodeLines(Bytes(size), "data.bin");
      TRun run = Decode(blanks ? WithBlanks(lines) : lines, dir.Path());
      ASSERT_EQ(run.Complete, 1u);
      EXPECT_EQ(run.Events(), (std::vector<E>{E::Begin, E::Done}));
      EXPECT_EQ(run.Reports.back().Bytes, size);
      EXPECT_EQ(ReadFileText(dir.Path() / "data.bin"), Bytes(size));
      EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"data.bin"});
    }
  }
}

TEST(UUDecode, FindsEveryFileBetweenOrdinaryText) {
  TTempDir dir;
  std::vector<std::string> lines = Joined({{"Hallo,", "hier zwei Dateien:", ""},
                                           UUEncodeLines("first", "a.txt"),
                                           {"", "und", "begin nonsense", "begin 644"},
                                           UUEncodeLines(Bytes(100), "b.bin"),
                                           {"Gruss"}});
  TRun run = Decode(lines, dir.Path());
  EXPECT_EQ(run.Complete, 2u);
  EXPECT_EQ(run.Events(), (std::vector<E>{E::Begin, E::Done, E::Begin, E::Done}));
  EXPECT_EQ(run.Reports[0].Line, 4u);
  EXPECT_EQ(run.Reports[0].Mode, 0x644u);
  EXPECT_EQ(ReadFileText(dir.Path() / "a.txt"), "first");
  EXPECT_EQ(ReadFileText(dir.Path() / "b.bin"), Bytes(100));
}

TEST(UUDecode, EndsDataAtEndLineOrZeroLengthLine) {
  // Without the zero-length line "end" still completes the file, short line included.
  std::vector<std::string> lines = UUEncodeLines(Bytes(50), "f");
  lines.erase(lines.end() - 2);
  TTempDir dir;
  EXPECT_EQ(Decode(lines, dir.Path()).Complete, 1u);
  EXPECT_EQ(ReadFileText(dir.Path() / "f"), Bytes(50));
}

TEST(UUDecode, AFileWithoutItsEndIsIncompleteAndLeavesNothing) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<E> Events;
    std::vector<std::string> Files;
  };
  std::vector<std::string> cut = UUEncodeLines(Bytes(100), "cut.bin");
  cut.resize(cut.size() - 2);
  std::vector<TCase> cases{
      {"input ends", cut, {E::Begin, E::Incomplete}, {}},
      {"next begin", Joined({cut, UUEncodeLines("ok", "ok.txt")}), {E::Begin, E::Incomplete, E::Begin, E::Done},
       {"ok.txt"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TRun run = Decode(c.Lines, dir.Path());
    EXPECT_EQ(run.Events(), c.Events);
    EXPECT_EQ(Names(dir.Path()), c.Files);
  }
}

TEST(UUDecode, GarbageLinesAreReportedAndSkipped) {
  std::vector<std::string> lines = UUEncodeLines(Bytes(100), "g.bin");
  // A short line followed by more data is dropped; so is a line with a
  // character outside the alphabet or too short for its length.
  lines.insert(lines.begin() + 1, "#0V%T");
  lines.insert(lines.begin() + 2, "M" + std::string(59, 'a') + "~");
  lines.insert(lines.begin() + 3, "M" + std::string(10, 'a'));
  TTempDir dir;
  TRun run = Decode(lines, dir.Path());
  EXPECT_EQ(run.Events(), (std::vector<E>{E::Begin, E::Garbage, E::Garbage, E::Garbage, E::Done}));
  EXPECT_EQ(run.Reports[1].Line, 3u);
  EXPECT_EQ(ReadFileText(dir.Path() / "g.bin"), Bytes(100));
}

TEST(UUDecode, HostileNamesStayInsideAndReplaceNothing) {
  struct TCase {
    const char* BeginName;
    const char* Stored;
  };
  const TCase cases[] = {
      {"../../.bashrc", ".._.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"-rf", "_rf"},
      {"..", "__"},
      {"keep.txt", "keep_1.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.BeginName);
    TTempDir dir;
    fs::create_directory(dir.Path() / "out");
    WriteFileText(dir.Path() / "out" / "keep.txt", "mine");
    std::vector<std::string> lines = UUEncodeLines("payload", c.BeginName);
    lines[0] = std::string("begin 4777 ") + c.BeginName;
    TRun run = Decode(lines, dir.Path() / "out");
    ASSERT_EQ(run.Complete, 1u);
    EXPECT_EQ(run.Reports.back().File, dir.Path() / "out" / c.Stored);
    EXPECT_EQ(ReadFileText(dir.Path() / "out" / c.Stored), "payload");
    EXPECT_EQ(ReadFileText(dir.Path() / "out" / "keep.txt"), "mine");
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "out" / c.Stored).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out"});
  }
}

TEST(UUDecode, AnUnusableDirectoryIsReportedForEachFile) {
  TTempDir dir;
  TRun run = Decode(Joined({UUEncodeLines("a", "a"), UUEncodeLines("b", "b")}), dir.Path() / "missing");
  EXPECT_EQ(run.Complete, 0u);
  EXPECT_EQ(run.Events(), (std::vector<E>{E::Begin, E::OpenFailed, E::Begin, E::OpenFailed}));
  EXPECT_FALSE(run.Reports[1].Reason.empty());
}
