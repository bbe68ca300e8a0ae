// The Squish reader on bases written by the test from the published layout:
// message headers, control information, text and flags in index order;
// damaged frames named and skipped; without an index the frame chain.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "JamFixture.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "msgimport/SquishReader.h"

namespace {
namespace fs = std::filesystem;
using jamtest::PutLE;
using jamtest::SetLE32;

struct TSquishMessage {
  uint32_t Attribute = 0;
  std::string From, To, Subject, Date;
  uint16_t OrigNode = 1042, DestNode = 0;
  std::string Control, Text;
};

std::string Fixed(const std::string& text, size_t size) {
  std::string field = text;
  field.resize(size, '\0');
  return field;
}

struct TSquishFixture {
  std::string Data, Index;
  std::vector<size_t> FrameAt;

  TSquishFixture() {
    PutLE(Data, 256, 2);
    Data.resize(256, '\0');
  }

  void Add(const TSquishMessage& m) {
    std::string x;
    PutLE(x, m.Attribute, 4);
    x += Fixed(m.From, 36) + Fixed(m.To, 36) + Fixed(m.Subject, 72);
    for (uint16_t v : {2, 5020, int(m.OrigNode), 3, 2, 5020, int(m.DestNode), 0}) PutLE(x, v, 2);
    PutLE(x, (46 << 9) | (12 << 5) | 14, 2);  // 14 Dec 2026
    PutLE(x, (21 << 11) | (40 << 5) | 27, 2);  // 21:40:54
    x.resize(214, '\0');
    PutLE(x, FrameAt.size() + 1, 4);
    x += Fixed(m.Date, 20);
    const std::string body = x + m.Control + m.Text + std::string(1, '\0');
    const size_t at = Data.size();
    if (!FrameAt.empty()) SetLE32(Data, FrameAt.back() + 4, static_cast<uint32_t>(at));
    else SetLE32(Data, 104, static_cast<uint32_t>(at));
    FrameAt.push_back(at);
    PutLE(Data, 0xAFAE4453, 4);
    PutLE(Data, 0, 4);
    PutLE(Data, FrameAt.size() > 1 ? FrameAt[FrameAt.size() - 2] : 0, 4);
    PutLE(Data, body.size(), 4);
    PutLE(Data, body.size(), 4);
    PutLE(Data, m.Control.size(), 4);
    PutLE(Data, 0, 4);  // normal frame
    Data += body;
    PutLE(Index, at, 4);
    PutLE(Index, FrameAt.size(), 4);
    PutLE(Index, 0, 4);
  }

  void Write(const fs::path& base, bool withIndex = true) const {
    std::ofstream(fs::path(base.string() + ".sqd"), std::ios::binary) << Data;
    if (withIndex) std::ofstream(fs::path(base.string() + ".sqi"), std::ios::binary) << Index;
  }
};

struct TRead {
  std::vector<TImportedMessage> Messages;
  std::vector<std::string> Damage;
  std::vector<std::string> Subjects() const {
    std::vector<std::string> s;
    for (const auto& m : Messages) s.push_back(m.Subject);
    return s;
  }
};

TRead ReadAll(const fs::path& base) {
  TRead read;
  TSquishReader reader(base, [&](const std::string& what, const std::string& why) {
    read.Damage.push_back(what + ": " + why);
  });
  TImportedMessage m;
  while (reader.Next(m)) read.Messages.push_back(m);
  return read;
}

TSquishFixture ThreeMessages() {
  TSquishFixture f;
  f.Add({0x0004 | 0x0100 | 0x0008, "Test Point", "All", "one", "14 Dec 26  21:40:55", 1042, 0,
         "\x01MSGID: 2:5020/1042.3 00000001\x01PID: Squish 1\x01" "CHRS: CP866 2",
         "Body one\r * Origin: Here (2:5020/1042.3)\rSEEN-BY: 5020/1042\r\x01PATH: 5020/1042\r"});
  f.Add({0, "Ann Poster", "Test Point", "two", "", 1042, 0, "\x01MSGID: 2:5020/1042.3 00000002", "Body two\r"});
  f.Add({0, "Ann Poster", "All", "three", "14 Dec 26  21:40:57", 1042, 0, "", "Body three\r"});
  return f;
}

TEST(SquishReader, ReadsHeadersControlInformationAndTextInIndexOrder) {
  TTempDir dir;
  ThreeMessages().Write(dir.Path() / "fido");
  TRead read = ReadAll(dir.Path() / "fido");
  EXPECT_TRUE(read.Damage.empty());
  ASSERT_EQ(read.Subjects(), (std::vector<std::string>{"one", "two", "three"}));
  const TImportedMessage& one = read.Messages[0];
  EXPECT_EQ(one.FromName, "Test Point");
  EXPECT_EQ(one.OrigAddr, (TFidoAddr{2, 5020, 1042, 3}));
  EXPECT_EQ(one.DateText, "14 Dec 26  21:40:55");
  EXPECT_EQ(one.Text,
            "\x01MSGID: 2:5020/1042.3 00000001\r\x01PID: Squish 1\r\x01" "CHRS: CP866 2\r"
            "Body one\r * Origin: Here (2:5020/1042.3)\rSEEN-BY: 5020/1042\r\x01PATH: 5020/1042\r");
  EXPECT_TRUE(one.Read && one.Sent && one.Local);
  // Without the FTS-0001 date the header's DOS date and time count.
  EXPECT_EQ(read.Messages[1].DateText, "14 Dec 26  21:40:54");
  EXPECT_FALSE(read.Messages[1].Read);
}

TEST(SquishReader, NamesAndSkipsADamagedFrameAndReadsTheRest) {
  struct Case {
    const char* Name;
    std::function<void(TSquishFixture&)> Damage;
    bool WithIndex;
    std::vector<std::string> Read;
    std::string Named;
  } cases[] = {
      {"frame id overwritten", [](TSquishFixture& f) { SetLE32(f.Data, f.FrameAt[1], 0x12345678); }, true,
       {"one", "three"}, "Nachricht 2: kein Rahmen bei "},
      {"message longer than its file", [](TSquishFixture& f) { SetLE32(f.Data, f.FrameAt[1] + 16, 0x7fffff); },
       true, {"one", "three"}, "Nachricht 2: ihre Längen reichen"},
      {"control longer than the message", [](TSquishFixture& f) { SetLE32(f.Data, f.FrameAt[1] + 20, 5000); }, true,
       {"one", "three"}, "Nachricht 2: ihre Längen reichen"},
      {"index points outside", [](TSquishFixture& f) { SetLE32(f.Index, 12, 0x7fffffff); }, true, {"one", "three"},
       "Nachricht 2: ihr Rahmen liegt außerhalb"},
      {"truncated data file", [](TSquishFixture& f) { f.Data.resize(f.FrameAt[2] + 100); }, true, {"one", "two"},
       "Nachricht 3: ihre Längen reichen"},
      {"missing index", [](TSquishFixture&) {}, false, {"one", "two", "three"}, "fido.sqi: fehlt"},
      {"missing index, chain looping back",
       [](TSquishFixture& f) { SetLE32(f.Data, f.FrameAt[1] + 4, static_cast<uint32_t>(f.FrameAt[0])); }, false,
       {"one", "two"}, "fido.sqi: fehlt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TSquishFixture base = ThreeMessages();
    c.Damage(base);
    base.Write(dir.Path() / "fido", c.WithIndex);
    TRead read = ReadAll(dir.Path() / "fido");
    EXPECT_EQ(read.Subjects(), c.Read);
    ASSERT_EQ(read.Damage.size(), 1u);
    EXPECT_NE(read.Damage[0].find(c.Named), std::string::npos) << read.Damage[0];
  }
}

TEST(SquishReader, RefusesABaseWithoutItsDataFileOrHeader) {
  TTempDir dir;
  EXPECT_THROW(ReadAll(dir.Path() / "none"), EIoError);
  std::ofstream(dir.Path() / "bad.sqd", std::ios::binary) << std::string(300, 'x');
  EXPECT_THROW(ReadAll(dir.Path() / "bad"), EBaseFormat);
}

}  // namespace
