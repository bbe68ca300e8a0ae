// The core contract and the test support every protocol uses, shown with
// a toy file protocol: a scripted feed with chunk borders anywhere and a
// fake clock, and two cores joined by a loopback with random chunking.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "comm/support/Loopback.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/RecordingEvents.h"
#include "comm/support/ScriptedFeed.h"
#include "comm/support/ToyFileProtocol.h"

namespace {

using namespace std::chrono_literals;
using V = std::vector<std::string>;
using TRole = TToyFileProtocol::TRole;

struct TReceiverFixture {
  TFakeClock Clock;
  TQLMemoryFiles Files;
  TRecordingEvents Owner;
  TToyFileProtocol Core{TRole::Receiver, Files, Owner};
  TScriptedFeed Feed{Core, Clock};
  TReceiverFixture() {
    Core.SetDestinationPath("/in");
    Feed.Start();
  }
};

// However the input is cut into chunks, the receiver answers the same
// bytes and stores the same file.
TEST(ScriptedFeed, TheReceiverAnswersTheSameAtEveryChunking) {
  const std::string input = "HELLO\nFILE a.pkt 11\nhello\nworldEOB\n";
  for (std::vector<size_t> sizes : {std::vector<size_t>{}, {1}, {2, 5}, {7}, {6, 14, 3}}) {
    TReceiverFixture f;
    f.Feed.Feed(input, sizes);
    EXPECT_EQ(f.Feed.Sent(), "READY\nGO a.pkt\nGOT a.pkt\n") << "chunks of " << sizes.size();
    EXPECT_EQ(f.Files.Bytes("/in/a.pkt"), "hello\nworld");
    EXPECT_TRUE(f.Core.Finished());
    EXPECT_FALSE(f.Core.Active());
    EXPECT_EQ(f.Owner.Lines.front(), "ProtocolBegin");
    EXPECT_EQ(f.Owner.Lines.back(), "ProtocolEnd");
    EXPECT_EQ(f.Owner.Starting("FileReceive"), (V{"FileReceive a.pkt 11", "FileReceived a.pkt 11"}));
  }
}

// Time-outs come from the fake clock: nothing at 9.9 s of silence, the
// time-out at 10 s, and every received byte starts the wait again.
TEST(ScriptedFeed, TimeOutsFollowTheFakeClock) {
  TReceiverFixture f;
  f.Feed.Wait(9900ms);
  f.Feed.Feed("HEL");
  f.Feed.Wait(9900ms);
  EXPECT_FALSE(f.Core.Finished());
  EXPECT_TRUE(f.Owner.Starting("Error").empty());
  f.Feed.Wait(100ms);
  EXPECT_TRUE(f.Core.Finished());
  EXPECT_EQ(f.Owner.Starting("Error"), V{"Error qlpeTimeOut"});
  EXPECT_EQ(f.Core.Deadline(), std::nullopt);
  EXPECT_EQ(f.Feed.Sent(), "");
}

TEST(ScriptedFeed, ARefusedFileIsSkippedAndAHangUpAborts) {
  TReceiverFixture f;
  f.Owner.Answer = TQLAccept::accLater;
  f.Feed.Feed("HELLO\nFILE a.pkt 3\n");
  EXPECT_EQ(f.Feed.Sent(), "READY\nSKIP a.pkt\n");
  f.Feed.Close();
  EXPECT_TRUE(f.Core.Finished());
  EXPECT_EQ(f.Owner.Lines, (V{"ProtocolBegin", "FileLocallySkipped a.pkt 3", "Aborted", "ProtocolEnd"}));
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Two cores joined by the loopback move every file whole, whatever the
// chunking; a seed that fails can be run again alone.
TEST(Loopback, TwoCoresMoveEveryFileAtRandomChunkings) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    TFakeClock clock;
    TQLMemoryFiles files;
    TRecordingEvents senderOwner, receiverOwner;
    TToyFileProtocol sender(TRole::Sender, files, senderOwner);
    TToyFileProtocol receiver(TRole::Receiver, files, receiverOwner);
    receiver.SetDestinationPath("/in");
    files.Put("/out/big", RandomBytes(200000, seed));
    files.Put("/out/empty", "");
    files.Put("/out/small", std::string("\xFF\n\r\0", 4), UnixToDateTime(86400));
    senderOwner.ToSend = {"/out/big", "/out/empty", "/out/small"};
    TLoopback loopback(sender, receiver, clock, seed, 1 + seed * 300);
    ASSERT_TRUE(loopback.Run()) << "seed " << seed;
    for (const char* name : {"big", "empty", "small"}) {
      EXPECT_EQ(files.Bytes(std::string("/in/") + name), files.Bytes(std::string("/out/") + name))
          << name << ", seed " << seed;
    }
    EXPECT_EQ(senderOwner.Starting("FileSent"), (V{"FileSent big 200000", "FileSent empty 0", "FileSent small 4"}));
    EXPECT_EQ(receiverOwner.Starting("FileReceived").size(), 3u);
  }
}

// A peer that never answers: the loopback moves the clock to the
// deadline, and the time-out ends the session.
TEST(Loopback, ASilentPeerEndsInATimeOut) {
  TFakeClock clock;
  TQLMemoryFiles files;
  TRecordingEvents owner, peerOwner;
  TToyFileProtocol sender(TRole::Sender, files, owner);
  TToyFileProtocol silent(TRole::Sender, files, peerOwner);  // two senders: neither answers HELLO
  TQLTime start = clock.Now();
  TLoopback loopback(sender, silent, clock, 1);
  EXPECT_TRUE(loopback.Run());
  EXPECT_EQ(owner.Starting("Error"), V{"Error qlpeInitFailed"});
  EXPECT_TRUE(clock.Now() - start < 1s);

  TToyFileProtocol waiting(TRole::Receiver, files, owner);
  TToyFileProtocol alsoWaiting(TRole::Receiver, files, peerOwner);
  TLoopback quiet(waiting, alsoWaiting, clock, 2);
  start = clock.Now();
  EXPECT_TRUE(quiet.Run());
  EXPECT_EQ(clock.Now() - start, TToyFileProtocol::Timeout);
  EXPECT_EQ(peerOwner.Starting("Error").back(), "Error qlpeTimeOut");
}

}  // namespace
