// Where a profile's data lives, through the real program: a message base and
// an inbound are worked on by one process at a time whatever profiles name
// them, a profile is one movable directory, relative and empty directory
// values resolve inside the profile wherever the program was started, and
// Windows paths of an imported configuration land inside the profile.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "FileText.h"
#include "LockProbe.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "core/DataLock.h"
#include "tosser/PacketFixture.h"

namespace fs = std::filesystem;

namespace {
// A REGEDIT4 configuration whose "Paths" hold the given values.
std::string PathsConfig(const std::vector<std::pair<std::string, std::string>>& paths) {
  std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Paths]\r\n";
  for (const auto& [name, value] : paths) {
    std::string escaped;
    for (char c : value) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    text += "\"" + name + "\"=\"" + escaped + "\"\r\n";
  }
  return text;
}

// The stored line of one "Paths" value.
std::string StoredLine(const std::string& name, const std::string& value) {
  return "\"" + name + "\"=\"" + value + "\"";
}

// harbinet with the profile `home`, started in the directory `cwd`.
TProcessResult Harbinet(const fs::path& cwd, const fs::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/env", "-C", cwd.string(), Program, "--home", home.string()});
  return RunProcess(args, {BuiltInTexts});
}

// A packet with one echo mail for NEW.ECHO from a fresh profile's uplink 2:3/4.
void DropPacket(const fs::path& inbound) {
  TPacketHeader header = SamplePacketHeader();
  header.OrigNet = 3;
  header.OrigNode = 4;
  TPackedMsg mail;
  mail.To = "Jon Doe";
  mail.Text = "AREA:NEW.ECHO\r\x01MSGID: 2:3/4 12345678\rHello\r--- \r * Origin: Up (2:3/4)\r";
  fs::create_directories(inbound);
  WriteBytes(inbound / "00000001.PKT", PacketBytes(header, {mail}));
}

bool HasNewEcho(const fs::path& home) {
  TTempDir cwd;
  TProcessResult list = Harbinet(cwd.Path(), home, {"area", "list"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  return list.Out.find("NEW.ECHO") != std::string::npos;
}
}  // namespace

TEST(ProfilePaths, SharedMessageBaseOrInboundIsRefusedToASecondProfile) {
  struct Case {
    const char* what;
    bool shareMessagebase;
    const char* busyDir;
  } cases[] = {{"message base and inbound shared", true, "Msgbase"},
               {"only the inbound shared", false, "Inbound"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir shared, home1, home2, cwd;
    const fs::path msgbase = shared.Path() / "Msgbase", inbound = shared.Path() / "Inbound";
    WriteBytes(home1.Path() / "harbinet.reg",
               PathsConfig({{"Messagebase", msgbase.string() + "/"}, {"Inbound", inbound.string() + "/"}}));
    WriteBytes(home2.Path() / "harbinet.reg",
               PathsConfig({{"Messagebase", c.shareMessagebase ? msgbase.string() + "/" : ""},
                            {"Inbound", inbound.string() + "/"}}));
    const std::string busy = (shared.Path() / c.busyDir).string() + "/";

    TProcess first({Program, "--home", home1.Path().string()}, {"QT_QPA_PLATFORM=offscreen", BuiltInTexts});
    ASSERT_TRUE(WaitUntilLocked(home1.Path() / "harbinet.lock", first.Pid())) << first.ErrSoFar();
    EXPECT_TRUE(WaitUntilLocked(msgbase / DataLockFileName, first.Pid()));
    EXPECT_TRUE(WaitUntilLocked(inbound / DataLockFileName, first.Pid()));
    DropPacket(inbound);

    for (std::vector<std::string> command : {std::vector<std::string>{"toss"}, {"area", "list"}}) {
      TProcessResult second = Harbinet(cwd.Path(), home2.Path(), command);
      EXPECT_EQ(second.Status, 3) << command[0] << ": " << second.Out << second.Err;
      EXPECT_NE(second.Err.find(busy + " wird von einem anderen Harbinet benutzt"), std::string::npos) << second.Err;
    }
    EXPECT_TRUE(fs::exists(inbound / "00000001.PKT")) << "the refused toss left the inbound alone";

    // A second window on the other profile says so too (its box is not
    // waited for).
    TProcess window({Program, "--home", home2.Path().string()}, {"QT_QPA_PLATFORM=offscreen", BuiltInTexts});
    bool told = false;
    for (int i = 0; i < 500 && !told; ++i) {
      told = window.ErrSoFar().find(busy + " wird von einem anderen Harbinet benutzt") != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(told) << window.ErrSoFar();
    window.Signal(SIGKILL);
    window.Wait();

    first.Signal(SIGTERM);
    TProcessResult end = first.Wait();
    EXPECT_EQ(end.Status, 0) << end.Err;
    // Once the first has ended, the other profile works on the same data.
    TProcessResult toss = Harbinet(cwd.Path(), home2.Path(), {"toss"});
    EXPECT_EQ(toss.Status, 0) << toss.Err;
    EXPECT_NE(toss.Out.find("  1 Nachricht aus 1 Paket einsortiert.\n"), std::string::npos) << toss.Out;
    EXPECT_TRUE(fs::is_empty(cwd.Path()));
  }
}

TEST(ProfilePaths, ACopiedProfileTossesIntoItsOwnMessageBase) {
  struct Case {
    const char* what;
    bool absoluteDefaults;  // as written by the earlier versions
  } cases[] = {{"fresh profile", false}, {"profile with absolute default directories", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir root, cwd;
    const fs::path home = root.Path() / "home", home2 = root.Path() / "home2";
    CreateEmptyProfile(home);
    if (c.absoluteDefaults)
      WriteBytes(home / "harbinet.reg", PathsConfig({{"Inbound", (home / "Inbound").string() + "/"},
                                                     {"Messagebase", (home / "Msgbase").string() + "/"},
                                                     {"Outbound", (home / "Outbound").string() + "/"}}));
    // One run of the original writes its configuration back.
    ASSERT_EQ(Harbinet(cwd.Path(), home, {"toss"}).Status, 0);
    EXPECT_EQ(ReadFileText(home / "harbinet.reg").find(home.string()), std::string::npos)
        << "the default directories are stored relative to the profile";

    // The original stays open in its window while the copy tosses.
    TProcess original({Program, "--home", home.string()}, {"QT_QPA_PLATFORM=offscreen", BuiltInTexts});
    ASSERT_TRUE(WaitUntilLocked(home / "harbinet.lock", original.Pid())) << original.ErrSoFar();
    fs::copy(home, home2, fs::copy_options::recursive);
    DropPacket(home2 / "Inbound");
    TProcessResult toss = RunProcess({"/usr/bin/env", "-C", cwd.Path().string(), Program, "toss"},
                                     {"HARBINET_HOME=" + home2.string(), BuiltInTexts});
    EXPECT_EQ(toss.Status, 0) << toss.Out << toss.Err;
    EXPECT_NE(toss.Out.find("  1 Nachricht aus 1 Paket einsortiert.\n"), std::string::npos) << toss.Out;
    EXPECT_TRUE(fs::exists(home2 / "Inbound" / "Backup" / "00000001.PKT"));
    original.Signal(SIGTERM);
    EXPECT_EQ(original.Wait().Status, 0);

    EXPECT_TRUE(HasNewEcho(home2));
    EXPECT_FALSE(HasNewEcho(home)) << "the copy tossed into the original";
  }
}

TEST(ProfilePaths, RelativeAndEmptyDirectoriesResolveInsideTheProfile) {
  TTempDir home, cwd, elsewhere;
  const std::string outbound = (elsewhere.Path() / "out").string() + "/";
  WriteBytes(home.Path() / "harbinet.reg",
             PathsConfig({{"Inbound", "in"}, {"Messagebase", ""}, {"Outbound", outbound}}));
  DropPacket(home.Path() / "in");

  TProcessResult toss = Harbinet(cwd.Path(), home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_NE(toss.Out.find("  1 Nachricht aus 1 Paket einsortiert.\n"), std::string::npos) << toss.Out;
  EXPECT_TRUE(fs::is_empty(cwd.Path())) << "nothing is written where the program was started";
  EXPECT_TRUE(fs::exists(home.Path() / "Msgbase" / "Harbinet.Dupes")) << "an empty message base is the default";
  EXPECT_TRUE(fs::is_directory(elsewhere.Path() / "out"));
  EXPECT_TRUE(HasNewEcho(home.Path()));

  // The store keeps what the user wrote (with the trailing "/").
  const std::string store = ReadFileText(home.Path() / "harbinet.reg");
  EXPECT_NE(store.find(StoredLine("Inbound", "in/")), std::string::npos) << store;
  EXPECT_NE(store.find(StoredLine("Messagebase", "")), std::string::npos) << store;
  EXPECT_NE(store.find(StoredLine("Outbound", outbound)), std::string::npos) << store;
}

TEST(ProfilePaths, WindowsPathsOfAnImportedConfigurationLandInsideTheProfile) {
  TTempDir home, cwd, files;
  const fs::path import = files.Path() / "windows.reg";
  WriteBytes(import, PathsConfig({{"Inbound", "C:\\Harbinet\\Inbound\\"},
                                  {"Messagebase", "c:\\harbinet\\Msgbase"},
                                  {"Outbound", "D:\\Mail\\Out\\"},
                                  {"Filebase", "C:\\..\\..\\etc\\Files\\"}}));
  TProcessResult r = Harbinet(cwd.Path(), home.Path(), {"config", "import", import.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string data = home.Path().string() + "/";
  struct Mapped {
    const char *name, *from, *stored;
  } mapped[] = {{"Inbound", "C:\\Harbinet\\Inbound\\", "Inbound/"},
                {"Messagebase", "c:\\harbinet\\Msgbase", "Msgbase/"},
                {"Outbound", "D:\\Mail\\Out\\", "Mail/Out/"},
                {"Filebase", "C:\\..\\..\\etc\\Files\\", "etc/Files/"}};
  const std::string store = ReadFileText(home.Path() / "harbinet.reg");
  for (const auto& m : mapped) {
    EXPECT_NE(r.Out.find(std::string("Paths\\") + m.name + ": " + m.from + " ist jetzt " + data + m.stored + "\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(store.find(StoredLine(m.name, m.stored)), std::string::npos) << store;
  }

  DropPacket(home.Path() / "Inbound");
  TProcessResult toss = Harbinet(cwd.Path(), home.Path(), {"toss"});
  ASSERT_EQ(toss.Status, 0) << toss.Out << toss.Err;
  EXPECT_NE(toss.Out.find("  1 Nachricht aus 1 Paket einsortiert.\n"), std::string::npos) << toss.Out;
  EXPECT_TRUE(fs::is_empty(cwd.Path()));
  for (const char* dir : {"Msgbase", "Mail/Out", "etc/Files"}) EXPECT_TRUE(fs::is_directory(home.Path() / dir)) << dir;
}
