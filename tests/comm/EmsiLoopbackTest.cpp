// Our calling side against our answering side, the bytes between them cut
// at random: the handshake completes and the chosen protocol moves files
// both ways, the caller's batch first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "comm/support/BinkPScript.h"
#include "comm/support/EmsiRecording.h"
#include "comm/support/Loopback.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/Pattern.h"

namespace {

// Both ends of a session, sharing one fake clock, each with its own in-memory files and recording
// owner. The point calls the hub's first address with the password the hub holds for the point, so
// a completed handshake is also a secure one.
struct Pair {
  TFakeClock Clock;
  TQLMemoryFiles PointFiles, HubFiles;
  TEmsiRecording PointOwner, HubOwner;
  TPasswordList Passwords;
  // These are declared after the files and owners they take, so those members are constructed
  // first.
  TQLEmsi Point{TQLEmsiRole::Caller, PointFiles, PointOwner};
  TQLEmsi Hub{TQLEmsiRole::Answerer, HubFiles, HubOwner};

  Pair(const TQLEmsiOptions& pointOptions, const TQLEmsiOptions& hubOptions) {
    TEmsiData point, hub;
    point.Addresses = {"2:5020/1042.7"};
    hub.Addresses = {"2:5020/1042", "2:5020/1"};
    Point.SetOwnData(point);
    Hub.SetOwnData(hub);
    Point.SetCalled("2:5020/1042", "secret");
    Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
    Hub.SetPasswords(&Passwords);
    Point.SetOptions(pointOptions);
    Hub.SetOptions(hubOptions);
    Point.SetDestinationPath("/in");
    Hub.SetDestinationPath("/in");
  }
};

// Hydra is expected only when both sides enable it. Otherwise ZedZap is expected when both enable
// it, and ZModem in every other case.
TEST(EmsiLoopback, FilesCrossBothWaysWithTheProtocolBothSidesShare) {
  struct Case {
    bool pointHydra, hubHydra, pointZedZap, hubZedZap;
    TEmsiProtocol expected;
  } cases[] = {
      {true, true, true, true, TEmsiProtocol::Hydra},
      {true, false, true, true, TEmsiProtocol::ZedZap},
      {false, true, true, true, TEmsiProtocol::ZedZap},
      {false, false, false, true, TEmsiProtocol::ZModem},
      {false, false, true, false, TEmsiProtocol::ZModem},
  };
  for (const auto& c : cases) {
    // Each of six seeds runs the same case with different file contents and a different setup for
    // the loopback.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " expected " + std::to_string(static_cast<int>(c.expected)));
      TQLEmsiOptions pointOptions, hubOptions;
      pointOptions.Hydra = c.pointHydra;
      hubOptions.Hydra = c.hubHydra;
      pointOptions.ZedZap = c.pointZedZap;
      hubOptions.ZedZap = c.hubZedZap;
      Pair pair(pointOptions, hubOptions);
      const std::string up = Pattern(70000, static_cast<int>(seed)), down = Pattern(150000, static_cast<int>(seed) + 1);
      pair.PointFiles.Put("/out/up.pkt", up);
      // The empty file checks that a zero-length file is still created on the receiving side.
      pair.PointFiles.Put("/out/empty", "");
      pair.PointOwner.ToSend = {"/out/up.pkt", "/out/empty"};
      pair.HubFiles.Put("/out/down.su0", down);
      pair.HubOwner.ToSend = {"/out/down.su0"};
      TLoopback loopback(pair.Point, pair.Hub, pair.Clock, seed, 1 + seed * 397);
      ASSERT_TRUE(loopback.Run());
      EXPECT_EQ(pair.Point.End(), TQLEmsiEnd::Completed) << pair.Point.EndText();
      EXPECT_EQ(pair.Hub.End(), TQLEmsiEnd::Completed) << pair.Hub.EndText();
      EXPECT_EQ(pair.Point.Protocol(), c.expected);
      EXPECT_EQ(pair.Hub.Protocol(), c.expected);
      EXPECT_TRUE(pair.Point.Secure() && pair.Hub.Secure());
      EXPECT_EQ(pair.Point.RemoteAddresses(), (std::vector<std::string>{"2:5020/1042", "2:5020/1"}));
      EXPECT_TRUE(pair.HubFiles.Bytes("/in/up.pkt") == up);
      EXPECT_TRUE(pair.HubFiles.Exists("/in/empty"));
      EXPECT_TRUE(pair.PointFiles.Bytes("/in/down.su0") == down);
      EXPECT_EQ(pair.PointOwner.Starting("FileSent").size(), 2u);
      EXPECT_EQ(pair.HubOwner.Starting("FileSent").size(), 1u);
      // Each side records two protocol starts, one per batch, for every protocol, Hydra included.
      EXPECT_EQ(pair.PointOwner.Starting("ProtocolBegin").size(), 2u) << "two batches";
      EXPECT_EQ(pair.HubOwner.Starting("ProtocolBegin").size(), 2u);
      // Hydra moves both directions in one run, so the order check applies only to the other
      // protocols.
      if (c.expected == TEmsiProtocol::Hydra) continue;
      // The caller's batch went first: its files arrived before the hub's.
      const auto& hubLines = pair.HubOwner.Lines;
      // In the hub's recorded lines, the point's file must arrive before the hub starts sending
      // its own.
      const auto received = std::find(hubLines.begin(), hubLines.end(), "FileReceived up.pkt 70000");
      const auto sent = std::find(hubLines.begin(), hubLines.end(), "FileSend down.su0 150000");
      EXPECT_LT(received - hubLines.begin(), sent - hubLines.begin());
    }
  }
}

// The point offers a password the hub does not hold for it. Both sides must end Refused, with no
// File event recorded on either side and nothing written to the hub's inbound path.
TEST(EmsiLoopback, AWrongPasswordMovesNothing) {
  Pair pair({}, {});
  pair.Point.SetCalled("2:5020/1042", "guess");
  pair.PointFiles.Put("/out/up.pkt", "x");
  pair.PointOwner.ToSend = {"/out/up.pkt"};
  pair.HubFiles.Put("/out/down.pkt", "y");
  pair.HubOwner.ToSend = {"/out/down.pkt"};
  TLoopback loopback(pair.Point, pair.Hub, pair.Clock, 1);
  // Run's result is not checked here; only the end states and the absence of transfers matter.
  loopback.Run();
  EXPECT_EQ(pair.Hub.End(), TQLEmsiEnd::Refused);
  EXPECT_EQ(pair.Point.End(), TQLEmsiEnd::Refused) << pair.Point.EndText();
  EXPECT_TRUE(pair.PointOwner.Starting("File").empty());
  EXPECT_TRUE(pair.HubOwner.Starting("File").empty());
  EXPECT_FALSE(pair.HubFiles.Exists("/in/up.pkt"));
}

}  // namespace
