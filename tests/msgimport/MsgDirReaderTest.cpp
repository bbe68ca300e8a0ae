// The *.MSG reader: stored headers, addresses completed from INTL, FMPT
// and TOPT, flags and lastread, numeric order, and files that are no
// message named and skipped.
#include <gtest/gtest.h>

#include <fstream>

#include "JamFixture.h"
#include "TempDir.h"
#include "msgimport/MsgDirReader.h"

namespace {
namespace fs = std::filesystem;
using jamtest::PutLE;

struct TStored {
  std::string From, To, Subject, Date = "14 Dec 26  21:40:55";
  uint16_t OrigNet = 5020, OrigNode = 1042, DestNet = 5020, DestNode = 1042, Attribute = 0;
  std::string Text;
};

std::string Fixed(const std::string& text, size_t size) {
  std::string field = text;
  field.resize(size, '\0');
  return field;
}

void WriteMsg(const fs::path& file, const TStored& m) {
  std::string b = Fixed(m.From, 36) + Fixed(m.To, 36) + Fixed(m.Subject, 72) + Fixed(m.Date, 20);
  PutLE(b, 0, 2);  // times read
  PutLE(b, m.DestNode, 2);
  PutLE(b, m.OrigNode, 2);
  PutLE(b, 0, 2);  // cost
  PutLE(b, m.OrigNet, 2);
  PutLE(b, m.DestNet, 2);
  PutLE(b, 0, 8);  // zones and points
  PutLE(b, 0, 2);  // reply to
  PutLE(b, m.Attribute, 2);
  PutLE(b, 0, 2);  // next reply
  b += m.Text;
  b.push_back('\0');
  std::ofstream(file, std::ios::binary) << b;
}

TEST(MsgDirReader, ReadsStoredMessagesInNumberOrderWithAddressesFlagsAndLastRead) {
  TTempDir dir;
  WriteMsg(dir.Path() / "10.msg", {"Ann Poster", "All", "tenth", "14 Dec 26  21:40:55", 5020, 1042, 0, 0, 0,
                                   "\x01MSGID: 2:5020/1042.3 0000000a\rTen\r"});
  WriteMsg(dir.Path() / "2.MSG", {"Hub Sysop", "Test Point", "second", "14 Dec 26  21:40:56", 5020, 1042, 5020, 1042,
                                  0x0001 | 0x0008 | 0x0100,
                                  "\x01INTL 2:5020/1042 1:5020/1042\r\x01" "FMPT 3\r\x01TOPT 7\rTwo\r"});
  std::ofstream(dir.Path() / "3.msg", std::ios::binary) << "too short";
  std::ofstream(dir.Path() / "notes.txt") << "not a message";
  std::ofstream(dir.Path() / "lastread", std::ios::binary) << std::string("\x02\x00", 2);

  std::vector<std::string> damage;
  TMsgDirReader reader(dir.Path(), [&](const std::string& what, const std::string& why) {
    damage.push_back(what + ": " + why);
  });
  std::vector<TImportedMessage> read;
  TImportedMessage m;
  while (reader.Next(m)) read.push_back(m);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(damage, (std::vector<std::string>{"3.msg: kürzer als ein Nachrichtenkopf"}));

  const TImportedMessage& two = read[0];
  EXPECT_EQ(two.Number, 2u);
  EXPECT_EQ(two.FromName, "Hub Sysop");
  EXPECT_EQ(two.ToName, "Test Point");
  EXPECT_EQ(two.Subject, "second");
  EXPECT_EQ(two.DateText, "14 Dec 26  21:40:56");
  EXPECT_EQ(two.OrigAddr, (TFidoAddr{1, 5020, 1042, 3}));
  EXPECT_EQ(two.DestAddr, (TFidoAddr{2, 5020, 1042, 7}));
  EXPECT_TRUE(two.Read && two.Sent && two.Local);

  const TImportedMessage& ten = read[1];
  EXPECT_EQ(ten.Number, 10u);
  EXPECT_EQ(ten.Text, "\x01MSGID: 2:5020/1042.3 0000000a\rTen\r");
  EXPECT_FALSE(ten.Read);  // after the lastread number
  EXPECT_FALSE(ten.Sent || ten.Local);
}

}  // namespace
