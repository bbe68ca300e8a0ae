#include <gtest/gtest.h>

#include "mailer/MailBoxFlags.h"

namespace {

TEST(MailBoxFlags, FlagsMatchWhole) {
  const struct {
    const char* flags;
    const char* name;
    bool expected;
  } cases[] = {
      {"X75host", "X75", false},
      {"INA:x75.example", "X75", false},
      {"V32b", "V32", false},
      {"V32B,X75", "x75", true},
      {" X75 ,V34", "X75", true},
      {"V34,IBN:24554", "IBN", true},
      {"", "X75", false},
      {"CM,XA", "X", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasFlag(c.flags, c.name), c.expected) << c.flags << " / " << c.name;
}

TEST(MailBoxFlags, ParseShowsTheChoices) {
  const struct {
    const char* flags;
    TMailBoxConnection expected;
  } cases[] = {
      {"V34,INA:bbs.example,IBN:24554",
       {TAnalogModem::V34, false, "bbs.example", TIpProtocol::BinkP, "24554"}},
      {"V32,V32b", {TAnalogModem::V32b, false, "", TIpProtocol::None, ""}},
      {"X75host,V32T", {TAnalogModem::V32T, false, "", TIpProtocol::None, ""}},
      {"X75,ZYX", {TAnalogModem::ZYX, true, "", TIpProtocol::None, ""}},
      {"INA:h.example,IBN,ITN:2323", {TAnalogModem::None, false, "h.example", TIpProtocol::Telnet, "2323"}},
      {"INA:h.example ,IFC", {TAnalogModem::None, false, "h.example ", TIpProtocol::Ifcico, ""}},
      {"CM,XA,VFC", {TAnalogModem::VFC, false, "", TIpProtocol::None, ""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseConnectionFlags(c.flags), c.expected) << c.flags;
}

TEST(MailBoxFlags, BuildWritesTheChoicesAndKeepsOtherFlags) {
  const struct {
    TMailBoxConnection choice;
    const char* oldFlags;
    const char* expected;
  } cases[] = {
      {{TAnalogModem::V34, false, "bbs.example", TIpProtocol::BinkP, "24554 (BinkP)"}, "",
       "V34,INA:bbs.example,IBN:24554"},
      {{TAnalogModem::None, true, "", TIpProtocol::BinkP, "24554"}, "CM,V32,INA:old,IBN:1,X75host,XA",
       "X75,CM,X75host,XA"},
      {{TAnalogModem::V32b, false, "h", TIpProtocol::Ifcico, ""}, "", "V32b,INA:h,IFC"},
      {{TAnalogModem::None, false, "h", TIpProtocol::None, "23"}, "", "INA:h"},
      {{TAnalogModem::None, false, "", TIpProtocol::None, ""}, "V34,X75", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildConnectionFlags(c.choice, c.oldFlags), c.expected) << c.oldFlags;
}

TEST(MailBoxFlags, BuiltFlagsShowTheSameChoicesAgain) {
  const TMailBoxConnection choices[] = {
      {TAnalogModem::V34, false, "bbs.example", TIpProtocol::BinkP, "24554"},
      {TAnalogModem::V32, true, "t.example", TIpProtocol::Telnet, "23"},
      {TAnalogModem::ZYX, false, "r.example", TIpProtocol::Ifcico, "60177"},
  };
  for (const auto& c : choices)
    EXPECT_EQ(ParseConnectionFlags(BuildConnectionFlags(c, "CM")), c) << c.Host;
}

}  // namespace
