// Import benchmark: generated packets (echomail over many areas with
// realistic bodies, some netmail, some duplicates) imported into a fresh
// profile by "harbinet toss" as users run it, by the import in process, and
// the same packets tossed by crashmail into a JAM message base, whose bases
// "harbinet import-base" then takes into a fresh profile. Each toss and the
// import run in a child process, so their time and peak memory are their own.
// Usage: toss_bench [MESSAGES] [AREAS] [PER_PACKET] [BATCH_MB] [HARBINET]
// (default 50000 over 50, 250 messages a packet, the import's own batch
// size, the built program; PER_PACKET = MESSAGES makes one big packet; the
// batch size is the in-process import's)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "core/WinRegistry.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "outbound/PacketHeader.h"
#include "tosser/DupeChecker.h"
#include "tosser/TossRun.h"

namespace fs = std::filesystem;

namespace {

const char* const Words[] = {"the", "point", "mail", "node", "echo", "message", "network", "modem", "packet",
                             "tosser", "area", "system", "reply", "about", "really", "think", "would", "because",
                             "yesterday", "software", "version", "works", "problem", "question", "answer", "with",
                             "from", "have", "this", "that", "there", "some", "time", "again", "still", "never"};

void Le16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

class TGenerator {
public:
  explicit TGenerator(int areas) : areas_(areas) {}

  std::string Sentence(int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
      if (i) s += ' ';
      s += Words[random_() % std::size(Words)];
    }
    return s;
  }

  // One packed message: echomail of `area` (empty: netmail to the point).
  std::string Message(const std::string& area, int serial) {
    std::string m;
    for (uint16_t v : {uint16_t{2}, uint16_t{1042}, uint16_t{1042}, uint16_t{5020}, uint16_t{5020}, uint16_t{0},
                       uint16_t{0}})
      Le16(m, v);
    char date[20];
    std::snprintf(date, sizeof date, "%02d Mar 24  %02d:%02d:%02d", 1 + serial % 28, serial % 24, serial % 60,
                  (serial / 60) % 60);
    m.append(date, 19);
    m.push_back('\0');
    m += area.empty() ? "Test Point" : "All";
    m.push_back('\0');
    m += "Poster " + std::to_string(serial % 97);
    m.push_back('\0');
    m += "Re: " + Sentence(3 + serial % 4);
    m.push_back('\0');
    char id[64];
    std::snprintf(id, sizeof id, "\x01MSGID: 2:5020/%d %08x\r", 100 + serial % 50, 0x10000000u + serial);
    if (!area.empty()) m += "AREA:" + area + "\r";
    else m += "\x01INTL 2:5020/1042 2:5020/1042\r\x01TOPT 7\r";
    m += id;
    m += "\x01REPLY: 2:5020/1 0badcafe\r\x01PID: Bench 1\r\x01TZUTC: 0100\r";
    int lines = 5 + static_cast<int>(random_() % 35);
    for (int i = 0; i < lines; ++i) {
      if (i % 7 == 1) m += " PP> ";
      m += Sentence(4 + static_cast<int>(random_() % 10));
      m += '\r';
    }
    m += "--- Bench\r * Origin: A bench system somewhere (2:5020/" + std::to_string(100 + serial % 50) + ")\r";
    if (!area.empty()) m += "SEEN-BY: 5020/1 100 1042\r\x01PATH: 5020/100 1\r";
    m.push_back('\0');
    return m;
  }

  int Areas() const { return areas_; }

private:
  int areas_;
  std::mt19937 random_{4711};
};

std::string PacketHeaderBytes() {
  TPacketHeader h;
  h.OrigZone = h.OrigZoneExt = h.DestZone = h.DestZoneExt = 2;
  h.OrigNet = h.DestNet = 5020;
  h.OrigNode = h.DestNode = 1042;
  h.DestPoint = 7;
  h.Year = 2024;
  h.Capability = 0x0001;
  h.CapabilityValidation = 0x0100;
  uint8_t bytes[PacketHeaderSize];
  StorePacketHeader(h, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string AreaTag(int a) { return "BENCH.AREA" + std::to_string(a); }

// Writes the packets into every directory; returns the number of messages.
int WritePackets(TGenerator& gen, int messages, int perPacket, const std::vector<fs::path>& dirs) {
  int written = 0, packet = 0;
  std::string bytes;
  std::vector<std::string> recent;
  auto flush = [&] {
    bytes += std::string(2, '\0');
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", ++packet);
    for (const fs::path& dir : dirs) std::ofstream(dir / name, std::ios::binary) << bytes;
    bytes = PacketHeaderBytes();
  };
  bytes = PacketHeaderBytes();
  for (int serial = 1; written < messages; ++serial) {
    std::string m;
    if (serial % 100 == 0)
      m = gen.Message("", serial);  // netmail
    else if (serial % 50 == 25 && !recent.empty())
      m = recent[serial % recent.size()];  // a duplicate
    else
      m = gen.Message(AreaTag(serial % gen.Areas()), serial);
    if (recent.size() < 64) recent.push_back(m);
    bytes += m;
    ++written;
    if (written % perPacket == 0) flush();
  }
  if (bytes.size() > PacketHeaderSize) flush();
  return written;
}

struct TResult {
  double Seconds = 0;
  double CpuSeconds = 0;
  long PeakKb = 0;
  int Status = 0;
};

template <class TChild>
TResult RunChild(TChild child) {
  auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  TResult r;
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.PeakKb = usage.ru_maxrss;
  r.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.Status = status;
  return r;
}

// The bench's areas in the message base `directory`.
void AddAreas(TAreaList& list, const fs::path& directory, int areas) {
  list.SetDirectory(directory);
  list.AddAreaSilently("NETMAIL", "NETMAIL", AreaType::Netmail, -1);
  list.AddAreaSilently("BAD", "BAD", AreaType::Badmail, -1);
  list.AddAreaSilently("DUPES", "DUPES", AreaType::Dupes, -1);
  for (int a = 0; a < areas; ++a) list.AddAreaSilently(AreaTag(a), AreaTag(a), AreaType::Echomail, -1);
}

// A profile whose configuration lists the bench's areas; the packets go
// into its inbound ("Inbound" of the profile).
void WriteProfile(const fs::path& home, int areas) {
  TAreaList list;
  AddAreas(list, home / "Msgbase", areas);
  TWinRegistry store;
  list.Save(store);
  store.Save(home / "harbinet.reg");
}

int OurToss(const fs::path& root, int areas, size_t batchBytes) {
  TAreaList list;
  AddAreas(list, root / "base", areas);
  TDupeChecker dupes(root / "base" / std::string(DupeFileName));
  TTossConfig config;
  config.Inbound = root / "in";
  config.SysopNames = {"Test Point"};
  config.ReportImport = false;
  if (batchBytes > 0) config.BatchBytes = batchBytes;
  TTossContext context;
  context.Areas = &list;
  context.Dupes = &dupes;
  TTossView view;
  TTossRun run(config, context, view);
  run.Run({});
  std::printf("harbinet: %d messages read, %d stored from %d packets\n", run.Counters().Read, run.Counters().Written,
              run.Counters().Packets);
  std::fflush(stdout);
  return run.Succeeded() ? 0 : 1;
}

void WriteCrashmailPrefs(const fs::path& root, int areas) {
  const std::string d = root.string();
  std::ofstream prefs(root / "crashmail.prefs");
  prefs << "SYSOP \"Test Point\"\nLOGFILE \"" << d << "/crashmail.log\"\nLOGLEVEL 1\n"
        << "DUPEFILE \"" << d << "/dupes\" 2000\nDUPEMODE BAD\n"
        << "INBOUND \"" << d << "/in\"\nOUTBOUND \"" << d << "/outb\"\nTEMPDIR \"" << d << "/tmp\"\n"
        << "CREATEPKTDIR \"" << d << "/tmp\"\nPACKETDIR \"" << d << "/outb\"\n"
        << "AKA 2:5020/1042.7\nDOMAIN \"fidonet\"\nNODE 2:5020/1042.0 \"\" \"\"\n"
        << "NETMAIL \"NETMAIL\" 2:5020/1042.7 JAM \"" << d << "/jam/netmail\"\n"
        << "AREA \"BAD\" 2:5020/1042.7 JAM \"" << d << "/jam/bad\"\n";
  for (int a = 0; a < areas; ++a)
    prefs << "AREA \"" << AreaTag(a) << "\" 2:5020/1042.7 JAM \"" << d << "/jam/area" << a << "\"\nEXPORT 2:5020/1042.0\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int areas = argc > 2 ? std::atoi(argv[2]) : 50;
  const int perPacket = std::max(1, argc > 3 ? std::atoi(argv[3]) : 250);
  const size_t batchBytes = argc > 4 ? static_cast<size_t>(std::atol(argv[4])) << 20 : 0;
  const std::string harbinet = argc > 5 ? argv[5] : HARBINET_BINARY;
  std::string pattern = (fs::temp_directory_path() / "toss-bench-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  const fs::path ours = root / "harbinet", theirs = root / "crashmail", home = root / "profile";
  for (const fs::path& p : {ours / "in", ours / "base", theirs / "in", theirs / "outb", theirs / "tmp", theirs / "jam",
                            home / "Inbound"})
    fs::create_directories(p);
  TGenerator gen(areas);
  const int total = WritePackets(gen, messages, perPacket, {ours / "in", theirs / "in", home / "Inbound"});
  std::printf("%d messages over %d areas in packets of %d\n", total, areas, perPacket);
  WriteProfile(home, areas);

  const TProgramRun program = RunMeasured({harbinet, "--home", home.string(), "--quiet", "toss"});
  TResult our = RunChild([&] { return OurToss(ours, areas, batchBytes); });
  WriteCrashmailPrefs(theirs, areas);
  const bool haveCrashmail = ::access("/usr/bin/crashmail", X_OK) == 0;
  TResult their;
  if (haveCrashmail) {
    their = RunChild([&] {
      const std::string prefs = (theirs / "crashmail.prefs").string();
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::execl("/usr/bin/crashmail", "crashmail", "SETTINGS", prefs.c_str(), "TOSS", static_cast<char*>(nullptr));
      return 127;
    });
  }
  std::printf("harbinet toss: %8.0f messages/s  (%.2f s, %.2f s CPU, peak memory %ld KB%s)\n",
              total / program.Seconds, program.Seconds, program.CpuSeconds, program.PeakKb,
              program.Ran ? "" : ", FAILED");
  std::printf("in process:    %8.0f messages/s  (%.2f s, %.2f s CPU, peak memory %ld KB, status %d)\n",
              total / our.Seconds, our.Seconds, our.CpuSeconds, our.PeakKb, our.Status);
  if (haveCrashmail) {
    std::printf("crashmail:     %8.0f messages/s  (%.2f s, %.2f s CPU, peak memory %ld KB, status %d)\n",
                total / their.Seconds, their.Seconds, their.CpuSeconds, their.PeakKb, their.Status);
    std::printf("time harbinet toss / crashmail: %.2f\n", program.Seconds / their.Seconds);
    // The bases crashmail wrote, taken into a fresh profile as a user who
    // switches takes his old bases along.
    const fs::path moved = root / "moved";
    fs::create_directories(moved);
    const TProgramRun import =
        RunMeasured({harbinet, "--home", moved.string(), "--quiet", "import-base", "--jam", (theirs / "jam").string()});
    std::printf("import-base:   %8.0f messages/s  (%.2f s, %.2f s CPU, peak memory %ld KB%s)\n",
                total / import.Seconds, import.Seconds, import.CpuSeconds, import.PeakKb, import.Ran ? "" : ", FAILED");
  } else {
    std::printf("crashmail is not installed (Debian package crashmail): no comparison\n");
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return our.Status == 0 && program.Ran ? 0 : 1;
}
