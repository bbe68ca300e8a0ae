/*
 * Checks the file handling that the protocol base gives every core: where offered files go, how
 * they resume, are named, refused or limited, and how files to send are opened. A core with empty
 * overrides makes the protected operations public, and in-memory files plus a recording owner let
 * each test read the stored bytes and the owner's events as text lines. A received file passes
 * through BeginRxFile, writes on RxStream, RxProgress reports, then FileReceived or CloseRxStream.
 * Sending goes through NextTxFile and TxProgress.
 */
#include <gtest/gtest.h>

#include <optional>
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
  using TQLProtocol::CloseRxStream;
  using TQLProtocol::FileReceived;
  using TQLProtocol::NextTxFile;
  using TQLProtocol::PartFileName;
  using TQLProtocol::RxProgress;
  using TQLProtocol::RxStream;
  using TQLProtocol::TxFile;
  using TQLProtocol::TxProgress;
  using TQLProtocol::TxStream;
  // The core contract is left empty; only the file operations of the base run.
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
  // Set without a trailing slash; the next test shows one is added.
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
  // The 0/5 line comes from BeginRxFile; the second call with the same count adds no line.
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
  // Three bytes already on disk, so the stream opens at 3 and the owner hears RxResume before
  // progress 3/5.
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
  // The path parts of the offered name are dropped, so the file lands directly in /in; the loop
  // checks that no slash follows index 4.
  ASSERT_EQ(f.Ops.BeginRxFile({"../../etc/passwd", 1, Date}, Now), TQLAccept::accNow);
  f.Owner.RenameTo = "../x";
  ASSERT_EQ(f.Ops.BeginRxFile({"b", 1, Date}, Now), TQLAccept::accNow);
  for (const auto& path : f.Files.Paths()) {
    EXPECT_TRUE(path.starts_with("/in/")) << path;
    EXPECT_EQ(path.find('/', 4), std::string::npos) << path;
  }
  // Both offers created a file, the renamed one also reduced to a bare name.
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
  // BeginRxFile returns the owner's answer. accLater reports a local skip, accNever only a state
  // line, and neither creates a file.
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
    // The owner empties the name and leaves the answer as it was; an empty name alone makes it a
    // skip.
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
    // A member pointer picks which failure to arm: a failed create needs a new file, while a
    // failed reopen or seek needs an existing one.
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
    // Three attempts, each reported with the same error, then the file is skipped and no stream is
    // left open.
    EXPECT_EQ(f.Owner.Lines, (V{c.Error, c.Error, c.Error, "FileLocallySkipped a.pkt 5"}));
    EXPECT_EQ(f.Ops.RxStream(), nullptr);
  }
}

TEST(ProtocolFiles, TheNextFileToSendIsOpenedAndAnnounced) {
  Fixture f;
  f.Files.Put("/out/0001.pkt", "12345", Date);
  f.Owner.ToSend = {"/out/0001.pkt", "/out/missing"};
  // The first path opens. The second is missing, so the next call reports FileNotFound and returns
  // false.
  ASSERT_TRUE(f.Ops.NextTxFile(Now));
  EXPECT_EQ(f.Ops.TxFile().Name, "0001.pkt") << "the alias defaults to the file name";
  EXPECT_EQ(f.Ops.TxFile().Date, Date);
  f.Ops.TxProgress(5, Now + std::chrono::milliseconds(500));
  EXPECT_FALSE(f.Ops.NextTxFile(Now)) << "a file that cannot be opened ends the batch";
  EXPECT_EQ(f.Ops.TxStream(), nullptr);
  // Once a batch has ended, further calls return false and report nothing more; the list holds one
  // FSError.
  EXPECT_FALSE(f.Ops.NextTxFile(Now));
  EXPECT_EQ(f.Owner.Lines, (V{"FileSend 0001.pkt 5", "TxProgress 0001.pkt 5/5", "FSError qlfeFileNotFound"}));
}

}  // namespace

namespace {

// Receives one byte under `offered` through its part file; the name it
// ends up with, empty when it got none.
std::string ReceivedAs(Fixture& f, const std::string& offered) {
  // The byte goes to the part file named from the offer, size 1 and time 0. FileReceived then
  // gives it its final name, and substr(4) drops the "/in/".
  EXPECT_EQ(f.Ops.BeginRxFile({offered, 1, Date}, Now, f.Ops.PartFileName(offered, 1, 0)), TQLAccept::accNow);
  f.Ops.RxStream()->Write("x");
  if (!f.Ops.FileReceived()) return {};
  return f.Ops.RxPath().substr(4);
}

}  // namespace

TEST(ProtocolFiles, FinalNamesKeepTheirExtensionAndFindAFreeNameWithoutALimit) {
  // A 250-character stem with ".pkt" is cut to 196 + 4 = 200 characters. With "_1" the stem gives
  // up two more, 194 + 2 + 4 = 200, so the extension survives the cut.
  const std::string longStem(250, 'n');
  struct Case {
    const char* what;
    std::string offered;
    std::vector<std::string> existing;
    std::string expected;
  } cases[] = {
      {"a long name is cut before its extension", longStem + ".pkt", {}, std::string(196, 'n') + ".pkt"},
      {"and before its suffix", longStem + ".pkt", {std::string(196, 'n') + ".pkt"}, std::string(194, 'n') + "_1.pkt"},
      {"the last extension decides", "a.tar.gz", {"a.tar.gz"}, "a.tar_1.gz"},
      {"no extension", "README", {"README"}, "README_1"},
      {"a directory of the import", "Backup", {}, "Backup_1"},
      {"in any case", "import.work", {}, "import_1.work"},
      {"the inbound's lock", "HARBINET.INUSE", {}, "HARBINET_1.INUSE"},
  };
  // Backup, import.work and HARBINET.INUSE take "_1" although no such file exists, and only the
  // last extension stays after the suffix: a.tar.gz becomes a.tar_1.gz.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    for (const std::string& name : c.existing) f.Files.Put("/in/" + name, "old");
    EXPECT_EQ(ReceivedAs(f, c.offered), c.expected);
  }

  Fixture many;
  many.Files.Put("/in/a.pkt", "old");
  // With a.pkt and a_1 to a_1200 taken, the search goes on to a_1201; the counter has no cap.
  for (int n = 1; n <= 1200; ++n) many.Files.Put("/in/a_" + std::to_string(n) + ".pkt", "old");
  EXPECT_EQ(ReceivedAs(many, "a.pkt"), "a_1201.pkt");

  Fixture twoLong;
  // Both long names cut to the same 196 n's; the second finds the first in the way and takes "_1"
  // rather than overwrite it.
  EXPECT_EQ(ReceivedAs(twoLong, longStem + "1.pkt"), std::string(196, 'n') + ".pkt");
  EXPECT_EQ(ReceivedAs(twoLong, longStem + "2.pkt"), std::string(194, 'n') + "_1.pkt") << "cut names never collide";
}

TEST(ProtocolFiles, AFileThatGetsNoFinalNameStaysAPartAndIsNotReportedReceived) {
  Fixture f;
  const std::string part = "/in/" + f.Ops.PartFileName("a.pkt", 1, 0);
  // The rename of the part fails: the byte stays in the part, no final file appears, and FSError
  // is reported instead of FileReceived.
  f.Files.FailRename(part);
  EXPECT_EQ(ReceivedAs(f, "a.pkt"), "");
  EXPECT_EQ(f.Files.Bytes(part), "x");
  EXPECT_FALSE(f.Files.Exists("/in/a.pkt"));
  EXPECT_EQ(f.Owner.Starting("FSError"), V{"FSError qlfeNoFinalName"});
  EXPECT_TRUE(f.Owner.Starting("FileReceived").empty());
}

TEST(ProtocolFiles, APartIsResumedOnlyForTheRemoteItBelongsTo) {
  Fixture f;
  f.Ops.SetPartKey("2:5020/1042@fidonet");
  const std::string keyed = f.Ops.PartFileName("a.pkt", 5, 1700000000);
  // The key's ':', '/' and '@' become dashes and follow size and time in the part name.
  EXPECT_EQ(keyed, "a.pkt.5.1700000000.2-5020-1042-fidonet.part");
  // A part with no key or another remote's key is not resumed, so the stream starts at 0.
  f.Files.Put("/in/a.pkt.5.1700000000.part", "evil");  // planted by a stranger
  f.Files.Put("/in/a.pkt.5.1700000000.2-5020-1043.part", "evil");
  ASSERT_EQ(f.Ops.BeginRxFile({"a.pkt", 5, Date}, Now, keyed), TQLAccept::accNow);
  EXPECT_EQ(f.Ops.RxStream()->Position(), 0);
  f.Ops.RxStream()->Write("he");
  // The closed stream leaves a two-byte part with this key, and the same offer opens it again at
  // 2.
  f.Ops.CloseRxStream();
  ASSERT_EQ(f.Ops.BeginRxFile({"a.pkt", 5, Date}, Now, keyed), TQLAccept::accNow);
  EXPECT_EQ(f.Ops.RxStream()->Position(), 2) << "its own part resumes";
}

TEST(ProtocolFiles, OfferedFilesBeyondALimitAreRefusedBeforeAnyByteIsWritten) {
  // Limit fields as the cases use them: per-file maximum, free-space reserve, session byte total,
  // then session file count. Zero lifts a limit. `part` is put under each offer's part name before
  // it is offered.
  struct Case {
    const char* what;
    TQLRxLimits limits;
    std::optional<int64_t> freeSpace;
    std::string part;  // already received
    std::vector<int64_t> sizes;
    V errors;
    size_t accepted;
  } cases[] = {
      {"within the per-file maximum", {100, 0, 0}, std::nullopt, "", {100}, {}, 1},
      {"beyond it", {100, 0, 0}, std::nullopt, "", {101}, {"FSError qlfeTooBig"}, 0},
      {"free space above the reserve", {0, 100, 0}, 1000, "", {900}, {}, 1},
      {"into the reserve", {0, 100, 0}, 1000, "", {901}, {"FSError qlfeNoSpace"}, 0},
      {"more than is free", {}, 10, "", {11}, {"FSError qlfeNoSpace"}, 0},
      {"a resume needs only the rest", {0, 100, 0}, 1000, std::string(500, 'p'), {1400}, {}, 1},
      {"free space unknown", {0, 100, 0}, std::nullopt, "", {1 << 20}, {}, 1},
      {"the session's total", {0, 0, 1000}, std::nullopt, "", {600, 400, 1}, {"FSError qlfeSessionFull"}, 2},
      {"the session's files, empty ones counted",
       {0, 0, 0, 2}, std::nullopt, "", {0, 0, 0, 5}, {"FSError qlfeTooManyFiles", "FSError qlfeTooManyFiles"}, 2},
  };
  // Free 1000 with reserve 100 leaves 900: a 900-byte offer fits and 901 is refused. A resume of
  // 1400 over a 500-byte part needs only 900, so it fits. A total of 1000 takes 600 and 400 and
  // refuses the next byte. Two files allowed turn away the third and fourth, each with its own
  // error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.Ops.SetRxLimits(c.limits);
    f.Files.SetFreeSpace(c.freeSpace);
    size_t accepted = 0;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const std::string name = "f" + std::to_string(i);
      const std::string part = f.Ops.PartFileName(name, c.sizes[i], 0);
      if (!c.part.empty()) f.Files.Put("/in/" + part, c.part);
      const TQLAccept answer = f.Ops.BeginRxFile({name, c.sizes[i], Date}, Now, part);
      if (answer == TQLAccept::accNow) {
        ++accepted;
      } else {
        EXPECT_EQ(answer, TQLAccept::accLater) << "the remote keeps it for later";
        // A refusal creates no part, and a part that was already there is left as it was.
        EXPECT_EQ(f.Files.Exists("/in/" + part), !c.part.empty()) << "nothing created";
      }
    }
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(f.Owner.Starting("FSError"), c.errors);
  }
}

// A second batch, or the limits of a session that proved its password,
// start from what the session accepted before.
TEST(ProtocolFiles, LimitsSetAgainKeepWhatTheSessionAcceptedBefore) {
  Fixture f;
  f.Ops.SetRxLimits({0, 0, 1000, 2});
  ASSERT_EQ(f.Ops.BeginRxFile({"a", 600, Date}, Now), TQLAccept::accNow);
  f.Ops.CloseRxStream();
  Fixture next;
  // The new limits start from 600 bytes and one file: b would reach 1001 and is refused, c reaches
  // exactly 1000, and d, though empty, would be the third file.
  next.Ops.SetRxLimits({0, 0, 1000, 2}, f.Ops.RxAccepted());
  EXPECT_EQ(next.Ops.BeginRxFile({"b", 401, Date}, Now), TQLAccept::accLater);
  ASSERT_EQ(next.Ops.BeginRxFile({"c", 400, Date}, Now), TQLAccept::accNow);
  next.Ops.CloseRxStream();
  EXPECT_EQ(next.Ops.BeginRxFile({"d", 0, Date}, Now), TQLAccept::accLater);
  EXPECT_EQ(next.Owner.Starting("FSError"), (V{"FSError qlfeSessionFull", "FSError qlfeTooManyFiles"}));
}
