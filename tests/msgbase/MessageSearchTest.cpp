// The message search over areas: its criteria on decoded texts, the shared
// lock it takes batch by batch, stopping, busy areas, and finding a hit's
// message again after the area changed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "AreaTestSupport.h"
#include "core/Crc32.h"
#include "core/LittleEndian.h"
#include "core/TextHelpers.h"
#include "msgbase/search/MessageSearch.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/text/Charset.h"

namespace {
// One test message: sender, subject and text as UTF-16, the charset they are encoded into when
// stored, and the header status bits, which default to none.
struct TSample {
  uint8_t charset;
  std::u16string from, subject, text;
  uint16_t status = 0;
};

// A message in `charset` (named by its CHRS kludge) with a MSGID of its own.
std::unique_ptr<TMail> SampleMail(const TSample& s, int serial) {
  // The MSGID serial is 10000000 plus `serial`, so messages given different serials never share a
  // MSGID; the CHRS kludge is added only when the charset has a name.
  const std::string kludges = "\x01MSGID: 2:5020/1 " + std::to_string(10000000 + serial) + "\r" +
                              (CharsetName(s.charset).empty() ? "" : "\x01" "CHRS: " + CharsetName(s.charset) + "\r");
  // Only the kludges stay ASCII: text, sender and subject are stored in the sample's charset, so a
  // match against a UTF-16 criterion needs the search to decode them first.
  auto mail = std::make_unique<TMail>(StoredBytes(kludges + EncodeCharset(s.text, s.charset), "05 Jan 99  23:59:01",
                                                  "All", EncodeCharset(s.from, s.charset),
                                                  EncodeCharset(s.subject, s.charset)),
                                      TMailHeader{});
  mail->ParseIds();
  mail->RefreshNames();
  // Set after the mail is built, so the sample's flags replace whatever the header held.
  mail->Header.Status = s.status;
  return mail;
}

// Adds the samples in order, so in an empty area sample i lands at index i, then writes them all
// with one Flush(false); as a void helper, a failed ASSERT_TRUE returns only from this helper, not
// from the calling test.
void Fill(TArea& area, const std::vector<TSample>& samples, int firstSerial = 0) {
  for (size_t i = 0; i < samples.size(); ++i) area.AddMessage(SampleMail(samples[i], firstSerial + static_cast<int>(i)));
  ASSERT_TRUE(area.Flush(false));
}

// Collects hits and progress reports in the order the callbacks deliver them; End is overwritten
// by the search's result.
struct TFound {
  std::vector<TSearchHit> Hits;
  std::vector<TSearchProgress> Steps;
  TSearchEnd End = TSearchEnd::Finished;

  std::vector<std::string> Subjects() const {
    std::vector<std::string> subjects;
    for (const TSearchHit& hit : Hits) subjects.push_back(Utf16ToUtf8(hit.Subject));
    return subjects;
  }
  // True when any progress report gave `state` for the area of that name, e.g. Skipped for a
  // separator or Busy for a held area.
  bool Saw(TSearchAreaState state, const std::string& area) const {
    for (const TSearchProgress& step : Steps)
      if (step.State == state && step.Area->Name() == area) return true;
    return false;
  }
};

// Runs SearchAreas with callbacks that record into a TFound; without a caller's stop_source the
// token is never stopped.
TFound Search(std::vector<TArea*> areas, const TSearchRequest& request, TSearchOptions options = {},
              std::stop_source stop = {}) {
  TFound found;
  found.End = SearchAreas(areas, request, options, stop.get_token(),
                          {[&](TSearchHit&& hit) { found.Hits.push_back(std::move(hit)); },
                           [&](const TSearchProgress& p) { found.Steps.push_back(p); }});
  return found;
}

// A case-insensitive text criterion unless `caseSensitive` is set.
TSearchRequest TextRequest(std::u16string text, bool caseSensitive = false) {
  TSearchRequest r;
  r.ApplyText = true;
  r.Text = {caseSensitive, std::move(text), true};
  return r;
}

// Five messages in four charsets, indexes 0 to 4 once filled: "журнал" occurs in 0 (upper case)
// and 1, "übersicht" in any case in 2 and 3, and 1 and 3 carry Unread.
const std::vector<TSample> Mixed = {
    {meUTF8, u"Ivan Petrov", u"utf8 cyrillic", u"Привет из Москвы, ЖУРНАЛ"},
    {meCP866, u"Пётр Сидоров", u"cp866 cyrillic", u"привет из Питера, журнал", MailStatus::Unread},
    {meLatin1, u"Jürgen Müller", u"latin1 german", u"Grüße aus München, ÜBERSICHT"},
    {meIBMPC, u"Ann Example", u"ibmpc german", u"Straße der übersicht", MailStatus::Unread | MailStatus::ToUser},
    {meUTF8, u"Bob Sample", u"plain", u"nothing special here"},
};
}  // namespace

TEST(MessageSearch, CriteriaOnDecodedTexts) {
  TTempDir dir;
  TArea area("MIXED", dir.Path() / "MIXED", true);
  Fill(area, Mixed);
  // Builds a request from a default one changed by the given lambda.
  auto request = [](auto change) {
    TSearchRequest r;
    change(r);
    return r;
  };
  struct Case {
    const char* what;
    TSearchRequest request;
    std::vector<std::string> subjects;
  } cases[] = {
      {"a Cyrillic word in UTF-8 and in CP866, any case", TextRequest(u"ПРИВЕТ журнал"),
       {"utf8 cyrillic", "cp866 cyrillic"}},
      {"Ü finds ü in Latin-1 and in CP437", TextRequest(u"Übersicht"), {"latin1 german", "ibmpc german"}},
      {"sharp s equals ss", TextRequest(u"STRASSE"), {"ibmpc german"}},
      {"with case only the exact form", TextRequest(u"ÜBERSICHT", true), {"latin1 german"}},
      {"every word must occur", TextRequest(u"Grüße Питера"), {}},
      {"a sender decoded from CP866", request([](TSearchRequest& r) {
         // The lower-case "пётр" must match the CP866 sender "Пётр Сидоров" after decoding.
         r.ApplySender = true;
         r.Origin.Text = u"пётр";
       }),
       {"cp866 cyrillic"}},
      {"a flag and the text together", request([](TSearchRequest& r) {
         r = TextRequest(u"übersicht");
         // Mask and value both ToUser require the flag to be set: message 2 has the text but not
         // the flag, so only message 3 passes.
         r.FlagMask = r.FlagValues = MailStatus::ToUser;
       }),
       {"ibmpc german"}},
      {"read messages only: Unread tested and clear", request([](TSearchRequest& r) {
         // With Unread in the mask and FlagValues left untouched, only messages whose Unread bit
         // is clear pass: indexes 0, 2 and 4.
         r.FlagMask = MailStatus::Unread;
       }),
       {"utf8 cyrillic", "latin1 german", "plain"}},
      {"a request that tests nothing finds nothing", TSearchRequest{}, {}},
  };
  // Each case searches the same area again; the expected subjects are in index order, as the hits
  // arrive.
  for (const Case& c : cases) {
    const TFound found = Search({&area}, c.request);
    EXPECT_EQ(found.Subjects(), c.subjects) << c.what;
    EXPECT_EQ(found.End, TSearchEnd::Finished) << c.what;
  }
}

TEST(MessageSearch, HitsNameAreaIndexAndDecodedHeader) {
  TTempDir dir;
  TArea first("FIRST", dir.Path() / "FIRST", true), second("SECOND", dir.Path() / "SECOND", true);
  Fill(first, Mixed);
  // Serials from 100 keep SECOND's MSGIDs apart from FIRST's.
  Fill(second, Mixed, 100);
  TAreaSettings separatorSettings;
  separatorSettings.Type = AreaType::Separator;
  // A separator area is reported Skipped and never reaches Locking, so the search takes no lock on
  // it.
  TArea separator("!SEP!", dir.Path() / "Separator");
  separator.SetSettings(separatorSettings);
  const TFound found = Search({&first, &separator, &second}, TextRequest(u"журнал"));
  // Two hits per real area, in the order the areas were given: hits 0 and 1 from FIRST, hits 2 and
  // 3 from SECOND; hit 1 is the CP866 message at index 1.
  ASSERT_EQ(found.Hits.size(), 4u);
  EXPECT_EQ(found.Hits[1].AreaName, "FIRST");
  EXPECT_EQ(found.Hits[1].Index, 1);
  EXPECT_EQ(Utf16ToUtf8(found.Hits[1].From), "Пётр Сидоров");
  EXPECT_EQ(found.Hits[3].AreaName, "SECOND");
  EXPECT_TRUE(found.Saw(TSearchAreaState::Skipped, "!SEP!"));
  EXPECT_FALSE(found.Saw(TSearchAreaState::Locking, "!SEP!"));
  EXPECT_TRUE(found.Saw(TSearchAreaState::Finished, "SECOND"));
  // The limit ends the search at that many hits.
  TSearchOptions limited;
  // Four hits are possible, so a limit of 3 cuts the search short and reports LimitReached instead
  // of Finished.
  limited.Limit = 3;
  const TFound three = Search({&first, &second}, TextRequest(u"журнал"), limited);
  EXPECT_EQ(three.Hits.size(), 3u);
  EXPECT_EQ(three.End, TSearchEnd::LimitReached);
}

TEST(MessageSearch, AWriterGetsTheAreaWhileASearchRuns) {
  TTempDir dir;
  TArea area("BIG", dir.Path() / "BIG", true);
  // All 400 messages contain "needle", so every record read yields a hit.
  std::vector<TSample> many(400, TSample{meUTF8, u"Ann", u"needle", u"a needle in the haystack"});
  Fill(area, many);
  TSearchOptions options;
  // Ten records per batch: the writer below can only get its exclusive lock if the search lets go
  // of the area between batches.
  options.BatchRecords = 10;
  std::atomic<bool> writerDone = false, searchDone = false, writerFirst = false;
  std::jthread writer;
  std::atomic<int> hits = 0;
  std::stop_source stop;
  std::thread search([&] {
    SearchAreas(std::vector<TArea*>{&area}, TextRequest(u"needle"), options, stop.get_token(),
                {[&](TSearchHit&&) {
                   // At the 20th hit a writer thread starts and waits up to 20 seconds for the
                   // exclusive lock.
                   if (++hits == 20)
                     writer = std::jthread([&] {
                       // An import: the exclusive lock, a new message, a flush.
                       TAreaLockGuard lock(area, true, std::chrono::seconds(20));
                       ASSERT_TRUE(lock.OwnsLock());
                       // True only if the search had not yet returned when the writer held the
                       // lock, i.e. the writer did not have to wait for the whole search.
                       writerFirst = !searchDone;
                       // Serial 999 keeps this message's MSGID apart from those of the 400 filled
                       // ones.
                       area.AddMessage(SampleMail({meUTF8, u"Bob", u"tossed", u"another needle"}, 999));
                       ASSERT_TRUE(area.Flush(true));
                       writerDone = true;
                     });
                   // A slow consumer keeps the search going far longer than one batch.
                   std::this_thread::sleep_for(std::chrono::milliseconds(2));
                 },
                 {}});
    searchDone = true;
  });
  search.join();
  // The writer is joined only after the search thread, so writerDone and writerFirst are read once
  // both threads have ended.
  if (writer.joinable()) writer.join();
  EXPECT_TRUE(writerDone);
  EXPECT_TRUE(writerFirst) << "the writer waited for the whole search";
  // The message stored meanwhile was searched too.
  EXPECT_EQ(hits, 401);
}

TEST(MessageSearch, AStopEndsTheSearchAtOnce) {
  TTempDir dir;
  TArea area("STOP", dir.Path() / "STOP", true);
  Fill(area, std::vector<TSample>(50, TSample{meUTF8, u"Ann", u"s", u"word"}));
  std::stop_source stop;
  int hits = 0;
  // The area is listed twice; one stop after the first hit must end the whole search, so the
  // second pass never runs and only one hit arrives.
  const TSearchEnd end = SearchAreas(std::vector<TArea*>{&area, &area}, TextRequest(u"word"), {}, stop.get_token(),
                                     {[&](TSearchHit&&) {
                                        ++hits;
                                        stop.request_stop();
                                      },
                                      {}});
  EXPECT_EQ(end, TSearchEnd::Stopped);
  EXPECT_EQ(hits, 1);
  // A stopped search leaves the area neither locked nor open.
  EXPECT_FALSE(area.Lock().IsLocked());
  EXPECT_FALSE(area.IsOpen());
  // A stop while waiting for a held area ends the wait.
  TAreaLockGuard held(area, true);
  std::stop_source later;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    later.request_stop();
  });
  TSearchOptions patient;
  // The 30 second deadline is far above the stopper's 50 ms, so a Stopped result within 10 seconds
  // can only come from the stop ending the wait.
  patient.LockDeadline = std::chrono::seconds(30);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Search({&area}, TextRequest(u"word"), patient, later).End, TSearchEnd::Stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(MessageSearch, ABusyAreaIsReportedAndTheOthersSearched) {
  TTempDir dir;
  TArea busy("BUSY", dir.Path() / "BUSY", true), free("FREE", dir.Path() / "FREE", true);
  Fill(busy, Mixed);
  Fill(free, Mixed, 100);
  // BUSY stays held while the search's 50 ms lock deadline runs out.
  TAreaLockGuard held(busy, true);
  TSearchOptions options;
  options.LockDeadline = std::chrono::milliseconds(50);
  const TFound found = Search({&busy, &free}, TextRequest(u"журнал"), options);
  EXPECT_TRUE(found.Saw(TSearchAreaState::Busy, "BUSY"));
  // Only FREE's two messages can match, so the first hit is from FREE.
  ASSERT_EQ(found.Hits.size(), 2u);
  EXPECT_EQ(found.Hits[0].AreaName, "FREE");
}

TEST(MessageSearch, AHitFindsItsMessageAfterDeletesOrKnowsItIsGone) {
  TTempDir dir;
  TArea area("KEYS", dir.Path() / "KEYS", true);
  Fill(area, Mixed);
  const TFound found = Search({&area}, TextRequest(u"übersicht"));
  ASSERT_EQ(found.Hits.size(), 2u);
  // Copies of the hits: latin1 is index 2, ibmpc index 3.
  const TSearchHit latin1 = found.Hits[0], ibmpc = found.Hits[1];
  ASSERT_EQ(ibmpc.Index, 3);
  // Each removal takes the exclusive lock, marks the message and purges it, so every later message
  // moves down one index.
  auto remove = [&](int index) {
    TAreaLockGuard lock(area, true);
    area.MarkDeleted(index);
    area.Purge();
  };
  TOpenArea open(area);
  remove(0);  // a message before both hits
  // With message 0 gone, ibmpc moved from 3 to 2 and is found there through its key even though
  // its stored index is now stale.
  EXPECT_EQ(FindMessage(area, ibmpc.Key, ibmpc.Index), 2);
  EXPECT_EQ(Utf16ToUtf8(DecodeCharset(area.GetEntry(2).Subject.View(), meIBMPC)), "ibmpc german");
  remove(1);  // the Latin-1 hit itself, now at index 1
  // The Latin-1 message itself is purged, so its key finds nothing; ibmpc, now at 1, sits at
  // latin1's old index 2 minus one, while that old index 2 holds no message of its key.
  EXPECT_EQ(FindMessage(area, latin1.Key, latin1.Index), -1);
  // Its old index now holds another message, which is not taken for it.
  EXPECT_EQ(FindMessage(area, ibmpc.Key, ibmpc.Index), 1);
}

// A message whose block is damaged is searched as the area shows it: the
// replacement message saying so, never the damaged bytes, whether its CRC
// fails or its chunks do not decompress.
TEST(MessageSearch, ADamagedMessageIsSearchedAsTheAreaShowsIt) {
  // Each case damages the body file in place at the start of a message's block: the first flips a
  // bit of the stored CRC at offset 8.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>& file, size_t block)> damage;
  } cases[] = {
      {"a CRC that does not fit", [](std::vector<uint8_t>& file, size_t block) { file[block + 8] ^= 0x01; }},
      {"a chunk that does not decompress",
       [](std::vector<uint8_t>& file, size_t block) {
         // Corrupts a payload byte, then stores a CRC recomputed over the payload length read from
         // offset 4, so the CRC check passes and only decompression fails.
         file[block + BodyBlockHeaderSize + 2] = 0x13;
         const uint32_t length = GetLE32(file.data() + block + 4);
         PutLE32(file.data() + block + 8, Crc32(file.data() + block + BodyBlockHeaderSize, length));
       }},
  };
  for (const Case& c : cases) {
    TTempDir dir;
    TArea area("DAMAGED", dir.Path() / "DAMAGED", true);
    Fill(area, Mixed);
    {
      TOpenArea open(area);
      const std::filesystem::path body = area.FilePath(".PackedBody");
      std::vector<uint8_t> file = FileBytes(body);
      // The damage hits message 1, the CP866 message whose text contains "журнал".
      c.damage(file, static_cast<size_t>(area.GetEntry(1).BodyPos));
      WriteBytes(body, file);
    }
    TLogCapture log;
    // Intact, messages 0 and 1 would both match; with 1 damaged only message 0 does.
    const TFound cyrillic = Search({&area}, TextRequest(u"журнал"));
    ASSERT_EQ(cyrillic.Hits.size(), 1u) << c.what;
    EXPECT_EQ(cyrillic.Hits[0].Index, 0) << c.what;
    // Message 1 is now matched by the replacement text, while its subject still comes from its
    // index record.
    const TFound replacement = Search({&area}, TextRequest(u"INVALID DATA"));
    ASSERT_EQ(replacement.Hits.size(), 1u) << c.what;
    EXPECT_EQ(replacement.Hits[0].Index, 1) << c.what;
    EXPECT_EQ(Utf16ToUtf8(replacement.Hits[0].Subject), "cp866 cyrillic") << "the hit names the message as listed";
  }
}
