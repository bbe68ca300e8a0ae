/*
 * Tests the plain address record TFidoAddr and its free functions for parsing, printing,
 * little-endian storage, ordering, hashing and validity. It also tests the TFidonetAddress object,
 * which keeps a record together with its own text and boss text and reports every change through a
 * virtual Changed that calls OnChange. Parsing is checked from a table: each case starts from a
 * sentinel record, so a failed parse is seen to leave it untouched. The fixture's callback copies
 * the texts at the moment of notification, so the tests check that they are rebuilt before
 * OnChange runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PrintableBytes.h"
#include "core/FidoAddr.h"

namespace {

// One row of the parse table: the input text, whether StrToAddr must accept it, and the record it
// must produce.
struct TParseCase {
  const char* text;
  bool parses;
  TFidoAddr expected;  // ignored when the text does not parse
};
// Test names show the input, not the bytes of the case.
void PrintTo(const TParseCase& c, std::ostream* os) { *os << PrintableBytes(c.text); }

// This record is non-zero in every field, so a parser that cleared or half wrote the record on
// failure would not match it.
const TFidoAddr Sentinel{9, 8, 7, 6};

class StrToAddrTable : public ::testing::TestWithParam<TParseCase> {};

TEST_P(StrToAddrTable, ParsesOrLeavesRecordUntouched) {
  const TParseCase& c = GetParam();
  TFidoAddr a = Sentinel;
  EXPECT_EQ(StrToAddr(c.text, a), c.parses);
  // On failure the record must still equal Sentinel, not a zeroed or partly filled record.
  EXPECT_EQ(a, c.parses ? c.expected : Sentinel);
}

// The rows show the parse rules. Text after a valid node or point is ignored, whether it is a
// blank or an @domain, and leading zeros are allowed. Each field must fit in 0..65535. A leading
// blank, a missing zone, net or node, a sign, and a dot with no digits are refused. Numbers past
// 32 bits do not wrap back into range.
INSTANTIATE_TEST_SUITE_P(
    Addresses, StrToAddrTable,
    ::testing::Values(TParseCase{"2:123/456", true, {2, 123, 456, 0}},
                      TParseCase{"2:123/456.1", true, {2, 123, 456, 1}},
                      TParseCase{"2:123/456.1@fidonet", true, {2, 123, 456, 1}},
                      TParseCase{"2:123/456@fidonet", true, {2, 123, 456, 0}},
                      TParseCase{"2:123/456 and more", true, {2, 123, 456, 0}},
                      TParseCase{"0002:0123/0456.0001", true, {2, 123, 456, 1}},
                      TParseCase{"65535:65535/65535.65535", true, {65535, 65535, 65535, 65535}},
                      TParseCase{"2:123/65536", false, {}},
                      TParseCase{"2:123/70000", false, {}},
                      TParseCase{"70000:1/1", false, {}},
                      TParseCase{"2:65536/1", false, {}},
                      TParseCase{"2:123/1.65536", false, {}},
                      TParseCase{"2147483647:1/1", false, {}},
                      TParseCase{"0:0/0", true, {0, 0, 0, 0}},
                      TParseCase{"2:123/456.", false, {}},
                      TParseCase{"2:123/456.x", false, {}},
                      TParseCase{" 2:123/456", false, {}},
                      TParseCase{"2:/5853", false, {}},
                      TParseCase{"240/5853", false, {}},
                      TParseCase{"2:123", false, {}},
                      TParseCase{"2:123/", false, {}},
                      TParseCase{"2:-1/1", false, {}},
                      TParseCase{"", false, {}},
                      TParseCase{"2147483648:1/1", false, {}},
                      TParseCase{"2:123/99999999999999999999", false, {}},
                      TParseCase{"2:123/1.4294967296", false, {}}));

TEST(FidoAddr, PrintsPointOnlyWhenNonZero) {
  EXPECT_EQ(AddrToStr({2, 123, 456, 0}), "2:123/456");
  EXPECT_EQ(AddrToStr({2, 123, 456, 1}), "2:123/456.1");
  EXPECT_EQ(AddrToStr({65535, 65535, 65535, 65535}), "65535:65535/65535.65535");
}

// Each 16-bit field is stored low byte first, in zone, net, node, point order, so 0x0102 becomes
// 02 01.
TEST(FidoAddr, StoresLittleEndianFieldsInOrder) {
  uint8_t bytes[FidoAddrSize];
  StoreFidoAddr({0x0102, 0x0304, 0x0506, 0xFF08}, bytes);
  const uint8_t expected[FidoAddrSize] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0xFF};
  EXPECT_TRUE(std::equal(bytes, bytes + FidoAddrSize, expected));
  EXPECT_EQ(LoadFidoAddr(bytes), (TFidoAddr{0x0102, 0x0304, 0x0506, 0xFF08}));
}

TEST(FidoAddr, OrdersByZoneNetNodePointUnsigned) {
  EXPECT_FALSE(AddrGreater({2, 123, 1, 0}, {2, 123, 1, 0}));
  EXPECT_TRUE(AddrGreater({3, 1, 1, 0}, {2, 9999, 9999, 9999}));
  EXPECT_TRUE(AddrGreater({1, 65535, 1, 0}, {1, 1, 1, 0}));
  EXPECT_TRUE(AddrGreater({2, 5, 6, 1}, {2, 5, 6, 0}));
  EXPECT_FALSE(AddrGreater({2, 5, 6, 0}, {2, 5, 6, 1}));

  std::vector<TFidoAddr> list{{2, 5, 6, 1}, {1, 65535, 1, 0}, {2, 5, 6, 0}, {1, 1, 1, 0}, {2, 4, 65535, 0}};
  // AddrGreater(b, a) serves as a less-than here, so the list ends up ascending. The unsigned
  // comparison puts net 65535 after net 1.
  std::sort(list.begin(), list.end(), [](TFidoAddr a, TFidoAddr b) { return AddrGreater(b, a); });
  EXPECT_EQ(list, (std::vector<TFidoAddr>{{1, 1, 1, 0}, {1, 65535, 1, 0}, {2, 4, 65535, 0}, {2, 5, 6, 0}, {2, 5, 6, 1}}));
}

TEST(FidoAddr, HashWidensFieldsBeforeShifting) {
  EXPECT_EQ(AddrHash({2, 5020, 1042, 7}), 0x4719C2u);
  EXPECT_EQ(AddrHash({65535, 65535, 65535, 65535}), 0xF00FF00Fu);
  EXPECT_EQ(AddrHash({}), 0u);
}

// Zone 0 or net 0 makes an address invalid, but node 0 does not. BossAddr clears only the point.
TEST(FidoAddr, ValidityEqualityAndBoss) {
  EXPECT_FALSE(AddrIsValid({0, 123, 1, 0}));
  EXPECT_FALSE(AddrIsValid({2, 0, 1, 0}));
  EXPECT_TRUE(AddrIsValid({2, 123, 0, 0}));
  EXPECT_TRUE(AddrEqual({2, 5, 6, 7}, {2, 5, 6, 7}));
  EXPECT_FALSE(AddrEqual({2, 5, 6, 7}, {2, 5, 6, 8}));
  EXPECT_EQ(BossAddr({2, 5, 6, 7}), (TFidoAddr{2, 5, 6, 0}));
}

// Counts notifications and records the texts the callback saw.
class FidonetAddressTest : public ::testing::Test {
protected:
  // Each notification increments changes and copies AsString and BossString as they stand during
  // the callback.
  FidonetAddressTest() {
    address.OnChange = [this](TFidonetAddress& a) {
      ++changes;
      seenText = a.AsString();
      seenBoss = a.BossString;
    };
  }
  TFidonetAddress address;
  int changes = 0;
  std::string seenText, seenBoss;
};

// A fresh object holds the zero record. Its boss text is already "0:0/0" while its own text is
// empty, and no callback is set.
TEST_F(FidonetAddressTest, StartsEmptyWithZeroTexts) {
  TFidonetAddress fresh;
  EXPECT_TRUE(fresh.IsEmpty());
  EXPECT_EQ(fresh.Address(), TFidoAddr{});
  EXPECT_EQ(fresh.BossString, "0:0/0");
  EXPECT_EQ(fresh.AsString(), "");
  EXPECT_FALSE(fresh.OnChange);
}

TEST_F(FidonetAddressTest, SetAsStringNotifiesWithRebuiltTexts) {
  address.SetAsString("2:123/456.7");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seenText, "2:123/456.7");
  EXPECT_EQ(seenBoss, "2:123/456");
  EXPECT_EQ(address.Address(), (TFidoAddr{2, 123, 456, 7}));

  address.SetAsString("2:123/456.7");
  EXPECT_EQ(changes, 1) << "an equal text does nothing";

  address.SetAsString("2:123/456.7@fidonet");
  EXPECT_EQ(changes, 2) << "a different text that parses to the same record still notifies";
  // The stored text is rebuilt from the record, so the @domain suffix is gone.
  EXPECT_EQ(address.AsString(), "2:123/456.7");
}

// An unparsable text keeps the previous record and texts, yet OnChange still runs.
TEST_F(FidonetAddressTest, UnparsableTextKeepsRecordButNotifies) {
  address.SetAsString("2:5020/1042");
  address.SetAsString("not an address");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(address.Address(), (TFidoAddr{2, 5020, 1042, 0}));
  EXPECT_EQ(seenText, "2:5020/1042");
}

// On a fresh object "0:0/0" counts as no change. The empty text does count as one, although the
// record stays zero.
TEST_F(FidonetAddressTest, ZeroTextOnFreshObjectIsEqualButEmptyTextIsNot) {
  address.SetAsString("0:0/0");
  EXPECT_EQ(changes, 0);
  address.SetAsString("");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(address.IsEmpty());
}

TEST_F(FidonetAddressTest, SetAddressAndSetPointNotifyOnlyOnChange) {
  address.SetAddress({2, 5, 6, 0});
  address.SetAddress({2, 5, 6, 0});
  EXPECT_EQ(changes, 1);
  // The point is already 0 here, so nothing is reported.
  address.SetPoint(0);
  EXPECT_EQ(changes, 1);
  address.SetPoint(3);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(seenText, "2:5/6.3");
  EXPECT_TRUE(address.SameAs({2, 5, 6, 3}));
  EXPECT_FALSE(address.SameAs({2, 5, 6, 0}));
  // Back at point 0, the text drops its .point part.
  address.SetPoint(0);
  EXPECT_EQ(seenText, "2:5/6");
}

// Clear notifies even when the object is already empty, so two Clears and one SetAsString give
// three calls.
TEST_F(FidonetAddressTest, ClearAlwaysNotifies) {
  address.Clear();
  EXPECT_EQ(changes, 1);
  address.SetAsString("1:2/3.4");
  address.Clear();
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(address.IsEmpty());
  EXPECT_EQ(address.AsString(), "");
  EXPECT_EQ(address.BossString, "0:0/0");
}

// Each of the four writers ends in the virtual Changed, so an override sees all of them. This
// override passes each call on to the base version.
TEST(FidonetAddress, WritersDispatchThroughVirtualChanged) {
  struct TCounting : TFidonetAddress {
    int calls = 0;
    void Changed() override {
      ++calls;
      TFidonetAddress::Changed();
    }
  } counting;
  counting.SetAsString("1:2/3");
  counting.SetAddress({1, 2, 4, 0});
  counting.SetPoint(5);
  counting.Clear();
  EXPECT_EQ(counting.calls, 4);
}

}  // namespace
