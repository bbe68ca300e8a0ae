// What the windows accept as a typed address, host or port.
#include <gtest/gtest.h>

#include "areamgr/EntryChecks.h"

namespace {

// Blanks around the input are dropped. A zero point, a domain suffix or a leading zero still parse
// but give NotFullForm with the canonical text, so "02:123/456" gives "2:123/456". Zone or net
// zero gets its own verdict, while node zero is Valid, and unparsable input reports an empty text.
TEST(EntryChecks, Addresses) {
  const struct {
    const char* text;
    TAddressEntry result;
    const char* full;
  } cases[] = {
      {"2:123/456", TAddressEntry::Valid, "2:123/456"},
      {" 2:123/456.7 ", TAddressEntry::Valid, "2:123/456.7"},
      {"2:123/0", TAddressEntry::Valid, "2:123/0"},
      {"2:123/456.0", TAddressEntry::NotFullForm, "2:123/456"},
      {"2:123/456@fidonet", TAddressEntry::NotFullForm, "2:123/456"},
      {"02:123/456", TAddressEntry::NotFullForm, "2:123/456"},
      {"0:123/456", TAddressEntry::ZoneOrNetZero, "0:123/456"},
      {"2:0/456", TAddressEntry::ZoneOrNetZero, "2:0/456"},
      {"X:X/X", TAddressEntry::Unreadable, ""},
      {"2:123/456.X", TAddressEntry::Unreadable, ""},
      {"123/456", TAddressEntry::Unreadable, ""},
      {"", TAddressEntry::Unreadable, ""},
  };
  for (const auto& c : cases) {
    const TAddressCheck check = CheckAddressEntry(c.text);
    EXPECT_EQ(check.Result, c.result) << c.text;
    EXPECT_EQ(check.FullText, c.full) << c.text;
    // Usable is expected to be true for exactly Valid and NotFullForm.
    EXPECT_EQ(check.Usable(), c.result == TAddressEntry::Valid || c.result == TAddressEntry::NotFullForm) << c.text;
  }
  // The parsed address drops the zero point too, not only the text.
  EXPECT_EQ(AddrToStr(CheckAddressEntry("2:123/456.0").Address), "2:123/456");
}

// Host and Port are filled only on Valid and stay empty on every rejection. Brackets around an
// IPv6 address are needed only before a port and are stripped from Host. An empty, zero,
// over-65535 or non-digit port gives BadPort.
TEST(EntryChecks, Hosts) {
  const struct {
    const char* text;
    THostEntry result;
    const char* host;
    const char* port;
  } cases[] = {
      {"", THostEntry::Empty, "", ""},
      {"  ", THostEntry::Empty, "", ""},
      {"bbs.example.org", THostEntry::Valid, "bbs.example.org", ""},
      {" f1.n2.z2.binkp.net:24555 ", THostEntry::Valid, "f1.n2.z2.binkp.net", "24555"},
      {"192.0.2.7:24554", THostEntry::Valid, "192.0.2.7", "24554"},
      {"[2001:db8::1]:24554", THostEntry::Valid, "2001:db8::1", "24554"},
      {"2001:db8::1", THostEntry::Valid, "2001:db8::1", ""},
      {"bbs example", THostEntry::BadHost, "", ""},
      {"bbs.example,IBN", THostEntry::BadHost, "", ""},
      {"-bbs.example", THostEntry::BadHost, "", ""},
      {"bbs..example", THostEntry::BadHost, "", ""},
      {"[2001:db8::1", THostEntry::BadHost, "", ""},
      {"[nonsense]:1", THostEntry::BadHost, "", ""},
      {"bbs.example:", THostEntry::BadPort, "", ""},
      {"bbs.example:0", THostEntry::BadPort, "", ""},
      {"bbs.example:65536", THostEntry::BadPort, "", ""},
      {"bbs.example:24a", THostEntry::BadPort, "", ""},
  };
  for (const auto& c : cases) {
    const THostCheck check = CheckHostEntry(c.text);
    EXPECT_EQ(check.Result, c.result) << c.text;
    EXPECT_EQ(check.Host, c.host) << c.text;
    EXPECT_EQ(check.Port, c.port) << c.text;
  }
}

TEST(EntryChecks, Ports) {
  // Empty input, blanks around the number and text after it are accepted; the range is 1 to 65535.
  for (const char* right : {"", "24554", "24554 (BinkP)", " 23 ", "65535"}) EXPECT_TRUE(PortEntryValid(right)) << right;
  // A number past 65535 fails, even one too large for a 32-bit integer.
  for (const char* wrong : {"0", "65536", "port", "-1", "99999999999"}) EXPECT_FALSE(PortEntryValid(wrong)) << wrong;
}

}  // namespace
