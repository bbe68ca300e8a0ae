// The program in English: every headless command, run with faults put in
// its way (placeholder uplink, usage errors, a bad and a foreign packet, a
// damaged bundle, a bundle no unpacker takes, a message base another
// process holds, an uplink that does not answer), says everything in
// English: no German word or letter reaches the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "FileText.h"
#include "LoopbackPort.h"
#include "Process.h"
#include "ProgramUnderTest.h"
#include "TempDir.h"
#include "tosser/PacketFixture.h"
#include "tosser/PackerArchives.h"

namespace fs = std::filesystem;

namespace {
// Words and letters the German texts have and the English ones never do.
std::string GermanIn(const std::string& text) {
  static const std::regex German(
      "ä|ö|ü|Ä|Ö|Ü|ß|\\b(der|das|und|nicht|ist|kein|keine|keinen|für|wurde|wurden|mit|eine|einen|Datei|"
      "Nachricht|Nachrichten|Paket|Pakete|Paketen|Verbindung|bitte|oder|von|nach|im|zu|Aufruf|Bericht|Befehl|"
      "Fehler|konnte|kann|werden|Entpacker|Gruppe|Hallo|Beginne|beendet|belassen|unbekannt)\\b");
  std::smatch match;
  return std::regex_search(text, match, German) ? match.str() : std::string();
}

class EnglishRun : public ::testing::Test {
protected:
  // Runs the command in English on `home` and expects no German in its output.
  TProcessResult Run(const fs::path& home, std::vector<std::string> args) {
    args.insert(args.begin(), {Program, "--home", home.string(), "--lang", "english"});
    TProcessResult run = RunProcess(args, {"HARBINET_LANG=", "LC_ALL=de_DE.UTF-8"});
    std::string command;
    for (size_t i = 5; i < args.size(); ++i) command += args[i] + " ";
    const std::string output = run.Out + run.Err;
    EXPECT_EQ(GermanIn(output), "") << command << "\n" << output;
    EXPECT_FALSE(output.empty()) << command;
    return run;
  }

  TTempDir fresh_, point_;
};
}  // namespace

TEST_F(EnglishRun, EveryHeadlessCommandWithFaultsSpeaksEnglish) {
  const fs::path fresh = fresh_.Path(), home = point_.Path();
  // A fresh profile: the placeholder uplink, usage errors, missing things.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"},
           {"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr", "2:3/4", "--subject", "Hi"},
           {"areafix", "%LIST"},
           {"scan"},
           {"poll"},
           {"frobnicate"},
           {"config"},
           {"config", "export"},
           {"toss", "extra"},
           {"setup"},
           {"setup", "--address", "2:5020", "--name", "A", "--uplink", "2:5020/1042", "--host", "h"},
           {"area"},
           {"area", "read", "NOWHERE"},
           {"area", "read", "NETMAIL"},
           {"area", "read", "NETMAIL", "x"},
           {"nodelist", "lookup", "2:5020/1"},
           {"config", "import", fresh.string()},
           {"answer", "--bogus"},
       })
    Run(fresh, args);

  // A point set up from the shell, with an uplink that does not answer.
  const fs::path passwords = home / "passwords";
  WriteFileText(passwords, "session\n\n\n");
  const std::string port = std::to_string(FreeLoopbackPort());
  Run(home, {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink", "2:5020/1042", "--host",
             "127.0.0.1:" + port, "--origin", "On the dyke", "--password-file", passwords.string()});
  const fs::path text = home / "text";
  WriteFileText(text, "Hello\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"config", "show"},
           {"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr", "2:5020/1042", "--subject", "Hi"},
           {"post", "--area", "NETMAIL", "--to", std::string(40, 'x'), "--to-addr", "2:5020/1042", "--subject",
            "Hi", "--file", text.string()},
           {"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr", "2:5020/1042", "--subject", "Hi", "--file",
            text.string()},
           {"area", "read", "NETMAIL", "1"},
           {"area", "list"},
           {"areafix", "+bad tag"},
           {"areafix", "+SOME.ECHO"},
           {"poll", "2:5020/1042"},
           {"poll", "2:9/9"},
           {"hatch", "--area", "FILES", (home / "missing.zip").string()},
           {"request", "2:50x", "FILES"},
       })
    Run(home, args);

  // The inbound: a short packet, one of an unknown type, a damaged ZIP
  // bundle and a bundle no unpacker knows.
  const fs::path inbound = home / "Inbound";
  TPacketHeader foreign = SamplePacketHeader();
  foreign.PacketType = 7;
  WriteBytes(inbound / "short.pkt", "too short for a header");
  WriteBytes(inbound / "foreign.pkt", PacketBytes(foreign, {}));
  WriteBytes(inbound / "0000beef.su0", std::string("PK\x03\x04", 4) + std::string(200, 'x'));
  WriteBytes(inbound / "0000cafe.mo0", "no packer knows these bytes");
  TProcessResult toss = Run(home, {"toss"});
  EXPECT_EQ(toss.Status, 1) << toss.Out << toss.Err;

  // The message base held by another process.
  const int fd = ::open((home / "Msgbase" / "Harbinet.InUse").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"toss"}, {"area", "list"}}) {
    TProcessResult busy = Run(home, args);
    EXPECT_EQ(busy.Status, 3) << busy.Err;
  }
  ::close(fd);

  // A language nobody ships: the error names the shipped ones, in the
  // language of the next source.
  TProcessResult unknown = RunProcess({Program, "--home", home.string(), "--lang", "Klingon", "area", "list"},
                                      {"HARBINET_LANG=English"});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_EQ(GermanIn(unknown.Err), "") << unknown.Err;
  EXPECT_TRUE(Has(unknown.Err, "Deutsch, English")) << unknown.Err;
  EXPECT_TRUE(unknown.Out.empty());
}

// Counts in the reports agree with their number, and they are messages,
// not mails: one packet, one message, one netmail message. Every dated
// line has the one date form, ISO 8601, as "area read" shows dates.
TEST_F(EnglishRun, ReportsCountInTheRightNumber) {
  const fs::path home = point_.Path();
  WriteFileText(home / "passwords", "session\n");
  Run(home, {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink", "2:5020/1042", "--host",
             "127.0.0.1", "--password-file", (home / "passwords").string()});
  WriteFileText(home / "text", "Hello\n");
  Run(home, {"post", "--area", "NETMAIL", "--to", "Sysop", "--to-addr", "2:5020/1042", "--subject", "Hi", "--file",
             (home / "text").string()});
  TProcessResult scan = Run(home, {"scan"});
  EXPECT_TRUE(Has(scan.Out, "  1 netmail message exported from the area NETMAIL")) << scan.Out;
  EXPECT_TRUE(Has(scan.Out, "  exported in all: 1 message\n")) << scan.Out;

  TPacketHeader header = SamplePacketHeader();
  TPackedMsg echo;
  echo.To = "Anna Point";
  echo.Text = "AREA:NEW.ECHO\r\x01MSGID: 2:5020/1042 12345678\rHello\r--- \r * Origin: Up (2:5020/1042)\r";
  WriteBytes(home / "Inbound" / "00000001.pkt", PacketBytes(header, {echo}));
  TProcessResult toss = Run(home, {"toss"});
  EXPECT_TRUE(Has(toss.Out, "  1 message tossed from 1 packet.\n")) << toss.Out;
  EXPECT_TRUE(Has(toss.Out, " received 1 message\n")) << toss.Out;

  const std::regex dated("^[0-9].*"), iso("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} .*");
  const std::string lines = scan.Out + toss.Out + Run(home, {"area", "read", "NETMAIL", "1"}).Out;
  std::istringstream stream(lines);
  int datedLines = 0;
  for (std::string line; std::getline(stream, line);) {
    const std::string text = line.starts_with("Written:") || line.starts_with("Arrived:")
                                 ? line.substr(line.find_first_not_of(' ', line.find(':') + 1))
                                 : line;
    if (!std::regex_match(text, dated)) continue;
    ++datedLines;
    EXPECT_TRUE(std::regex_match(text, iso)) << text;
  }
  EXPECT_GT(datedLines, 4);
}

// A bundle that unpacks to more than the limit allows: why it was refused is
// said in English too.
TEST_F(EnglishRun, ABundleOverTheUnpackLimitIsRefusedInEnglish) {
  const fs::path home = point_.Path();
  WriteFileText(home / "passwords", "session\n");
  Run(home, {"setup", "--address", "2:5020/1042.7", "--name", "Anna Point", "--uplink", "2:5020/1042", "--host",
             "127.0.0.1", "--password-file", (home / "passwords").string()});
  WriteFileText(home / "limit.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fallowmere\\Harbinet\\Tosser]\r\n"
                                    "\"MaxUnpackMB\"=dword:00000001\r\n");
  Run(home, {"config", "import", (home / "limit.reg").string()});
  packertest::WriteZipOfZeros(home / "Inbound" / "0000beef.su0", {"00000001.pkt"}, size_t{2} << 20);
  const TProcessResult toss = Run(home, {"toss"});
  EXPECT_TRUE(Has(toss.Out + toss.Err, "The archive unpacks to more than 1048576 bytes")) << toss.Out << toss.Err;
}
