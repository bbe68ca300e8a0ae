#include "tosser/PktReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/FidoAddr.h"
#include "msgbase/model/Mail.h"
#include "tosser/PacketFixture.h"

using namespace std::string_literals;

namespace {

TFidoAddr Addr(const char* text) {
  TFidoAddr a;
  EXPECT_TRUE(StrToAddr(text, a)) << text;
  return a;
}

class PktReaderTest : public ::testing::Test {
protected:
  std::filesystem::path Write(const std::string& bytes) {
    std::filesystem::path file = dir_.Path() / ("p" + std::to_string(++counter_) + ".pkt");
    WriteBytes(file, bytes);
    return file;
  }
  static std::span<const uint8_t> Bytes(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  }
  std::filesystem::path WritePacket(const std::vector<TPackedMsg>& msgs, TPacketHeader h = SamplePacketHeader()) {
    return Write(PacketBytes(h, msgs));
  }
  // Reads every message of the packet; their headers and stored bytes.
  static std::vector<std::pair<TMailHeader, std::string>> ReadAll(TMailPacket& packet) {
    std::vector<std::pair<TMailHeader, std::string>> out;
    while (const std::string* m = packet.NextMessage()) out.emplace_back(packet.GetMessageHeader(), *m);
    return out;
  }
  // The header the reader gives the only message of a one-message packet.
  TMailHeader HeaderOf(const TPackedMsg& msg, TPacketHeader h = SamplePacketHeader(), uint16_t defaultZone = 2) {
    TMailPacket packet(WritePacket({msg}, h), defaultZone);
    EXPECT_EQ(packet.Status(), PacketStatus::Ok);
    EXPECT_NE(packet.NextMessage(), nullptr);
    return packet.GetMessageHeader();
  }

  TTempDir dir_;
  int counter_ = 0;
};

TEST(PacketHeaderTest, FieldsSitAtTheirOffsetsAndRoundTrip) {
  std::string bytes(PacketHeaderSize, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i + 1);
  TPacketHeader h = LoadPacketHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(h.OrigNode, 0x0201);
  EXPECT_EQ(h.PacketType, 0x1413);
  EXPECT_EQ(h.DestNet, 0x1817);
  EXPECT_EQ(h.ProductCodeLow, 25);
  EXPECT_EQ(h.Password[0], 27);
  EXPECT_EQ(h.Password[7], 34);
  EXPECT_EQ(h.OrigZone, 0x2423);
  EXPECT_EQ(h.DestZone, 0x2625);
  EXPECT_EQ(h.ProductCodeHigh, 43);
  EXPECT_EQ(h.Capability, 0x2E2D);
  EXPECT_EQ(h.OrigZoneExt, 0x302F);
  EXPECT_EQ(h.DestPoint, 0x3635);
  EXPECT_EQ(h.ProductData[3], 58);
  EXPECT_EQ(HeaderBytes(h), bytes);
}

TEST_F(PktReaderTest, EmptyPacketsOpenAndYieldNoMessage) {
  TPacketHeader h = SamplePacketHeader();
  for (const std::string& bytes : {HeaderBytes(h) + std::string(2, '\0'), HeaderBytes(h)}) {
    TMailPacket packet(Write(bytes));
    EXPECT_EQ(packet.Status(), PacketStatus::Ok) << bytes.size();
    EXPECT_EQ(packet.PacketSize(), bytes.size());
    EXPECT_EQ(packet.NextMessage(), nullptr);
    EXPECT_EQ(packet.CurrentMessage(), nullptr);
    EXPECT_EQ(packet.MessageSize(), 0u);
  }
}

TEST_F(PktReaderTest, FilesThatAreNoPacketGetTheirStatus) {
  TPacketHeader type1 = SamplePacketHeader();
  type1.PacketType = 1;
  struct {
    std::filesystem::path file;
    int status;
  } cases[] = {
      {dir_.Path() / "missing.pkt", PacketStatus::CannotOpen},
      {Write(""), PacketStatus::BadHeader},
      {Write(HeaderBytes(SamplePacketHeader()).substr(0, 57)), PacketStatus::BadHeader},
      {Write(PacketBytes(type1, {TPackedMsg{}})), PacketStatus::UnknownType},
  };
  for (const auto& c : cases) {
    TMailPacket packet(c.file);
    EXPECT_EQ(packet.Status(), c.status) << c.file;
    EXPECT_EQ(packet.NextMessage(), nullptr);
    EXPECT_FALSE(PacketStatusText(c.status).empty());
  }
  EXPECT_EQ(PacketStatusText(PacketStatus::UnknownType), u"Pakettyp ist unbekannt!");
}

TEST_F(PktReaderTest, PacketsInMemoryGetTheSameStatusAsFiles) {
  TPacketHeader type1 = SamplePacketHeader();
  type1.PacketType = 1;
  struct {
    std::string bytes;
    int status;
  } cases[] = {
      {"", PacketStatus::BadHeader},
      {HeaderBytes(SamplePacketHeader()).substr(0, 57), PacketStatus::BadHeader},
      {PacketBytes(type1, {TPackedMsg{}}), PacketStatus::UnknownType},
      {HeaderBytes(SamplePacketHeader()), PacketStatus::Ok},
  };
  for (const auto& c : cases) {
    TMailPacket inMemory(Bytes(c.bytes));
    EXPECT_EQ(inMemory.Status(), c.status) << c.bytes.size();
    EXPECT_EQ(TMailPacket(Write(c.bytes)).Status(), c.status) << c.bytes.size();
    EXPECT_EQ(inMemory.NextMessage(), nullptr);
  }
}

// A packet far larger than any buffer is read as it comes: only the part up
// to its end marker is ever read, and its size is still the file's.
TEST_F(PktReaderTest, APacketOfAnySizeOpensAndKeepsItsFileSize) {
  TPackedMsg msg;
  std::filesystem::path file = WritePacket({msg});
  const uint64_t size = uint64_t{300} * 1024 * 1024;
  std::filesystem::resize_file(file, size);  // sparse: costs no disk space
  TMailPacket packet(file);
  ASSERT_EQ(packet.Status(), PacketStatus::Ok);
  EXPECT_EQ(packet.PacketSize(), size);
  const std::string* stored = packet.NextMessage();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, PackedBytes(msg));
  EXPECT_EQ(packet.NextMessage(), nullptr);
}

// Messages smaller and larger than the read buffer, so that its refills fall
// into every part of a message: the file gives what the bytes in memory
// give, and both give the packed messages exactly.
TEST_F(PktReaderTest, MessagesAcrossBufferRefillsComeOutWhole) {
  std::vector<TPackedMsg> msgs;
  uint32_t x = 7;
  for (int i = 0; i < 60; ++i) {
    x = x * 1103515245u + 12345u;
    TPackedMsg m;
    const size_t length = i % 10 == 9 ? 300000 + x % 700000 : x % 20000;
    m.Text = "AREA:A" + std::to_string(i) + "\r" + std::string(length, static_cast<char>('a' + i % 26)) +
             "\r * Origin: x (2:" + std::to_string(i + 1) + "/1)\r";
    m.Subject = std::string(x % 90, 's');
    msgs.push_back(m);
  }
  const std::string bytes = PacketBytes(SamplePacketHeader(), msgs);
  TMailPacket fromFile(Write(bytes));
  TMailPacket inMemory(Bytes(bytes));
  auto read = ReadAll(fromFile);
  ASSERT_EQ(read.size(), msgs.size());
  EXPECT_TRUE(read == ReadAll(inMemory));
  fromFile.Rewind();
  uint64_t consumed = PacketHeaderSize + 2;
  for (size_t i = 0; i < msgs.size(); ++i) {
    ASSERT_NE(fromFile.NextMessage(), nullptr) << i;
    consumed += fromFile.MessageSize();
    EXPECT_EQ(fromFile.MessageSize(), PackedBytes(msgs[i]).size()) << i;
    EXPECT_EQ(read[i].first.OrigAddr.Net, i + 1) << i;
    if (msgs[i].Subject.size() <= 71) {
      EXPECT_EQ(read[i].second, PackedBytes(msgs[i])) << i;
    }
  }
  EXPECT_EQ(fromFile.NextMessage(), nullptr);
  EXPECT_EQ(consumed, fromFile.PacketSize());
}

// A text longer than the limit is kept up to it, with a note line saying how
// long the message was; the rest is passed without being held, and the
// messages behind it are read.
TEST_F(PktReaderTest, AMessageLongerThanTheLimitIsShortenedAndTheNextOnesFollow) {
  TPackedMsg small, huge, after;
  huge.Text.clear();
  after.Text = "after\r";
  std::string hugeStart = PackedBytes(huge);
  hugeStart.pop_back();  // the text's NUL comes after the text
  std::filesystem::path file = Write(HeaderBytes(SamplePacketHeader()) + PackedBytes(small) + hugeStart);
  const size_t textLength = MaxMessageSize + 1024 * 1024;
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::string chunk(1024 * 1024, 'x');
    for (size_t written = 0; written < textLength; written += chunk.size()) out << chunk;
    out << '\0' << PackedBytes(after) << std::string(2, '\0');
  }
  TMailPacket packet(file);
  ASSERT_EQ(packet.Status(), PacketStatus::Ok);
  ASSERT_NE(packet.NextMessage(), nullptr);
  EXPECT_FALSE(packet.MessageCut());
  const std::string* cut = packet.NextMessage();
  ASSERT_NE(cut, nullptr);
  EXPECT_TRUE(packet.MessageCut());
  EXPECT_EQ(packet.MessageSize(), hugeStart.size() + textLength + 1);
  EXPECT_EQ(cut->size(), MaxMessageSize);
  EXPECT_EQ(packet.GetMessageHeader().BodyLength, MaxMessageSize);
  // In code page 437, the character set of a message that names none.
  const std::string note = "xxx\r[Diese Nachricht war " + std::to_string(packet.MessageSize()) +
                           " Bytes lang und wurde beim Import gek\x81rzt.]\r\0"s;
  ASSERT_GT(cut->size(), note.size());
  EXPECT_EQ(cut->substr(cut->size() - note.size()), note);
  EXPECT_EQ(cut->substr(0, hugeStart.size()), hugeStart);
  const std::string* next = packet.NextMessage();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(*next, PackedBytes(after));
  EXPECT_EQ(packet.NextMessage(), nullptr);
  EXPECT_EQ(packet.Damage(), (TPacketDamage{.CutMessages = 1}));
}

TEST_F(PktReaderTest, StoredFormIsThePackedMessageAndHeaderHoldsItsFacts) {
  TPackedMsg msg;
  msg.Attribute = 0x0011;
  msg.Cost = 7;
  msg.Text = "\x01MSGID: 2:5020/1042 1a2b3c4d\rLine one\r\nLine two\r";
  TPacketHeader h = SamplePacketHeader();
  h.Password = {'s', 'e', 'c', 'r', 'e', 't'};
  TMailPacket packet(WritePacket({msg}, h));
  ASSERT_EQ(packet.Status(), PacketStatus::Ok);
  EXPECT_EQ(packet.GetPacketHeader(), h);
  const std::string* stored = packet.NextMessage();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(*stored, PackedBytes(msg));
  EXPECT_EQ(packet.CurrentMessage(), stored);
  EXPECT_EQ(packet.MessageSize(), stored->size());

  const TMailHeader& mh = packet.GetMessageHeader();
  EXPECT_EQ(mh.ToName.Str(), "All");
  EXPECT_EQ(mh.FromName.Str(), "Ann Sender");
  EXPECT_EQ(mh.Subject.Str(), "Hello");
  EXPECT_EQ(mh.AreaTag.Str(), "NETMAIL");
  EXPECT_EQ(mh.TextOffset, 34 + 4 + 11 + 6);
  EXPECT_EQ(mh.BodyLength, stored->size());
  EXPECT_EQ(mh.Status, 0);
  EXPECT_EQ(mh.MsgIdKey, 0u);

  TMail mail(*stored, mh);
  EXPECT_EQ(mail.Header.TextOffset, mh.TextOffset);
  EXPECT_EQ(mail.Text(), msg.Text);
  EXPECT_EQ(mail.Attribute(), 0x0011);
  EXPECT_EQ(packet.NextMessage(), nullptr);
  EXPECT_EQ(packet.PacketSize(), PacketHeaderSize + PackedBytes(msg).size() + 2);
}

TEST_F(PktReaderTest, NetmailAddressesFromPacketHeaderDefaultZoneAndKludges) {
  TPacketHeader noZones = SamplePacketHeader();
  noZones.OrigZone = noZones.DestZone = 0;
  noZones.OrigZoneExt = noZones.DestZoneExt = 7;  // never used by the reader
  TPacketHeader zones = SamplePacketHeader();
  zones.OrigZone = 3;
  zones.DestZone = 4;
  struct {
    const char* name;
    TPacketHeader header;
    std::string text;
    const char* orig;
    const char* dest;
  } cases[] = {
      {"default zone", noZones, "hi\r", "5:5020/1042", "5:5021/1"},
      {"packet zones", zones, "hi\r", "3:5020/1042", "4:5021/1"},
      {"INTL", zones, "\x01INTL 2:123/456 2:345/678\rhi\r", "2:345/678", "2:123/456"},
      {"INTL and FMPT", zones, "\x01INTL 2:123/456 2:345/678\r\x01" "FMPT 7\rhi\r", "2:345/678.7", "2:123/456"},
      {"FMPT and TOPT", zones, "\x01" "FMPT 7\r\x01TOPT 12\r", "3:5020/1042.7", "4:5021/1.12"},
      {"FMPT not a number", zones, "\x01" "FMPT abc\r\x01TOPT 70000\r", "3:5020/1042", "4:5021/1"},
      {"INTL word that does not parse", zones, "\x01INTL 2:123/456 nonsense\r", "3:5020/1042", "2:123/456"},
      {"INTL number too large", zones, "\x01INTL 2:99999999999/1 2:345/678\r\x01" "FMPT 3\r", "3:5020/1042.3",
       "4:5021/1"},
      {"INTL number above 16 bits", zones, "\x01INTL 2:123/456 2:70000/1\r", "3:5020/1042", "4:5021/1"},
      {"lower-case area line", zones, "area:FOO\rhi\r", "3:5020/1042", "4:5021/1"},
  };
  for (const auto& c : cases) {
    TPackedMsg msg;
    msg.Text = c.text;
    TMailHeader h = HeaderOf(msg, c.header, 5);
    EXPECT_EQ(AddrToStr(h.OrigAddr), c.orig) << c.name;
    EXPECT_EQ(AddrToStr(h.DestAddr), c.dest) << c.name;
    EXPECT_EQ(h.AreaTag.Str(), "NETMAIL") << c.name;
  }
}

TEST_F(PktReaderTest, EchomailAreaTagAndOriginAddress) {
  struct {
    std::string text;
    std::string tag;
    const char* orig;
  } cases[] = {
      {"AREA:FIDO.GER\rhi\r * Origin: Somewhere (2:5020/1042.7)\r", "FIDO.GER", "2:5020/1042.7"},
      {"AREA: fido.ger \rhi\r", "FIDO.GER", "0:0/0"},
      {"AREA:" + std::string(60, 'x') + "\r", std::string(51, 'X'), "0:0/0"},
      {"AREA:A\r * Origin: one (2:1/1)\rquoted\r * Origin: two (x) (2:2/2)\rSEEN-BY: 1/1\r", "A", "2:2/2"},
      {"AREA:A\r * Origin: last thing (2:1/1)", "A", "2:1/1"},
      {"AREA:A\r * Origin: reversed )2:1/1(\r", "A", "0:0/0"},
      {"AREA:A\r * Origin: domain (2:5020/1042@fidonet)\r", "A", "2:5020/1042"},
      {"AREA:A\r * Origin: huge (2:99999999999/1)\r", "A", "0:0/0"},
      {"AREA:A\r * Origin: above 16 bits (2:99999/1)\r", "A", "0:0/0"},
      {"AREA:A\r * Origin: point above 16 bits (2:5020/1042.65536)\r", "A", "0:0/0"},
      {"AREA:", "", "0:0/0"},
  };
  for (const auto& c : cases) {
    TPackedMsg msg;
    msg.Text = c.text;
    TMailHeader h = HeaderOf(msg);
    EXPECT_EQ(h.AreaTag.Str(), c.tag) << c.text;
    EXPECT_EQ(AddrToStr(h.OrigAddr), c.orig) << c.text;
    EXPECT_EQ(AddrToStr(h.DestAddr), "0:0/0") << c.text;
  }
}

TEST_F(PktReaderTest, AddressesDoNotCarryOverToTheNextMessage) {
  TPackedMsg netmail;
  netmail.Text = "\x01INTL 2:1/2 2:3/4\rhi\r";
  TPackedMsg withOrigin;
  withOrigin.Text = "AREA:A\r * Origin: x (2:9/9)\r";
  TPackedMsg bare;
  bare.Text = "AREA:A\rno origin\r";
  TMailPacket packet(WritePacket({netmail, withOrigin, bare}));
  auto all = ReadAll(packet);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].first.OrigAddr, Addr("2:9/9"));
  EXPECT_EQ(all[1].first.DestAddr, TFidoAddr{});
  EXPECT_EQ(all[2].first.OrigAddr, TFidoAddr{});
  EXPECT_EQ(all[2].first.DestAddr, TFidoAddr{});
}

TEST_F(PktReaderTest, LongNamesAndSubjectAreShortenedAndTheRealSizeIsKept) {
  TPackedMsg msg;
  msg.To = std::string(40, 't');
  msg.From = std::string(35, 'f');
  msg.Subject = std::string(80, 's');
  TMailPacket packet(WritePacket({msg}));
  const std::string* stored = packet.NextMessage();
  ASSERT_NE(stored, nullptr);
  const TMailHeader& h = packet.GetMessageHeader();
  EXPECT_EQ(h.ToName.Str(), std::string(32, 't') + "...");
  EXPECT_EQ(h.FromName.Str(), msg.From);
  EXPECT_EQ(h.Subject.Str(), std::string(68, 's') + "...");
  EXPECT_EQ(packet.MessageSize(), PackedBytes(msg).size());
  EXPECT_EQ(stored->size(), PackedBytes(msg).size() - 5 - 9);
  EXPECT_EQ(h.BodyLength, stored->size());
  EXPECT_EQ(h.TextOffset, 34 + 36 + 36 + 72);
  EXPECT_EQ(stored->substr(34, 36), std::string(32, 't') + "...\0"s);
  EXPECT_EQ(stored->substr(70, 36), msg.From + "\0"s);
  EXPECT_EQ(stored->substr(h.TextOffset), msg.Text + "\0"s);
}

// Whatever lies between messages that is neither a message nor the final
// end marker is skipped up to the next plausible message header, and the
// damage says how many bytes were lost where; only a message cut off by the
// end of the packet is lost whole.
TEST_F(PktReaderTest, DamageCostsOnlyTheBytesThatCannotBeRead) {
  TPackedMsg a, b, c;
  a.Text = "first\r";
  b.Text = "second\r";
  c.Text = "third\r";
  TPackedMsg type1 = b;
  type1.Type = 1;
  TPackedMsg withNul = b;
  withNul.Text = "sec\0ond, then more text\r"s;
  TPackedMsg secNul = b;
  secNul.Text = "sec";
  TPackedMsg longTo = b;
  longTo.To = std::string(40, 't');  // too long for a header found by searching
  const std::string head = HeaderBytes(SamplePacketHeader());
  const std::string end(2, '\0');
  const std::string pa = PackedBytes(a), pb = PackedBytes(b), pc = PackedBytes(c);
  const uint64_t afterA = PacketHeaderSize + pa.size();
  const std::string garbage = "ju\x02\0nk \x02\0" + std::string(40, '\x02') + "\0\0\x01";
  const std::string bigGarbage(300 * 1024, '\x02');  // more than one read buffer
  std::string badDate = pb;
  badDate[14] = '\x01';
  struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> messages;
    TPacketDamage damage;
  } cases[] = {
      {"complete", head + pa + pb + end, {pa, pb}, {}},
      {"no end marker", head + pa + pb, {pa, pb}, {.EndMarkerMissing = true}},
      {"garbage between messages", head + pa + garbage + pb + end, {pa, pb},
       {.SkippedBytes = garbage.size(), .Places = 1, .FirstSkipped = afterA}},
      {"garbage beyond a read buffer", head + pa + bigGarbage + pb + end, {pa, pb},
       {.SkippedBytes = bigGarbage.size(), .Places = 1, .FirstSkipped = afterA}},
      {"NUL inside a text", head + pa + PackedBytes(withNul) + pc + end, {pa, PackedBytes(secNul), pc},
       {.SkippedBytes = PackedBytes(withNul).size() - PackedBytes(secNul).size(), .Places = 1,
        .FirstSkipped = afterA + PackedBytes(secNul).size()}},
      {"type word 1 between messages", head + pa + PackedBytes(type1) + pc + end, {pa, pc},
       {.SkippedBytes = pb.size(), .Places = 1, .FirstSkipped = afterA}},
      {"an implausible header is not searched for", head + pa + "x" + PackedBytes(longTo) + badDate + pc + end,
       {pa, pc}, {.SkippedBytes = 1 + PackedBytes(longTo).size() + pb.size(), .Places = 1, .FirstSkipped = afterA}},
      {"garbage after the end marker", head + pa + end + "junk" + pb + end, {pa, pb},
       {.SkippedBytes = 6, .Places = 1, .FirstSkipped = afterA}},
      {"garbage at the end", head + pa + end + "junk", {pa},
       {.SkippedBytes = 6, .Places = 1, .FirstSkipped = afterA, .EndMarkerMissing = true}},
      {"cut in the text", head + pa + pb.substr(0, pb.size() - 3), {pa},
       {.SkippedBytes = pb.size() - 3, .Places = 1, .FirstSkipped = afterA, .EndMarkerMissing = true}},
      {"cut in the message header", head + pa + pb.substr(0, 20), {pa},
       {.SkippedBytes = 20, .Places = 1, .FirstSkipped = afterA, .EndMarkerMissing = true}},
      {"cut in the type word", head + pa + "\x02", {pa},
       {.SkippedBytes = 1, .Places = 1, .FirstSkipped = afterA, .EndMarkerMissing = true}},
      {"two places", head + "??" + pa + "!" + pb + end, {pa, pb},
       {.SkippedBytes = 3, .Places = 2, .FirstSkipped = PacketHeaderSize}},
  };
  for (const auto& k : cases) {
    TMailPacket fromFile(Write(k.bytes));
    TMailPacket inMemory(Bytes(k.bytes));
    for (TMailPacket* packet : {&fromFile, &inMemory}) {
      ASSERT_EQ(packet->Status(), PacketStatus::Ok) << k.name;
      std::vector<std::string> read;
      uint64_t taken = 0;
      while (const std::string* m = packet->NextMessage()) {
        read.push_back(*m);
        taken += packet->MessageSize();
      }
      EXPECT_EQ(read, k.messages) << k.name;
      EXPECT_EQ(packet->Damage(), k.damage) << k.name;
      EXPECT_EQ(packet->GetMessageHeader(), TMailHeader{}) << k.name;
      EXPECT_EQ(packet->NextMessage(), nullptr) << k.name;
      // Every byte is a message's, skipped, or the end marker.
      EXPECT_EQ(PacketHeaderSize + taken + k.damage.SkippedBytes + (k.damage.EndMarkerMissing ? 0 : 2),
                packet->PacketSize())
          << k.name;
    }
  }
}

TEST_F(PktReaderTest, RewindReadsTheMessagesAgain) {
  TPackedMsg a, b;
  b.Text = "AREA:B\r";
  TMailPacket packet(WritePacket({a, b}));
  auto first = ReadAll(packet);
  packet.Rewind();
  auto second = ReadAll(packet);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first, second);
}

}  // namespace
