// Reading many messages' stored bytes in a row: the same bytes as reading
// each message, in any order and across chunk borders; nothing for a block
// that cannot be read, and a CRC that fails told apart.
#include "msgbase/storage/AreaBodyReader.h"

#include <gtest/gtest.h>

#include <functional>

#include "AreaTestSupport.h"
#include "core/Crc32.h"
#include "core/LittleEndian.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/PackedBody.h"

namespace {
std::string Read(TAreaBodyReader& reader, const TMailHeader& record) {
  const std::optional<std::span<const uint8_t>> bytes = reader.StoredBytes(record);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// The bytes as ReadMessage gives them, but the attribute word it sets.
std::string AsStored(const TMail& mail) {
  std::string bytes = mail.Bytes();
  bytes.replace(PackedAttributeOffset, 2, std::string(2, '\0'));
  return bytes;
}
}  // namespace

// The 70000-byte text together with an empty one makes messages of very different sizes. The order
// 0,1,2,3,1,0 reads backwards as well as forwards, so the reader must give the same bytes whatever
// it read before.
TEST(AreaBodyReader, GivesEachMessagesStoredBytes) {
  TTempDir dir;
  TArea area("READ", dir.Path() / "READ", true);
  const std::vector<std::string> texts = {"short", std::string(70000, 'x') + "end", "", "third\rline"};
  for (const std::string& text : texts) area.AddMessage(AreaMail(text));
  ASSERT_TRUE(area.Flush(false));
  TOpenArea open(area);
  TAreaBodyReader reader(area);
  for (const int i : {0, 1, 2, 3, 1, 0}) {
    std::string stored = Read(reader, area.GetEntry(i));
    // The reader's bytes get the same two bytes zeroed as AsStored does, so the attribute word is
    // the only thing the comparison ignores.
    stored.replace(PackedAttributeOffset, 2, std::string(2, '\0'));
    EXPECT_EQ(stored, AsStored(*area.ReadMessage(i))) << i;
    EXPECT_TRUE(reader.Intact()) << i;
  }
}

// Every case damages only the first message's block. The second must still read whole and intact,
// so damage stays within its own block.
TEST(AreaBodyReader, TellsADamagedBlock) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>& file, size_t block)> damage;
    std::string bytes;  // the text of what the damaged block gives
  } cases[] = {
      {"a CRC that does not fit: the bytes, not intact",
       [](std::vector<uint8_t>& file, size_t block) { file[block + 8] ^= 0x01; }, "first"},
      {"a chunk that does not decompress, its CRC made to fit",
       [](std::vector<uint8_t>& file, size_t block) {
         // One byte of the compressed data is changed. Then the CRC at offset 8 is recomputed over
         // `length` bytes, taken from offset 4, so the CRC fits and only decompression can fail.
         file[block + BodyBlockHeaderSize + 2] = 0x13;
         const uint32_t length = GetLE32(file.data() + block + 4);
         PutLE32(file.data() + block + 8, Crc32(file.data() + block + BodyBlockHeaderSize, length));
       },
       "<none>"},
      {"the block's magic", [](std::vector<uint8_t>& file, size_t block) { file[block] = 'X'; }, "<none>"},
      {"a block running past the file's end",
       [](std::vector<uint8_t>& file, size_t block) { PutLE32(file.data() + block + 4, 0x3FFFFFF); }, "<none>"},
  };
  auto text = [](const std::string& stored) {
    return stored == "<none>" ? stored : std::string(PackedText(stored, PackedLayout(stored)));
  };
  for (const Case& c : cases) {
    TTempDir dir;
    TArea area("DAMAGED", dir.Path() / "DAMAGED", true);
    area.AddMessage(AreaMail("first"));
    area.AddMessage(AreaMail("second"));
    ASSERT_TRUE(area.Flush(false));
    TOpenArea open(area);
    const TMailHeader first = area.GetEntry(0), second = area.GetEntry(1);
    const std::filesystem::path body = area.FilePath(".PackedBody");
    std::vector<uint8_t> file = FileBytes(body);
    // BodyPos of the first header is the offset of its block in the .PackedBody file, so each
    // damage lambda works relative to it.
    c.damage(file, static_cast<size_t>(first.BodyPos));
    WriteBytes(body, file);
    TAreaBodyReader reader(area);
    EXPECT_EQ(text(Read(reader, first)), c.bytes) << c.what;
    // Intact is checked only when bytes came back; for a block that gave nothing, the test makes
    // no claim about it.
    if (c.bytes != "<none>") {
      EXPECT_FALSE(reader.Intact()) << c.what;
    }
    EXPECT_EQ(text(Read(reader, second)), "second") << c.what;
    // After the second, undamaged block, Intact is true again, so it speaks for the last read
    // only.
    EXPECT_TRUE(reader.Intact()) << c.what;
    TMailHeader nowhere = second;
    // A BodyPos of -1 names no block at all and must give nothing for every case.
    nowhere.BodyPos = -1;
    EXPECT_EQ(Read(reader, nowhere), "<none>") << c.what;
  }
}
