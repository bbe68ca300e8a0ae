/*
 * Tests the duplicate checker, which gives each message a pair of 32-bit values (Key and a second
 * key, Check) and keeps them in a ring of DupeRingSize slots that lasts between runs in one file.
 * Key is a wrapping sum of four terms taken from the packed message, its origin and its MSGID,
 * chosen so that changes made in transit leave it unchanged. CheckAndAdd and CheckAndAddKey report
 * a known pair and otherwise store it in the slot after Last, overwriting the oldest once the ring
 * is full. The file is read when the checker is built and written by Save or the destructor. Files
 * of the earlier layout, without second keys, are read and their entries match on Key alone.
 */
#include "tosser/DupeChecker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "core/AtomicFile.h"
#include "core/Crc32.h"
#include "core/FidoAddr.h"
#include "core/LittleEndian.h"
#include "core/Log.h"
#include "msgbase/model/Mail.h"
#include "tosser/DupeTwin.h"
#include "tosser/PacketFixture.h"

namespace {

using dupetest::CollidingTwin;

// The default origin is the address in the MSGID of Echo, so the key's origin term and its MSGID
// term agree.
TMail MakeMail(const TPackedMsg& msg, const char* origin = "2:5020/1042.7") {
  TFidoAddr addr;
  StrToAddr(origin, addr);
  return dupetest::MailFrom(msg, addr);
}

// Keys of a message for the ring tests: the second key derived from the first.
TDupeKey K(uint32_t key) { return {key, ~key}; }

// A complete echomail with CR line ends, kludges, a tear line, an origin line, SEEN-BY and PATH,
// so each term of the key has input; the tests copy it and change one part at a time.
TPackedMsg Echo() {
  TPackedMsg m;
  m.To = "All";
  m.Subject = "Keys";
  m.Text =
      "AREA:FIDO.GER\r\x01MSGID: 2:5020/1042.7 1a2b3c4d\rHello\r\r--- test\r"
      " * Origin: Home (2:5020/1042.7)\rSEEN-BY: 5020/1042\r\x01PATH: 5020/1042\r";
  return m;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Captures log lines for the lifetime of the object.
class TLogCapture {
public:
  // Swaps in a sink that appends each line followed by a newline; the previous sink is kept so the
  // destructor can restore it.
  TLogCapture() {
    previous_ = SetLogSink([this](TLogLevel, const std::string& line) { lines_ += line + "\n"; });
  }
  ~TLogCapture() { SetLogSink(previous_); }
  const std::string& Lines() const { return lines_; }

private:
  TLogSink previous_;
  std::string lines_;
};

class DupeCheckerTest : public ::testing::Test {
protected:
  // Each test gets its own temporary directory, so every test starts with no dupe file unless it
  // writes one.
  std::filesystem::path File() const { return dir_.Path() / std::string(DupeFileName); }
  // A dupe file of the earlier layout, keys without second keys, with the
  // given count, last and slots 1.. as given.
  void WriteDupeFile(uint32_t count, uint32_t last, const std::vector<uint32_t>& slots) {
    // The buffer starts zeroed, so slots the caller leaves out read as key 0. Slot i, counted from
    // 1, sits at byte 8 + 4*i, after count at byte 0 and last at byte 4. The earlier layout has no
    // magic at the front.
    std::string bytes(OldDupeFileSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    PutLE32(p, count);
    PutLE32(p + 4, last);
    for (size_t i = 0; i < slots.size(); ++i) PutLE32(p + 8 + 4 * i, slots[i]);
    WriteBytes(File(), bytes);
  }
  TTempDir dir_;
};

// The first term is the CRC of the 40 bytes that follow the 14-byte fixed header of the packed
// message: the 20-byte date, then the three zero-terminated names of 4, 11 and 5 bytes. The serial
// "0000abcd" is added as the number 0xABCD. The sum wraps at 32 bits.
TEST(DupeKeyTest, KeyIsTheSumOfItsFourTerms) {
  TPackedMsg m = Echo();
  m.Text = "\r\n\rAREA:X\r\n\x01MSGID: 2:1/1 0000abcd\rline\r\n\nnext\rSEEN-BY: 1/1\rend";
  TMail mail = MakeMail(m, "2:1/1");
  std::string names = PackedBytes(m).substr(14, 20 + 4 + 11 + 5);
  // Lines at CR, one LF after a CR skipped, kludge, SEEN-BY and leading
  // empty lines left out, every kept line ending in CR.
  std::string plain = "AREA:X\rline\r\nnext\rend\r";
  uint32_t expected = Crc32(names.data(), names.size()) + AddrHash(TFidoAddr{2, 1, 1, 0}) + StrCrc32(plain) + 0xABCDu;
  EXPECT_EQ(TDupeChecker::DupeKey(mail).Key, expected);
}

// All these changes are to parts of the message that the key leaves out. Net, node, attribute and
// cost lie in the first 14 bytes, ahead of the hashed names. The extra SEEN-BY and PATH lines and
// their CRLF endings are dropped when the plain text is built.
TEST(DupeKeyTest, ChangesMadeInTransitKeepTheKey) {
  TDupeKey key = TDupeChecker::DupeKey(MakeMail(Echo()));
  TPackedMsg rewritten = Echo();
  rewritten.OrigNet = 1;
  rewritten.OrigNode = 2;
  rewritten.DestNet = 3;
  rewritten.DestNode = 4;
  rewritten.Attribute = 0x0101;
  rewritten.Cost = 9;
  TPackedMsg forwarded = Echo();
  forwarded.Text.replace(forwarded.Text.find("SEEN-BY"), std::string::npos,
                         "SEEN-BY: 5020/1042 1043 5021/1\rSEEN-BY: 5030/1\r\x01PATH: 5020/1042 5021/1\r");
  TPackedMsg crlf = Echo();
  crlf.Text.replace(crlf.Text.find("SEEN-BY"), std::string::npos, "SEEN-BY: 5020/1042\r\n\x01PATH: 1/1\r\n");
  for (const TPackedMsg& m : {rewritten, forwarded, crlf}) EXPECT_EQ(TDupeChecker::DupeKey(MakeMail(m)), key);
}

// The SEEN-BY line may be added after a new CR or run straight on from the last line, and either
// way the key must equal that of the message as it was before forwarding.
TEST(DupeKeyTest, ForwardingAMessageWithoutFinalLineEndKeepsTheKey) {
  TPackedMsg original = Echo();
  original.Text = "AREA:A\rHello\r * Origin: Home (2:5020/1042.7)";
  TDupeKey key = TDupeChecker::DupeKey(MakeMail(original));
  for (const char* added : {"\rSEEN-BY: 5020/1042\r\x01PATH: 5020/1042\r", "SEEN-BY: 5020/1042\r\x01PATH: 5020/1042\r"}) {
    TPackedMsg forwarded = original;
    forwarded.Text += added;
    EXPECT_EQ(TDupeChecker::DupeKey(MakeMail(forwarded)), key) << added;
  }
}

// Each variant changes a single input: the subject, the MSGID serial, the date, one word of the
// body, or the origin point. Both Key and Check must change every time.
TEST(DupeKeyTest, DifferentMessagesGetDifferentKeys) {
  TDupeKey key = TDupeChecker::DupeKey(MakeMail(Echo()));
  TPackedMsg subject = Echo();
  subject.Subject = "Keyz";
  TPackedMsg serial = Echo();
  serial.Text.replace(serial.Text.find("1a2b3c4d"), 8, "1a2b3c4e");
  TPackedMsg date = Echo();
  date.Date = "06 Jan 99  23:59:01";
  TPackedMsg body = Echo();
  body.Text.replace(body.Text.find("Hello"), 5, "Hallo");
  TMail origin = MakeMail(Echo(), "2:5020/1042.8");
  for (const TMail& m : {MakeMail(subject), MakeMail(serial), MakeMail(date), MakeMail(body), origin}) {
    EXPECT_NE(TDupeChecker::DupeKey(m).Key, key.Key);
    EXPECT_NE(TDupeChecker::DupeKey(m).Check, key.Check);
  }
}

// A lookup that finds the pair adds nothing, so Count is 2 after three calls.
TEST_F(DupeCheckerTest, SameMessageIsFoundTheSecondTime) {
  TDupeChecker checker(File());
  TMail mail = MakeMail(Echo());
  EXPECT_FALSE(checker.CheckAndAdd(mail));
  EXPECT_TRUE(checker.CheckAndAdd(mail));
  TPackedMsg other = Echo();
  other.Subject = "Other";
  EXPECT_FALSE(checker.CheckAndAdd(MakeMail(other)));
  EXPECT_EQ(checker.Count(), 2u);
}

// Once the ring is full, Last is DupeRingSize and the next new key wraps round to slot 1,
// overwriting K(1). K(1) is then new again and goes into slot 2 in place of K(2), which sets Last
// to 2.
TEST_F(DupeCheckerTest, RingForgetsTheOldestKeyWhenFull) {
  TDupeChecker checker(File());
  for (uint32_t k = 1; k <= DupeRingSize; ++k) ASSERT_FALSE(checker.CheckAndAddKey(K(k)));
  EXPECT_EQ(checker.Last(), DupeRingSize);
  EXPECT_FALSE(checker.CheckAndAddKey(K(DupeRingSize + 1)));
  EXPECT_EQ(checker.Count(), DupeRingSize);
  EXPECT_EQ(checker.Last(), 1u);
  EXPECT_TRUE(checker.CheckAndAddKey(K(2)));
  EXPECT_TRUE(checker.CheckAndAddKey(K(DupeRingSize + 1)));
  EXPECT_FALSE(checker.CheckAndAddKey(K(1)));
  EXPECT_EQ(checker.Last(), 2u);
}

// Saved layout: the magic "HBDK", then count and last, then a key and a second key per slot, each
// as LE32, from slot 1 onward. Unused slots are zero, and the file is DupeFileSize bytes whatever
// the count. Reloading restores Count and Last, and a pair matches only if its second key matches
// too.
TEST_F(DupeCheckerTest, RingSurvivesARestartInItsFileFormat) {
  {
    TDupeChecker checker(File());
    EXPECT_EQ(checker.Count(), 0u);
    checker.CheckAndAddKey({0x11223344, 0x55667788});
    checker.CheckAndAddKey({0xAABBCCDD, 0x99});
  }
  std::string bytes = ReadFile(File());
  ASSERT_EQ(bytes.size(), DupeFileSize);
  EXPECT_EQ(bytes.substr(0, 4), "HBDK");
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 4;
  EXPECT_EQ(GetLE32(p), 2u);
  EXPECT_EQ(GetLE32(p + 4), 2u);
  EXPECT_EQ(GetLE32(p + 8), 0x11223344u);
  EXPECT_EQ(GetLE32(p + 12), 0x55667788u);
  EXPECT_EQ(GetLE32(p + 16), 0xAABBCCDDu);
  EXPECT_EQ(GetLE32(p + 20), 0x99u);
  EXPECT_EQ(GetLE32(p + 24), 0u);

  TDupeChecker again(File());
  EXPECT_EQ(again.Count(), 2u);
  EXPECT_EQ(again.Last(), 2u);
  EXPECT_TRUE(again.CheckAndAddKey({0xAABBCCDD, 0x99}));
  EXPECT_FALSE(again.IsKnown({0xAABBCCDD, 0x98}));
  EXPECT_FALSE(again.CheckAndAddKey(K(0x55)));
  EXPECT_EQ(again.Last(), 3u);
}

// A key matches only together with its second key; an entry of the earlier
// file, which has none, matches on its key alone.
TEST_F(DupeCheckerTest, SecondKeyDecidesOnEqualKeys) {
  struct {
    const char* name;
    bool earlierFile;
    TDupeKey asked;
    bool duplicate;
  } cases[] = {
      {"same keys", false, {7, 70}, true},
      {"same key, other second key", false, {7, 71}, false},
      {"other key, same second key", false, {8, 70}, false},
      {"earlier file, same key", true, {7, 71}, true},
      {"earlier file, other key", true, {8, 70}, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(File());
    // Slot 1 holds key 7 with no second key, the form that matches 7 with any second key.
    if (c.earlierFile) WriteDupeFile(1, 1, {7});
    TDupeChecker checker(File());
    if (!c.earlierFile) checker.CheckAndAddKey({7, 70});
    EXPECT_EQ(checker.CheckAndAddKey(c.asked), c.duplicate) << c.name;
  }
}

// CollidingTwin makes Key equal while Check differs, so the two messages are stored as separate
// entries. After a reload both pairs are still found, which shows that the second keys reach the
// file.
TEST_F(DupeCheckerTest, UniqueMessageWithTheKeyOfAnotherIsNoDuplicate) {
  const TPackedMsg first = Echo();
  const TPackedMsg twin = CollidingTwin(first, "Hello", "Another text", {2, 5020, 1042, 7});
  ASSERT_EQ(TDupeChecker::DupeKey(MakeMail(twin)).Key, TDupeChecker::DupeKey(MakeMail(first)).Key);
  {
    TDupeChecker checker(File());
    EXPECT_FALSE(checker.CheckAndAdd(MakeMail(first)));
    EXPECT_FALSE(checker.CheckAndAdd(MakeMail(twin)));
    EXPECT_TRUE(checker.CheckAndAdd(MakeMail(twin)));
  }
  TDupeChecker reloaded(File());
  EXPECT_TRUE(reloaded.CheckAndAdd(MakeMail(first)));
  EXPECT_TRUE(reloaded.CheckAndAdd(MakeMail(twin)));
}

// Entries of the earlier layout keep matching on key alone even after they have been saved in the
// current layout and loaded again (43 with any second key). The entry added later, 44, still needs
// its own second key 440.
TEST_F(DupeCheckerTest, EarlierFileIsReadAndSavedWithItsEntriesStillFound) {
  WriteDupeFile(2, 2, {42, 43});
  {
    TDupeChecker checker(File());
    EXPECT_EQ(checker.Count(), 2u);
    EXPECT_TRUE(checker.IsKnown({42, 1}));
    EXPECT_FALSE(checker.CheckAndAddKey({44, 440}));
  }
  EXPECT_EQ(ReadFile(File()).size(), DupeFileSize);
  TDupeChecker reloaded(File());
  EXPECT_EQ(reloaded.Count(), 3u);
  EXPECT_EQ(reloaded.Last(), 3u);
  EXPECT_TRUE(reloaded.IsKnown({43, 12345}));
  EXPECT_TRUE(reloaded.IsKnown({44, 440}));
  EXPECT_FALSE(reloaded.IsKnown({44, 441}));
}

// Slot i holds 99 + i, and last is 5, so the next key goes into slot 6 and overwrites 105. A key
// that is found is not stored again, which is why the lookup of the last slot's key leaves the
// position where it was.
TEST_F(DupeCheckerTest, WrappedRingIsLoadedWithItsPosition) {
  std::vector<uint32_t> slots(DupeRingSize);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint32_t>(i + 100);
  WriteDupeFile(DupeRingSize, 5, slots);
  TDupeChecker checker(File());
  EXPECT_EQ(checker.Count(), DupeRingSize);
  EXPECT_TRUE(checker.CheckAndAddKey(K(100 + DupeRingSize - 1)));
  EXPECT_FALSE(checker.CheckAndAddKey(K(1)));  // goes into slot 6, replacing 105
  EXPECT_FALSE(checker.CheckAndAddKey(K(105)));
  EXPECT_TRUE(checker.CheckAndAddKey(K(104)));
}

// Key 7 sits in slots 1 and 3, and Last is DupeRingSize, so new keys fill slots 1, 2 and 3 in that
// order. Key 7 stays known until its second copy is overwritten, so overwriting a slot may not
// simply forget the key it held.
TEST_F(DupeCheckerTest, KeyStandingTwiceInTheRingStaysKnownUntilBothSlotsAreReused) {
  std::vector<uint32_t> slots(DupeRingSize);
  for (size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<uint32_t>(i + 100);
  slots[0] = slots[2] = 7;
  WriteDupeFile(DupeRingSize, DupeRingSize, slots);
  TDupeChecker checker(File());
  EXPECT_FALSE(checker.CheckAndAddKey(K(1)));  // replaces the first 7
  EXPECT_TRUE(checker.IsKnown(K(7)));
  EXPECT_FALSE(checker.CheckAndAddKey(K(2)));  // replaces 101
  EXPECT_FALSE(checker.CheckAndAddKey(K(3)));  // replaces the second 7
  EXPECT_FALSE(checker.IsKnown(K(7)));
  EXPECT_TRUE(checker.IsKnown(K(1)));
  EXPECT_FALSE(checker.IsKnown(K(101)));
}

// Each damaged file is rejected as a whole, with a log line that names the dupe file. The cases
// show the rules: count and last each at most DupeRingSize; while the ring is not full, last
// equals count; a full ring needs last of at least 1. A missing file gives an empty ring and logs
// nothing.
TEST_F(DupeCheckerTest, DamagedFilesGiveAnEmptyRing) {
  struct {
    const char* name;
    uint32_t count, last;
    size_t size;
    bool logged;
  } cases[] = {
      {"short", 1, 1, OldDupeFileSize - 1, true},
      {"count out of range", DupeRingSize + 1, 1, OldDupeFileSize, true},
      {"last out of range", 1, DupeRingSize + 1, OldDupeFileSize, true},
      {"huge count", 0xFFFFFFFFu, 0xFFFFFFFFu, OldDupeFileSize, true},
      {"last beyond the used slots", 5, 999, OldDupeFileSize, true},
      {"last before the end of the used slots", 5, 3, OldDupeFileSize, true},
      {"full ring without a last slot", DupeRingSize, 0, OldDupeFileSize, true},
      {"missing", 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(File());
    if (c.size > 0) {
      WriteDupeFile(c.count, c.last, {7});
      // Resizing to OldDupeFileSize keeps the file whole; only the "short" case loses its last
      // byte.
      std::filesystem::resize_file(File(), c.size);
    }
    TLogCapture log;
    TDupeChecker checker(File());
    EXPECT_EQ(checker.Count(), 0u) << c.name;
    EXPECT_EQ(checker.Last(), 0u) << c.name;
    EXPECT_FALSE(checker.CheckAndAddKey(K(7))) << c.name;
    EXPECT_EQ(log.Lines().find("Dupe file") != std::string::npos, c.logged) << c.name << ": " << log.Lines();
  }
  // A file of the current layout cut short.
  {
    TDupeChecker saved(File());
    saved.CheckAndAddKey(K(7));
  }
  // One byte short of the current layout, which is logged as incomplete rather than read as a file
  // of the earlier layout.
  std::filesystem::resize_file(File(), DupeFileSize - 1);
  TLogCapture log;
  TDupeChecker checker(File());
  EXPECT_EQ(checker.Count(), 0u);
  EXPECT_NE(log.Lines().find("incomplete"), std::string::npos) << log.Lines();
}

// Save writes a new file that takes the place of the old one. The hard link therefore still shows
// the old count of 1, while the file itself shows count 2 at byte 4, right after the magic.
// Exactly two regular files remain, so no temporary file is left behind.
TEST_F(DupeCheckerTest, SaveReplacesTheFileInsteadOfRewritingIt) {
  WriteDupeFile(1, 1, {42});
  std::filesystem::path oldLink = dir_.Path() / "old-copy";
  std::filesystem::create_hard_link(File(), oldLink);
  TDupeChecker checker(File());
  checker.CheckAndAddKey(K(43));
  checker.Save();
  // The old inode is untouched: a crash during Save leaves the old file.
  EXPECT_EQ(ReadFile(oldLink).substr(0, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(ReadFile(File()).substr(4, 4), std::string("\x02\0\0\0", 4));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// With no key added, neither Save nor the destructor writes anything, so the inode stays the same.
// Once a key has been added, Save puts a new file in place.
TEST_F(DupeCheckerTest, ARingWithNothingAddedIsNotWrittenAgain) {
  WriteDupeFile(1, 1, {42});
  const auto inode = [&] {
    struct stat st {};
    ::stat(File().c_str(), &st);
    return st.st_ino;
  };
  const auto before = inode();
  {
    TDupeChecker checker(File());
    EXPECT_TRUE(checker.CheckAndAddKey({42, 1}));  // known: nothing added
    checker.Save();
  }
  EXPECT_EQ(inode(), before) << "neither Save nor the destructor rewrote it";
  {
    TDupeChecker checker(File());
    checker.CheckAndAddKey(K(43));
    checker.Save();
    EXPECT_NE(inode(), before);
  }
  TDupeChecker reloaded(File());
  EXPECT_TRUE(reloaded.IsKnown(K(43)));
}

// The directory does not exist. Save reports this by throwing EIoError, while the destructor,
// which cannot throw, writes "not saved" to the log.
TEST_F(DupeCheckerTest, FailedSaveThrowsAndDestructionLogsIt) {
  std::filesystem::path file = dir_.Path() / "missing-dir" / std::string(DupeFileName);
  TLogCapture log;
  {
    TDupeChecker checker(file);
    checker.CheckAndAddKey(K(1));
    EXPECT_THROW(checker.Save(), EIoError);
  }
  EXPECT_NE(log.Lines().find("not saved"), std::string::npos);
}

// Four threads ask for the same 3000 keys and each calls Save. The number of "new" answers summed
// over all threads must equal the number of keys, and the saved file must hold all of them. The
// jthreads are joined when the inner block ends.
TEST_F(DupeCheckerTest, ConcurrentCallersSeeEachKeyNewExactlyOnce) {
  TDupeChecker checker(File());
  constexpr uint32_t Keys = 3000;
  std::vector<int> fresh(4, 0);
  {
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < fresh.size(); ++t) {
      threads.emplace_back([&, t] {
        for (uint32_t k = 0; k < Keys; ++k) fresh[t] += !checker.CheckAndAddKey(K(k));
        checker.Save();
      });
    }
  }
  EXPECT_EQ(fresh[0] + fresh[1] + fresh[2] + fresh[3], static_cast<int>(Keys));
  EXPECT_EQ(checker.Count(), Keys);
  TDupeChecker reloaded(File());
  EXPECT_EQ(reloaded.Count(), Keys);
}

}  // namespace
