// Our calling side against our answering side, the bytes between them cut
// at random: files in both directions, resumed parts, compression and the
// non-reliable mode all arrive whole.
#include <gtest/gtest.h>

#include <string>

#include "comm/support/BinkPScript.h"
#include "comm/support/Loopback.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/Pattern.h"

namespace {

struct Pair {
  TFakeClock Clock;
  TQLMemoryFiles PointFiles, HubFiles;
  TBinkPRecording PointOwner, HubOwner;
  TPasswordList Passwords;
  TQLBinkP Point{TQLBinkPRole::Caller, PointFiles, PointOwner};
  TQLBinkP Hub{TQLBinkPRole::Answerer, HubFiles, HubOwner};

  Pair(const TQLBinkPOptions& pointOptions, const TQLBinkPOptions& hubOptions) {
    Point.SetIdentity({"Point", "P", "Here", "Test/1", {"2:5020/1042.7@fidonet"}});
    Hub.SetIdentity({"Hub", "H", "There", "Test/1", {"2:5020/1042@fidonet"}});
    Point.SetCalled("2:5020/1042", "secret");
    Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
    Hub.SetPasswords(&Passwords);
    Point.SetOptions(pointOptions);
    Hub.SetOptions(hubOptions);
    Point.SetDestinationPath("/in");
    Hub.SetDestinationPath("/in");
  }
};

TEST(BinkPLoopback, FilesCrossBothWaysWhateverTheChunksAndOptions) {
  struct Case {
    bool nonReliable, compression;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      TQLBinkPOptions options;
      options.NonReliable = c.nonReliable;
      options.Compression = c.compression;
      Pair pair(options, options);
      const std::string big = Pattern(200000, static_cast<int>(seed)), text(50000, 'T');
      pair.PointFiles.Put("/out/up.pkt", text);
      pair.PointFiles.Put("/out/empty", "");
      pair.PointFiles.Put("/out/a b", "x");
      pair.PointOwner.ToSend = {"/out/up.pkt", "/out/empty", "/out/a b"};
      pair.HubFiles.Put("/out/down.su0", big);
      pair.HubOwner.ToSend = {"/out/down.su0"};
      pair.PointFiles.Put("/in/down.su0.200000." + std::to_string(BinkPWireTime({})) + ".part", big.substr(0, 70000));
      TLoopback loopback(pair.Point, pair.Hub, pair.Clock, seed, 1 + seed * 997);
      ASSERT_TRUE(loopback.Run()) << "seed " << seed;
      SCOPED_TRACE("seed " + std::to_string(seed) + " nr " + std::to_string(c.nonReliable) + " gz " +
                   std::to_string(c.compression));
      EXPECT_EQ(pair.Point.End(), TQLBinkPEnd::Completed) << pair.Point.EndText();
      EXPECT_EQ(pair.Hub.End(), TQLBinkPEnd::Completed) << pair.Hub.EndText();
      EXPECT_TRUE(pair.Point.Secure() && pair.Hub.Secure());
      EXPECT_TRUE(pair.PointFiles.Bytes("/in/down.su0") == big);
      EXPECT_EQ(pair.PointOwner.Starting("RxResume"), std::vector<std::string>{"RxResume"});
      EXPECT_TRUE(pair.HubFiles.Bytes("/in/up.pkt") == text);
      EXPECT_TRUE(pair.HubFiles.Exists("/in/empty"));
      EXPECT_EQ(pair.HubFiles.Bytes("/in/a b"), "x");
      EXPECT_EQ(pair.PointOwner.Starting("FileSent").size(), 3u);
      EXPECT_EQ(pair.HubOwner.Starting("FileSent").size(), 1u);
      if (c.compression) {
        EXPECT_LT(loopback.BytesToB(), 20000u) << "the packet went compressed";
      }
    }
  }
}

TEST(BinkPLoopback, FilesThatDoNotShrinkOrStopShrinkingArriveWhole) {
  const std::string noise = Noise(300000, 3);
  std::string text;
  while (text.size() < 100000) text += "AREA:TEST SEEN-BY: 5020/1042 Hello\r";
  const std::string mixed = text + noise;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    Pair pair({}, {});
    pair.PointFiles.Put("/out/noise.pkt", noise);
    pair.PointFiles.Put("/out/mixed.pkt", mixed);
    pair.PointOwner.ToSend = {"/out/noise.pkt", "/out/mixed.pkt"};
    TLoopback loopback(pair.Point, pair.Hub, pair.Clock, seed, 1 + seed * 997);
    ASSERT_TRUE(loopback.Run()) << "seed " << seed;
    EXPECT_EQ(pair.Hub.End(), TQLBinkPEnd::Completed) << pair.Hub.EndText();
    EXPECT_TRUE(pair.HubFiles.Bytes("/in/noise.pkt") == noise);
    EXPECT_TRUE(pair.HubFiles.Bytes("/in/mixed.pkt") == mixed);
    EXPECT_LT(loopback.BytesToB(), 2 * noise.size() + text.size() / 3 + 4000) << "the noise went once each, the text shrunk";
  }
}

}  // namespace
