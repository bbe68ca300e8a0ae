// Message base benchmark on generated echomail: append N messages (default
// 100,000; bodies with a median of about 1.5 KB, some up to 20 KB) to one area
// in one Flush, reopen the area, read all headers, read and decompress every
// body, purge half and compact. Prints messages/s and MB/s per step, the
// memory of the open area and the peak memory, and the time of a plain
// sequential read of the same files for comparison.
// Usage: msgbase_bench [MESSAGES] [DIRECTORY]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Processor time of the process so far: on a busy machine the wall clock
// also counts the time other programs had the processor.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall and processor time since its creation.
struct TTimer {
  Clock::time_point wall = Clock::now();
  double cpu = CpuSeconds();
  double Wall() const { return Seconds(wall); }
  double Cpu() const { return CpuSeconds() - cpu; }
};

// Bytes the allocator has handed out and not got back.
size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One line per step: wall time and rates, then processor time and rate.
void Report(const char* step, double seconds, double cpu, size_t messages, double bytes) {
  std::printf("%-36s %8.3f s %10.0f msg/s %8.1f MB/s | cpu %7.3f s %10.0f msg/s\n", step, seconds,
              messages / seconds, bytes / 1e6 / seconds, cpu, messages / cpu);
}
void Report(const char* step, const TTimer& timer, size_t messages, double bytes) {
  Report(step, timer.Wall(), timer.Cpu(), messages, bytes);
}

// Echomail as a tosser stores it: packed header, date, names, subject, AREA
// line, kludges, paragraphs of words with some quoting, tear, origin, SEEN-BY.
class TMailGenerator {
public:
  explicit TMailGenerator(unsigned seed) : rng_(seed) {
    const char* words[] = {"the",    "point",  "node",   "mail",   "echo",  "packet", "message", "system",
                           "modem",  "binkp",  "uplink", "sysop",  "area",  "file",   "request", "nodelist",
                           "zone",   "net",    "about",  "would",  "there", "which",  "their",   "really",
                           "think",  "yesterday", "computer", "software", "problem", "working", "because", "Fido"};
    for (const char* w : words) words_.push_back(w);
  }

  std::string Next(int id) {
    std::lognormal_distribution<double> size(std::log(1500.0), 0.75);
    size_t target = std::clamp<size_t>(static_cast<size_t>(size(rng_)), 200, 20000);
    std::string b = {2, 0, 1, 0, 10, 0, 0x7B, 0, static_cast<char>(0xD2), 0x04, 0, 0, 0, 0};
    std::string date = "05 Jan 24  23:59:01";
    date.resize(20, '\0');
    b += date + "All" + '\0' + "Sender " + std::to_string(id % 997) + '\0' + "Subject " + std::to_string(id / 7) + '\0';
    b += "AREA:BENCH.ECHO\r\x01MSGID: 2:5020/1 " + Hex(static_cast<uint32_t>(id) * 2654435761u) + "\r";
    if (id % 3) b += "\x01REPLY: 2:5020/2 " + Hex(static_cast<uint32_t>(id - 1) * 2654435761u) + "\r";
    b += "\x01TZUTC: 0100\r\x01" "CHRS: CP866 2\r";
    while (b.size() < target) {
      std::string line = rng_() % 5 == 0 ? " XY> " : "";
      while (line.size() < 60) line += words_[rng_() % words_.size()] + " ";
      b += line + "\r";
      if (rng_() % 6 == 0) b += "\r";
    }
    b += "--- Harbinet 411.1\r * Origin: A benchmark point (2:5020/1.1)\rSEEN-BY: 5020/1 2 3 4\r";
    b += '\0';
    return b;
  }

private:
  static std::string Hex(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
  }

  std::mt19937 rng_;
  std::vector<std::string> words_;
};

double ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  double total = 0;
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) total += static_cast<double>(in.gcount());
  return total;
}
}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  std::string pattern = (dir / "harbinet-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path work = pattern;
  const std::filesystem::path base = work / "bench";

  TMailGenerator generator(42);
  std::vector<std::unique_ptr<TMail>> mails;
  mails.reserve(static_cast<size_t>(count));
  double storedBytes = 0;
  std::vector<size_t> sizes;
  for (int i = 0; i < count; ++i) {
    mails.push_back(std::make_unique<TMail>(generator.Next(i), TMailHeader{}));
    mails.back()->ParseIds();
    mails.back()->Header.Status = MailStatus::Unread;
    sizes.push_back(mails.back()->Bytes().size());
    storedBytes += static_cast<double>(sizes.back());
  }
  std::sort(sizes.begin(), sizes.end());
  std::printf("%d messages, %.1f MB stored bytes, median %zu bytes, largest %zu bytes\n", count, storedBytes / 1e6,
              sizes[sizes.size() / 2], sizes.back());

  int status = 0;
  {
    TArea area("BENCH.ECHO", base, true);
    TTimer timer;
    for (auto& mail : mails) area.AddMessage(std::move(mail));
    double queued = timer.Wall(), queuedCpu = timer.Cpu();
    mails.clear();
    bool flushed = area.Flush(true);
    double total = timer.Wall(), totalCpu = timer.Cpu();
    if (!flushed) {
      std::fprintf(stderr, "Flush failed\n");
      status = 1;
    }
    Report("AddMessage (queue)", queued, queuedCpu, static_cast<size_t>(count), storedBytes);
    Report("Flush", total - queued, totalCpu - queuedCpu, static_cast<size_t>(count), storedBytes);
    Report("AddMessage + Flush", total, totalCpu, static_cast<size_t>(count), storedBytes);
  }
  double indexSize = static_cast<double>(std::filesystem::file_size(base.string() + ".PackedIndex"));
  double bodySize = static_cast<double>(std::filesystem::file_size(base.string() + ".PackedBody"));
  std::printf("files: index %.1f MB, body %.1f MB (%.0f%% of the stored bytes)\n", indexSize / 1e6, bodySize / 1e6,
              100 * bodySize / storedBytes);

  // The limit: reading the same files sequentially, without decoding.
  TTimer plainTimer;
  double plain = ReadWholeFile(base.string() + ".PackedIndex") + ReadWholeFile(base.string() + ".PackedBody");
  Report("plain sequential read of both files", plainTimer, static_cast<size_t>(count), plain);

  TArea area("BENCH.ECHO", base, true);
  size_t before = HeapInUse();
  TTimer start;
  if (!area.Open()) {
    std::fprintf(stderr, "Open failed\n");
    return 1;
  }
  Report("Open (load index)", start, static_cast<size_t>(count), indexSize);
  std::printf("memory of the open area: %.1f MB (index records %.1f MB)\n", static_cast<double>(HeapInUse() - before) / 1048576.0,
              count * 256 / 1048576.0);

  start = TTimer();
  uint64_t checksum = 0;
  for (int i = 0; i < area.Count(); ++i) checksum += area.GetEntry(i).MsgIdKey;
  Report("GetEntry, all headers", start, static_cast<size_t>(count), count * 256.0);

  start = TTimer();
  size_t unreadable = 0;
  for (int i = 0; i < area.Count(); ++i) {
    std::unique_ptr<TMail> mail = area.ReadMessage(i);
    if (mail->Header.BodyPos < 0) ++unreadable;
    checksum += mail->Bytes().size();
  }
  Report("ReadMessage, every body", start, static_cast<size_t>(count), storedBytes);
  if (unreadable > 0) {
    std::fprintf(stderr, "%zu messages unreadable\n", unreadable);
    status = 1;
  }

  start = TTimer();
  int found = 0;
  for (int i = 0; i < area.Count(); ++i) found += area.FindByMsgIdKey(area.GetEntry(i).ReplyKey) >= 0;
  Report("FindByMsgIdKey, every reply", start, static_cast<size_t>(count), 0);

  start = TTimer();
  for (int i = 0; i < area.Count(); i += 2) area.MarkDeleted(i);
  area.Purge();
  area.Close();
  Report("Purge half and write the index", start, static_cast<size_t>(count), 0);

  area.LockWait(true);
  start = TTimer();
  bool compacted = area.CompactBody();
  Report("CompactBody (half the messages)", start, static_cast<size_t>(count / 2), bodySize / 2);
  area.Unlock();
  if (!compacted) {
    std::fprintf(stderr, "CompactBody failed\n");
    status = 1;
  }
  std::printf("body after compaction: %.1f MB\n", std::filesystem::file_size(base.string() + ".PackedBody") / 1e6);

  std::printf("peak memory: %.1f MB; found %d replies; checksum %llu\n", PeakKb() / 1024.0, found,
              static_cast<unsigned long long>(checksum));

  std::filesystem::remove_all(work);
  return status;
}
