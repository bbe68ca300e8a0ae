// BinkP benchmark: the same files moved over loopback TCP, in one run, by
// the program itself ("harbinet poll" and "harbinet answer", with the scan
// before and the toss after, received files synced before they are
// acknowledged) beside binkd doing the same against binkd:
//   sending    binkd point -> binkd hub            (the reference)
//              harbinet poll -> binkd hub
//              harbinet answer -> binkd calling it
//   receiving  binkd point <- binkd hub            (the reference)
//              harbinet poll <- binkd hub
//   raw TCP    the files' bytes through one socket: the limit
// for one big file and for many small ones, and an empty session; then
// the core alone (ours -> ours, in one process) and whether compressed
// data frames pay on packets and on bundles. The program's two sides
// ("harbinet poll" -> "harbinet answer") run plain and over TLS, beside
// each other, for the files and for an empty session (the handshake's
// cost). binkd runs without its
// encryption ("-r"); every received file is checked against its size.
// Usage: binkp_bench [BIG_MB] [SMALL_COUNT]   (default 256 and 1000 x 4 KB)
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "../tests/Process.h"
#include "../tests/TempDir.h"
#include "../tests/app/PointProfile.h"
#include "../tests/mailer/PollProfile.h"
#include "../tests/comm/support/BinkPNode.h"
#include "../tests/interop/BinkdPeer.h"
#include "comm/BinkP.h"
#include "comm/BinkPCompress.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Hands out a list of files to send; keeps nothing else.
class TSender : public TQLBinkPEvents {
public:
  std::deque<std::string> ToSend;
  void TxFile(std::string& path, std::string& /*alias*/) override {
    if (ToSend.empty()) return;
    path = ToSend.front();
    ToSend.pop_front();
  }
};

// One side of ours: its owner, a password list that knows every caller,
// and the node.
struct TOurs {
  TSender Owner;
  struct TPasswords : TQLSessionPasswords {
    std::optional<std::string> PasswordFor(const std::string&) const override { return "secret"; }
  } Passwords;
  TBinkPNode Node;

  TOurs(TQLBinkPRole role, const fs::path& inbound, bool compression)
      : Node(role, Owner, inbound.string(), role == TQLBinkPRole::Caller ? "2:5020/1042.7" : "2:5020/1042") {
    Node.Core.SetCalled("2:5020/1042", "secret");
    Node.Core.SetPasswords(&Passwords);
    TQLBinkPOptions options;
    options.Compression = compression;
    Node.Core.SetOptions(options);
  }
};

struct TBench {
  fs::path Root;
  std::vector<fs::path> Files;
  uint64_t Bytes = 0;

  fs::path Dir(const char* name) const { return Root / name; }
  void ClearInbound(const fs::path& d) const {
    fs::remove_all(d / "in");
    fs::create_directories(d / "in");
  }
  bool Arrived(const fs::path& inbound) const {
    for (const fs::path& file : Files) {
      std::error_code error;
      if (fs::file_size(inbound / file.filename(), error) != fs::file_size(file)) return false;
    }
    return true;
  }
  std::string Flow() const {
    std::string flow;
    for (const fs::path& file : Files) flow += file.string() + "\n";
    return flow;
  }

  // The point's files from the hub: listed in binkd's outbound for .7.
  void QueueAtHub() const {
    fs::create_directories(Dir("hub") / "outb" / "139c0412.pnt");
    WriteWholeFile(Dir("hub") / "outb" / "139c0412.pnt" / "00000007.flo", Flow());
  }
  void ClearHubQueue() const { fs::remove_all(Dir("hub") / "outb" / "139c0412.pnt"); }

  // Our point's profile, its uplink the hub at `port`; the files listed
  // for the hub when `queued`.
  fs::path Profile(uint16_t port, bool queued) const {
    const fs::path home = Dir("profile");
    if (!fs::exists(home / "harbinet.reg")) {
      fs::create_directories(home);
      CreatePointProfile(home);
    }
    ConfigurePoll(home, {2, 5020, 1042, 0}, {2, 5020, 1042, 7}, "secret", port);
    fs::remove_all(home / "Inbound");
    fs::create_directories(home / "Inbound");
    fs::create_directories(home / "Outbound");
    WriteWholeFile(home / "Outbound" / "139c0412.flo", queued ? Flow() : std::string());
    return home;
  }
  TProcessResult Harbinet(const fs::path& home, std::vector<std::string> args) const {
    args.insert(args.begin(), {HARBINET_BINARY, "--home", home.string()});
    return RunProcess(args, {});
  }

  // binkd as the answering hub; returns it running.
  std::unique_ptr<TProcess> StartBinkdHub(uint16_t port) const {
    WriteWholeFile(Dir("hub") / "binkd.cfg",
                   BinkdConfigFor(Dir("hub"), "2:5020/1042", "2:5020/1042.7", "secret", port, true));
    ClearInbound(Dir("hub"));
    auto hub = std::make_unique<TProcess>(std::vector<std::string>{BinkdProgram, "-s", "-q", "-r",
                                                                   (Dir("hub") / "binkd.cfg").string()},
                                          std::vector<std::string>{});
    WaitListening(port);
    return hub;
  }
  // binkd as the calling point, sending every file to `port`.
  std::unique_ptr<TProcess> StartBinkdPoint(uint16_t port) const {
    WriteWholeFile(Dir("point") / "binkd.cfg",
                   BinkdConfigFor(Dir("point"), "2:5020/1042.7", "2:5020/1042", "secret", port, false));
    WriteWholeFile(Dir("point") / "outb" / "139c0412.flo", Flow());
    return std::make_unique<TProcess>(std::vector<std::string>{BinkdProgram, "-p", "-q", "-r", "-P", "2:5020/1042",
                                                               (Dir("point") / "binkd.cfg").string()},
                                      std::vector<std::string>{});
  }
  void Stop(std::unique_ptr<TProcess>& process) const {
    process->Signal(SIGTERM);
    process->Wait(30s);
  }

  double BinkdToBinkd() const {
    const uint16_t port = FreeLoopbackPort();
    auto hub = StartBinkdHub(port);
    double seconds = Seconds([&] { StartBinkdPoint(port)->Wait(600s); });
    Stop(hub);
    return Arrived(Dir("hub") / "in") ? seconds : -1;
  }
  // binkd's point polls the hub and receives the files (nothing to send
  // when `empty`: then the session moves nothing).
  double BinkdFromBinkd(bool empty = false) const {
    const uint16_t port = FreeLoopbackPort();
    if (!empty) QueueAtHub();
    auto hub = StartBinkdHub(port);
    ClearInbound(Dir("point"));
    WriteWholeFile(Dir("point") / "binkd.cfg",
                   BinkdConfigFor(Dir("point"), "2:5020/1042.7", "2:5020/1042", "secret", port, false));
    fs::remove(Dir("point") / "outb" / "139c0412.flo");
    double seconds = Seconds([&] {
      TProcess({BinkdProgram, "-p", "-q", "-r", "-P", "2:5020/1042", (Dir("point") / "binkd.cfg").string()}, {})
          .Wait(600s);
    });
    Stop(hub);
    ClearHubQueue();
    return empty || Arrived(Dir("point") / "in") ? seconds : -1;
  }
  // "harbinet poll" sends the files to binkd.
  double PollToBinkd() const {
    const uint16_t port = FreeLoopbackPort();
    auto hub = StartBinkdHub(port);
    const fs::path home = Profile(port, true);
    int status = -1;
    double seconds = Seconds([&] { status = Harbinet(home, {"poll"}).Status; });
    Stop(hub);
    return status == 0 && Arrived(Dir("hub") / "in") ? seconds : -1;
  }
  // "harbinet poll" receives the files from binkd (none when `empty`).
  double PollFromBinkd(bool empty = false) const {
    const uint16_t port = FreeLoopbackPort();
    if (!empty) QueueAtHub();
    auto hub = StartBinkdHub(port);
    const fs::path home = Profile(port, false);
    int status = -1;
    double seconds = Seconds([&] { status = Harbinet(home, {"poll"}).Status; });
    Stop(hub);
    ClearHubQueue();
    return status == 0 && (empty || Arrived(home / "Inbound")) ? seconds : -1;
  }
  // binkd as the hub calls "harbinet answer", which sends the files.
  double AnswerToBinkd() const {
    const uint16_t port = FreeLoopbackPort();
    const fs::path home = Profile(0, true);
    TProcess answer({HARBINET_BINARY, "--home", home.string(), "answer", "--once", "--listen",
                     "127.0.0.1:" + std::to_string(port)},
                    {});
    // Watched in the kernel's table: a probe connection would be its one call.
    for (int i = 0; i < 2000 && !ListeningOnLoopback(port); ++i) std::this_thread::sleep_for(5ms);
    WriteWholeFile(Dir("hub") / "binkd.cfg",
                   BinkdConfigFor(Dir("hub"), "2:5020/1042", "2:5020/1042.7", "secret", port, false));
    ClearInbound(Dir("hub"));
    int status = -1;
    double seconds = Seconds([&] {
      TProcess({BinkdProgram, "-p", "-q", "-r", "-P", "2:5020/1042.7", (Dir("hub") / "binkd.cfg").string()}, {})
          .Wait(600s);
      status = answer.Wait(600s).Status;
    });
    return status == 0 && Arrived(Dir("hub") / "in") ? seconds : -1;
  }
  // "harbinet poll" sends the files (none unless `queued`) to "harbinet
  // answer" on a profile of its own, over TLS or plain BinkP.
  double PollToAnswer(bool tls, bool queued = true) const {
    const uint16_t port = FreeLoopbackPort();
    const fs::path hub = Dir("answering");
    if (!fs::exists(hub / "harbinet.reg")) {
      fs::create_directories(hub);
      CreatePointProfile(hub);
      ConfigurePoll(hub, {2, 5020, 1042, 7}, {2, 5020, 1042, 0}, "secret", 0);
    }
    fs::remove_all(hub / "Inbound");
    fs::create_directories(hub / "Inbound");
    std::vector<std::string> args = {HARBINET_BINARY, "--home", hub.string(), "answer", "--once", "--listen",
                                     "127.0.0.1:" + std::to_string(port)};
    if (tls) args.push_back("--tls");
    TProcess answer(args, {});
    for (int i = 0; i < 2000 && !ListeningOnLoopback(port); ++i) std::this_thread::sleep_for(5ms);
    const fs::path home = Profile(port, queued);
    WriteMailboxTls(home, {tls, port, "", "", ""});
    int status = -1, answered = -1;
    double seconds = Seconds([&] {
      status = Harbinet(home, {"poll"}).Status;
      answered = answer.Wait(600s).Status;
    });
    return status == 0 && answered == 0 && (!queued || Arrived(hub / "Inbound")) ? seconds : -1;
  }
  double OursToOurs(bool compression = false) const {
    ClearInbound(Dir("ours"));
    TQLTcpListener listener;
    listener.Listen("127.0.0.1", 0);
    TOurs caller(TQLBinkPRole::Caller, Dir("unused"), compression);
    TOurs answerer(TQLBinkPRole::Answerer, Dir("ours") / "in", compression);
    for (const fs::path& file : Files) caller.Owner.ToSend.push_back(file.string());
    double seconds = Seconds([&] {
      std::jthread answering([&] { answerer.Node.Answer(listener); });
      caller.Node.Call(static_cast<uint16_t>(listener.Port()));
    });
    return Arrived(Dir("ours") / "in") && caller.Node.Core.End() == TQLBinkPEnd::Completed ? seconds : -1;
  }
  double OursToBinkd(bool compression = false) const {
    const uint16_t port = FreeLoopbackPort();
    auto hub = StartBinkdHub(port);
    TOurs caller(TQLBinkPRole::Caller, Dir("unused"), compression);
    for (const fs::path& file : Files) caller.Owner.ToSend.push_back(file.string());
    double seconds = Seconds([&] { caller.Node.Call(port); });
    Stop(hub);
    return Arrived(Dir("hub") / "in") ? seconds : -1;
  }
  double BinkdToOurs() const {
    ClearInbound(Dir("ours"));
    TQLTcpListener listener;
    listener.Listen("127.0.0.1", 0);
    TOurs answerer(TQLBinkPRole::Answerer, Dir("ours") / "in", false);
    double seconds = Seconds([&] {
      auto point = StartBinkdPoint(static_cast<uint16_t>(listener.Port()));
      answerer.Node.Answer(listener);
      point->Wait(600s);
    });
    return Arrived(Dir("ours") / "in") ? seconds : -1;
  }
};

// The files' bytes through one plain loopback socket into one file each.
double RawTcp(const TBench& bench) {
  const fs::path inbound = bench.Dir("raw") / "in";
  fs::remove_all(inbound);
  fs::create_directories(inbound);
  int listening = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = LoopbackAddress(0);
  ::bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listening, 1);
  socklen_t size = sizeof a;
  ::getsockname(listening, reinterpret_cast<sockaddr*>(&a), &size);
  return Seconds([&] {
    std::jthread sender([&] {
      int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      std::vector<char> buffer(1 << 20);
      for (const fs::path& file : bench.Files) {
        FILE* in = std::fopen(file.c_str(), "rb");
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
          for (size_t at = 0; at < got;) at += static_cast<size_t>(std::max<ssize_t>(0, ::send(fd, buffer.data() + at, got - at, 0)));
        }
        std::fclose(in);
      }
      ::close(fd);
    });
    int fd = ::accept(listening, nullptr, nullptr);
    std::vector<char> buffer(1 << 20);
    for (const fs::path& file : bench.Files) {
      FILE* out = std::fopen((inbound / file.filename()).c_str(), "wb");
      for (uintmax_t left = fs::file_size(file); left > 0;) {
        ssize_t got = ::recv(fd, buffer.data(), std::min<uintmax_t>(left, buffer.size()), 0);
        if (got <= 0) break;
        std::fwrite(buffer.data(), 1, static_cast<size_t>(got), out);
        left -= static_cast<uintmax_t>(got);
      }
      std::fclose(out);
    }
    ::close(fd);
    ::close(listening);
  });
}

// Text shaped like echomail packets.
std::string PacketText(size_t size, uint32_t seed) {
  static const char* const words[] = {"the", "point", "hub", "echo", "mail", "FidoNet", "binkp", "AREA:TEST",
                                      "SEEN-BY:", "5020/1042", "PATH:", "Hello", "regards", "quoted", ">"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    text += words[random() % std::size(words)];
    text += random() % 9 == 0 ? "\r" : " ";
  }
  return text.substr(0, size);
}

void Row(const char* what, double seconds, const TBench& bench) {
  if (seconds < 0) {
    std::printf("  %-16s failed (files missing or session not completed)\n", what);
    return;
  }
  std::printf("  %-16s %8.3f s  %9.1f MB/s  %9.0f files/s\n", what, seconds, bench.Bytes / seconds / 1e6,
              bench.Files.size() / seconds);
}

// The best of three runs (the machine may be shared); -1 when one failed.
double Best(const std::function<double()>& run) {
  double best = run();
  for (int i = 1; i < 3 && best >= 0; ++i) {
    const double seconds = run();
    best = seconds < 0 ? seconds : std::min(best, seconds);
  }
  return best;
}

// A TLS figure beside the plain one.
void BesidePlain(const char* what, double tls, double plain, const TBench& bench) {
  Row(what, tls, bench);
  if (tls > 0 && plain > 0) std::printf("  %-16s %8.2f x plain\n", "", tls / plain);
}

// A figure of ours beside binkd's.
void Against(const char* what, double ours, double binkd, const TBench& bench) {
  Row(what, ours, bench);
  if (ours > 0 && binkd > 0) std::printf("  %-16s %8.2f x binkd\n", "", ours / binkd);
}

void Compare(TBench& bench, const char* title) {
  std::printf("%s (%zu files, %.1f MB; best of 3)\n", title, bench.Files.size(), bench.Bytes / 1e6);
  Row("raw TCP", Best([&] { return RawTcp(bench); }), bench);
  const double sending = Best([&] { return bench.BinkdToBinkd(); });
  Row("binkd -> binkd", sending, bench);
  Against("poll -> binkd", Best([&] { return bench.PollToBinkd(); }), sending, bench);
  Against("answer -> binkd", Best([&] { return bench.AnswerToBinkd(); }), sending, bench);
  const double receiving = Best([&] { return bench.BinkdFromBinkd(); });
  Row("binkd <- binkd", receiving, bench);
  Against("poll <- binkd", Best([&] { return bench.PollFromBinkd(); }), receiving, bench);
  const double plain = Best([&] { return bench.PollToAnswer(false); });
  Row("poll -> answer", plain, bench);
  BesidePlain("  over TLS", Best([&] { return bench.PollToAnswer(true); }), plain, bench);
  std::printf("  the core alone (in one process, no scan, toss or sync):\n");
  Row("ours -> ours", Best([&] { return bench.OursToOurs(); }), bench);
  Row("ours -> binkd", Best([&] { return bench.OursToBinkd(); }), bench);
  Row("ours GZ -> binkd", Best([&] { return bench.OursToBinkd(true); }), bench);
  Row("binkd -> ours", Best([&] { return bench.BinkdToOurs(); }), bench);
}

void MakeFiles(TBench& bench, const fs::path& dir, size_t count, size_t size, const char* ext,
               const std::function<std::string(size_t, uint32_t)>& content) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  bench.Files.clear();
  bench.Bytes = 0;
  for (size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%08zx.%s", i, ext);
    WriteWholeFile(dir / name, content(size, static_cast<uint32_t>(i)));
    bench.Files.push_back(dir / name);
    bench.Bytes += size;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (::access(BinkdProgram, X_OK) != 0) {
    std::printf("binkd is not installed (Debian package binkd); run scripts/setup\n");
    return 1;
  }
  const size_t bigMb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const size_t smallCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
  TTempDir temp;
  TBench bench{temp.Path(), {}, 0};

  MakeFiles(bench, temp.Path() / "none", 0, 0, "bin", RandomBytes);
  const double empty = Best([&] { return bench.BinkdFromBinkd(true); });
  std::printf("Empty session (best of 3)\n  %-16s %8.3f s\n", "binkd -> binkd", empty);
  const double ours = Best([&] { return bench.PollFromBinkd(true); });
  std::printf("  %-16s %8.3f s  %5.2f x binkd\n", "poll -> binkd", ours, ours / empty);
  const double plainEmpty = Best([&] { return bench.PollToAnswer(false, false); });
  const double tlsEmpty = Best([&] { return bench.PollToAnswer(true, false); });
  std::printf("  %-16s %8.3f s\n  %-16s %8.3f s  the TLS handshake adds %.0f ms\n", "poll -> answer", plainEmpty,
              "  over TLS", tlsEmpty, (tlsEmpty - plainEmpty) * 1e3);
  MakeFiles(bench, temp.Path() / "big", 1, bigMb << 20, "bin", RandomBytes);
  Compare(bench, "One big file");
  MakeFiles(bench, temp.Path() / "small", smallCount, 4096, "bin", RandomBytes);
  Compare(bench, "Small files");

  std::printf("Compressed data frames, ours -> ours (loopback; ratio = bytes on the wire / file bytes)\n");
  for (const auto& [what, ext, content] :
       {std::tuple{"packets", "pkt", std::function<std::string(size_t, uint32_t)>(PacketText)},
        std::tuple{"bundles", "pkt", std::function<std::string(size_t, uint32_t)>(RandomBytes)}}) {
    MakeFiles(bench, temp.Path() / what, 20, 1 << 20, ext, content);
    std::string all;
    for (const fs::path& file : bench.Files) all += ReadWholeFile(file);
    TBinkPDeflater deflater;
    double deflate = 0;
    size_t wire = 0;
    deflate = Seconds([&] { wire = deflater.Compress(all, true).size(); });
    const double plain = bench.OursToOurs(false), compressed = bench.OursToOurs(true);
    std::printf("  %-8s ratio %5.1f%%  deflate %6.1f MB/s  plain %7.1f MB/s  GZ %7.1f MB/s\n", what,
                100.0 * static_cast<double>(wire) / static_cast<double>(all.size()), all.size() / deflate / 1e6,
                bench.Bytes / plain / 1e6, bench.Bytes / compressed / 1e6);
  }
  return 0;
}
