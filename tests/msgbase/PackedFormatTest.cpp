// The byte layout of both area files, pinned by a small checked-in area:
// three messages, two index records in one chunk and one appended record
// in a chunk of its own, and a message long enough for two body chunks.
#include <gtest/gtest.h>

#include <filesystem>

#include "AreaTestSupport.h"
#include "core/Crc32.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaChunks.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/Lzrw1kh.h"
#include "msgbase/storage/PackedBody.h"
#include "msgbase/storage/PackedIndex.h"

namespace {
const std::filesystem::path Fixture = std::filesystem::path(HARBINET_TEST_DATA) / "msgbase" / "Golden";

std::vector<std::string> GoldenMessages() {
  std::string longText;
  for (int i = 0; longText.size() < 33000; ++i) longText += "Line " + std::to_string(i) + " of a long message\r";
  return {StoredBytes("\x01MSGID: 2:5020/1 0badcafe\rHello, world\r"),
          StoredBytes("Second message\r", "31 Dec 37  12:00:00", "Sysop", "Zed", "Re: Hello"), StoredBytes(longText)};
}

struct TGolden {
  std::vector<TMailHeader> records;
  std::vector<uint8_t> index;
  std::vector<uint8_t> body;
};

TGolden BuildGolden() {
  TGolden g;
  g.body.assign(PackedBodyMagic, PackedBodyMagic + 4);
  std::vector<std::string> messages = GoldenMessages();
  for (size_t i = 0; i < messages.size(); ++i) {
    TMail mail(messages[i], TMailHeader{});
    mail.ParseIds();
    mail.RefreshNames();
    TMailHeader h = mail.Header;
    h.Charset = 2;
    h.OrigAddr = {2, 5020, 1, 0};
    h.DestAddr = {2, 5020, 2, static_cast<uint16_t>(i)};
    h.AreaTag.Assign("GOLDEN.ECHO");
    h.DateWritten = 915580741 + static_cast<uint32_t>(i);
    h.DateArrived = 1700000000 + static_cast<uint32_t>(i);
    h.BodyPos = static_cast<int32_t>(g.body.size());
    h.Status = static_cast<uint16_t>(MailStatus::HeaderSet | MailStatus::ArrivedUtc | (i == 1 ? MailStatus::Unread : 0));
    g.records.push_back(h);
    AppendBodyBlock(std::span(reinterpret_cast<const uint8_t*>(messages[i].data()), messages[i].size()), g.body);
  }
  g.index = EncodePackedIndex(std::span(g.records).first(2));
  AppendIndexRecord(g.records[2], g.index);
  PutLE32(g.index.data() + 4, 3);
  return g;
}
}  // namespace

TEST(PackedFormat, FilesMatchTheCheckedInArea) {
  TGolden g = BuildGolden();
  EXPECT_EQ(g.index, FileBytes(Fixture.string() + ".PackedIndex"));
  EXPECT_EQ(g.body, FileBytes(Fixture.string() + ".PackedBody"));
}

TEST(PackedFormat, IndexHeaderAndChunkLayout) {
  std::vector<uint8_t> index = FileBytes(Fixture.string() + ".PackedIndex");
  ASSERT_GE(index.size(), 11u);
  EXPECT_EQ(std::vector<uint8_t>(index.begin(), index.begin() + 8), (std::vector<uint8_t>{'H', 'B', 'P', 'I', 3, 0, 0, 0}));
  // First chunk: two records (512 bytes) compressed.
  size_t first = GetLE16(index.data() + 8);
  EXPECT_EQ(index[10], 0x40);
  std::vector<uint8_t> out(Lzrw1khMaxSource);
  EXPECT_EQ(Lzrw1khDecompress(std::span(index).subspan(10, first), out), 512u);
  // Second chunk: the appended record.
  size_t second = GetLE16(index.data() + 10 + first);
  EXPECT_EQ(10 + first + 2 + second, index.size());
  EXPECT_EQ(Lzrw1khDecompress(std::span(index).subspan(12 + first, second), out), 256u);
  // Record 2 starts with Charset, three reserved zero bytes and OrigAddr 2:5020/1.0.
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12),
            (std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0x9C, 0x13, 1, 0, 0, 0}));
}

TEST(PackedFormat, BodyBlockLayout) {
  std::vector<uint8_t> body = FileBytes(Fixture.string() + ".PackedBody");
  TPackedIndex index = ReadPackedIndex(Fixture.string() + ".PackedIndex");
  ASSERT_EQ(index.Records.size(), 3u);
  uint64_t expectedPos = 4;
  for (const TMailHeader& record : index.Records) {
    ASSERT_EQ(static_cast<uint64_t>(record.BodyPos), expectedPos);
    const uint8_t* block = body.data() + record.BodyPos;
    EXPECT_EQ(std::string(block, block + 4), "HBPM");
    uint32_t payload = GetLE32(block + 4);
    EXPECT_EQ(GetLE32(block + 8), Crc32(block + 16, payload));
    EXPECT_EQ(GetLE32(block + 12), 0u);
    expectedPos += 16 + payload;
  }
  EXPECT_EQ(expectedPos, body.size());
}

TEST(PackedFormat, TheCheckedInAreaReadsBack) {
  TTempDir dir;
  for (const char* ext : {".PackedIndex", ".PackedBody"})
    std::filesystem::copy_file(Fixture.string() + ext, (dir.Path() / "golden").string() + ext);
  TArea area("GOLDEN.ECHO", dir.Path() / "golden", true);
  ASSERT_TRUE(area.Open());
  ASSERT_EQ(area.Count(), 3);
  std::vector<std::string> messages = GoldenMessages();
  TGolden g = BuildGolden();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(area.GetEntry(i), g.records[static_cast<size_t>(i)]);
    // Reading sets the attribute word anew: nothing for an echo area.
    std::string expected = messages[static_cast<size_t>(i)];
    expected[10] = expected[11] = 0;
    EXPECT_EQ(area.ReadMessage(i)->Bytes(), expected);
  }
  EXPECT_EQ(area.GetEntry(1).Subject.Str(), "Re: Hello");
  EXPECT_EQ(area.FindByMsgIdKey(0x0BADCAFE), 0);
  area.Close();
}

// The windowed reader that compaction uses hands out the same blocks as
// single reads, whatever the window and the order, and refuses a block cut
// off by the end of the file just as they do.
TEST(PackedFormat, WindowedBlockReadsMatchSingleReads) {
  const std::string bodyFile = Fixture.string() + ".PackedBody";
  const TAreaFile body(bodyFile, TAreaFile::TMode::Read);
  const std::vector<TMailHeader> records = ReadPackedIndex(Fixture.string() + ".PackedIndex").Records;
  for (size_t window : {size_t{16}, size_t{100}, size_t{4096}, size_t{1} << 20}) {
    TBodyBlockReader reader(body, window);
    for (size_t pass = 0; pass < 2; ++pass)
      for (size_t k = 0; k < records.size(); ++k) {
        const auto pos = static_cast<uint64_t>(records[pass == 0 ? k : records.size() - 1 - k].BodyPos);
        const std::span<const uint8_t> block = reader.Block(pos);
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), ReadBodyBlock(body, pos)) << window << " " << pos;
      }
  }

  TTempDir dir;
  const std::filesystem::path cut = dir.Path() / "cut.PackedBody";
  std::filesystem::copy_file(bodyFile, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 1);
  const TAreaFile shortBody(cut, TAreaFile::TMode::Read);
  const auto last = static_cast<uint64_t>(records.back().BodyPos);
  EXPECT_THROW(ReadBodyBlock(shortBody, last), EAreaFormat);
  for (size_t window : {size_t{16}, size_t{1} << 20}) {
    TBodyBlockReader reader(shortBody, window);
    EXPECT_THROW(reader.Block(last), EAreaFormat);
    EXPECT_THROW(reader.Block(std::filesystem::file_size(cut) - 8), EAreaFormat);
  }
}

// A large index is encoded in parts at once; the file must be the same bytes
// as one made piece by piece, with every record back in its place.
TEST(PackedFormat, LargeIndexEncodesLikePieceByPiece) {
  const TGolden g = BuildGolden();
  std::vector<TMailHeader> records;
  for (int i = 0; i < 5000; ++i) {
    TMailHeader h = g.records[static_cast<size_t>(i) % g.records.size()];
    h.BodyPos = 4 + i * 97;
    h.DateArrived = 1700000000 + static_cast<uint32_t>(i);
    records.push_back(h);
  }
  std::vector<uint8_t> pieceByPiece = EncodePackedIndex(std::span(records).first(0));
  const size_t perPiece = Lzrw1khMaxSource / MailHeaderSize;
  for (size_t first = 0; first < records.size(); first += perPiece) {
    const std::vector<uint8_t> part = EncodePackedIndex(std::span(records).subspan(first, std::min(perPiece, records.size() - first)));
    pieceByPiece.insert(pieceByPiece.end(), part.begin() + PackedIndexHeaderSize, part.end());
  }
  PutLE32(pieceByPiece.data() + PackedIndexCountOffset, static_cast<uint32_t>(records.size()));
  const std::vector<uint8_t> index = EncodePackedIndex(records);
  EXPECT_EQ(index, pieceByPiece);
  const TPackedIndex parsed = ParsePackedIndex(index);
  ASSERT_EQ(parsed.Records.size(), records.size());
  for (size_t i = 0; i < records.size(); i += 499) {
    EXPECT_EQ(parsed.Records[i].BodyPos, records[i].BodyPos) << i;
    EXPECT_EQ(parsed.Records[i].DateArrived, records[i].DateArrived) << i;
  }
}

// Compaction hands the encoder each record as soon as its new place is
// known; whatever the count, the file must be the one the finished records
// give, and every record's last value must be the one encoded.
TEST(PackedFormat, IndexEncodedWhileRecordsAreCompletedEqualsTheWholeEncoding) {
  const TGolden g = BuildGolden();
  const size_t perPiece = Lzrw1khMaxSource / MailHeaderSize;
  for (const size_t count : {size_t{0}, size_t{1}, perPiece, perPiece + 1, 40 * perPiece + 7}) {
    std::vector<TMailHeader> records(count, g.records[1]);
    for (size_t i = 0; i < count; ++i) records[i].BodyPos = -1;
    std::vector<uint8_t> encoded;
    {
      TIndexEncoder encoder(records);
      for (size_t i = 0; i < count; ++i) {
        records[i].BodyPos = static_cast<int32_t>(4 + i * 131);
        records[i].DateArrived = 1700000000 + static_cast<uint32_t>(i);
        encoder.Ready(i + 1);
      }
      encoded = encoder.Finish();
    }
    EXPECT_EQ(encoded, EncodePackedIndex(records)) << count << " records";
  }
}

// A compaction that fails part-way drops its encoder: the thread must stop
// and let go, however far the records got.
TEST(PackedFormat, AnUnfinishedIndexEncoderStopsWhenDropped) {
  const TGolden g = BuildGolden();
  std::vector<TMailHeader> records(5000, g.records[0]);
  for (const size_t ready : {size_t{0}, size_t{300}, records.size()}) {
    TIndexEncoder encoder(records);
    encoder.Ready(ready);
  }
  SUCCEED();
}
