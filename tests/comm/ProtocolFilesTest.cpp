#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/support/MemoryFiles.h"
#include "comm/support/RecordingEvents.h"

namespace {

using V = std::vector<std::string>;

// The file operations of the protocol base, reached through a core that
// does nothing else.
class TFileOps : public TQLProtocol {
public:
  using TQLProtocol::TQLProtocol;
  using TQLProtocol::BeginRxFile;
  using TQLProtocol::FileReceived;
  using TQLProtocol::NextTxFile;
  using TQLProtocol::RxProgress;
  using TQLProtocol::RxStream;
  using TQLProtocol::TxFile;
  using TQLProtocol::TxProgress;
  using TQLProtocol::TxStream;
  void Start(TQLTime) override {}
  void Receive(std::string_view, TQLTime) override {}
  void Tick(TQLTime) override {}
  void Closed(TQLTime) override {}
  std::optional<TQLTime> Deadline() const override { return std::nullopt; }
  bool Finished() const override { return false; }
};

const TQLTime Now = TQLTime{} + std::chrono::hours(5);
const TQLDateTime Date = UnixToDateTime(1700000000);

struct Fixture {
  TQLMemoryFiles Files;
  TRecordingEvents Owner;
  TFileOps Ops{Files, Owner};
  Fixture() { Ops.SetDestinationPath("/in"); }
};

TEST(ProtocolFiles, DestinationPathEndsInASlashUnlessEmpty) {
  Fixture f;
  EXPECT_EQ(f.Ops.DestinationPath(), "/in/");
  f.Ops.SetDestinationPath("/in/");
  EXPECT_EQ(f.Ops.DestinationPath(), "/in/");
  f.Ops.SetDestinationPath("");
  EXPECT_EQ(f.Ops.DestinationPath(), "");
}

TEST(ProtocolFiles, ANewFileIsCreatedReceivedAndDated) {
  Fixture f;
  ASSERT_EQ(f.Ops.BeginRxFile({"a.pkt", 5, Date}, Now), TQLAccept::accNow);
  f.Ops.RxStream()->Write("hello");
  f.Ops.RxProgress(5, Now + std::chrono::seconds(1));
  f.Ops.RxProgress(5, Now + std::chrono::seconds(2));
  EXPECT_TRUE(f.Ops.FileReceived());
  EXPECT_EQ(f.Owner.Lines, (V{"FileReceive a.pkt 5", "RxProgress a.pkt 0/5", "RxProgress a.pkt 5/5",
                              "FileReceived a.pkt 5"}));
  EXPECT_EQ(f.Files.Bytes("/in/a.pkt"), "hello");
  EXPECT_EQ(f.Files.DateOf("/in/a.pkt"), Date);
  EXPECT_EQ(f.Ops.RxStream(), nullptr) << "closed before the owner hears of it";
}

TEST(ProtocolFiles, AnExistingFileResumesAtItsEnd) {
  Fixture f;
  f.Files.Put("/in/a.pkt", "hel");
  ASSERT_EQ(f.Ops.BeginRxFile({"a.pkt", 5, Date}, Now), TQLAccept::accNow);
  EXPECT_EQ(f.Ops.RxStream()->Position(), 3);
  f.Ops.RxStream()->Write("lo");
  EXPECT_EQ(f.Files.Bytes("/in/a.pkt"), "hello");
  EXPECT_EQ(f.Owner.Lines, (V{"FileReceive a.pkt 5", "RxResume", "RxProgress a.pkt 3/5"}));
}

// Names from the remote never leave the destination directory; the
// owner's new name is reduced the same way.
TEST(ProtocolFiles, RemoteNamesStayInsideTheDestination) {
  Fixture f;
  ASSERT_EQ(f.Ops.BeginRxFile({"../../etc/passwd", 1, Date}, Now), TQLAccept::accNow);
  f.Owner.RenameTo = "../x";
  ASSERT_EQ(f.Ops.BeginRxFile({"b", 1, Date}, Now), TQLAccept::accNow);
  for (const auto& path : f.Files.Paths()) {
    EXPECT_TRUE(path.starts_with("/in/")) << path;
    EXPECT_EQ(path.find('/', 4), std::string::npos) << path;
  }
  EXPECT_EQ(f.Files.Paths().size(), 2u);
}

struct TAnswerCase {
  TQLAccept Answer;
  V Lines;
};

class OwnerAnswers : public testing::TestWithParam<TAnswerCase> {};

TEST_P(OwnerAnswers, DecideWhatHappensToAnOfferedFile) {
  Fixture f;
  f.Owner.Answer = GetParam().Answer;
  EXPECT_EQ(f.Ops.BeginRxFile({"a.pkt", 5, Date}, Now), GetParam().Answer);
  EXPECT_EQ(f.Owner.Lines, GetParam().Lines);
  EXPECT_TRUE(f.Files.Paths().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OwnerAnswers,
    testing::Values(TAnswerCase{TQLAccept::accLater, {"FileLocallySkipped a.pkt 5"}},
                    TAnswerCase{TQLAccept::accNever, {"State 2"}}),
    [](const testing::TestParamInfo<TAnswerCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ProtocolFiles, NoNameMeansSkip) {
  Fixture f;
  struct : TRecordingEvents {
    void RxFile(std::string& name, TQLAccept&) override { name.clear(); }
  } owner;
  TFileOps ops(f.Files, owner);
  EXPECT_EQ(ops.BeginRxFile({"a.pkt", 5, Date}, Now), TQLAccept::accLater);
  EXPECT_EQ(owner.Lines, (V{"FileLocallySkipped a.pkt 5"}));
}

// A file that cannot be opened is asked about again, a bounded number of
// times, then skipped for this session.
TEST(ProtocolFiles, OpeningIsRetriedABoundedNumberOfTimesThenSkipped) {
  struct TCase {
    void (TQLMemoryFiles::*Break)(const std::string&);
    bool Exists;
    const char* Error;
  };
  for (TCase c : {TCase{&TQLMemoryFiles::FailCreate, false, "FSError qlfeCouldNotCreate"},
                  TCase{&TQLMemoryFiles::FailOpen, true, "FSError qlfeCouldNotReopen"},
                  TCase{&TQLMemoryFiles::FailSeek, true, "FSError qlfeResumeError"}}) {
    Fixture f;
    if (c.Exists) f.Files.Put("/in/a.pkt", "he");
    (f.Files.*c.Break)("/in/a.pkt");
    EXPECT_EQ(f.Ops.BeginRxFile({"a.pkt", 5, Date}, Now), TQLAccept::accLater);
    EXPECT_EQ(f.Owner.Lines, (V{c.Error, c.Error, c.Error, "FileLocallySkipped a.pkt 5"}));
    EXPECT_EQ(f.Ops.RxStream(), nullptr);
  }
}

TEST(ProtocolFiles, TheNextFileToSendIsOpenedAndAnnounced) {
  Fixture f;
  f.Files.Put("/out/0001.pkt", "12345", Date);
  f.Owner.ToSend = {"/out/0001.pkt", "/out/missing"};
  ASSERT_TRUE(f.Ops.NextTxFile(Now));
  EXPECT_EQ(f.Ops.TxFile().Name, "0001.pkt") << "the alias defaults to the file name";
  EXPECT_EQ(f.Ops.TxFile().Date, Date);
  f.Ops.TxProgress(5, Now + std::chrono::milliseconds(500));
  EXPECT_FALSE(f.Ops.NextTxFile(Now)) << "a file that cannot be opened ends the batch";
  EXPECT_EQ(f.Ops.TxStream(), nullptr);
  EXPECT_FALSE(f.Ops.NextTxFile(Now));
  EXPECT_EQ(f.Owner.Lines, (V{"FileSend 0001.pkt 5", "TxProgress 0001.pkt 5/5", "FSError qlfeFileNotFound"}));
}

}  // namespace
