// The real program in real processes: the single-instance rule, the
// shutdown that saves the configuration, and the headless commands.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "FileText.h"
#include "LockProbe.h"
#include "PointProfile.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(Program, HelpVersionAndBadArguments) {
  auto help = RunProcess({Program, "--help"}, {BuiltInTexts});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("config export DATEI"), std::string::npos);
  auto version = RunProcess({Program, "--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out, "harbinet " HARBINET_VERSION "\n");
  auto bad = RunProcess({Program, "--frobnicate"}, {BuiltInTexts});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("--frobnicate"), std::string::npos);
  TTempDir home;
  auto unknown = RunProcess({Program, "--home", home.Path().string(), "frobnicate"}, {BuiltInTexts});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_NE(unknown.Err.find("unbekannter Befehl \"frobnicate\""), std::string::npos) << unknown.Err;
}

// "harbinet COMMAND --help" shows that command's part of the help, with no
// profile needed; the short language codes choose the language.
TEST(Program, EveryCommandHasItsHelpAndLanguagesTheirCodes) {
  TTempDir parent;
  const fs::path home = parent.Path() / "none";
  for (const char* command : {"setup", "config", "toss", "scan", "autosend", "poll", "answer", "area", "maintain",
                              "post", "hatch", "request", "areafix", "nodelist", "search"}) {
    auto help = RunProcess({Program, "--home", home.string(), command, "--help"}, {BuiltInTexts});
    EXPECT_EQ(help.Status, 0) << command << help.Err;
    EXPECT_EQ(help.Out.rfind("Aufruf: harbinet ", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find(std::string("\n  ") + command + " "), std::string::npos) << help.Out;
    EXPECT_EQ(help.Out.find("\n  config show"), std::string(command) == "config" ? help.Out.find("\n  config")
                                                                                   : std::string::npos)
        << command << " shows only its own entries";
  }
  EXPECT_EQ(RunProcess({Program, "--home", home.string(), "area", "read", "X", "--help"}, {BuiltInTexts}).Out,
            RunProcess({Program, "--home", home.string(), "area", "--help"}, {BuiltInTexts}).Out);
  EXPECT_FALSE(fs::exists(home));
  for (const auto& [code, usage] : {std::pair{"en", "Usage: harbinet"}, std::pair{"DE", "Aufruf: harbinet"}}) {
    auto help = RunProcess({Program, "--lang", code, "--help"});
    EXPECT_EQ(help.Status, 0) << code << help.Err;
    EXPECT_EQ(help.Out.rfind(usage, 0), 0u) << code;
  }
}

TEST(Program, WithoutAReachableDisplayItSaysSoInOneLine) {
  // No display at all, and displays that are named but answer nobody.
  const std::vector<std::vector<std::string>> environments = {
      {"DISPLAY=", "WAYLAND_DISPLAY="},
      {"DISPLAY=:97", "WAYLAND_DISPLAY="},
      {"DISPLAY=localhost:97.0", "WAYLAND_DISPLAY="},
      {"DISPLAY=", "WAYLAND_DISPLAY=wayland-97"},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(environment[0] + " " + environment[1]);
    TTempDir home;
    std::vector<std::string> variables = environment;
    variables.insert(variables.end(), {"QT_QPA_PLATFORM=", "HARBINET_HOME=" + home.Path().string(), BuiltInTexts});
    auto r = RunProcess({Program}, variables);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("keine Anzeige"), std::string::npos);
    EXPECT_NE(r.Err.find("--help"), std::string::npos);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_FALSE(fs::exists(home.Path() / "harbinet.reg"));
  }
}

TEST(Program, SecondInstanceIsRefusedAndTouchesNothing) {
  TTempDir home;
  const auto h = home.Path().string();
  const auto store = home.Path() / "harbinet.reg";
  WriteFileText(store, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Display]\r\n\"Language\"=\"Deutsch\"\r\n"
                       "\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Tosser]\r\n\"Zone\"=dword:00000015\r\n");
  const auto before = ReadFileText(store);
  const auto beforeTime = fs::last_write_time(store);

  TProcess first({Program, "--home", h}, {"QT_QPA_PLATFORM=offscreen", BuiltInTexts});
  ASSERT_TRUE(WaitUntilLocked(home.Path() / "harbinet.lock", first.Pid())) << first.ErrSoFar();

  // A second desktop start shows its box (and says so on stderr); it is
  // stopped once it has said it.
  TProcess second({Program, "--home", h}, {"QT_QPA_PLATFORM=offscreen", BuiltInTexts});
  bool told = false;
  for (int i = 0; i < 500 && !told; ++i) {
    told = second.ErrSoFar().find("läuft bereits") != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(told);
  second.Signal(SIGKILL);
  second.Wait();

  auto headless = RunProcess({Program, "--home", h, "config", "import", store.string()}, {BuiltInTexts});
  EXPECT_EQ(headless.Status, 3);
  // The command names what holds the profile: the desktop program, by its PID.
  EXPECT_NE(headless.Err.find("das Programmfenster von Harbinet (PID " + std::to_string(first.Pid()) + ")"),
            std::string::npos)
      << headless.Err;
  EXPECT_EQ(ReadFileText(store), before);
  EXPECT_EQ(fs::last_write_time(store), beforeTime);

  // The first one ends through its normal shutdown and writes the store
  // back once, keeping what it read.
  first.Signal(SIGTERM);
  auto r = first.Wait();
  EXPECT_EQ(r.Status, 0) << r.Err;
  const auto after = ReadFileText(store);
  EXPECT_NE(after.find("\"Zone\"=dword:00000015"), std::string::npos);
  EXPECT_NE(after.find("\"Language\"=\"Deutsch\""), std::string::npos);
  EXPECT_NE(after.find("\"Enhanced Headers\"=dword:00000001"), std::string::npos);
  EXPECT_EQ(fs::status(store).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(Program, ConfigExportAndImportThroughTheCommandLine) {
  TTempDir home, other;
  const auto h = home.Path().string();
  const auto exported = other.Path() / "export.reg";
  const auto import = other.Path() / "import.reg";
  WriteFileText(import,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Names]\r\n"
            "\"Count\"=dword:00000001\r\n\"Name1\"=\"Jo Point\"\r\n");
  auto r = RunProcess({Program, "--home", h, "config", "import", import.string()}, {BuiltInTexts});
  ASSERT_EQ(r.Status, 0) << r.Err;
  r = RunProcess({Program, "--home", h, "config", "export", exported.string()}, {BuiltInTexts});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(ReadFileText(exported).find("\"Name1\"=\"Jo Point\""), std::string::npos);

  // A malformed file is refused with its line number; the store is unchanged.
  const auto store = ReadFileText(home.Path() / "harbinet.reg");
  WriteFileText(import,
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Names]\r\n"
            "\"Count\"=dword:00000002\r\n\"Name2\"=dword:xyz\r\n");
  r = RunProcess({Program, "--home", h, "config", "import", import.string()}, {BuiltInTexts});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find(":5:"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadFileText(home.Path() / "harbinet.reg"), store);
}

// --quiet: a run that went well prints no report on standard output, so cron
// mails only when something needs the user; a failed run says why on
// standard error and prints its report after all. The answer to a query is
// no report: it is printed all the same.
TEST(Program, QuietRunsPrintNothingWhenAllWentWell) {
  TTempDir home;
  CreatePointProfile(home.Path());
  const std::string h = home.Path().string();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"toss"}, {"scan"}, {"area", "list"}, {"config", "show"}, {"config", "export", "-"}}) {
    const bool query = command[0] != "toss" && command[0] != "scan";
    std::vector<std::string> args{Program, "--home", h, "--quiet"};
    args.insert(args.end(), command.begin(), command.end());
    auto quiet = RunProcess(args, {BuiltInTexts});
    args.erase(args.begin() + 3);
    auto loud = RunProcess(args, {BuiltInTexts});
    EXPECT_EQ(quiet.Status, loud.Status) << command[0];
    EXPECT_EQ(quiet.Out, query ? loud.Out : "") << command[0];
    EXPECT_EQ(quiet.Err, "") << command[0];
    EXPECT_FALSE(loud.Out.empty()) << command[0];
  }
  fs::create_directories(home.Path() / "Inbound");
  WriteFileText(home.Path() / "Inbound" / "short.pkt", "too short for a header");
  auto failed = RunProcess({Program, "--home", h, "--quiet", "toss"}, {BuiltInTexts});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Err, "harbinet: beschädigtes Paket short.pkt, jetzt Damaged/short.pkt im Inbound: Paketkopf ist "
                        "beschädigt!\n");
  EXPECT_NE(failed.Out.find("Paket short.pkt"), std::string::npos) << failed.Out;
}
