// Hatching: the TIC written into the outbound as the format has it, read
// back by our own import, and a failed hatch that leaves nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

#include "FileText.h"
#include "TempDir.h"
#include "core/Crc32.h"
#include "core/Errors.h"
#include "core/TextHelpers.h"
#include "core/Version.h"
#include "outbound/FlowFile.h"
#include "tosser/Hatch.h"
#include "outbound/Outbound.h"
#include "tosser/TicFile.h"
#include "tosser/TicImport.h"

namespace {
namespace fs = std::filesystem;

class HatchTest : public ::testing::Test {
protected:
  HatchTest() {
    fs::create_directories(outboundDir);
    WriteFileText(file, content);
  }
  std::vector<fs::path> ZoneFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(outbound.ZoneDirectoryPath(2))) files.push_back(entry.path());
    return files;
  }

  TTempDir dir;
  fs::path outboundDir = dir.Path() / "out", file = dir.Path() / "prog.zip";
  std::string content = std::string(200000, 'h') + "tail";
  TOutbound outbound{outboundDir, 2};
  THatchUplink uplink{{2, 5020, 1, 0}, {2, 5020, 1042, 3}, "FsPass"};
};

TEST_F(HatchTest, WritesTheTicAndBothFlowLines) {
  ::utimensat(AT_FDCWD, file.c_str(), std::array<timespec, 2>{timespec{1700000000, 0}, timespec{1700000000, 0}}.data(),
              0);
  THatchRequest request{file, "MYFILES", {u"Größe line", u"second"}, "prog.old", "PROG", true};
  const fs::path ticPath = Hatch(outbound, uplink, request);
  EXPECT_EQ(ticPath.parent_path(), outbound.ZoneDirectoryPath(2));
  EXPECT_EQ(ticPath.extension(), ".tic");
  EXPECT_EQ(ticPath.stem().string(), AsciiLower(ticPath.stem().string()));
  EXPECT_EQ(ticPath.stem().string().size(), 8u);

  const std::string text = ReadFileText(ticPath);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", Crc32(content.data(), content.size()));
  const std::string head = "Area MYFILES\r\nFile prog.zip\r\nTo   2:5020/1\r\nFrom 2:5020/1042.3\r\nOrigin 2:5020/1042.3\r\nCrc " +
                           std::string(crc) + "\r\nSize 200004\r\nDate 1700000000\r\nReplaces prog.old\r\nMagic PROG\r\n" +
                           "Desc Gr\x94\xE1" "e line\r\nLDesc Gr\x94\xE1" "e line\r\nLDesc second\r\nCreated by " +
                           std::string(ProgramId) + "\r\nPath 2:5020/1042.3 ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_TRUE(text.ends_with(" UTC\r\nSeenby 2:5020/1042.3\r\nSeenby 2:5020/1\r\nPw FsPass\r\n")) << text;

  const std::vector<std::string> flow = ReadFlowLines(outbound.FlowFilePath(uplink.Address));
  EXPECT_EQ(flow, (std::vector<std::string>{"^" + fs::absolute(file).string(), "^" + ticPath.string()}));

  request.KillSource = false;
  uplink.Password.clear();
  const fs::path second = Hatch(outbound, uplink, request);
  EXPECT_NE(second, ticPath);
  EXPECT_EQ(ReadFlowLines(outbound.FlowFilePath(uplink.Address))[2], fs::absolute(file).string());
  EXPECT_EQ(ReadFileText(second).find("Pw "), std::string::npos);
}

TEST_F(HatchTest, OurImportFilesWhatWeHatched) {
  const fs::path tic = Hatch(outbound, uplink, {file, "MYFILES", {u"Eine Zeile"}, "", "", false});
  const fs::path inbound = dir.Path() / "in";
  fs::create_directories(inbound);
  fs::copy_file(file, inbound / "prog.zip");
  fs::copy_file(tic, inbound / tic.filename());
  TTicImport import({dir.Path() / "files", {{uplink.Own, "fspass"}}});
  std::vector<std::string> lines;
  import.ProcessTics(inbound, false, [&](const std::u16string& l) { lines.push_back(Utf16ToUtf8(l)); }, {});
  EXPECT_EQ(lines, std::vector<std::string>{"Datei prog.zip wurde in Area MYFILES einsortiert."});
  EXPECT_EQ(ReadFileText(dir.Path() / "files" / "MYFILES" / "prog.zip"), content);
  EXPECT_EQ(ReadFileText(TicDescriptionPath(dir.Path() / "files" / "MYFILES", "prog.zip")), " Eine Zeile\r\n");
}

TEST_F(HatchTest, AFailedHatchLeavesNoTicAndNoFlowLine) {
  EXPECT_THROW(
      {
        try {
          Hatch(outbound, uplink, {dir.Path() / "missing.zip", "A", {}, "", "", false});
        } catch (const EHarbinet& e) {
          EXPECT_STREQ(e.what(), "Datei existiert nicht!");
          throw;
        }
      },
      EHarbinet);
  EXPECT_FALSE(fs::exists(outbound.FlowFilePath(uplink.Address)));

  // The flow file cannot be written: the TIC written before goes again.
  fs::create_directories(outbound.FlowFilePath(uplink.Address));
  EXPECT_ANY_THROW(Hatch(outbound, uplink, {file, "A", {}, "", "", false}));
  EXPECT_EQ(ZoneFiles(), std::vector<fs::path>{outbound.FlowFilePath(uplink.Address)});
}
}  // namespace
