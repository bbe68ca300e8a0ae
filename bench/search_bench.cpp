// Message search benchmark: N messages (default 500,000; bodies of about
// 600 bytes in UTF-8, CP866, Latin-1 and CP437, one area per character set)
// searched for a word in their bodies, beside `grep -c` over the same
// messages exported decoded to one UTF-8 text file, the limit of a search
// that does not also decompress and decode; then a header-only search
// (sender and subject) of all messages. Prints the times, the hits of both
// (they must agree) and the search process's peak memory.
// Usage: search_bench [MESSAGES] [DIRECTORY]
// The messages are made once in DIRECTORY/harbinet-search-bench-N and kept.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/TextHelpers.h"
#include "msgbase/model/Mail.h"
#include "msgbase/search/MessageSearch.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetNames.h"

namespace fs = std::filesystem;

namespace {
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct TScript {
  const char* Area;
  uint8_t Charset;
  std::vector<std::u16string> Words;
};

const TScript Scripts[] = {
    {"RU.UTF8", meUTF8, {u"привет", u"сеть", u"узел", u"почта", u"эхо", u"пакет", u"система", u"зона"}},
    {"RU.CP866", meCP866, {u"привет", u"сеть", u"узел", u"почта", u"эхо", u"пакет", u"система", u"зона"}},
    {"DE.LATIN1", meLatin1, {u"Grüße", u"Straße", u"Knoten", u"Netz", u"Übersicht", u"Nachricht", u"Zone", u"Paket"}},
    {"US.CP437", meIBMPC, {u"the", u"point", u"node", u"mail", u"echo", u"packet", u"message", u"system"}},
};
constexpr const char16_t* Needle = u"Zeitreise";  // in one message of a hundred

std::u16string Body(const TScript& script, int id, std::mt19937& rng) {
  std::u16string text;
  const size_t size = 400 + rng() % 400;
  const bool needle = id % 100 == 7;
  while (text.size() < size) {
    std::u16string line;
    while (line.size() < 60) line += script.Words[rng() % script.Words.size()] + u" ";
    if (needle && text.size() > size / 2 && text.find(Needle) == std::u16string::npos) line += std::u16string(Needle) + u" ";
    text += line + u"\r";
  }
  return text;
}

std::unique_ptr<TMail> StoredMail(const TScript& script, int id, const std::u16string& body) {
  std::string b = {2, 0, 1, 0, 10, 0, 0x7B, 0, static_cast<char>(0xD2), 0x04, 0, 0, 0, 0};
  std::string date = "05 Jan 24  23:59:01";
  date.resize(20, '\0');
  b += date + "All" + '\0' + "Sender " + std::to_string(id % 997) + '\0' + "Subject " + std::to_string(id) + '\0';
  b += "AREA:" + std::string(script.Area) + "\r\x01MSGID: 2:5020/1 " + std::to_string(id) + "\r\x01" "CHRS: " +
       CharsetName(script.Charset) + "\r" + EncodeCharset(body, script.Charset) + '\0';
  auto mail = std::make_unique<TMail>(b, TMailHeader{});
  mail->ParseIds();
  mail->RefreshNames();
  return mail;
}

// The areas and the exported text file, made once.
void Generate(const fs::path& work, int count) {
  fs::create_directories(work);
  std::ofstream text(work / "messages.txt", std::ios::binary);
  std::mt19937 rng(42);
  const int perArea = count / static_cast<int>(std::size(Scripts));
  for (const TScript& script : Scripts) {
    TArea area(script.Area, work / script.Area, true);
    for (int i = 0; i < perArea; ++i) {
      const int id = static_cast<int>(&script - Scripts) * perArea + i;
      const std::u16string body = Body(script, id, rng);
      text << "From: Sender " << id % 997 << "\nSubject: Subject " << id << "\n";
      std::u16string lines = body;
      for (char16_t& c : lines)
        if (c == u'\r') c = u'\n';
      text << Utf16ToUtf8(lines) << "\n";
      area.AddMessage(StoredMail(script, id, body));
      if (i % 20000 == 19999 && !area.Flush(false)) std::exit(1);
    }
    if (!area.Flush(false)) std::exit(1);
  }
  std::ofstream(work / "done") << count << "\n";
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// grep's time and its count (one line per hit: the needle is once in a message).
std::pair<double, long> Grep(const fs::path& file, const char* flags) {
  const std::string command = std::string("grep ") + flags + " Zeitreise '" + file.string() + "'";
  const auto start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  long hits = -1;
  if (pipe) {
    if (std::fscanf(pipe, "%ld", &hits) != 1) hits = -1;
    pclose(pipe);
  }
  return {Since(start), hits};
}

int Search(const fs::path& work) {
  std::vector<std::unique_ptr<TArea>> areas;
  std::vector<TArea*> pointers;
  for (const TScript& script : Scripts) {
    areas.push_back(std::make_unique<TArea>(script.Area, work / script.Area, true));
    pointers.push_back(areas.back().get());
  }
  // The desktop program holds its areas' indexes in memory while it runs;
  // opening them is timed apart.
  const auto openStart = Clock::now();
  std::vector<std::unique_ptr<TOpenArea>> open;
  int messages = 0;
  for (TArea* area : pointers) {
    open.push_back(std::make_unique<TOpenArea>(*area));
    messages += area->Count();
  }
  const double openSeconds = Since(openStart);
  const long afterOpen = PeakKilobytes();

  auto run = [&](const TSearchRequest& request, long& hits) {
    hits = 0;
    const auto start = Clock::now();
    SearchAreas(pointers, request, {}, {}, {[&](TSearchHit&&) { ++hits; }, {}});
    return Since(start);
  };
  TSearchRequest body;
  body.ApplyText = true;
  body.Text.Text = Needle;
  long bodyHits = 0;
  const double bodySeconds = run(body, bodyHits);
  TSearchRequest header;
  header.ApplySender = header.ApplySubject = true;
  header.Origin.Text = u"sender 12";
  header.Subject.Text = u"subject";
  long headerHits = 0;
  const double headerSeconds = run(header, headerHits);
  const auto [grepSeconds, grepHits] = Grep(work / "messages.txt", "-c");
  const auto [grepiSeconds, grepiHits] = Grep(work / "messages.txt", "-ci");

  std::printf("message search over %d messages (%.0f MB of text)\n", messages,
              static_cast<double>(fs::file_size(work / "messages.txt")) / 1e6);
  std::printf("  %-34s %7.3f s\n", "opening the areas (indexes)", openSeconds);
  std::printf("  %-34s %7.3f s  %6ld hits\n", "body search, case folded", bodySeconds, bodyHits);
  std::printf("  %-34s %7.3f s  %6ld hits  (%.2fx)\n", "grep -c over the exported text", grepSeconds, grepHits,
              bodySeconds / grepSeconds);
  std::printf("  %-34s %7.3f s  %6ld hits  (%.2fx)\n", "grep -ci over the exported text", grepiSeconds, grepiHits,
              bodySeconds / grepiSeconds);
  std::printf("  %-34s %7.3f s  %6ld hits\n", "header-only search (sender, subject)", headerSeconds, headerHits);
  std::printf("  peak memory: %.1f MB with the indexes open, %.1f MB after the searches\n", afterOpen / 1024.0,
              PeakKilobytes() / 1024.0);
  return bodyHits == grepHits ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--search") return Search(argv[2]);
  const int count = argc > 1 ? std::atoi(argv[1]) : 500000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  const fs::path work = dir / ("harbinet-search-bench-" + std::to_string(count));
  if (!fs::exists(work / "done")) {
    std::printf("making %d messages in %s ...\n", count, work.c_str());
    std::fflush(stdout);
    Generate(work, count);
  }
  // A fresh process, so its peak memory is the search's own.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  execl(self.c_str(), self.c_str(), "--search", work.c_str(), static_cast<char*>(nullptr));
  std::perror("exec");
  return 1;
}
