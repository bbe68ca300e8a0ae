// The Hydra core against a scripted remote: the handshake, a file each
// way in one batch, resumption both ways, resend requests, every position
// and size from the remote checked, safe names, the second batch, and
// every wait ending with a clear error.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "comm/Hydra.h"
#include "comm/support/HugeFiles.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/Pattern.h"
#include "comm/support/RecordingEvents.h"
#include "comm/support/ScriptedFeed.h"

namespace {

using namespace std::chrono_literals;

const std::string AbortSequence = std::string(5, HDle) + std::string(10, '\b');

std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// A packet from the remote, as our core reads the line once INIT is through.
std::string P(THType type, std::string_view payload = {}) { return HFrame(type, payload, HOptC32); }
std::string N(int64_t value) { return HNumber(value); }
std::string RemoteInit(const std::string& windows = std::string(16, '0')) {
  return HFrame(THType::Init,
                std::string("2b1aab00Remote,1\0" "XON,TLN,CTL,HIC,HI8,BRK,ASC,UUE,C32,DEV\0\0", 58) + windows +
                    std::string(2, '\0'),
                0);
}
std::string Offer(const std::string& name, uint32_t size, uint32_t date = 0) {
  return P(THType::FileInfo, Hex8(date) + Hex8(size) + std::string(24, '0') + name + '\0');
}
const std::string BatchEnd = P(THType::FileInfo, std::string(1, '\0'));

std::vector<THPacket> Packets(const std::string& bytes) {
  THParser parser;
  parser.SetOptions(HOptC32);
  parser.Feed(bytes);
  std::vector<THPacket> packets;
  for (THPacket packet; parser.Next(packet);) {
    if (packet.Kind == THPacket::TKind::Packet) packets.push_back(packet);
  }
  return packets;
}

std::string Types(const std::vector<THPacket>& packets) {
  std::string types;
  for (const THPacket& packet : packets) types += static_cast<char>(packet.Type);
  return types;
}

// The data of the DATA packets, checked to follow each other from `from`.
std::string DataFrom(const std::vector<THPacket>& packets, int64_t from) {
  std::string data;
  for (const THPacket& packet : packets) {
    if (packet.Type != THType::Data) continue;
    EXPECT_EQ(HNumberAt(packet.Payload, 0), from + static_cast<int64_t>(data.size()));
    data += packet.Payload.substr(4);
  }
  return data;
}

class TEvents : public TRecordingEvents {
public:
  void Debug(std::string_view text) override { Lines.push_back("Debug " + std::string(text)); }
  void DeviceData(std::string_view device, std::string_view data) override {
    Lines.push_back("DeviceData " + std::string(device) + " " + std::string(data));
  }
};

struct Side {
  TFakeClock Clock;
  TQLMemoryFiles Files;
  TEvents Owner;
  TQLHydra Core{Files, Owner};
  TScriptedFeed Feed{Core, Clock};

  Side() { Core.SetDestinationPath("/in"); }
  // A file for the owner to hand out.
  void Queue(const std::string& path, std::string bytes, TQLDateTime date = {}) {
    Files.Put(path, std::move(bytes), date);
    Owner.ToSend.push_back(path);
  }
  // The packets sent since the last call.
  std::string Sent() { return Types(Last = Packets(Feed.Sent())); }
  // START and INIT both ways; afterwards our first FINFO is out.
  void Handshake(const std::string& windows = std::string(16, '0')) {
    Feed.Start();
    Feed.Feed(P(THType::Start) + RemoteInit(windows) + P(THType::InitAck));
    Sent();
  }
  std::vector<THPacket> Last;
};

TEST(Hydra, SendsAndReceivesAFileInOneBatchAndLeavesWhatFollowsTheEnd) {
  Side s;
  s.Queue("/out/LongFileName.PKT", "hello world", UnixToDateTime(0x5f5e100));
  s.Feed.Start();
  const std::string hello = s.Feed.Sent();
  EXPECT_TRUE(hello.starts_with("hydra\r"));
  EXPECT_EQ(Types(Packets(hello)), "A");
  s.Feed.Feed(P(THType::Start) + RemoteInit());
  ASSERT_EQ(s.Sent(), "BC");
  EXPECT_EQ(s.Last[0].Payload, std::string("2b1aab00Harbinet Hydra,1.0 Linux\0"
                                           "XON,TLN,CTL,HIC,HI8,BRK,ASC,UUE,C32,DEV\0\0"
                                           "0000000000000000\0\0",
                                           92));
  s.Feed.Feed(P(THType::InitAck));
  ASSERT_EQ(s.Sent(), "D");
  EXPECT_EQ(s.Last[0].Payload, "05f5e100" "0000000b" + std::string(24, '0') + std::string("longfile.pkt\0", 13));
  s.Feed.Feed(P(THType::FileInfoAck, N(0)));
  s.Feed.Wait(1ms);
  ASSERT_EQ(s.Sent(), "FI");
  EXPECT_EQ(DataFrom(s.Last, 0), "hello world");
  EXPECT_EQ(HNumberAt(s.Last[1].Payload, 0), 11);
  // The remote's file meanwhile.
  s.Feed.Feed(Offer("b.txt", 3, 0x5f5e100));
  ASSERT_EQ(s.Sent(), "E");
  EXPECT_EQ(HNumberAt(s.Last[0].Payload, 0), 0);
  s.Feed.Feed(P(THType::Data, N(0) + "abc") + P(THType::Eof, N(3)));
  EXPECT_EQ(s.Sent(), "J");
  s.Feed.Feed(P(THType::EofAck));
  ASSERT_EQ(s.Sent(), "D");
  EXPECT_EQ(s.Last[0].Payload, std::string(1, '\0')) << "our end of batch";
  s.Feed.Feed(P(THType::FileInfoAck, N(0)));
  EXPECT_EQ(s.Sent(), "");
  s.Feed.Feed(BatchEnd);
  EXPECT_EQ(s.Sent(), "EKK");
  s.Feed.Feed(P(THType::End) + "hydra\r" + P(THType::Start));
  EXPECT_EQ(s.Sent(), "KKK");
  EXPECT_EQ(s.Core.End(), TQLHydraEnd::Completed);
  EXPECT_FALSE(s.Core.Deadline());
  // What came after the END belongs to the next batch.
  s.Core.Receive("late", s.Clock.Now());
  EXPECT_EQ(s.Core.TakeUnused(), "\r\nhydra\r" + P(THType::Start) + "late");
  EXPECT_EQ(s.Core.TakeUnused(), "");
  EXPECT_EQ(s.Files.Bytes("/in/b.txt"), "abc");
  EXPECT_EQ(s.Files.DateOf("/in/b.txt"), UnixToDateTime(0x5f5e100));
  EXPECT_EQ(s.Owner.Starting("File"),
            (std::vector<std::string>{"FileSend LongFileName.PKT 11", "FileReceive b.txt 3", "FileReceived b.txt 3",
                                      "FileSent LongFileName.PKT 11"}));
  EXPECT_EQ(s.Owner.Starting("SendBatch").size(), 1u);
  EXPECT_EQ(s.Owner.Starting("ReceiveBatch").size(), 1u);
}

TEST(Hydra, ResumesAtTheOffsetEitherSideAnswers) {
  Side s;
  const std::string bytes = Pattern(5000, 1);
  s.Queue("/out/a.pkt", bytes);
  s.Files.Put("/in/b.txt.10.0.part", "abcd");
  s.Handshake();
  s.Feed.Feed(P(THType::FileInfoAck, N(1000)));
  s.Feed.Wait(1ms);
  EXPECT_TRUE(DataFrom(s.Last = Packets(s.Feed.Sent()), 1000) == bytes.substr(1000));
  EXPECT_EQ(s.Owner.Starting("TxResume").size(), 1u);
  s.Feed.Feed(Offer("b.txt", 10));
  ASSERT_EQ(s.Sent(), "E");
  EXPECT_EQ(HNumberAt(s.Last[0].Payload, 0), 4) << "the part received before";
  s.Feed.Feed(Offer("b.txt", 10));
  ASSERT_EQ(s.Sent(), "E") << "the same offer again gets the same answer";
  EXPECT_EQ(HNumberAt(s.Last[0].Payload, 0), 4);
  s.Feed.Feed(P(THType::Data, N(4) + "efghij") + P(THType::Eof, N(10)));
  EXPECT_EQ(s.Sent(), "J");
  EXPECT_EQ(s.Files.Bytes("/in/b.txt"), "abcdefghij");
  EXPECT_EQ(s.Owner.Starting("RxResume").size(), 1u);
}

TEST(Hydra, PositionsFromTheRemoteOutsideTheFileEndItUnsent) {
  struct Case {
    const char* name;
    bool dataFirst;       // the remote answers the offer with 0 first
    std::string reply;
    std::string answer;   // our packets after the reply
    std::string event;
    bool sent;
  } cases[] = {
      {"has it", false, P(THType::FileInfoAck, N(-1)), "D", "FileSent a 5000", true},
      {"later", false, P(THType::FileInfoAck, N(-2)), "D", "FileRemotelySkipped a 5000", false},
      {"negative", false, P(THType::FileInfoAck, N(-3)), "I", "FSError qlfeSeekError", false},
      {"beyond", false, P(THType::FileInfoAck, N(5001)), "I", "FSError qlfeSeekError", false},
      {"resend beyond", true, P(THType::RPos, N(5001) + N(512) + N(1)), "I", "FSError qlfeSeekError", false},
      {"skip asked", true, P(THType::RPos, N(-2) + N(0) + N(1)), "I", "FileLocallySkipped a 5000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side s;
    s.Queue("/out/a", Pattern(5000, 2));
    s.Handshake();
    if (c.dataFirst) {
      s.Feed.Feed(P(THType::FileInfoAck, N(0)));
      s.Feed.Wait(1ms);
      s.Sent();
    }
    s.Feed.Feed(c.reply);
    ASSERT_EQ(s.Sent(), c.answer);
    if (c.answer == "I") {
      EXPECT_EQ(HNumberAt(s.Last[0].Payload, 0), -2) << "EOF without the file";
      s.Feed.Feed(P(THType::EofAck));
      ASSERT_EQ(s.Sent(), "D");
    }
    EXPECT_EQ(s.Last[0].Payload, std::string(1, '\0')) << "on to the end of batch";
    EXPECT_EQ(s.Owner.Starting(c.event.substr(0, c.event.find(' '))), std::vector<std::string>{c.event});
    EXPECT_EQ(s.Owner.Starting("FileSent").size(), c.sent ? 1u : 0u);
  }
}

TEST(Hydra, ResendsFromTheAskedPositionOncePerRequest) {
  Side s;
  const std::string bytes = Pattern(30000, 3);
  s.Queue("/out/a", bytes);
  s.Handshake();
  s.Feed.Feed(P(THType::FileInfoAck, N(0)));
  s.Feed.Wait(1ms);
  EXPECT_TRUE(DataFrom(Packets(s.Feed.Sent()), 0) == bytes);
  s.Feed.Feed(P(THType::RPos, N(1000) + N(256) + N(1)));
  s.Feed.Wait(1ms);
  const std::vector<THPacket> resent = Packets(s.Feed.Sent());
  ASSERT_GE(resent.size(), 2u);
  EXPECT_EQ(resent[0].Payload.size(), 4u + 256u) << "the block length asked for";
  EXPECT_TRUE(DataFrom(resent, 1000) == bytes.substr(1000));
  EXPECT_EQ(resent.back().Type, THType::Eof);
  EXPECT_EQ(s.Owner.Starting("State"), (std::vector<std::string>{"State 3", "State 0"}));  // qlpsInit, qlpsResend
  // The same request again is not obeyed again; one that never stops ends
  // the batch.
  int repeats = 0;
  while (!s.Core.Finished() && repeats < 20) {
    s.Feed.Feed(P(THType::RPos, N(1000) + N(256) + N(1)));
    s.Feed.Wait(1ms);
    ++repeats;
    if (!s.Core.Finished()) EXPECT_EQ(s.Feed.Sent(), "");
  }
  EXPECT_EQ(repeats, 10);
  EXPECT_EQ(s.Core.End(), TQLHydraEnd::Failed);
  EXPECT_TRUE(s.Feed.Sent().ends_with(AbortSequence));
  EXPECT_TRUE(s.Owner.Starting("FileSent").empty());
}

TEST(Hydra, ReceivesUnderASafeNameBesideAnExistingFileInAnyChunks) {
  const std::string bytes = Pattern(20000, 4);
  std::string wire = Offer("../../x", 20000);
  for (size_t at = 0; at < bytes.size(); at += 2048) {
    wire += P(THType::Data, N(static_cast<int64_t>(at)) + bytes.substr(at, 2048));
  }
  wire += P(THType::Eof, N(20000)) + BatchEnd + P(THType::End);
  for (const std::vector<size_t>& chunks : {std::vector<size_t>{}, {1}, {3, 7}, {4096}}) {
    Side s;
    s.Files.Put("/in/x", "kept");
    s.Handshake();
    s.Feed.Feed(P(THType::FileInfoAck, N(0)));
    s.Feed.Feed(wire, chunks);
    EXPECT_EQ(s.Sent(), "EJEKKKKK");
    EXPECT_EQ(s.Core.End(), TQLHydraEnd::Completed);
    EXPECT_EQ(s.Files.Bytes("/in/x"), "kept");
    EXPECT_TRUE(s.Files.Bytes("/in/x_1") == bytes);
    EXPECT_EQ(s.Owner.Starting("FileReceived"), std::vector<std::string>{"FileReceived x 20000"});
  }
}

TEST(Hydra, AFileThatGetsNoFinalNameIsNeverAcknowledged) {
  Side s;
  s.Handshake();
  s.Feed.Feed(P(THType::FileInfoAck, N(0)) + Offer("x.pkt", 3));
  s.Sent();
  const std::set<std::string> paths = s.Files.Paths();
  ASSERT_EQ(paths.size(), 1u);
  s.Files.FailRename(*paths.begin());
  s.Feed.Feed(P(THType::Data, N(0) + "abc") + P(THType::Eof, N(3)));
  EXPECT_EQ(s.Sent().find('J'), std::string::npos) << "no EOFACK";
  EXPECT_EQ(s.Core.End(), TQLHydraEnd::Failed);
  EXPECT_EQ(s.Core.EndText(), "No final name for x.pkt, not acknowledged");
  EXPECT_EQ(s.Files.Bytes(*paths.begin()), "abc") << "kept as a part";
}

TEST(Hydra, RefusedOffersAndWrongSizesAreNeverReceived) {
  struct Case {
    const char* name;
    std::string offer;
    TQLAccept accept;
    int64_t answer;       // our FINFOACK
    std::string then;     // fed after it
    std::string replies;  // our packets to that
    std::string event;
  } cases[] = {
      {"2 GiB", Offer("big", 0x80000000u), TQLAccept::accNow, -2, "", "", ""},
      {"later", Offer("a", 3), TQLAccept::accLater, -2, "", "", "FileLocallySkipped a 3"},
      {"never", Offer("a", 3), TQLAccept::accNever, -1, "", "", ""},
      {"too long", Offer("long", 3), TQLAccept::accNow, 0, P(THType::Data, N(0) + "abcd"), "H", "FileTooLong long 3"},
      {"too short", Offer("short", 5), TQLAccept::accNow, 0, P(THType::Data, N(0) + "abc") + P(THType::Eof, N(3)), "H",
       "FileTooShort short 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side s;
    s.Owner.Answer = c.accept;
    s.Handshake();
    s.Feed.Feed(c.offer);
    ASSERT_EQ(s.Sent(), "E");
    EXPECT_EQ(HNumberAt(s.Last[0].Payload, 0), c.answer);
    s.Feed.Feed(c.then);
    ASSERT_EQ(s.Sent(), c.replies);
    if (c.replies == "H") {
      EXPECT_EQ(HNumberAt(s.Last[0].Payload, 0), -2) << "the sender is asked to skip the file";
      s.Feed.Feed(P(THType::Eof, N(-2)));
      EXPECT_EQ(s.Sent(), "J");
    }
    if (!c.event.empty()) {
      EXPECT_EQ(s.Owner.Starting(c.event.substr(0, c.event.find(' '))), std::vector<std::string>{c.event});
    }
    EXPECT_TRUE(s.Owner.Starting("FileReceived").empty());
    s.Feed.Feed(BatchEnd);
    EXPECT_EQ(s.Sent(), "E") << "the batch goes on";
  }
}

TEST(Hydra, MisplacedOrDamagedDataIsAskedForAgainUntilItComes) {
  Side s;
  s.Handshake();
  s.Feed.Feed(P(THType::FileInfoAck, N(0)) + Offer("a", 6));
  s.Sent();
  std::string damaged = P(THType::Data, N(0) + "abc");
  damaged[8] ^= 0x01;
  s.Feed.Feed(damaged);
  EXPECT_EQ(s.Sent(), "") << "a damaged packet gets no answer";
  s.Feed.Feed(P(THType::Data, N(3) + "def"));
  ASSERT_EQ(s.Sent(), "H");
  EXPECT_EQ(s.Last[0].Payload, N(0) + N(256) + N(1));
  s.Feed.Feed(P(THType::Eof, N(6)));
  EXPECT_EQ(s.Sent(), "") << "a request is under way";
  s.Feed.Wait(17s);
  ASSERT_EQ(s.Sent(), "H") << "asked again when nothing right came";
  EXPECT_EQ(s.Last[0].Payload, N(0) + N(256) + N(2));
  s.Feed.Feed(P(THType::Data, N(0) + "abc") + P(THType::Data, N(3) + "def") + P(THType::Eof, N(6)));
  EXPECT_EQ(s.Sent(), "J");
  EXPECT_EQ(s.Files.Bytes("/in/a"), "abcdef");
  EXPECT_EQ(s.Owner.Starting("Error"), (std::vector<std::string>{"Error qlpeDataCRCError", "Error qlpeTimeOut"}));
  EXPECT_EQ(s.Owner.Starting("State 1").size(), 1u) << "qlpsRepos";
}

TEST(Hydra, IdlePacketsAreNoProgressWhileTheRemotesBatchIsAwaited) {
  Side s;
  s.Feed.Start();
  s.Feed.Feed(P(THType::Start) + RemoteInit() + P(THType::InitAck) + P(THType::FileInfoAck, N(0)) + Offer("b", 100) +
              P(THType::Data, N(0) + "x"));
  for (int n = 0; n < 60 && !s.Core.Finished(); ++n) {
    s.Feed.Wait(10s);
    s.Feed.Feed(P(THType::Idle));
  }
  EXPECT_EQ(s.Core.End(), TQLHydraEnd::TimedOut);
  EXPECT_EQ(s.Core.EndText(), "The remote sent nothing for 220 s");
}

TEST(Hydra, ASilentRemoteEndsTheBatchWithAClearError) {
  const std::string handshake = P(THType::Start) + RemoteInit() + P(THType::InitAck);
  struct Case {
    const char* name;
    std::string before;  // from the remote, then nothing
    bool sending;        // we have a file to offer
    char repeated;
    size_t times;
    std::string text;
  } cases[] = {
      {"no START", "", true, 'A', 11, "No answer from the remote, 10 retries"},
      {"no INIT", P(THType::Start) + P(THType::InitAck), true, 'B', 1, "No answer from the remote, 10 retries"},
      {"no FINFOACK", handshake, true, 'D', 11, "No answer from the remote, 10 retries"},
      {"silent while sending", handshake + P(THType::FileInfoAck, N(0)) + Offer("b", 100) + P(THType::Data, N(0) + "x"),
       false, 'L', 11, "The remote sent nothing for 220 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side s;
    s.Files.Put("/out/a", "abc");
    if (c.sending) s.Owner.ToSend = {"/out/a"};
    s.Feed.Start();
    s.Feed.Feed(c.before);
    s.Feed.Wait(10min);
    EXPECT_EQ(s.Core.End(), TQLHydraEnd::TimedOut);
    EXPECT_EQ(s.Core.EndText(), c.text);
    EXPECT_FALSE(s.Core.Deadline());
    const std::string sent = s.Feed.Sent();
    EXPECT_TRUE(sent.ends_with(AbortSequence));
    const std::string types = Types(Packets(sent));
    EXPECT_EQ(static_cast<size_t>(std::count(types.begin(), types.end(), c.repeated)), c.times) << types;
    if (!c.sending) {
      EXPECT_EQ(s.Files.Bytes("/in/b.100.0.part"), "x") << "kept for a resumption";
    }
  }
}

TEST(Hydra, AbortsCancelsAndAClosedLineEndTheBatchAtOnce) {
  struct Case {
    const char* name;
    TQLHydraEnd end;
    std::string text;
    bool abortSent;
  } cases[] = {
      {"remote", TQLHydraEnd::Cancelled, "Transfer aborted by remote console", false},
      {"local", TQLHydraEnd::Aborted, "Transfer cancelled locally", true},
      {"closed", TQLHydraEnd::Aborted, "Connection closed during the transfer", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side s;
    s.Queue("/out/a", Pattern(100000, 5));
    s.Handshake();
    s.Feed.Feed(P(THType::FileInfoAck, N(0)));
    s.Feed.Sent();
    if (c.end == TQLHydraEnd::Cancelled) {
      s.Feed.Feed(std::string(5, HDle), {1});
    } else if (c.abortSent) {
      s.Core.Cancel();
    } else {
      s.Feed.Close();
    }
    EXPECT_EQ(s.Core.End(), c.end);
    EXPECT_EQ(s.Core.EndText(), c.text);
    EXPECT_EQ(s.Feed.Sent() + s.Core.TakeOutput(), c.abortSent ? AbortSequence : "");
    EXPECT_FALSE(s.Core.Deadline());
    EXPECT_TRUE(s.Owner.Starting("FileSent").empty());
    EXPECT_EQ(s.Owner.Lines.back(), "ProtocolEnd");
  }
}

TEST(Hydra, TheSecondBatchOffersNothingAndReceives) {
  Side s;
  s.Queue("/out/a", "abc");
  s.Core.SetSendFiles(false);
  s.Handshake();
  ASSERT_EQ(s.Last.back().Type, THType::FileInfo);
  EXPECT_EQ(s.Last.back().Payload, std::string(1, '\0'));
  EXPECT_EQ(s.Owner.ToSend.size(), 1u) << "the owner was not asked";
  s.Feed.Feed(P(THType::FileInfoAck, N(0)) + Offer("req.txt", 2) + P(THType::Data, N(0) + "ok") + P(THType::Eof, N(2)) +
              BatchEnd + P(THType::End));
  EXPECT_EQ(s.Sent(), "EJEKKKKK");
  EXPECT_EQ(s.Core.End(), TQLHydraEnd::Completed);
  EXPECT_EQ(s.Files.Bytes("/in/req.txt"), "ok");
}

TEST(Hydra, RepeatedInitDevDataAndIdleAreAnsweredAsTheyNeed) {
  Side s;
  s.Handshake();
  s.Feed.Feed(RemoteInit());
  EXPECT_EQ(s.Sent(), "C") << "our INITACK may have been lost";
  const std::string dev = P(THType::DevData, N(7) + "MSGhello");
  s.Feed.Feed(dev + dev + P(THType::Idle));
  ASSERT_EQ(s.Sent(), "NN");
  EXPECT_EQ(HNumberAt(s.Last[1].Payload, 0), 7);
  EXPECT_EQ(s.Owner.Starting("Debug DEVDATA"), std::vector<std::string>{"Debug DEVDATA for MSG: hello"});
  EXPECT_EQ(s.Owner.Starting("DeviceData"), std::vector<std::string>{"DeviceData MSG hello"}) << "once, not per repeat";
}

TEST(Hydra, TheTransmitWindowHoldsDataUntilAcknowledged) {
  // The remote: transmit window 0x400 (we acknowledge its data), receive
  // window 0x800 (we wait for its acknowledgements).
  Side s;
  const std::string bytes = Pattern(5000, 6);
  s.Queue("/out/a", bytes);
  s.Handshake("0000040000000800");
  s.Feed.Feed(P(THType::FileInfoAck, N(0)));
  s.Feed.Wait(1ms);
  EXPECT_EQ(DataFrom(s.Last = Packets(s.Feed.Sent()), 0).size(), 2048u);
  s.Feed.Wait(1s);
  EXPECT_EQ(s.Feed.Sent(), "") << "waiting for the window";
  s.Feed.Feed(P(THType::DataAck, N(2048)));
  s.Feed.Wait(1ms);
  EXPECT_TRUE(DataFrom(Packets(s.Feed.Sent()), 2048) == bytes.substr(2048, 2048 * 1));
  s.Feed.Wait(17s);
  const std::vector<THPacket> again = Packets(s.Feed.Sent());
  EXPECT_TRUE(DataFrom(again, 4096) == bytes.substr(4096)) << "the window wait timed out: sending goes on";
  s.Feed.Feed(Offer("b", 2) + P(THType::Data, N(0) + "ok"));
  ASSERT_EQ(s.Sent(), "EG");
  EXPECT_EQ(HNumberAt(s.Last[1].Payload, 0), 2);
}

TEST(Hydra, FilesOf2GiBAreRefusedNotWrapped) {
  THugeFiles files;
  TEvents owner;
  TFakeClock clock;
  TQLHydra core(files, owner);
  TScriptedFeed feed(core, clock);
  files.Put("/out/small", "x");
  owner.ToSend = {"/out/huge", "/out/missing", "/out/small"};
  feed.Start();
  feed.Feed(P(THType::Start) + RemoteInit() + P(THType::InitAck));
  const std::vector<THPacket> sent = Packets(feed.Sent());
  ASSERT_EQ(Types(sent), "ABCD");
  EXPECT_TRUE(sent[3].Payload.substr(40).starts_with(std::string("small\0", 6)));
  EXPECT_EQ(owner.Starting("FileLocallySkipped"), std::vector<std::string>{"FileLocallySkipped huge 2147483648"});
  EXPECT_EQ(owner.Starting("FSError"), std::vector<std::string>{"FSError qlfeFileNotFound"});
}

}  // namespace
