// Nodelist benchmark on one generated list of 40,000 entries in its real
// shape, side by side with the peers on the same files:
//   compile: our whole index (nine files), in process and as users run it
//            ("harbinet nodelist compile", with its peak memory and page
//            faults), against crashlist (address index only) and ifcico's
//            ifindex
//   patch:   our difference file application against nlpatch
//   lookup:  10,000 addresses through one reader (and, given the program,
//            one "harbinet nodelist lookup -") against one peer process per
//            lookup (crashgetnode, nlookup; measured on 200, scaled up)
// Each of ours and of the peers' single runs is the best of five.
// Usage: nodelist_bench [PATH_TO_HARBINET] [ENTRIES]   (default: the built
// program, 40,000 entries)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tests/nodelist/NodelistFixtures.h"
#include "ProgramRun.h"
#include "core/AtomicFile.h"
#include "nodelist/ListInput.h"
#include "nodelist/NodeDiff.h"
#include "nodelist/NodeListProcessor.h"
#include "nodelist/NodelistLookup.h"

namespace fs = std::filesystem;

namespace {
double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of five runs: the machine's other work only ever adds time.
double Best(const std::function<void()>& work) {
  double best = Seconds(work);
  for (int i = 1; i < 5; ++i) best = std::min(best, Seconds(work));
  return best;
}

// Runs a program (stdout to /dev/null, stdin from `input`); false when it
// is missing or fails.
bool Run(const std::vector<std::string>& argv, const fs::path& cwd = {}, const fs::path& input = "/dev/null") {
  return RunMeasured(argv, cwd, input).Ran;
}

void Row(const char* what, const char* who, double seconds, bool ran = true) {
  if (ran)
    std::printf("  %-28s %-28s %9.3f s\n", what, who, seconds);
  else
    std::printf("  %-28s %-28s %11s\n", what, who, "(missing)");
}

// A program's best of five runs, with the memory it took.
void ProgramRow(const char* what, const char* who, const TProgramRun& run) {
  if (run.Ran)
    std::printf("  %-28s %-28s %9.3f s  peak %6ld KB, %5ld page faults\n", what, who, run.Seconds, run.PeakKb,
                run.MinorFaults);
  else
    std::printf("  %-28s %-28s %11s\n", what, who, "(missing or failed)");
}
}  // namespace

int main(int argc, char** argv) {
  const std::string harbinet = argc > 1 ? argv[1] : HARBINET_BINARY;
  const int entries = argc > 2 ? std::atoi(argv[2]) : 40000;
  std::string pattern = (fs::temp_directory_path() / "nodelist-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path lists = dir / "lists", index = dir / "HBNL", peers = dir / "peers";
  for (const fs::path& d : {lists, index, peers}) fs::create_directories(d);

  const TListWeek week = RealShapedWeek(entries);
  WriteFileAtomically(lists / "NODELIST.001", week.Old);
  WriteFileAtomically(lists / "NODEDIFF.008", week.Diff);
  WriteFileAtomically(peers / "NODELIST", week.Old);
  WriteFileAtomically(peers / "cmnodelist.prefs", "NODELIST 1\n");
  const std::string cfg = (peers / "cfg").string();
  WriteFileAtomically(cfg, "logfile " + (peers / "log").string() + "\ndebugfile " + (peers / "debug").string() +
                               "\naddress 2:5020/1042\noutbound " + (peers / "outb").string() + "\ninbound " +
                               (peers / "in").string() + "\nnodelist " + (peers / "NODELIST").string() + "\n");
  std::printf("nodelist_bench: %d entries, list %zu bytes, difference file %zu bytes\n", entries, week.Old.size(),
              week.Diff.size());

  std::printf("compile\n");
  TNodeListProcessor processor({{{"NODELIST", "NODEDIFF", 2}}, {}}, lists, index, nullptr);
  Row("all nine index files", "harbinet, in process", Best([&] { processor.Compile(); }));
  const fs::path home = dir / "home";
  fs::create_directories(home);
  ProgramRow("all nine index files", "harbinet nodelist compile",
             BestOf(5, {harbinet, "--home", home.string(), "nodelist", "compile", "--lists", lists.string(),
                        "NODELIST"}));
  ProgramRow("address index", "crashlist", BestOf(5, {"/usr/bin/crashlist", peers.string()}));
  bool ran = true;
  Row("nodelist index", "ifindex", Best([&] { ran = Run({"/usr/lib/ifmail/ifindex", "-I", cfg}); }), ran);

  std::printf("patch\n");
  Row("apply NODEDIFF.008", "harbinet", Best([&] {
        TFileLines oldList(lists / "NODELIST.001", TListLimits{}.MaxBytes);
        TFileLines diff(lists / "NODEDIFF.008", TListLimits{}.MaxBytes);
        TAtomicFile out(dir / "OURS.008");
        if (ApplyNodeDiff(oldList, diff, TListLimits{}.MaxBytes, [&](std::string_view b) { out.Write(b); }) ==
            TDiffStatus::Ok)
          out.Commit();
      }));
  WriteFileAtomically(peers / "NODELIST.001", week.Old);
  WriteFileAtomically(peers / "NODEDIFF.008", week.Diff);
  Row("apply NODEDIFF.008", "nlpatch", Best([&] {
        ran = Run({"/usr/lib/ifmail/nlpatch", "-I", cfg, (peers / "NODELIST.001").string(),
                   (peers / "NODEDIFF.008").string()});
      }),
      ran);

  // 10,000 addresses of the list, one in ten not listed.
  TNodelistLookup reader;
  reader.SetIndexDirectory(index);
  std::mt19937 random(42);
  std::vector<TFidoAddr> addresses;
  for (int i = 0; i < 10000; ++i) {
    TFidoAddr a = reader.AddressAt(static_cast<int>(random() % static_cast<unsigned>(reader.Count())));
    if (i % 10 == 0) a.Point = 77;
    addresses.push_back(a);
  }
  std::string input;
  for (TFidoAddr a : addresses) input += AddrToStr(a) + "\n";
  WriteFileAtomically(dir / "addresses.txt", input);

  std::printf("10,000 lookups\n");
  size_t found = 0;
  Row("one reader, in process", "harbinet", Best([&] {
        for (TFidoAddr a : addresses) {
          const int pos = reader.FindAddress(a);
          if (pos >= 0) found += reader.NameAt(pos).size() + reader.MiscAt(pos).size() + reader.SysopAt(pos).size();
        }
      }));
  Row("one process, lookup -", "harbinet nodelist lookup", Best([&] {
        ran = Run({harbinet, "--home", home.string(), "nodelist", "lookup", "-"}, {}, dir / "addresses.txt");
      }),
      ran);
  const int sample = 200;
  // An address that is not listed ends with status 1: every run counts.
  Row("a process per lookup (x50)", "harbinet nodelist lookup", 50 * Seconds([&] {
        for (int i = 0; i < sample; ++i)
          Run({harbinet, "--home", home.string(), "nodelist", "lookup", AddrToStr(addresses[i * 3 + 1])});
      }),
      ::access(harbinet.c_str(), X_OK) == 0);
  Row("a process per lookup (x50)", "crashgetnode", 50 * Seconds([&] {
        for (int i = 0; i < sample && ran; ++i)
          ran = Run({"/usr/bin/crashgetnode", AddrToStr(addresses[i * 3 + 1]), peers.string()}) || true;
      }),
      ::access("/usr/bin/crashgetnode", X_OK) == 0);
  Row("a process per lookup (x50)", "nlookup", 50 * Seconds([&] {
        for (int i = 0; i < sample; ++i)
          Run({"/usr/lib/ifmail/nlookup", "-I", cfg, AddrToStr(addresses[i * 3 + 1])});
      }),
      ::access("/usr/lib/ifmail/nlookup", X_OK) == 0);
  std::printf("(%zu bytes of texts read)\n", found);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
