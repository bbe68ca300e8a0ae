// The transport a node's flags choose: BinkP before raw EMSI before
// telnet, hosts from INA or IP flags or the system name, ports after the
// group's name.
#include <gtest/gtest.h>

#include "mailer/MailerTransport.h"

namespace {

TEST(MailerTransport, FlagsChooseModeHostAndPort) {
  using M = TTransportMode;
  struct Case {
    std::string flags;
    M mode;
    std::string host;
    int port;
  } cases[] = {
      {"IBN,ITN,INA:bbs.example", M::BinkP, "bbs.example", 24554},
      {"INA:host.example,IFC", M::RawTcp, "host.example", 60179},
      {"IBN:24555", M::BinkP, "Loop Hub", 24555},
      {"CM,IBN:binkp.example", M::BinkP, "binkp.example", 24554},
      {"IP: 10.0.0.1 ,IBN:24556", M::BinkP, "10.0.0.1", 24556},
      {"INA:a.example,IP:b.example,IBN", M::BinkP, "a.example", 24554},
      {"IBN:notaport", M::BinkP, "Loop Hub", 24554},
      {"ITN", M::Telnet, "Loop Hub", 23},
      {"IBN:[::1]", M::BinkP, "[::1]", 24554},
      {"INA:[2001:db8::1],IBN:24555", M::BinkP, "[2001:db8::1]", 24555},
      {"ibn,V34", M::Modem, "", 0},  // names compare case-sensitively
      {"", M::Modem, "", 0},
  };
  for (const Case& c : cases) {
    const TTransport t = ChooseTransport(c.flags, "Loop Hub");
    EXPECT_EQ(t.Mode, c.mode) << c.flags;
    EXPECT_EQ(t.Host, c.host) << c.flags;
    EXPECT_EQ(t.Port, c.port) << c.flags;
  }
}

}  // namespace
