// Our Hydra against our Hydra, the bytes cut at random (seeded, so a
// failure can be replayed): files cross both ways at once and arrive byte
// for byte, also over a line that damages bytes now and then, and a second
// batch on the same line takes over what the first left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "comm/Hydra.h"
#include "comm/support/FakeClock.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/RecordingEvents.h"

namespace {

std::string Pattern(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The two ends of one line, each running its batches one after the other
// as a session does: when a side's core has finished, the next one starts
// and is given first what the finished one received after its end. What
// one side sends reaches the other in chunks of random sizes; with
// `damage`, that share of the chunks has one byte changed. Time stands
// still while bytes are under way; when none are, the clock jumps to the
// earliest deadline.
class TLine {
public:
  TLine(std::vector<TQLHydra*> a, std::vector<TQLHydra*> b, TFakeClock& clock, uint32_t seed, double damage = 0)
      : sides_{TSide{std::move(a)}, TSide{std::move(b)}}, clock_(clock), random_(seed), damage_(damage) {}

  bool Run(std::chrono::minutes limit = std::chrono::minutes(30)) {
    const TQLTime end = clock_.Now() + limit;
    for (TSide& side : sides_) side.Core().Start(clock_.Now());
    while (!sides_[0].Done() || !sides_[1].Done()) {
      for (int i = 0; i < 2; ++i) {
        sides_[1 - i].Pending += sides_[i].Core().TakeOutput();
        sides_[i].NextBatch(clock_.Now());
      }
      const int first = static_cast<int>(random_() % 2);
      if (Deliver(sides_[first]) || Deliver(sides_[1 - first])) continue;
      std::optional<TQLTime> next;
      for (TSide& side : sides_) {
        const auto deadline = side.Core().Deadline();
        if (deadline && (!next || *deadline < *next)) next = deadline;
      }
      if (!next || *next > end) return false;
      clock_.Set(std::max(*next, clock_.Now()));
      for (TSide& side : sides_) {
        if (side.Core().Deadline() && *side.Core().Deadline() <= clock_.Now()) side.Core().Tick(clock_.Now());
      }
    }
    return true;
  }

private:
  struct TSide {
    std::vector<TQLHydra*> Batches;
    size_t Current = 0;
    std::string Pending;  // on its way to this side

    TQLHydra& Core() { return *Batches[Current]; }
    bool Done() { return Current + 1 == Batches.size() && Core().Finished(); }
    void NextBatch(TQLTime now) {
      if (!Core().Finished() || Current + 1 == Batches.size()) return;
      const std::string left = Core().TakeUnused();
      ++Current;
      Core().Start(now);
      if (!left.empty()) Core().Receive(left, now);
    }
  };

  bool Deliver(TSide& to) {
    if (to.Pending.empty()) return false;
    const size_t size = std::min(to.Pending.size(), std::uniform_int_distribution<size_t>(1, 1500)(random_));
    std::string chunk = to.Pending.substr(0, size);
    to.Pending.erase(0, size);
    if (std::bernoulli_distribution(damage_)(random_)) chunk[random_() % chunk.size()] ^= 0x20;
    to.Core().Receive(chunk, clock_.Now());
    return true;
  }

  TSide sides_[2];
  TFakeClock& clock_;
  std::mt19937 random_;
  double damage_;
};

struct TEnd {
  TQLMemoryFiles Files;
  TRecordingEvents Owner;
  TQLHydra Core{Files, Owner};

  TEnd() { Core.SetDestinationPath("/in"); }
  void Offer(const std::string& path, std::string bytes) {
    Files.Put(path, std::move(bytes));
    Owner.ToSend.push_back(path);
  }
};

TEST(HydraLoopback, FilesCrossBothWaysAtOnceWholeWhateverTheChunksAndDamage) {
  for (double damage : {0.0, 0.02}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("damage " + std::to_string(damage) + " seed " + std::to_string(seed));
      TFakeClock clock;
      TEnd a, b;
      const std::string big = Pattern(2 << 20, seed), packet = Pattern(70000, seed + 10),
                        resumed = Pattern(40000, seed + 20), back = Pattern(300000, seed + 30);
      a.Offer("/out/big.bin", big);
      a.Offer("/out/empty.pkt", "");
      a.Offer("/out/0000fffe.mo0", packet);
      a.Offer("/out/resumed.tic", resumed);
      b.Offer("/out/back.zip", back);
      b.Offer("/out/dle.txt", std::string(5000, HDle));
      b.Offer("/out/also.pkt", "x");
      b.Files.Put("/in/resumed.tic.40000.0.part", resumed.substr(0, 12345));
      TLine line({&a.Core}, {&b.Core}, clock, seed, damage);
      ASSERT_TRUE(line.Run()) << a.Core.EndText() << " / " << b.Core.EndText();
      EXPECT_EQ(a.Core.End(), TQLHydraEnd::Completed) << a.Core.EndText();
      EXPECT_EQ(b.Core.End(), TQLHydraEnd::Completed) << b.Core.EndText();
      EXPECT_TRUE(b.Files.Bytes("/in/big.bin") == big);
      EXPECT_TRUE(b.Files.Exists("/in/empty.pkt"));
      EXPECT_TRUE(b.Files.Bytes("/in/0000fffe.mo0") == packet);
      EXPECT_TRUE(b.Files.Bytes("/in/resumed.tic") == resumed);
      EXPECT_TRUE(a.Files.Bytes("/in/back.zip") == back);
      EXPECT_EQ(a.Files.Bytes("/in/dle.txt"), std::string(5000, HDle));
      EXPECT_EQ(a.Files.Bytes("/in/also.pkt"), "x");
      EXPECT_EQ(a.Owner.Starting("FileSent").size(), 4u);
      EXPECT_EQ(b.Owner.Starting("FileSent").size(), 3u);
      EXPECT_EQ(b.Owner.Starting("RxResume").size(), 1u);
      EXPECT_EQ(a.Owner.Starting("TxResume").size(), 1u);
      if (damage > 0) {
        EXPECT_FALSE(b.Owner.Starting("Error qlpeDataCRCError").empty()) << "the line was damaged";
        EXPECT_FALSE(b.Owner.Starting("State 1").empty()) << "data asked for again (qlpsRepos)";
      }
    }
  }
}

TEST(HydraLoopback, TheSecondBatchTakesOverWhatTheFirstLeftOnTheLine) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    TFakeClock clock;
    TEnd a, b, a2, b2;
    a.Offer("/out/a.pkt", "from a");
    b.Offer("/out/b.pkt", "from b");
    a2.Core.SetSendFiles(false);
    a2.Offer("/out/not.now", "the second batch sends nothing");
    b2.Offer("/out/answer.txt", "an answer");
    TLine line({&a.Core, &a2.Core}, {&b.Core, &b2.Core}, clock, seed);
    ASSERT_TRUE(line.Run()) << a2.Core.EndText() << " / " << b2.Core.EndText();
    for (TEnd* end : {&a, &b, &a2, &b2}) EXPECT_EQ(end->Core.End(), TQLHydraEnd::Completed) << end->Core.EndText();
    EXPECT_EQ(b.Files.Bytes("/in/a.pkt"), "from a");
    EXPECT_EQ(a.Files.Bytes("/in/b.pkt"), "from b");
    EXPECT_EQ(a2.Files.Bytes("/in/answer.txt"), "an answer");
    EXPECT_TRUE(b2.Owner.Starting("FileReceive").empty());
    EXPECT_EQ(a2.Owner.ToSend.size(), 1u);
  }
}

}  // namespace
