// The ZModem core on either side against a scripted remote, and our sender
// against our receiver with the bytes cut at random: files arrive whole,
// resumed and under safe names; positions and sizes from the remote are
// checked; every wait ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/ZModem.h"
#include "comm/support/HugeFiles.h"
#include "comm/support/Loopback.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/Pattern.h"
#include "comm/support/RecordingEvents.h"
#include "comm/support/ScriptedFeed.h"

namespace {

// Runs the bytes through a fresh parser and gathers every frame it yields, headers and data
// subpackets alike, in wire order, so tests can check both what was sent and in what order.
std::vector<TZFrame> Frames(const std::string& bytes) {
  TZParser parser;
  parser.Feed(bytes);
  std::vector<TZFrame> frames;
  // Next fills `frame` and returns false once the fed bytes hold no further complete frame, so any
  // trailing partial frame is dropped.
  for (TZFrame frame; parser.Next(frame);) frames.push_back(frame);
  return frames;
}

// Keeps only the header types, which is enough wherever a test checks the order of the
// conversation but not the data.
std::vector<TZType> Headers(const std::string& bytes) {
  std::vector<TZType> types;
  for (const TZFrame& frame : Frames(bytes)) {
    if (frame.Kind == TZFrame::TKind::Header) types.push_back(frame.Header.Type);
  }
  return types;
}

std::string Hex(TZType type, uint32_t position = 0) { return ZHexHeader(TZHeader::At(type, position)); }
std::string Bin(TZType type, uint32_t position = 0) { return ZBinaryHeader(TZHeader::At(type, position), true, {}); }
std::string Sub(std::string_view data, TZEnd end) { return ZSubpacket(data, end, true, {}); }
// The default flags give a receiver with full duplex, overlapped I/O and CRC-32; tests pass
// ZCanFdx alone to take away overlapped I/O.
std::string Rinit(uint8_t zf0 = ZCanFdx | ZCanOvIO | ZCanFc32) { return ZHexHeader(TZHeader::Flags(TZType::ZRINIT, zf0)); }
// A file offer: a binary ZFILE header with ZCResum in ZF0 followed by the file information in one
// subpacket ending ZCRCW.
std::string ZFile(std::string_view info) {
  return ZBinaryHeader(TZHeader::Flags(TZType::ZFILE, ZCResum), true, {}) + Sub(info, TZEnd::ZCRCW);
}

// Members are built in declaration order, so Files and Owner exist before Core is built on them,
// and Core and Clock exist before Feed binds to them.
struct Side {
  TFakeClock Clock;
  TQLMemoryFiles Files;
  TRecordingEvents Owner;
  TQLZModem Core;
  TScriptedFeed Feed{Core, Clock};

  explicit Side(TQLZModemDirection direction) : Core(direction, Files, Owner) { Core.SetDestinationPath("/in"); }
};

// ---- our sender against our receiver ----

TEST(ZModemLoopback, FilesArriveWholeResumedAndUnderSafeNamesWhateverTheChunks) {
  // Each seed gives its own chunk pattern and a different largest chunk: 1 + seed * 1499, so 1500
  // bytes for seed 1 and 8995 for seed 6.
  for (bool zedzap : {false, true}) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE("zedzap " + std::to_string(zedzap) + " seed " + std::to_string(seed));
      TFakeClock clock;
      TQLMemoryFiles senderFiles, receiverFiles;
      TRecordingEvents senderOwner, receiverOwner;
      TQLZModem sender(TQLZModemDirection::Send, senderFiles, senderOwner);
      TQLZModem receiver(TQLZModemDirection::Receive, receiverFiles, receiverOwner);
      receiver.SetDestinationPath("/in");
      TQLZModemOptions options;
      options.ZedZap = zedzap;
      sender.SetOptions(options);
      const std::string big = Pattern(150000, static_cast<int>(seed)), resumed = Pattern(40000, 3);
      senderFiles.Put("/out/big.bin", big);
      senderFiles.Put("/out/empty", "");
      // The leading '-' and the control byte must both come out as '_' at the receiver, as
      // "/in/_odd_name".
      senderFiles.Put("/out/-odd\x01name", "odd");
      senderFiles.Put("/out/resumed.pkt", resumed);
      senderFiles.Put("/out/same.txt", "new content");
      senderOwner.ToSend = {"/out/big.bin", "/out/empty", "/out/-odd\x01name", "/out/resumed.pkt", "/out/same.txt"};
      // A partial file whose name carries the announced size and time (40000 and 0) holds the
      // first 12345 bytes, so the receiver resumes from there instead of starting over.
      receiverFiles.Put("/in/resumed.pkt.40000.0.part", resumed.substr(0, 12345));
      // An unrelated file already holds the name, so the incoming one must land as same_1.txt and
      // leave this one untouched.
      receiverFiles.Put("/in/same.txt", "older content of another file");
      TLoopback loopback(sender, receiver, clock, seed, 1 + seed * 1499);
      ASSERT_TRUE(loopback.Run()) << sender.EndText() << " / " << receiver.EndText();
      EXPECT_EQ(sender.End(), TQLZModemEnd::Completed) << sender.EndText();
      EXPECT_EQ(receiver.End(), TQLZModemEnd::Completed) << receiver.EndText();
      EXPECT_TRUE(receiverFiles.Bytes("/in/big.bin") == big);
      EXPECT_TRUE(receiverFiles.Exists("/in/empty"));
      EXPECT_EQ(receiverFiles.Bytes("/in/_odd_name"), "odd");
      EXPECT_TRUE(receiverFiles.Bytes("/in/resumed.pkt") == resumed);
      EXPECT_EQ(receiverFiles.Bytes("/in/same.txt"), "older content of another file");
      EXPECT_EQ(receiverFiles.Bytes("/in/same_1.txt"), "new content");
      EXPECT_EQ(senderOwner.Starting("FileSent").size(), 5u);
      EXPECT_EQ(receiverOwner.Starting("FileReceived").size(), 5u);
      EXPECT_EQ(receiverOwner.Starting("RxResume").size(), 1u);
      EXPECT_EQ(senderOwner.Starting("TxResume").size(), 1u);
      // With 150000 + 40000 + 20000 = 210000 as the bound, everything that reached the receiver,
      // headers and escapes included, stays close to the file bytes.
      EXPECT_LT(loopback.BytesToB(), big.size() + resumed.size() + 20000) << "streamed, escaping only a few bytes";
    }
  }
}

// ---- the sender against a scripted receiver ----

TEST(ZModemSender, OffersCrashRecoveryWithoutOverwritingAndTheFileInformation) {
  Side s(TQLZModemDirection::Send);
  // The modification time becomes the octal 575360400 in the offer, after the decimal size 5.
  s.Files.Put("/out/a.pkt", "hello", UnixToDateTime(0x5f5e100));
  s.Owner.ToSend = {"/out/a.pkt"};
  s.Feed.Start();
  const std::string start = s.Feed.Sent();
  // The "rz\r" text goes out before the first header.
  EXPECT_TRUE(start.starts_with("rz\r"));
  EXPECT_EQ(Headers(start), std::vector<TZType>{TZType::ZRQINIT});
  s.Feed.Feed(Rinit());
  const std::vector<TZFrame> offer = Frames(s.Feed.Sent());
  ASSERT_EQ(offer.size(), 2u);
  EXPECT_EQ(offer[0].Header.Type, TZType::ZFILE);
  EXPECT_EQ(offer[0].Header.ZF0(), ZCResum);
  EXPECT_EQ(offer[0].Header.ZF1(), 0) << "never ZMCLOB";
  // The explicit length 18 (6 for "a.pkt\0" and 12 for the rest) keeps the embedded NULs that a
  // plain literal would cut off.
  EXPECT_EQ(offer[1].Data, std::string("a.pkt\0" "5 575360400\0", 18));
  EXPECT_EQ(offer[1].End, TZEnd::ZCRCW);
  // A ZRPOS of 2 works as the crash recovery answer: the data must start at byte 2, so only "llo"
  // goes out, ended by ZCRCE and followed by ZEOF at the file size 5.
  s.Feed.Feed(Hex(TZType::ZRPOS, 2));
  s.Feed.Wait(std::chrono::milliseconds(1));
  const std::vector<TZFrame> data = Frames(s.Feed.Sent());
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].Header.Type, TZType::ZDATA);
  EXPECT_EQ(data[0].Header.Position(), 2u);
  EXPECT_EQ(data[1].Data, "llo");
  EXPECT_EQ(data[1].End, TZEnd::ZCRCE);
  EXPECT_EQ(data[2].Header.Type, TZType::ZEOF);
  EXPECT_EQ(data[2].Header.Position(), 5u);
  // A second ZRINIT after ZEOF means the receiver wants no more, and with no further files the
  // sender answers with ZFIN.
  s.Feed.Feed(Rinit());
  EXPECT_EQ(Headers(s.Feed.Sent()), std::vector<TZType>{TZType::ZFIN});
  s.Feed.Feed(Hex(TZType::ZFIN));
  // After the remote's ZFIN the sender writes only "OO" and finishes.
  EXPECT_EQ(s.Feed.Sent(), "OO");
  EXPECT_EQ(s.Core.End(), TQLZModemEnd::Completed);
  EXPECT_EQ(s.Owner.Starting("FileSent"), std::vector<std::string>{"FileSent a.pkt 5"});
  EXPECT_EQ(s.Owner.Starting("TxResume").size(), 1u);
}

TEST(ZModemSender, PositionBeyondTheFileIsAnErrorForItNeverSent) {
  // At the offer, after all data went out, and while streaming.
  for (int when = 0; when < 3; ++when) {
    SCOPED_TRACE(when);
    Side s(TQLZModemDirection::Send);
    s.Files.Put("/out/a.pkt", Pattern(200000, 1));
    s.Owner.ToSend = {"/out/a.pkt"};
    s.Feed.Start();
    s.Feed.Feed(Rinit());
    if (when == 1) {
      s.Feed.Feed(Hex(TZType::ZRPOS, 0));
      s.Feed.Wait(std::chrono::seconds(1));
    } else if (when == 2) {
      s.Feed.Feed(Hex(TZType::ZRPOS, 0));
      s.Core.Tick(s.Clock.Now());
    }
    // Both reads discard what was sent so far, so the next check sees only the answer to the bad
    // ZRPOS.
    s.Feed.Sent();
    s.Core.TakeOutput();
    // The file has 200000 bytes, so a position of 200001 cannot be reached by seeking.
    s.Feed.Feed(Hex(TZType::ZRPOS, 200001));
    EXPECT_EQ(Headers(s.Feed.Sent()), std::vector<TZType>{TZType::ZFIN}) << "the batch ends";
    EXPECT_EQ(s.Owner.Starting("FSError"), std::vector<std::string>{"FSError qlfeSeekError"});
    s.Feed.Feed(Rinit() + Hex(TZType::ZFIN));
    EXPECT_TRUE(s.Owner.Starting("FileSent").empty());
    EXPECT_EQ(s.Core.End(), TQLZModemEnd::Completed);
  }
}

// Without ZCanOvIO the sender sends blocks of 256 bytes, each ended by ZCRCW, and sends nothing
// more until a ZACK names the block's end.
TEST(ZModemSender, WithoutOverlappedIoEachBlockWaitsForItsAck) {
  Side s(TQLZModemDirection::Send);
  s.Files.Put("/out/a.pkt", Pattern(600, 1));
  s.Owner.ToSend = {"/out/a.pkt"};
  s.Feed.Start();
  s.Feed.Feed(Rinit(ZCanFdx));
  s.Feed.Sent();
  s.Feed.Feed(Hex(TZType::ZRPOS, 0));
  s.Feed.Wait(std::chrono::milliseconds(100));
  std::vector<TZFrame> first = Frames(s.Feed.Sent());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].Header.Type, TZType::ZDATA);
  EXPECT_EQ(first[1].Data.size(), 256u);
  EXPECT_EQ(first[1].End, TZEnd::ZCRCW);
  s.Feed.Feed(Hex(TZType::ZACK, 100));  // not where the block ended: ignored
  EXPECT_EQ(s.Feed.Sent(), "");
  // Waiting 5 s of fake time runs past the ack time-out, so the block at 0 is sent again and one
  // time-out error is recorded.
  s.Feed.Wait(std::chrono::seconds(5));
  const std::vector<TZFrame> again = Frames(s.Feed.Sent());
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].Header.Position(), 0u) << "the block again after the time-out";
  // 256 is where the first block ended, so the sender moves on to the second block.
  s.Feed.Feed(Hex(TZType::ZACK, 256));
  s.Feed.Wait(std::chrono::milliseconds(1));
  const std::vector<TZFrame> second = Frames(s.Feed.Sent());
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].Header.Position(), 256u);
  EXPECT_EQ(s.Owner.Starting("Error"), std::vector<std::string>{"Error qlpeTimeOut"});
}

TEST(ZModemSender, ResendsFromTheAskedPositionOnce) {
  Side s(TQLZModemDirection::Send);
  const std::string bytes = Pattern(30000, 2);
  s.Files.Put("/out/a.pkt", bytes);
  s.Owner.ToSend = {"/out/a.pkt"};
  s.Feed.Start();
  s.Feed.Feed(Rinit() + Hex(TZType::ZRPOS, 0));
  s.Feed.Wait(std::chrono::milliseconds(1));
  s.Feed.Sent();
  // A ZRPOS in mid-stream makes the sender restart at 1000, and the bytes it then streams must be
  // the file's from 1000 to its end, with nothing repeated or missed.
  s.Feed.Feed(Hex(TZType::ZRPOS, 1000));
  s.Feed.Wait(std::chrono::milliseconds(1));
  std::vector<TZFrame> resent = Frames(s.Feed.Sent());
  ASSERT_GE(resent.size(), 2u);
  EXPECT_EQ(resent[0].Header.Type, TZType::ZDATA);
  EXPECT_EQ(resent[0].Header.Position(), 1000u);
  std::string data;
  for (size_t i = 1; i < resent.size(); ++i) data += resent[i].Data;
  EXPECT_TRUE(data == bytes.substr(1000));
  // Only these two state changes may be reported, so the restart does not go through any other
  // state.
  EXPECT_EQ(s.Owner.Starting("State"), (std::vector<std::string>{"State 3", "State 0"}));
}

// THugeFiles reports 2147483648 bytes for /out/huge, one more than a signed 32-bit position can
// hold, so the file must be skipped and the offer must go to the next file.
TEST(ZModemSender, FilesOf2GiBAreRefusedNotWrapped) {
  THugeFiles files;
  TRecordingEvents owner;
  TFakeClock clock;
  TQLZModem core(TQLZModemDirection::Send, files, owner);
  TScriptedFeed feed(core, clock);
  files.Put("/out/small", "x");
  owner.ToSend = {"/out/huge", "/out/small"};
  feed.Start();
  feed.Sent();
  feed.Feed(Rinit());
  const std::vector<TZFrame> offer = Frames(feed.Sent());
  ASSERT_EQ(offer.size(), 2u);
  EXPECT_TRUE(offer[1].Data.starts_with(std::string("small\0", 6)));
  EXPECT_EQ(owner.Starting("FileLocallySkipped"), std::vector<std::string>{"FileLocallySkipped huge 2147483648"});
}

TEST(ZModemSender, SilentOrCancellingReceiverEndsTheSession) {
  Side silent(TQLZModemDirection::Send);
  silent.Feed.Start();
  // One minute of fake time is enough for all ten 4 s waits, and once the session ends the core
  // asks for no further tick.
  silent.Feed.Wait(std::chrono::minutes(1));
  EXPECT_EQ(silent.Core.End(), TQLZModemEnd::TimedOut);
  EXPECT_EQ(silent.Core.EndText(), "No answer from the remote in 4 s, 10 times");
  EXPECT_EQ(Headers(silent.Feed.Sent()).size(), 10u) << "ZRQINIT sent ten times";
  EXPECT_FALSE(silent.Core.Deadline());

  Side cancelling(TQLZModemDirection::Send);
  cancelling.Files.Put("/out/a", Pattern(100000, 1));
  cancelling.Owner.ToSend = {"/out/a"};
  cancelling.Feed.Start();
  // The remote's eight CAN bytes and ten backspaces arrive split as {3} in the middle of the data
  // stream, and must still be read as a cancel.
  cancelling.Feed.Feed(Rinit() + Hex(TZType::ZRPOS, 0) + std::string(8, '\x18') + std::string(10, '\x08'), {3});
  EXPECT_EQ(cancelling.Core.End(), TQLZModemEnd::Cancelled);
  EXPECT_TRUE(cancelling.Owner.Starting("FileSent").empty());
}

TEST(ZModemSender, LocalCancelSendsTheCancelSequenceAndNoZfin) {
  Side s(TQLZModemDirection::Send);
  s.Files.Put("/out/a", Pattern(100000, 1));
  s.Owner.ToSend = {"/out/a"};
  s.Feed.Start();
  s.Feed.Feed(Rinit() + Hex(TZType::ZRPOS, 0));
  s.Feed.Sent();
  // A local cancel sends the cancel sequence straight out, with no ZFIN, and needs nothing from
  // the remote to end.
  s.Core.Cancel();
  EXPECT_EQ(s.Core.TakeOutput(), std::string(8, '\x18') + std::string(10, '\x08'));
  EXPECT_EQ(s.Core.End(), TQLZModemEnd::Aborted);
  EXPECT_FALSE(s.Core.Deadline());
  EXPECT_EQ(s.Owner.Starting("State 5").size(), 1u) << "qlpsLocalAbort";
}

// ---- the receiver against a scripted sender ----

TEST(ZModemReceiver, TakesAFileInAnyChunksUnderASafeNameBesideAnExistingOne) {
  const std::string bytes = Pattern(20000, 5);
  // The same conversation is replayed under each chunk pattern, where the empty pattern is the
  // first, and every pattern must give the same result.
  for (const std::vector<size_t>& chunks : {std::vector<size_t>{}, {1}, {2, 3}, {7, 1, 4096}}) {
    Side s(TQLZModemDirection::Receive);
    s.Files.Put("/in/passwd", "kept");
    s.Feed.Start();
    EXPECT_EQ(Headers(s.Feed.Sent()), std::vector<TZType>{TZType::ZRINIT});
    // The length 25 is 17 for the path and its NUL plus 8 for the size and time; only the last
    // path part may survive, so the file lands beside the existing passwd and not over it.
    s.Feed.Feed("rz\r" + Hex(TZType::ZRQINIT) + ZFile(std::string("../../etc/passwd\0" "20000 0\0", 25)), chunks);
    const std::vector<TZFrame> answer = Frames(s.Feed.Sent());
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.back().Header.Type, TZType::ZRPOS);
    std::string wire = Bin(TZType::ZDATA, 0);
    // 20000 bytes go out in subpackets of 8192, 8192 and 3616; only the last one, at 16384, meets
    // at + 8192 >= 20000 and so ends ZCRCE, while the others end ZCRCG.
    for (size_t at = 0; at < bytes.size(); at += 8192) {
      wire += Sub(bytes.substr(at, 8192), at + 8192 >= bytes.size() ? TZEnd::ZCRCE : TZEnd::ZCRCG);
    }
    s.Feed.Feed(wire + Hex(TZType::ZEOF, 20000), chunks);
    EXPECT_EQ(Headers(s.Feed.Sent()), std::vector<TZType>{TZType::ZRINIT});
    s.Feed.Feed(Hex(TZType::ZFIN), chunks);
    EXPECT_EQ(Headers(s.Feed.Sent()), std::vector<TZType>{TZType::ZFIN});
    EXPECT_EQ(s.Core.End(), TQLZModemEnd::Completed);
    EXPECT_EQ(s.Files.Bytes("/in/passwd"), "kept");
    EXPECT_TRUE(s.Files.Bytes("/in/passwd_1") == bytes);
    EXPECT_EQ(s.Owner.Starting("FileReceived"), std::vector<std::string>{"FileReceived passwd 20000"});
  }
}

TEST(ZModemReceiver, AFileThatGetsNoFinalNameIsCancelledBeforeItIsConfirmed) {
  Side s(TQLZModemDirection::Receive);
  // The partial file cannot be moved to its final name, so the file must not be confirmed with
  // ZRINIT and its bytes must stay in the .part file.
  s.Files.FailRename("/in/a.pkt.3.0.part");
  s.Feed.Start();
  s.Feed.Sent();
  s.Feed.Feed("rz\r" + Hex(TZType::ZRQINIT) + ZFile(std::string("a.pkt\0" "3 0\0", 10)));
  s.Feed.Sent();
  s.Feed.Feed(Bin(TZType::ZDATA, 0) + Sub("abc", TZEnd::ZCRCE) + Hex(TZType::ZEOF, 3));
  const std::string answer = s.Feed.Sent();
  EXPECT_TRUE(Headers(answer).empty()) << "no ZRINIT to confirm it";
  EXPECT_NE(answer.find(std::string(8, '\x18')), std::string::npos) << "cancelled";
  EXPECT_EQ(s.Core.End(), TQLZModemEnd::Failed);
  EXPECT_EQ(s.Files.Bytes("/in/a.pkt.3.0.part"), "abc");
}

TEST(ZModemReceiver, DamagedOrMisplacedDataIsAskedForAgainAtTheRightPosition) {
  Side s(TQLZModemDirection::Receive);
  s.Feed.Start();
  s.Feed.Feed(ZFile(std::string("a\0" "6 0\0", 6)));
  s.Feed.Sent();
  std::string damaged = Bin(TZType::ZDATA, 0) + Sub("abc", TZEnd::ZCRCG);
  // Changing the first 'a' breaks the subpacket's CRC, so the receiver asks again from 0 and drops
  // the "def" that follows instead of writing it.
  damaged[damaged.find("abc")] = 'X';
  s.Feed.Feed(damaged + Sub("def", TZEnd::ZCRCE));
  std::vector<TZFrame> asked = Frames(s.Feed.Sent());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Header.Type, TZType::ZRPOS);
  EXPECT_EQ(asked[0].Header.Position(), 0u);
  s.Feed.Feed(Bin(TZType::ZDATA, 0) + Sub("abc", TZEnd::ZCRCQ));
  // ZCRCQ asks for an acknowledgement, and the ZACK carries 3, the position after "abc".
  EXPECT_EQ(Frames(s.Feed.Sent())[0].Header.Position(), 3u) << "ZACK after ZCRCQ";
  // The second "abc" brings the file to 6, but ZDATA at 9 leaves a gap, so the receiver asks for 6
  // and writes nothing of "zzz".
  s.Feed.Feed(Sub("abc", TZEnd::ZCRCE) + Bin(TZType::ZDATA, 9) + Sub("zzz", TZEnd::ZCRCE));
  asked = Frames(s.Feed.Sent());
  ASSERT_EQ(asked.size(), 1u) << "data at another position is not written";
  EXPECT_EQ(asked[0].Header.Position(), 6u);
  s.Feed.Feed(Hex(TZType::ZEOF, 6) + Hex(TZType::ZFIN));
  EXPECT_EQ(s.Files.Bytes("/in/a"), "abcabc");
  EXPECT_EQ(s.Owner.Starting("Error"), std::vector<std::string>{"Error qlpeDataCRCError"});
}

TEST(ZModemReceiver, OversizeFilesAndDataBeyondTheAnnouncedSizeAreSkipped) {
  struct Case {
    std::string info, data;
    std::string event;
  } cases[] = {
      {std::string("big\0" "2147483648 0\0", 17), "", ""},
      {std::string("long\0" "3 0\0", 9), "abcd", "FileTooLong long 3"},
      {std::string("short\0" "5 0\0", 10), "abc", "FileTooShort short 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    Side s(TQLZModemDirection::Receive);
    s.Feed.Start();
    s.Feed.Feed(ZFile(c.info));
    // ZEOF always names 3, so "long" sends one byte past its announced 3 and "short" ends two
    // bytes short of 5.
    if (!c.data.empty()) s.Feed.Feed(Bin(TZType::ZDATA, 0) + Sub(c.data, TZEnd::ZCRCE) + Hex(TZType::ZEOF, 3));
    const std::vector<TZType> sent = Headers(s.Feed.Sent());
    // A file that ended too short is not skipped; the receiver still answers ZRINIT, while the
    // oversize and over-long files get ZSKIP.
    EXPECT_EQ(sent.back(), c.event.starts_with("FileTooShort") ? TZType::ZRINIT : TZType::ZSKIP);
    if (!c.event.empty()) {
      EXPECT_EQ(s.Owner.Starting("FileToo"), std::vector<std::string>{c.event});
    }
    s.Feed.Feed(Hex(TZType::ZFIN));
    EXPECT_EQ(s.Core.End(), TQLZModemEnd::Completed);
    EXPECT_TRUE(s.Owner.Starting("FileReceived").empty());
  }
}

TEST(ZModemReceiver, SilentSenderEndsTheSessionWithAClearError) {
  for (bool midFile : {false, true}) {
    Side s(TQLZModemDirection::Receive);
    s.Feed.Start();
    if (midFile) s.Feed.Feed(ZFile(std::string("a\0" "6 0\0", 6)) + Bin(TZType::ZDATA, 0) + Sub("abc", TZEnd::ZCRCG));
    s.Feed.Wait(std::chrono::minutes(1));
    EXPECT_EQ(s.Core.End(), TQLZModemEnd::TimedOut);
    EXPECT_EQ(s.Core.EndText(), "No answer from the remote in 4 s, 10 times");
    // The tenth silence ends the session, so only the first nine are reported as time-out errors.
    EXPECT_EQ(s.Owner.Starting("Error qlpeTimeOut").size(), 9u);
    if (midFile) {
      // The data that came before the silence stays under the partial name built from size 6 and
      // time 0.
      EXPECT_EQ(s.Files.Bytes("/in/a.6.0.part"), "abc") << "kept for a resumption";
    }
  }
}

}  // namespace
