// The JAM reader on bases written byte by byte from the published layout:
// headers, subfields, text, flags and lastread, and damaged bases whose
// damaged message is named and skipped while the rest is read.
#include <gtest/gtest.h>

#include <functional>

#include "JamFixture.h"
#include "TempDir.h"
#include "core/AtomicFile.h"
#include "msgimport/JamLayout.h"
#include "msgimport/JamReader.h"

namespace {
using namespace jamtest;
namespace fs = std::filesystem;

constexpr uint32_t Written = 1797284455;  // 14 Dec 2026 21:40:55

struct TRead {
  std::vector<TImportedMessage> Messages;
  std::vector<std::string> Damage;  // "what: why"
  std::vector<uint32_t> Numbers() const {
    std::vector<uint32_t> n;
    for (const TImportedMessage& m : Messages) n.push_back(m.Number);
    return n;
  }
};

TRead ReadAll(const fs::path& base, const std::string& user = "Test Point") {
  TRead read;
  TJamReader reader(base, user, [&](const std::string& what, const std::string& why) {
    read.Damage.push_back(what + ": " + why);
  });
  TImportedMessage m;
  while (reader.Next(m)) read.Messages.push_back(m);
  return read;
}

TJamMessage Simple(uint32_t number, const std::string& subject) {
  return {number, Jam::Attr::TypeEcho, Written + number,
          {{Jam::Subfield::SenderName, "Ann Poster"}, {Jam::Subfield::Subject, subject}}, "Body of " + subject + "\r"};
}

TEST(JamReader, RebuildsKludgesTextSeenByAndPathAndTakesFlagsAndLastRead) {
  TTempDir dir;
  TJamFixture base;
  base.Add({1, Jam::Attr::TypeEcho | Jam::Attr::Sent, Written,
            {{Jam::Subfield::SenderName, "Ann Poster"},
             {Jam::Subfield::ReceiverName, "All"},
             {Jam::Subfield::Subject, "echo one"},
             {Jam::Subfield::OAddress, "2:5020/1042.3@fidonet"},
             {Jam::Subfield::MsgId, "2:5020/1042.3 0000abcd"},
             {Jam::Subfield::Pid, "Tool 1"},
             {Jam::Subfield::FtsKludge, "CHRS: CP866 2"},
             {Jam::Subfield::SeenBy2D, "5020/1042 1043"},
             {Jam::Subfield::Path2D, "5020/1042"}},
            "Hello\rWorld\r--- x\r * Origin: Here (2:5020/1042.3)\r"});
  TJamMessage deleted = Simple(2, "gone");
  deleted.Attribute |= Jam::Attr::Deleted;
  base.Add(deleted);
  base.Add({3, Jam::Attr::TypeNet | Jam::Attr::Private | Jam::Attr::Local | Jam::Attr::Sent, Written,
            {{Jam::Subfield::SenderName, "Test Point"},
             {Jam::Subfield::ReceiverName, "Hub Sysop"},
             {Jam::Subfield::Subject, "net"},
             {Jam::Subfield::OAddress, "2:5020/1042.7"},
             {Jam::Subfield::DAddress, "2:5020/1042"},
             {Jam::Subfield::ReplyId, "2:5020/1042.3 0000abcd"},
             {Jam::Subfield::TzUtcInfo, "0100"}},
            "Thanks"});
  base.Add(Simple(4, "unread"));
  base.LastRead = {{"Somebody Else", 4}, {"test point", 3}};
  base.Write(dir.Path() / "fido");

  TRead read = ReadAll(dir.Path() / "fido");
  EXPECT_TRUE(read.Damage.empty()) << read.Damage.front();
  ASSERT_EQ(read.Numbers(), (std::vector<uint32_t>{1, 3, 4}));
  const TImportedMessage& echo = read.Messages[0];
  EXPECT_EQ(echo.FromName, "Ann Poster");
  EXPECT_EQ(echo.ToName, "All");
  EXPECT_EQ(echo.Subject, "echo one");
  EXPECT_EQ(echo.OrigAddr, (TFidoAddr{2, 5020, 1042, 3}));
  EXPECT_EQ(echo.Text,
            "\x01MSGID: 2:5020/1042.3 0000abcd\r\x01PID: Tool 1\r\x01" "CHRS: CP866 2\r"
            "Hello\rWorld\r--- x\r * Origin: Here (2:5020/1042.3)\rSEEN-BY: 5020/1042 1043\r\x01PATH: 5020/1042\r");
  EXPECT_EQ(FtsDateText(echo.DateWritten), "14 Dec 26  21:40:55");
  EXPECT_TRUE(echo.Read);  // below the user's lastread
  EXPECT_TRUE(echo.Sent);
  EXPECT_FALSE(echo.Local);

  const TImportedMessage& net = read.Messages[1];
  EXPECT_EQ(net.DestAddr, (TFidoAddr{2, 5020, 1042, 0}));
  EXPECT_EQ(net.OrigAddr, (TFidoAddr{2, 5020, 1042, 7}));
  EXPECT_EQ(net.Text, "\x01REPLY: 2:5020/1042.3 0000abcd\r\x01TZUTC: 0100\rThanks");
  EXPECT_EQ(net.Attribute, 0x0001 | 0x0008 | 0x0100);  // private, sent, local
  EXPECT_TRUE(net.Read && net.Sent && net.Local);

  EXPECT_FALSE(read.Messages[2].Read);
  // Another user's lastread marks nothing.
  EXPECT_FALSE(ReadAll(dir.Path() / "fido", "Nobody").Messages[0].Read);
}

TEST(JamReader, NamesAndSkipsADamagedMessageAndReadsTheRest) {
  struct Case {
    const char* Name;
    std::function<void(TJamFixture&)> Damage;
    bool WithIndex;
    std::vector<uint32_t> Read;
    std::string Named;  // part of the one damage line
  } cases[] = {
      {"truncated header file", [](TJamFixture& f) { f.Headers.resize(f.HeaderAt[2] + 40); }, true, {1, 2},
       "Kopf bei "},
      {"text past the end",
       [](TJamFixture& f) { SetLE32(f.Headers, f.Field(1, Jam::HdrTxtOffset), 1000000); }, true, {1, 3},
       "Nachricht 2: ihr Text liegt hinter dem Ende der Textdatei"},
      {"text longer than any message",
       [](TJamFixture& f) { SetLE32(f.Headers, f.Field(1, Jam::HdrTxtLen), 0x7fffffff); }, true, {1, 3},
       "Nachricht 2: ihr Text von 2147483647 Bytes"},
      {"subfield past its header",
       [](TJamFixture& f) { SetLE32(f.Headers, f.Field(1, Jam::MessageHeaderSize + 4), 0xfffff); }, true, {1, 3},
       "Nachricht 2: ein Kopffeld reicht über den Kopf hinaus"},
      {"header fields past the file",
       [](TJamFixture& f) { SetLE32(f.Headers, f.Field(1, Jam::HdrSubfieldLen), 0x7fffffff); }, true, {1, 3},
       "Nachricht 2: ihre Kopffelder reichen über das Ende"},
      {"bytes between headers", [](TJamFixture& f) { f.Headers.insert(f.HeaderAt[1], "garbage"); }, true,
       {1, 2, 3}, "keine Kopfkennung; 7 Bytes übersprungen"},
      {"missing index", [](TJamFixture&) {}, false, {1, 2, 3}, "fido.jdx: fehlt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    TJamFixture base;
    for (uint32_t n = 1; n <= 3; ++n) base.Add(Simple(n, "subject " + std::to_string(n)));
    c.Damage(base);
    base.Write(dir.Path() / "fido", c.WithIndex);
    TRead read = ReadAll(dir.Path() / "fido");
    EXPECT_EQ(read.Numbers(), c.Read);
    ASSERT_EQ(read.Damage.size(), 1u);
    EXPECT_NE(read.Damage[0].find(c.Named), std::string::npos) << read.Damage[0];
    for (const TImportedMessage& m : read.Messages) EXPECT_EQ(m.Text, "Body of " + m.Subject + "\r");
  }
}

TEST(JamReader, RefusesABaseWithoutItsFilesOrHeader) {
  TTempDir dir;
  EXPECT_THROW(ReadAll(dir.Path() / "none"), EIoError);
  TJamFixture base;
  base.Headers[0] = 'X';
  base.Write(dir.Path() / "bad");
  EXPECT_THROW(ReadAll(dir.Path() / "bad"), EBaseFormat);
}

}  // namespace
