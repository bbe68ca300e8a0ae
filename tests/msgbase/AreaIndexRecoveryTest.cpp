// An index file whose stored count is smaller than the records it holds:
// every whole record with a whole message block of its own is kept, the rest
// is kept aside in a copy of the file before the index is rewritten, and a
// torn end alone (what a crash leaves) is cut off as before.
#include <gtest/gtest.h>

#include "AreaTestSupport.h"
#include "core/LittleEndian.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/PackedIndex.h"

namespace fs = std::filesystem;

namespace {
class AreaIndexRecovery : public testing::Test {
protected:
  fs::path Base() const { return dir.Path() / "echo"; }

  // Messages "Message 0" ... "Message n-1", stored by one flush each.
  void Fill(TArea& area, int n) {
    for (int i = 0; i < n; ++i) {
      area.AddMessage(AreaMail("Message " + std::to_string(i), MailStatus::Unread));
      ASSERT_TRUE(area.Flush(false));
    }
  }

  void SetStoredCount(const TArea& area, uint32_t count) {
    std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
    PutLE32(index.data() + PackedIndexCountOffset, count);
    WriteBytes(area.FilePath(".PackedIndex"), index);
  }

  // Opens the area and expects exactly the messages "Message 0" ... "Message n-1".
  void ExpectMessages(TArea& area, int n) {
    ASSERT_TRUE(area.Open());
    ASSERT_EQ(area.Count(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(area.ReadMessage(i)->Text()), "Message " + std::to_string(i));
    area.Close();
  }

  std::vector<fs::path> KeptCopies() const {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      if (entry.path().filename().string().starts_with("echo.DamagedIndex")) copies.push_back(entry.path());
    return copies;
  }

  TTempDir dir;
};
}  // namespace

TEST_F(AreaIndexRecovery, RecordsBeyondTheCountAreKeptWhicheverWayTheAreaIsReachedFirst) {
  // One chunk per record (appends), or all records in one chunk (a rewritten
  // index) cut by the count in its middle; reached by opening the area or by
  // appending to it while it is closed.
  for (bool rewritten : {false, true}) {
    for (bool appendFirst : {false, true}) {
      SCOPED_TRACE(std::string(rewritten ? "one chunk" : "chunk per record") +
                   (appendFirst ? ", append first" : ", open first"));
      TArea area("ECHO", Base());
      area.DeleteAreaFiles();
      Fill(area, 5);
      if (rewritten) {
        ASSERT_TRUE(area.Open());
        area.MarkDeleted(4);
        area.ChangeFlags(4, MailStatus::Deleted, TFlagOp::Clear);
        area.Close();
      }
      SetStoredCount(area, 2);
      TLogCapture log;
      if (!appendFirst) ExpectMessages(area, 5);
      area.AddMessage(AreaMail("Message 5"));
      ASSERT_TRUE(area.Flush(false));
      ExpectMessages(area, 6);
      EXPECT_TRUE(
          log.Has("Area ECHO: the index counts 2 records, but 3 more whole records follow; 3 of them are kept"));
      EXPECT_TRUE(KeptCopies().empty());
    }
  }
}

TEST_F(AreaIndexRecovery, WholeRecordsWithoutABlockOfTheirOwnGoToACopyFirst) {
  TArea area("ECHO", Base());
  Fill(area, 3);
  const int32_t ownBlock = area.Open() ? area.GetEntry(2).BodyPos : -1;
  area.Close();
  const int32_t bodyEnd = static_cast<int32_t>(fs::file_size(area.FilePath(".PackedBody")));
  struct Case {
    const char* name;
    int32_t bodyPos;
  } cases[] = {{"block never written", bodyEnd}, {"block of a counted message", ownBlock}, {"no block", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
    TMailHeader record;
    record.BodyPos = c.bodyPos;
    AppendIndexRecord(record, index);
    WriteBytes(area.FilePath(".PackedIndex"), index);

    TLogCapture log;
    ExpectMessages(area, 3);
    std::vector<fs::path> copies = KeptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(FileBytes(copies[0]), index);
    EXPECT_TRUE(log.Has("1 more whole records follow; 0 of them are kept; the index as it was is kept as " +
                        copies[0].string()));
    EXPECT_LT(fs::file_size(area.FilePath(".PackedIndex")), index.size());
    fs::remove(copies[0]);
  }
  area.AddMessage(AreaMail("Message 3"));
  ASSERT_TRUE(area.Flush(false));
  ExpectMessages(area, 4);
}

TEST_F(AreaIndexRecovery, TornEndIsCutOffWithoutACopy) {
  // What a crash during an append leaves: part of a chunk, or space the file
  // system gave the file but whose data never arrived.
  TArea area("ECHO", Base());
  Fill(area, 2);
  const std::vector<uint8_t> index = FileBytes(area.FilePath(".PackedIndex"));
  const std::vector<uint8_t> body = FileBytes(area.FilePath(".PackedBody"));
  std::vector<uint8_t> chunk;
  AppendIndexRecord(ReadPackedIndex(area.FilePath(".PackedIndex")).Records[1], chunk);
  struct Case {
    const char* name;
    std::vector<uint8_t> tail;
  } cases[] = {{"part of a chunk", std::vector<uint8_t>(chunk.begin(), chunk.begin() + std::ssize(chunk) / 2)},
               {"zeros", std::vector<uint8_t>(300, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> torn = index;
    torn.insert(torn.end(), c.tail.begin(), c.tail.end());
    WriteBytes(area.FilePath(".PackedIndex"), torn);
    WriteBytes(area.FilePath(".PackedBody"), body);
    ExpectMessages(area, 2);
    area.AddMessage(AreaMail("Message 2"));
    ASSERT_TRUE(area.Flush(false));
    ExpectMessages(area, 3);
    EXPECT_TRUE(KeptCopies().empty());
  }
}
