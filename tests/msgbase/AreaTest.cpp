/*
 * Tests the packed message area. AddMessage queues messages, and Flush writes them into a
 * .PackedBody file of compressed blocks and a .PackedIndex file of header records; Open and Close
 * bracket reads and record changes, which reach the disk at the last Close. The tests cover the
 * on-disk format, recovery from damaged, cut or half-written files, purge and compaction under the
 * exclusive lock, import marks and the MsgId lookup. They also cover failing writes, with a full
 * disk simulated by the process file size limit. TScriptedNotifier captures what the storage
 * reports to the user and answers its yes/no questions.
 */
#include "msgbase/storage/Area.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <signal.h>
#include <sys/resource.h>
#include <thread>

#include "AreaTestSupport.h"
#include "core/UserNotifier.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/storage/Lzrw1kh.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/storage/PackedIndex.h"

namespace {
using namespace MailStatus;

// Records what the storage tells the user and answers questions from a script.
class TScriptedNotifier : public TUserNotifier {
public:
  // Registers itself as the process-wide notifier for its lifetime and unregisters in the
  // destructor, so later tests never reach a destroyed object.
  TScriptedNotifier() { SetUserNotifier(this); }
  ~TScriptedNotifier() override { SetUserNotifier(nullptr); }
  void ShowError(const std::u16string& text) override { errors.push_back(text); }
  void ShowInfo(const std::u16string& text) override { infos.push_back(text); }
  bool AskYesNo(const std::u16string& text) override {
    questions.push_back(text);
    // Without a scripted answer every question is answered no.
    return answer ? answer() : false;
  }
  std::vector<std::u16string> errors, infos, questions;
  std::function<bool()> answer;
};

class AreaTest : public testing::Test {
protected:
  std::filesystem::path Base(const std::string& name = "echo") const { return dir.Path() / name; }

  // An area with `n` stored messages "Message i".
  void Fill(TArea& area, int n, uint16_t status = Unread) {
    for (int i = 0; i < n; ++i) area.AddMessage(AreaMail("Message " + std::to_string(i), status));
    ASSERT_TRUE(area.Flush(false));
  }

  TTempDir dir;
  TScriptedNotifier notifier;
};

std::string TextOf(const TMail& mail) { return std::string(mail.Text()); }
}  // namespace

TEST_F(AreaTest, AreaWithoutFilesOpensEmptyAndFirstFlushCreatesBoth) {
  TArea area("ECHO", Base());
  ASSERT_TRUE(area.Open());
  EXPECT_EQ(area.Count(), 0);
  // An area with no files opens with zero records, and a lookup then finds nothing.
  EXPECT_EQ(area.FindByMsgIdKey(0x1234), -1);
  area.Close();
  // Open and Close alone create no index file.
  EXPECT_FALSE(std::filesystem::exists(area.FilePath(".PackedIndex")));

  area.AddMessage(AreaMail("Hi", Unread));
  ASSERT_TRUE(area.Flush(false));
  std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
  std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));
  ASSERT_GE(index.size(), 8u);
  // The index starts with the magic "HBPI" and then a little-endian 32-bit record count, here 1.
  EXPECT_EQ(std::string(index.begin(), index.begin() + 4), "HBPI");
  EXPECT_EQ(GetLE32(index.data() + 4), 1u);
  ASSERT_GE(body.size(), 20u);
  // The body starts with the magic "HBPB", and each block begins with "HBPM"; 20 bytes are the
  // 4-byte file magic plus one 16-byte block header.
  EXPECT_EQ(std::string(body.begin(), body.begin() + 4), "HBPB");
  EXPECT_EQ(std::string(body.begin() + 4, body.begin() + 8), "HBPM");
  EXPECT_EQ(area.Count(), 1);
  // The temporary names used while writing are gone after a successful flush.
  for (std::string_view temp : {".$PX", ".ODY"}) EXPECT_FALSE(std::filesystem::exists(area.FilePath(temp))) << temp;
}

// The first append writes both files under temporary names and renames the
// body first: a kill between the renames leaves a body without an index,
// whose blocks no record refers to.
TEST_F(AreaTest, BodyLeftWithoutIndexHoldsNoMessagesAndIsAppendedTo) {
  {
    TArea area("ECHO", Base());
    area.AddMessage(AreaMail("lost", Unread));
    ASSERT_TRUE(area.Flush(false));
    std::filesystem::remove(area.FilePath(".PackedIndex"));
  }
  TArea area("ECHO", Base());
  ASSERT_TRUE(area.Open());
  // The orphan body holds a block but no record refers to it, so the area opens empty.
  EXPECT_EQ(area.Count(), 0);
  area.Close();
  area.AddMessage(AreaMail("kept", Unread));
  ASSERT_TRUE(area.Flush(false));
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 1);
  EXPECT_EQ(TextOf(*area.ReadMessage(0)), "kept");
  // The new block goes behind the orphan one rather than over it, so its BodyPos is past 4, where
  // the first block starts.
  EXPECT_GT(area.GetEntry(0).BodyPos, 4);
  area.Close();
}

TEST_F(AreaTest, StoredMessagesReadBackWithTheirRecords) {
  TArea area("ECHO", Base());
  area.AddMessage(AreaMail("first\r", Unread | ToUser, "1a2b3c4d"));
  area.AddMessage(AreaMail("second\r", Own | Unsent));
  ASSERT_TRUE(area.Flush(false));
  EXPECT_EQ(area.QueuedCount(), 0u);

  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 2);
  TMailHeader first = area.GetEntry(0);
  // The first block starts right after the 4-byte file magic.
  EXPECT_EQ(first.BodyPos, 4);
  // The hex serial 1a2b3c4d of the MsgId becomes the record's 32-bit key.
  EXPECT_EQ(first.MsgIdKey, 0x1A2B3C4Du);
  EXPECT_TRUE(first.Has(HeaderSet | ArrivedUtc | Unread | ToUser));
  // Storing adds HeaderSet and ArrivedUtc and stamps an arrival date besides the given flags.
  EXPECT_NE(first.DateArrived, 0u);
  std::unique_ptr<TMail> mail = area.ReadMessage(1);
  EXPECT_EQ(TextOf(*mail), "second\r");
  EXPECT_EQ(mail->Header.Status, area.GetEntry(1).Status);
  EXPECT_EQ(mail->Header.BodyPos, area.GetEntry(1).BodyPos);
  // Read back, the first text begins with the MSGID kludge line of that message.
  EXPECT_EQ(TextOf(*area.ReadMessage(0)), "\x01MSGID: 2:5020/1 1a2b3c4d\rfirst\r");

  // Counters follow the flags: Unread|ToUser counts in all three unread and to-user counters, and
  // Own|Unsent only in UnsentCount.
  TAreaCounters c = area.Counters();
  EXPECT_EQ(c.UnreadCount, 1);
  EXPECT_EQ(c.ToUserCount, 1);
  EXPECT_EQ(c.UnreadToUserCount, 1);
  EXPECT_EQ(c.UnsentCount, 1);
  area.Close();
}

TEST_F(AreaTest, LargeMessageIsOneBlockOfTwoChunks) {
  TArea area("ECHO", Base());
  // The text is sized so that the stored bytes total exactly 40000; StoredBytes("") is what an
  // empty message adds.
  std::string text(40000 - StoredBytes("").size(), 'x');
  // A letter at every seventh byte varies the text, so it is not one repeated byte.
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  area.AddMessage(AreaMail(text));
  ASSERT_TRUE(area.Flush(false));

  std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));
  // The payload length of the single block sits at file offset 8, which is 4 bytes into the block
  // header.
  uint32_t payload = GetLE32(body.data() + 8);
  ASSERT_EQ(body.size(), 4 + 16 + payload);
  std::vector<size_t> sources;
  size_t pos = 20;
  std::vector<uint8_t> out(Lzrw1khMaxSource);
  // The payload is a run of chunks, each a 16-bit little-endian length followed by that many
  // compressed bytes, decompressed here one by one.
  while (pos < body.size()) {
    size_t length = GetLE16(body.data() + pos);
    sources.push_back(Lzrw1khDecompress(std::span(body).subspan(pos + 2, length), out));
    pos += 2 + length;
  }
  // The 40000 source bytes are split at 32768, leaving 7232 for the second chunk.
  EXPECT_EQ(sources, (std::vector<size_t>{32768, 7232}));
  ASSERT_TRUE(area.Open());
  EXPECT_EQ(area.ReadMessage(0)->Bytes().size(), 40000u);
  EXPECT_EQ(TextOf(*area.ReadMessage(0)), text);
  area.Close();
}

TEST_F(AreaTest, DamagedBlockReadsAsReplacementAndOthersStillRead) {
  TArea area("ECHO", Base());
  Fill(area, 3);
  ASSERT_TRUE(area.Open());
  int32_t second = area.GetEntry(1).BodyPos;
  area.Close();
  std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));
  // BodyPos + 16 skips the block header, so flipping a payload byte keeps the magic intact but
  // breaks the checksum.
  body[static_cast<size_t>(second) + 16 + 5] ^= 0xFF;  // inside the payload: CRC mismatch
  WriteBytes(area.FilePath(".PackedBody"), body);

  ASSERT_TRUE(area.Open());
  std::unique_ptr<TMail> broken = area.ReadMessage(1);
  // An unreadable block yields a replacement mail with BodyPos -1 and a fixed subject, and the
  // neighbouring messages still read.
  EXPECT_EQ(broken->Header.BodyPos, -1);
  EXPECT_EQ(broken->StoredSubject(), "Messagebase Format Error");
  EXPECT_EQ(TextOf(*area.ReadMessage(0)), "Message 0");
  EXPECT_EQ(TextOf(*area.ReadMessage(2)), "Message 2");
  area.Close();
}

TEST_F(AreaTest, MissingOrCutBodyFileGivesReplacements) {
  TArea area("ECHO", Base());
  Fill(area, 2);
  // 30 bytes keep the file magic, the first block header and a little payload; message 1 lies
  // entirely past the new end.
  std::filesystem::resize_file(area.FilePath(".PackedBody"), 30);
  ASSERT_TRUE(area.Open());
  EXPECT_EQ(area.ReadMessage(1)->Header.BodyPos, -1);
  // Removing the body while the area is open still yields replacements rather than an error.
  std::filesystem::remove(area.FilePath(".PackedBody"));
  EXPECT_EQ(area.ReadMessage(0)->Header.BodyPos, -1);
  area.Close();
}

TEST_F(AreaTest, AttributeWordIsSetFromTheArea) {
  TArea netmail("NETMAIL", Base("netmail"));
  netmail.AddMessage(AreaMail("a", 0));
  netmail.AddMessage(AreaMail("b", FileAttached));
  netmail.AddMessage(AreaMail("c", FileRequest));
  ASSERT_TRUE(netmail.Flush(false));
  ASSERT_TRUE(netmail.Open());
  // In NETMAIL every message gets bit 0x0001; FileAttached adds 0x0012 for 0x0013 and FileRequest
  // adds 0x0882 for 0x0883, while the echo below gets 0.
  EXPECT_EQ(netmail.ReadMessage(0)->Attribute(), 0x0001);
  EXPECT_EQ(netmail.ReadMessage(1)->Attribute(), 0x0013);
  EXPECT_EQ(netmail.ReadMessage(2)->Attribute(), 0x0883);
  netmail.Close();
  TArea echo("ECHO", Base());
  echo.AddMessage(AreaMail("a", 0));
  ASSERT_TRUE(echo.Flush(false));
  ASSERT_TRUE(echo.Open());
  EXPECT_EQ(echo.ReadMessage(0)->Attribute(), 0);
  echo.Close();
}

TEST_F(AreaTest, IndexOutOfRangeNamesTheIndex) {
  TArea area("ECHO", Base());
  Fill(area, 1);
  ASSERT_TRUE(area.Open());
  try {
    area.GetEntry(1);
    FAIL();
  } catch (const EAreaHeaderMsgIndexOutOfRange& e) {
    // GetEntry and SetEntry word their out-of-range messages differently but throw the same type.
    EXPECT_STREQ(e.what(), "Area header index 1 out of range !");
  }
  try {
    area.SetEntry(-1, TMailHeader{});
    FAIL();
  } catch (const EAreaHeaderMsgIndexOutOfRange& e) {
    EXPECT_STREQ(e.what(), "Index:-1");
  }
  EXPECT_THROW(area.ChangeFlags(5, Hold, TFlagOp::Set), EAreaHeaderMsgIndexOutOfRange);
  // DeleteEntry with an index out of range throws nothing and changes nothing, unlike the calls
  // above.
  area.DeleteEntry(7);
  EXPECT_EQ(area.Count(), 1);
  area.Close();
}

TEST_F(AreaTest, FlagChangesKeepCountersAndReachTheDiskAtLastClose) {
  TArea area("ECHO", Base());
  Fill(area, 3, Unread | ToUser);
  ASSERT_TRUE(area.Open());
  // Open nests: each Open needs its own Close, and only the second Close below closes the area.
  ASSERT_TRUE(area.Open());
  EXPECT_EQ(area.OpenCount(), 2);
  area.ChangeFlags(0, Unread, TFlagOp::Clear);
  area.ChangeFlags(1, Unsent | Hold, TFlagOp::Set);
  // Toggle flips each named bit: Hold, set by the call before, goes off and Marked comes on,
  // leaving Unsent|Marked.
  area.ChangeFlags(1, Hold | Marked, TFlagOp::Toggle);
  EXPECT_EQ(area.GetEntry(1).Status & (Unsent | Hold | Marked), Unsent | Marked);
  // Clearing Unread on record 0 drops both unread counts from 3 to 2.
  EXPECT_EQ(area.Counters().UnreadCount, 2);
  EXPECT_EQ(area.Counters().UnreadToUserCount, 2);
  EXPECT_EQ(area.Counters().UnsentCount, 1);
  area.Close();
  EXPECT_TRUE(area.IsOpen());
  area.Close();
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(area.Count(), 3);

  TArea again("ECHO", Base());
  // ComputeCounters on a closed object reads the files, showing that the flag changes were written
  // at the last Close.
  again.ComputeCounters();
  EXPECT_EQ(again.Count(), 3);
  EXPECT_EQ(again.Counters().UnreadCount, 2);
  ASSERT_TRUE(again.Open());
  EXPECT_FALSE(again.GetEntry(0).Has(Unread));
  again.Close();
}

// An append to a closed area continues where its last one ended, unless the
// index changed since: two area objects on the same files take turns, and
// a rewrite of the index keeps its size and count.
TEST_F(AreaTest, AppendsToAClosedAreaFollowChangesMadeMeanwhile) {
  // Two objects on the same files append 2, 1 and 2 messages in turn, and each must build on what
  // the other wrote.
  TArea first("ECHO", Base()), second("ECHO", Base());
  Fill(first, 2);
  Fill(second, 1);
  Fill(first, 2);
  {
    // The rewrite changes only a flag, so the index keeps its size and count, yet first must still
    // notice the change.
    TArea rewriter("ECHO", Base());
    ASSERT_TRUE(rewriter.Open());
    rewriter.ChangeFlags(0, Unread, TFlagOp::Clear);
    rewriter.Close();
  }
  first.AddMessage(AreaMail("Message last", Unread));
  ASSERT_TRUE(first.Flush(false));
  TArea reader("ECHO", Base());
  ASSERT_TRUE(reader.Open());
  // 2 + 1 + 2 messages from the fills plus "Message last" make 6.
  ASSERT_EQ(reader.Count(), 6);
  const char* texts[] = {"Message 0", "Message 1", "Message 0", "Message 0", "Message 1", "Message last"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TextOf(*reader.ReadMessage(i)), texts[i]) << i;
  EXPECT_FALSE(reader.GetEntry(0).Has(Unread));
  // Five stay unread because the rewriter cleared Unread on record 0.
  EXPECT_EQ(reader.Counters().UnreadCount, 5);
  reader.Close();
}

TEST_F(AreaTest, PurgeRemovesDeletedAndMovesLastRead) {
  TArea area("ECHO", Base());
  Fill(area, 7);
  ASSERT_TRUE(area.Open());
  // Last read is 5 and records 2, 3 and 4 are deleted; the purge removes three records before it,
  // so it moves to 2, still "Message 5".
  area.SetLastRead(5);
  for (int i : {2, 3, 4}) area.MarkDeleted(i);
  area.Purge();
  EXPECT_EQ(area.LastRead(), 2);
  ASSERT_EQ(area.Count(), 4);
  EXPECT_EQ(area.Counters().UnreadCount, 4);
  EXPECT_EQ(TextOf(*area.ReadMessage(2)), "Message 5");
  area.DeleteEntry(0);
  // Deleting record 0, which lies before last read 2, moves last read to 1.
  EXPECT_EQ(area.LastRead(), 1);
  EXPECT_EQ(TextOf(*area.ReadMessage(0)), "Message 1");
  area.Close();
  ASSERT_TRUE(area.Open());
  // The deletion reaches the disk at Close like the purge: 3 records, the last being "Message 6".
  EXPECT_EQ(area.Count(), 3);
  EXPECT_EQ(TextOf(*area.ReadMessage(2)), "Message 6");
  area.Close();
}

TEST_F(AreaTest, ImportMarksFollowTheLastImport) {
  TArea area("ECHO", Base());
  Fill(area, 10, Unread | Imported);
  for (int i = 0; i < 3; ++i) area.AddMessage(AreaMail("new", Unread));
  // Flush(true) marks an import; into a closed area the marking is only pending, with LastImport
  // holding the count before it, 10.
  ASSERT_TRUE(area.Flush(true));
  EXPECT_EQ(area.LastImport(), 10);
  area.ComputeCounters();
  EXPECT_EQ(area.Counters().ImportedUnreadCount, 3);

  ASSERT_TRUE(area.Open());
  // Open applies the pending mark: the ten earlier Imported flags are cleared, the three new
  // records get Imported, and LastImport becomes -1.
  EXPECT_EQ(area.LastImport(), -1);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(area.GetEntry(i).Has(Imported), i >= 10) << i;
  EXPECT_EQ(area.Counters().ImportedUnreadCount, 3);
  // A flush into the open area marks at once.
  area.AddMessage(AreaMail("newer", Unread));
  ASSERT_TRUE(area.Flush(true));
  EXPECT_EQ(area.LastImport(), -1);
  // The newer import clears the marks of the previous one, leaving only record 13 marked.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(area.GetEntry(i).Has(Imported), i == 13) << i;
  area.Close();
}

TEST_F(AreaTest, PendingImportIsAppliedBeforeOwnMessagesFollow) {
  TArea area("ECHO", Base());
  Fill(area, 2, Unread);
  area.AddMessage(AreaMail("imported", Unread));
  ASSERT_TRUE(area.Flush(true));
  area.AddMessage(AreaMail("own", Own | Unsent));
  // A plain flush onto a pending import applies the pending marks first, so the imported message
  // keeps Imported and the own one does not get it.
  ASSERT_TRUE(area.Flush(false));
  EXPECT_EQ(area.LastImport(), -1);
  ASSERT_TRUE(area.Open());
  EXPECT_TRUE(area.GetEntry(2).Has(Imported));
  EXPECT_FALSE(area.GetEntry(3).Has(Imported));
  area.Close();
}

TEST_F(AreaTest, MsgIdHashFindsTheLowestIndexAndNothingForKeyZero) {
  TArea area("ECHO", Base());
  area.AddMessage(AreaMail("a", 0, "00000007"));
  area.AddMessage(AreaMail("b", 0));
  area.AddMessage(AreaMail("c", 0, "00000007"));
  area.AddMessage(AreaMail("d", 0, "ffffffff"));
  area.AddMessage(AreaMail("e", 0, "00000004"));
  ASSERT_TRUE(area.Flush(false));
  ASSERT_TRUE(area.Open());
  // Key 7 sits at records 0 and 2 and the lowest, 0, is found; key 0, a message without MSGID, is
  // never found.
  EXPECT_EQ(area.FindByMsgIdKey(7), 0);
  EXPECT_EQ(area.FindByMsgIdKey(0xFFFFFFFF), 3);
  EXPECT_EQ(area.FindByMsgIdKey(4), 4);
  EXPECT_EQ(area.FindByMsgIdKey(0), -1);
  EXPECT_EQ(area.FindByMsgIdKey(9), -1);
  area.DeleteEntry(0);
  // After record 0 is deleted the other key-7 message is found at its shifted index, 1.
  EXPECT_EQ(area.FindByMsgIdKey(7), 1);
  area.Close();
}

TEST_F(AreaTest, OpenRepairsBadDatesAndRefreshesHeaders) {
  TArea area("ECHO", Base());
  Fill(area, 2);
  ASSERT_TRUE(area.Open());
  TMailHeader record = area.GetEntry(0);
  uint32_t good = record.DateWritten;
  // Record 0 gets a bad DateWritten; record 1 loses HeaderSet and gets a wrong name and charset.
  record.DateWritten = 2085805696;
  area.SetEntry(0, record);
  record = area.GetEntry(1);
  record.Status &= static_cast<uint16_t>(~HeaderSet);
  record.FromName.Assign("wrong");
  record.Charset = 9;
  area.SetEntry(1, record);
  area.Close();

  TArea again("ECHO", Base());
  ASSERT_TRUE(again.Open());
  // Open puts the written date back, refreshes the header of the record without HeaderSet from its
  // message (sender "Ann", charset 0) and reports one repaired date.
  EXPECT_EQ(again.GetEntry(0).DateWritten, good);
  EXPECT_EQ(again.GetEntry(1).FromName.Str(), "Ann");
  EXPECT_EQ(again.GetEntry(1).Charset, 0);
  EXPECT_TRUE(again.GetEntry(1).Has(HeaderSet));
  EXPECT_EQ(notifier.infos, std::vector<std::u16string>{u"Fixed 1 bad message dates!"});
  again.Close();
  // The repair was written at once.
  EXPECT_EQ(ReadPackedIndex(again.FilePath(".PackedIndex")).Records[0].DateWritten, good);
}

TEST_F(AreaTest, CompactBodyDropsUnreferencedBlocksUnderTheExclusiveLock) {
  TArea area("ECHO", Base());
  Fill(area, 6);
  ASSERT_TRUE(area.Open());
  for (int i = 0; i < 6; i += 2) area.MarkDeleted(i);
  area.Purge();
  area.Close();
  uintmax_t before = std::filesystem::file_size(area.FilePath(".PackedBody"));

  // Without the exclusive lock compaction refuses and changes nothing.
  EXPECT_FALSE(area.CompactBody());
  ASSERT_TRUE(area.TryLock(true));
  EXPECT_TRUE(area.CompactBody());
  area.Unlock();
  EXPECT_LT(std::filesystem::file_size(area.FilePath(".PackedBody")), before);
  EXPECT_FALSE(std::filesystem::exists(area.FilePath(".ODY")));
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(TextOf(*area.ReadMessage(i)), "Message " + std::to_string(2 * i + 1));
  // The first kept block moves to the start of the body, offset 4.
  EXPECT_EQ(area.GetEntry(0).BodyPos, 4);
  area.Close();
}

// Maintenance keeps the area open across the purge and the compaction, and
// a window may hold it open too: what is appended afterwards must land
// behind the compacted index, not where the old index ended.
TEST_F(AreaTest, CompactionOfAnOpenAreaKeepsLaterAppends) {
  TArea area("ECHO", Base());
  // Three flushes of four messages build the index from three appended parts, with the texts
  // Message 0 to 3 repeating.
  for (int batch = 0; batch < 3; ++batch) Fill(area, 4);  // an index of several appended chunks
  ASSERT_TRUE(area.TryLock(true));
  ASSERT_TRUE(area.Open());
  for (int i = 0; i < 12; i += 2) area.MarkDeleted(i);
  area.Purge();
  EXPECT_TRUE(area.CompactBody());
  area.AddMessage(AreaMail("after", Unread));
  area.Flush(false);
  area.Close();
  area.Unlock();

  TArea again("ECHO", Base());
  ASSERT_TRUE(again.Open());
  ASSERT_EQ(again.Count(), 7);
  // The kept records are positions 1, 3, …, 11, whose texts repeat every 4: (2i + 1) % 4 gives 1,
  // 3, 1, 3, 1, 3.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(TextOf(*again.ReadMessage(i)), "Message " + std::to_string((2 * i + 1) % 4));
  EXPECT_EQ(TextOf(*again.ReadMessage(6)), "after");
  again.Close();
}

TEST_F(AreaTest, CompactionWithAnUnreadableBlockChangesNothing) {
  TArea area("ECHO", Base());
  Fill(area, 3);
  std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));
  ASSERT_TRUE(area.Open());
  size_t second = static_cast<size_t>(area.GetEntry(1).BodyPos);
  area.Close();
  // A broken block magic makes that block unreadable, so compaction must fail before writing
  // anything.
  body[second] = 'X';  // block magic
  WriteBytes(area.FilePath(".PackedBody"), body);
  ASSERT_TRUE(area.TryLock(true));
  EXPECT_FALSE(area.CompactBody());
  area.Unlock();
  EXPECT_EQ(FileBytes(area.FilePath(".PackedBody")), body);
  EXPECT_FALSE(std::filesystem::exists(area.FilePath(".ODY")));
}

TEST_F(AreaTest, InterruptedCompactionIsCompletedOrDropped) {
  TArea area("ECHO", Base());
  Fill(area, 2);
  std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
  std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));

  // Not committed: a left-over new body alone is removed.
  WriteBytes(area.FilePath(".ODY"), {'H', 'B', 'P', 'B', 1, 2, 3});
  ASSERT_TRUE(area.Open());
  EXPECT_FALSE(std::filesystem::exists(area.FilePath(".ODY")));
  // Dropping the stray file leaves the live files untouched.
  EXPECT_EQ(TextOf(*area.ReadMessage(1)), "Message 1");
  area.Close();

  // Committed: the new body and index replace the old ones. Here the "new"
  // pair is the old pair, and the live files are garbage.
  WriteBytes(area.FilePath(".ODY"), body);
  // The new index under ".$CX" next to ".ODY" marks the pair as committed, and Open moves both
  // over the live files.
  WriteBytes(area.FilePath(".$CX"), index);
  WriteBytes(area.FilePath(".PackedIndex"), {'j', 'u', 'n', 'k'});
  WriteBytes(area.FilePath(".PackedBody"), {'j', 'u', 'n', 'k'});
  ASSERT_TRUE(area.Open());
  EXPECT_EQ(TextOf(*area.ReadMessage(1)), "Message 1");
  area.Close();
  EXPECT_FALSE(std::filesystem::exists(area.FilePath(".$CX")));
  EXPECT_FALSE(std::filesystem::exists(area.FilePath(".ODY")));
}

TEST_F(AreaTest, UnreadableIndexFilesDoNotOpen) {
  TArea area("ECHO", Base());
  Fill(area, 3);
  std::vector<uint8_t> good = FileBytes(area.FilePath(".PackedIndex"));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"shorter than the header", {'H', 'B', 'P', 'I', 3}},
      {"wrong magic", good},
      {"chunks end early", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"count beyond the data", good},
      {"negative count", good},
  };
  // The damaged cases are derived from the good bytes: a wrong first magic byte, a count of 4 with
  // only 3 records, and a count of 0xFFFFFFFF, which is -1 read as signed.
  cases[1].bytes[0] = 'X';
  PutLE32(cases[3].bytes.data() + 4, 4);
  PutLE32(cases[4].bytes.data() + 4, 0xFFFFFFFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(area.FilePath(".PackedIndex"), c.bytes);
    EXPECT_FALSE(area.Open());
    EXPECT_FALSE(area.IsOpen());
    // An unreadable index also blocks flushing: the message stays queued and the file is left as
    // it is.
    area.AddMessage(AreaMail("kept"));
    EXPECT_FALSE(area.Flush(false));
    EXPECT_EQ(area.QueuedCount(), 1u);
    EXPECT_EQ(FileBytes(area.FilePath(".PackedIndex")), c.bytes);
    WriteBytes(area.FilePath(".PackedIndex"), good);
    // With the good index back the queued message goes in, and good is read again because it now
    // holds one more record.
    ASSERT_TRUE(area.Flush(false));  // the kept message goes in once the index is sound
    good = FileBytes(area.FilePath(".PackedIndex"));
  }
  ASSERT_TRUE(area.Open());
  // 3 filled messages plus one per case over 5 cases make 8.
  EXPECT_EQ(area.Count(), 8);
  area.Close();
}

TEST_F(AreaTest, LeftOverChunksOfAnIncompleteAppendAreIgnoredAndReplaced) {
  TArea area("ECHO", Base());
  Fill(area, 2);
  // An append that wrote its chunk but died before raising the count.
  std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
  TMailHeader ghost;
  ghost.BodyPos = 4;
  // The record is added to the chunk stream while the header count stays 2, so its bytes lie
  // beyond the count.
  AppendIndexRecord(ghost, index);
  WriteBytes(area.FilePath(".PackedIndex"), index);

  ASSERT_TRUE(area.Open());
  EXPECT_EQ(area.Count(), 2);
  area.Close();
  area.AddMessage(AreaMail("third"));
  ASSERT_TRUE(area.Flush(false));
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 3);
  // The new record takes the place of the ghost: the count is 3 and record 2 reads "third".
  EXPECT_EQ(TextOf(*area.ReadMessage(2)), "third");
  area.Close();
}

TEST_F(AreaTest, IndexWithARecordSplitOverChunksReadsAndAppends) {
  // A foreign writer may cut the stream anywhere: 2.5 records in one chunk,
  // the rest in the next, and a last chunk holding bytes beyond the count.
  TArea area("ECHO", Base());
  Fill(area, 3);
  std::vector<TMailHeader> records = ReadPackedIndex(area.FilePath(".PackedIndex")).Records;
  // The stream has room for four records but only three are filled, so zero bytes follow past the
  // count.
  std::vector<uint8_t> stream(4 * MailHeaderSize);
  for (size_t i = 0; i < 3; ++i) StoreMailHeader(records[i], stream.data() + i * MailHeaderSize);
  // A hand-built header: the index magic and a little-endian count of 3.
  std::vector<uint8_t> file = {'H', 'B', 'P', 'I', 3, 0, 0, 0};
  // By the comment above, 640 bytes are 2.5 records, so the cut falls inside the third record.
  AppendChunks(std::span(stream).first(640), file);
  AppendChunks(std::span(stream).subspan(640), file);
  WriteBytes(area.FilePath(".PackedIndex"), file);

  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 3);
  EXPECT_EQ(area.GetEntry(2), records[2]);
  area.Close();
  area.AddMessage(AreaMail("fourth"));
  ASSERT_TRUE(area.Flush(false));
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 4);
  EXPECT_EQ(TextOf(*area.ReadMessage(3)), "fourth");
  area.Close();
}

TEST_F(AreaTest, FlushIntoAnOpenAreaKeepsItOpenAndSavesItsChangesFirst) {
  TArea area("ECHO", Base());
  Fill(area, 2);
  ASSERT_TRUE(area.Open());
  area.ChangeFlags(0, Unread, TFlagOp::Clear);
  area.AddMessage(AreaMail("more", Unread));
  // Flushing into the open area also writes the pending flag change, as the on-disk check below
  // shows.
  ASSERT_TRUE(area.Flush(false));
  EXPECT_EQ(area.OpenCount(), 1);
  EXPECT_EQ(area.Count(), 3);
  EXPECT_EQ(TextOf(*area.ReadMessage(2)), "more");
  TPackedIndex onDisk = ReadPackedIndex(area.FilePath(".PackedIndex"));
  ASSERT_EQ(onDisk.Records.size(), 3u);
  EXPECT_FALSE(onDisk.Records[0].Has(Unread));
  area.Close();
}

TEST_F(AreaTest, ReadersSeeWholeRecordsWhileAWorkerFlushes) {
  TArea area("ECHO", Base());
  Fill(area, 5);
  ASSERT_TRUE(area.Open());
  std::atomic<bool> done = false;
  std::atomic<int> reads = 0;
  std::jthread reader([&] {
    while (!done) {
      int n = area.Count();
      for (int i = 0; i < n; ++i) {
        // Each record the reader sees must match the header of the message read at the same index,
        // so a flush never exposes a half-updated record.
        EXPECT_EQ(area.GetEntry(i).BodyPos, area.ReadMessage(i)->Header.BodyPos);
        ++reads;
      }
      // The reader also writes, toggling a flag, so record changes race with the appends.
      if (n > 0) area.ChangeFlags(n - 1, Unread, TFlagOp::Toggle);
    }
  });
  for (int round = 0; round < 20; ++round) {
    // Only the writer takes the exclusive lock, around each flush; the reader takes none.
    area.LockWait(true);
    for (int i = 0; i < 5; ++i) area.AddMessage(AreaMail("round " + std::to_string(round)));
    EXPECT_TRUE(area.Flush(round % 2 == 0));
    area.Unlock();
  }
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  // 5 filled messages plus 20 rounds of 5 make 105.
  EXPECT_EQ(area.Count(), 105);
  area.Close();
  ASSERT_TRUE(area.Open());
  EXPECT_EQ(area.Count(), 105);
  EXPECT_EQ(TextOf(*area.ReadMessage(104)), "round 19");
  area.Close();
}

TEST_F(AreaTest, DeleteAreaFilesRemovesEveryFile) {
  TArea area("ECHO", Base());
  Fill(area, 1);
  // Stray files with other extensions of the same base name are removed too.
  WriteBytes(area.FilePath(".Index"), {1});
  WriteBytes(area.FilePath(".$PX"), {1});
  area.DeleteAreaFiles();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// An area object alone touches no file; the area list removes the files of
// the earlier format when it creates the area.
TEST_F(AreaTest, FilesOfTheEarlierFormatGoWhenTheAreaListCreatesTheArea) {
  // Files of the earlier format under this base name.
  for (const char* ext : {".Header", ".Dupes", ".$DX", ".$DY", ".Index"}) WriteBytes(Base().string() + ext, {1});
  TArea alone("ECHO", Base());
  EXPECT_TRUE(std::filesystem::exists(alone.FilePath(".Header")));
  TAreaList list;
  list.SetDirectory(Base().parent_path());
  TArea* area = list.AddAreaSilently("ECHO", Base().filename().string(), AreaType::Echomail, -1);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->BasePath(), Base());
  EXPECT_FALSE(std::filesystem::exists(area->FilePath(".Header")));
  EXPECT_FALSE(std::filesystem::exists(area->FilePath(".$DY")));
  // ".Index" is not among the earlier-format files the list removes.
  EXPECT_TRUE(std::filesystem::exists(area->FilePath(".Index")));
}

// Write failures: the process file size limit makes writes fail with EFBIG
// exactly like a full disk.
class AreaDiskFullTest : public AreaTest {
protected:
  void SetUp() override {
    // Ignoring SIGXFSZ makes an over-limit write fail with EFBIG instead of ending the process;
    // TearDown restores the old handler and limit.
    previous = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved);
  }
  void TearDown() override {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
  }
  void LimitFileSize(rlim_t bytes) {
    // Only the soft limit is lowered, so Unlimit can raise it back to the saved value.
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  void Unlimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }

  rlimit saved{};
  sighandler_t previous = nullptr;
};

TEST_F(AreaDiskFullTest, RetryStoresEverythingOnceThereIsRoom) {
  TArea area("ECHO", Base());
  Fill(area, 1);
  uintmax_t size = std::filesystem::file_size(area.FilePath(".PackedBody"));
  // The answer lifts the limit before saying yes, so the retry has room.
  notifier.answer = [&] {
    Unlimit();
    return true;
  };
  // Only 10 more bytes fit, so the 3000-byte message fails; the flush asks once and then stores
  // both messages.
  LimitFileSize(size + 10);
  area.AddMessage(AreaMail(std::string(3000, 'q')));
  area.AddMessage(AreaMail("small"));
  EXPECT_TRUE(area.Flush(false));
  ASSERT_EQ(notifier.questions.size(), 1u);
  // The question names the body file.
  EXPECT_NE(notifier.questions[0].find(u".PackedBody enthält"), std::u16string::npos);
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 3);
  EXPECT_EQ(TextOf(*area.ReadMessage(2)), "small");
  area.Close();
}

TEST_F(AreaDiskFullTest, NewAreaThatDoesNotFitIsRetriedWhole) {
  TArea area("ECHO", Base());
  int asked = 0;
  notifier.answer = [&] {
    ++asked;
    Unlimit();
    return true;
  };
  std::string big(3000, 'b');
  // The stride 7919 spreads the letters of the alphabet over the text, so it is not one repeated
  // byte.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  // 100 bytes are too small even for the new area's files, so after the yes the whole first write
  // is retried.
  LimitFileSize(100);
  area.AddMessage(AreaMail(big));
  area.AddMessage(AreaMail("small"));
  EXPECT_TRUE(area.Flush(false));
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 2);
  EXPECT_EQ(TextOf(*area.ReadMessage(0)), big);
  EXPECT_EQ(TextOf(*area.ReadMessage(1)), "small");
  area.Close();
  for (std::string_view temp : {".$PX", ".ODY"}) EXPECT_FALSE(std::filesystem::exists(area.FilePath(temp))) << temp;
}

TEST_F(AreaDiskFullTest, AbortDropsOnlyTheMessageThatDidNotFit) {
  TArea area("ECHO", Base());
  Fill(area, 1);
  uintmax_t size = std::filesystem::file_size(area.FilePath(".PackedBody"));
  std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
  LimitFileSize(size + 200);
  // Answering no abandons the message that did not fit.
  notifier.answer = [] { return false; };
  area.AddMessage(AreaMail("fits"));
  std::string big(5000, 'b');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7919) % 26);
  area.AddMessage(AreaMail(big));
  EXPECT_FALSE(area.Flush(false));
  Unlimit();
  EXPECT_EQ(notifier.questions.size(), 1u);
  // Nothing stays queued: "fits" was stored and the big message was dropped.
  EXPECT_EQ(area.QueuedCount(), 0u);
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 2);
  EXPECT_EQ(TextOf(*area.ReadMessage(1)), "fits");
  area.Close();
  // The body never grew beyond the limit.
  EXPECT_LE(std::filesystem::file_size(area.FilePath(".PackedBody")), size + 200);
}

// A disk that fills up while compaction writes the new body (at its first
// write, or after a megabyte while the index is being encoded) must leave
// the area as it was: the same files, nothing new left behind, every
// message readable; with room again, the same compaction succeeds.
TEST_F(AreaDiskFullTest, CompactionThatRunsOutOfRoomLeavesTheAreaAsItWas) {
  TArea area("ECHO", Base());
  const auto text = [](int i) {
    // Letters that hardly compress, so that the body takes megabytes.
    std::minstd_rand letters(static_cast<uint32_t>(i) + 1);
    std::string t = "Message " + std::to_string(i) + ":";
    for (int k = 0; k < 1200; ++k) t += static_cast<char>('a' + letters() % 26);
    return t;
  };
  // 2000 messages of 1200 pseudo-random letters each.
  for (int i = 0; i < 2000; ++i) area.AddMessage(AreaMail(text(i)));
  ASSERT_TRUE(area.Flush(false));
  ASSERT_TRUE(area.Open());
  for (int i = 0; i < 2000; i += 3) area.MarkDeleted(i);
  area.Purge();
  area.Close();
  const std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
  const std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));
  // The kept two thirds must exceed the larger limit, so that limit strikes after the first write.
  ASSERT_GT(body.size() * 2 / 3, (size_t{1} << 20) + 5000) << "the new body must take more than one write";
  const auto expectAllThere = [&](const TArea& a) {
    ASSERT_EQ(a.Count(), 1333);
    // Kept record k is message 3·(k/2) + 1 + k%2, because every third message (0, 3, 6, …) was
    // deleted; k = 97 gives 48·3 + 1 + 1 = 146.
    for (int k = 0; k < 1333; k += 97) EXPECT_EQ(TextOf(*a.ReadMessage(k)), text(k / 2 * 3 + 1 + k % 2)) << k;
  };

  ASSERT_TRUE(area.TryLock(true));
  // A limit of 1000 bytes fails the first write; just over a megabyte fails a later one.
  for (const rlim_t limit : {rlim_t{1000}, rlim_t{(1u << 20) + 5000}}) {
    LimitFileSize(limit);
    EXPECT_FALSE(area.CompactBody()) << limit;
    Unlimit();
    EXPECT_EQ(FileBytes(area.FilePath(".PackedIndex")), index) << limit;
    EXPECT_EQ(FileBytes(area.FilePath(".PackedBody")), body) << limit;
    EXPECT_FALSE(std::filesystem::exists(area.FilePath(".ODY"))) << limit;
    EXPECT_FALSE(std::filesystem::exists(area.FilePath(".$CX"))) << limit;
    ASSERT_TRUE(area.Open());
    expectAllThere(area);
    area.Close();
  }
  // With the limit lifted, the same compaction succeeds.
  EXPECT_TRUE(area.CompactBody());
  area.Unlock();
  EXPECT_LT(std::filesystem::file_size(area.FilePath(".PackedBody")), body.size());
  ASSERT_TRUE(area.Open());
  expectAllThere(area);
  area.Close();
}
