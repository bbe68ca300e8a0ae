#include <gtest/gtest.h>

#include <string>

#include "comm/Crc16.h"

TEST(Crc16, XModemFormMatchesItsCheckValues) {
  EXPECT_EQ(StrCrc16("123456789"), 0x31C3);
  EXPECT_EQ(StrCrc16("EMSI_INQ"), 0xC816);
  EXPECT_EQ(StrCrc16("EMSI_ACK"), 0xA490);
  EXPECT_EQ(StrCrc16(""), 0);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
}

// The X.25 form: the sender stores the complement low byte first, and the
// receiver's run over data and stored CRC gives the fixed residue.
TEST(Crc16, X25FormAndItsReceiverCheck) {
  std::string data = "123456789";
  uint16_t crc = Crc16X25(data.data(), data.size());
  EXPECT_EQ(crc, 0x6F91);
  EXPECT_EQ(static_cast<uint16_t>(~crc), 0x906E);
  uint16_t stored = static_cast<uint16_t>(~crc);
  std::string framed = data + static_cast<char>(stored & 0xFF) + static_cast<char>(stored >> 8);
  EXPECT_EQ(Crc16X25(framed.data(), framed.size()), Crc16X25Residue);
  framed[3] ^= 0x10;
  EXPECT_NE(Crc16X25(framed.data(), framed.size()), Crc16X25Residue);
  EXPECT_EQ(Crc16X25(nullptr, 0), 0xFFFF);
}

// The tables must give the bitwise results for every byte value.
TEST(Crc16, TablesMatchTheBitwiseForms) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  uint16_t xmodem = 0, x25 = 0xFFFF;
  for (unsigned char c : all) {
    xmodem ^= static_cast<uint16_t>(c << 8);
    for (int k = 0; k < 8; ++k) xmodem = static_cast<uint16_t>((xmodem & 0x8000) ? (xmodem << 1) ^ 0x1021 : xmodem << 1);
    x25 ^= c;
    for (int k = 0; k < 8; ++k) x25 = static_cast<uint16_t>((x25 & 1) ? (x25 >> 1) ^ 0x8408 : x25 >> 1);
  }
  EXPECT_EQ(StrCrc16(all), xmodem);
  EXPECT_EQ(Crc16X25(all.data(), all.size()), x25);
}
