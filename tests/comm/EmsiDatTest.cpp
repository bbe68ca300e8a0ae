// The EMSI_DAT codec: what we build reads back field for field whatever
// the text holds, braces and brackets in a name or password cannot shift
// the fields, damaged packets are told apart from incomplete ones, the
// protocol choice prefers Hydra to ZedZap to ZModem, and the log text
// never shows the password.
#include <gtest/gtest.h>

#include "comm/Crc16.h"
#include "comm/EmsiDat.h"

namespace {

// Lists with more than one item, such as two addresses, two link codes and three protocols, make
// the round trip check the separators inside a field.
TEmsiData Sample() {
  TEmsiData d;
  d.Addresses = {"2:5020/1042.7", "2:5020/1042.8"};
  d.Password = "secret";
  d.LinkCodes = {"8N1", "PUA"};
  d.Compatibility = {"HYD", "ZAP", "ZMO"};
  d.MailerName = "Harbinet";
  d.MailerVersion = "1.0";
  d.MailerSerial = "NoSerial";
  d.SystemName = "Point";
  d.Location = "Here";
  d.Sysop = "Test Sysop";
  d.Phone = "-Unpublished-";
  d.Speed = "9600";
  d.Flags = "CM,IBN";
  return d;
}

// Only the fields the tests expect to read back are compared; MailerSerial, Phone and Speed are
// left out.
void ExpectSame(const TEmsiData& a, const TEmsiData& b) {
  EXPECT_EQ(a.Addresses, b.Addresses);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.LinkCodes, b.LinkCodes);
  EXPECT_EQ(a.Compatibility, b.Compatibility);
  EXPECT_EQ(a.MailerName, b.MailerName);
  EXPECT_EQ(a.MailerVersion, b.MailerVersion);
  EXPECT_EQ(a.SystemName, b.SystemName);
  EXPECT_EQ(a.Location, b.Location);
  EXPECT_EQ(a.Sysop, b.Sysop);
  EXPECT_EQ(a.Flags, b.Flags);
}

// The cases put braces, brackets, backslashes, control bytes, high bytes and empty strings into
// the text fields.
TEST(EmsiDat, FieldsReadBackWhateverTheyHold) {
  struct Case {
    std::string system, password, sysop;
  } cases[] = {
      {"Point", "secret", "Test Sysop"},
      {"Sys}{tem]", "pa}ss{word]", "[Sysop]"},
      {"}}", "}", "]"},
      {"back\\slash \\41", "\x01\r\x7f\xe4", "Ümlaut"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system + " / " + c.sysop);
    TEmsiData sent = Sample();
    sent.SystemName = c.system;
    sent.Password = c.password;
    sent.Sysop = c.sysop;
    const std::string packet = EmsiDatPacket(sent);
    ASSERT_TRUE(packet.starts_with("**EMSI_DAT"));
    // Every byte but the final CR must be printable ASCII, so the control and high bytes from the
    // cases have to be escaped in the packet, yet still read back exactly.
    for (unsigned char byte : packet.substr(0, packet.size() - 1)) EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << int(byte);
    TEmsiData got;
    size_t used = 0;
    std::string reason;
    // ReadEmsiDat is given the text after the ten-character "**EMSI_DAT" header, and used must
    // cover all the rest, including the CR.
    ASSERT_EQ(ReadEmsiDat(std::string_view(packet).substr(10), got, used, reason), TEmsiDatCheck::Good) << reason;
    EXPECT_EQ(used, packet.size() - 10);
    ExpectSame(got, sent);
  }
}

TEST(EmsiDat, ReadsARemotePacketWithOtherGroupsAndOneWithoutIdent) {
  // Builds a body by hand: four hex digits of field length, the fields, four hex digits of CRC,
  // then CR. The CRC is taken over "EMSI_DAT", the length and the fields together. The first
  // packet carries extra groups after the mailer fields; the second ends before IDENT, which
  // leaves SystemName empty.
  const auto body = [](const std::string& fields) {
    char length[8];
    std::snprintf(length, sizeof length, "%04X", static_cast<unsigned>(fields.size()));
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", StrCrc16("EMSI_DAT" + std::string(length) + fields));
    return std::string(length) + fields + crc + "\r";
  };
  TEmsiData got;
  size_t used = 0;
  std::string reason;
  ASSERT_EQ(ReadEmsiDat(body("{EMSI}{2:5020/1042 2:5020/1042}{}{8N1}{NCP,ZMO,ZAP}{fe}{ifcico}{3.0}{x}"
                             "{TRX#}{[5F000000]}{IDENT}{[Hub][Loc][Op][-][9600][CM]}"),
                        got, used, reason),
            TEmsiDatCheck::Good)
      << reason;
  EXPECT_EQ(got.Addresses.size(), 2u);
  EXPECT_EQ(got.Compatibility, (std::vector<std::string>{"NCP", "ZMO", "ZAP"}));
  EXPECT_EQ(got.MailerName, "ifcico");
  EXPECT_EQ(got.SystemName, "Hub");
  EXPECT_EQ(got.Flags, "CM");
  ASSERT_EQ(ReadEmsiDat(body("{EMSI}{2:1/2}{}{}{ZMO}{fe}{m}{1}{s}"), got, used, reason), TEmsiDatCheck::Good);
  EXPECT_EQ(got.SystemName, "");
}

// Incomplete means more bytes could still make a good packet: empty text, a short prefix, or a
// missing final CR. Bad means the bytes already present rule that out: a non-hex length, a changed
// byte breaking the CRC, a wrong byte where the length puts the CR, or a non-hex CRC. Bytes after
// a complete packet are left unused, so used equals the body size.
TEST(EmsiDat, DamagedAndIncompletePacketsAreToldApart) {
  const std::string body = EmsiDatBody(Sample());
  struct Case {
    std::string text;
    TEmsiDatCheck expected;
  } cases[] = {
      {"", TEmsiDatCheck::Incomplete},
      {body.substr(0, 3), TEmsiDatCheck::Incomplete},
      {body.substr(0, body.size() - 1), TEmsiDatCheck::Incomplete},
      {"ZZZZ" + body.substr(4), TEmsiDatCheck::Bad},
      {body.substr(0, 20) + "x" + body.substr(21), TEmsiDatCheck::Bad},             // CRC
      {body.substr(0, body.size() - 1) + "\n", TEmsiDatCheck::Bad},                  // no CR where the length says
      {body.substr(0, body.size() - 5) + "WXYZ\r", TEmsiDatCheck::Bad},             // CRC not hexadecimal
      {body + "**EMSI_ACKA490\r", TEmsiDatCheck::Good},                              // more follows
  };
  for (const Case& c : cases) {
    TEmsiData got;
    size_t used = 0;
    std::string reason;
    EXPECT_EQ(ReadEmsiDat(c.text, got, used, reason), c.expected) << c.text;
    if (c.expected == TEmsiDatCheck::Good) {
      EXPECT_EQ(used, body.size());
    }
    if (c.expected == TEmsiDatCheck::Bad) {
      EXPECT_FALSE(reason.empty());
    }
  }
}

// Hydra is chosen only when the remote lists HYD and the hydra flag is set. ZedZap needs ZAP and
// the zedzap flag, and ZModem needs ZMO. A remote offering only ZAP with zedzap off, or only NCP,
// gives None.
TEST(EmsiDat, ProtocolChoicePrefersHydraThenZedZapThenZModem) {
  struct Case {
    std::vector<std::string> remote;
    bool zedzap, hydra;
    TEmsiProtocol expected;
  } cases[] = {
      {{"HYD", "ZAP", "ZMO"}, true, true, TEmsiProtocol::Hydra},
      {{"HYD", "ZAP", "ZMO"}, true, false, TEmsiProtocol::ZedZap},
      {{"HYD", "ZAP", "ZMO"}, false, false, TEmsiProtocol::ZModem},
      {{"ZAP"}, false, true, TEmsiProtocol::None},
      {{"NCP"}, true, true, TEmsiProtocol::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseEmsiProtocol(c.remote, c.zedzap, c.hydra), c.expected);
  EXPECT_EQ(EmsiCompatibility(true, true), (std::vector<std::string>{"HYD", "ZAP", "ZMO"}));
  EXPECT_EQ(EmsiCompatibility(false, false), (std::vector<std::string>{"ZMO"}));
}

// The password is replaced by eight asterisks regardless of its length, and neither the raw
// password nor its doubled-brace form may appear.
TEST(EmsiDat, TheLogTextNeverShowsThePassword) {
  TEmsiData d = Sample();
  d.Password = "pa}ss";
  const std::string text = EmsiDatLogText(d);
  EXPECT_EQ(text.find("pa}}ss"), std::string::npos);
  EXPECT_EQ(text.find("pa"), std::string::npos);
  EXPECT_NE(text.find("{********}"), std::string::npos);
  EXPECT_NE(text.find("2:5020/1042.7"), std::string::npos);
}

}  // namespace
