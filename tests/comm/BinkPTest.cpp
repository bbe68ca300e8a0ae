/*
 * Tests one protocol core at a time against a scripted remote, whose frames are built by hand with
 * Cmd and EncodeBinkPData. A Scripted fixture owns a fake clock, memory files, a recording owner,
 * the core and a feed that pushes bytes into the core and collects what it sends. Caller and
 * Answerer fix the role, our address and the password setup. Each test calls Feed.Start before
 * feeding anything, feeds remote bytes, then gathers the sent bytes into Sent and checks them
 * through FramesStarting and the owner's records. Feed.Wait moves the fake clock, which drives
 * hold times, time-outs and the send side.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "comm/BinkPAuth.h"
#include "comm/support/BinkPScript.h"
#include "comm/support/FakeClock.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/Pattern.h"
#include "comm/support/ScriptedFeed.h"

namespace {

using C = TBinkPCommand;
using V = std::vector<std::string>;
using namespace std::chrono_literals;

// The fixed challenge the scripted hub offers; the expected CRAM digest in the first password case
// is computed from it, so changing it changes that expectation.
const std::string Challenge = "000102030405060708090a0b0c0d0e0f";
const std::string HubAddress = "2:5020/1042@fidonet";

// The hub's side of a handshake up to its M_ADR, offering `options`.
std::string HubHello(const std::string& options = "OPT CRAM-MD5-" + Challenge) {
  // An empty options string leaves out the OPT frame entirely, which is how a hub that offers no
  // challenge and no NR is scripted.
  return (options.empty() ? "" : Cmd(C::M_NUL, options)) + Cmd(C::M_NUL, "SYS Loop Hub") +
         Cmd(C::M_NUL, "VER binkd/1.0.4 binkp/1.1") + Cmd(C::M_ADR, HubAddress);
}

// One of our sides against a scripted remote, its files in memory.
struct Scripted {
  // Members are built in declaration order: Core takes Files and Owner, and Feed takes Core and
  // Clock, so all of these must stay declared above the member that uses them.
  TFakeClock Clock;
  TQLMemoryFiles Files;
  TBinkPRecording Owner;
  TQLBinkP Core;
  TScriptedFeed Feed{Core, Clock};
  std::string Sent;

  Scripted(TQLBinkPRole role, const std::string& address) : Core(role, Files, Owner) {
    Core.SetIdentity({"Node", "Sysop", "Here", "Test/1", {address}});
    Core.SetDestinationPath("/in");
  }
};

// Our calling side, with the files it would send, against a scripted hub.
struct Caller : Scripted {
  explicit Caller(const std::string& password = "secret", TQLBinkPOptions options = {})
      : Scripted(TQLBinkPRole::Caller, "2:5020/1042.7@fidonet") {
    // The called address has no domain; the remote's M_ADR must present it, or the session is
    // refused before any password goes out.
    Core.SetCalled("2:5020/1042", password);
    Core.SetOptions(options);
  }
  // The handshake up to the established session.
  void Login(const std::string& options = "OPT CRAM-MD5-" + Challenge) {
    Feed.Start();
    Feed.Feed(HubHello(options) + Cmd(C::M_OK, "secure"));
    Take();
  }
  // Feeds `bytes` and gathers what the core sent.
  void Hub(const std::string& bytes, const std::vector<size_t>& sizes = {}) {
    Feed.Feed(bytes, sizes);
    Take();
  }
  // Returns only what was sent since the last call and appends it to Sent, so Sent holds the whole
  // session's output in order.
  std::string Take() {
    std::string now = Feed.Sent();
    Sent += now;
    return now;
  }
  // Runs the send side's steps that need no answer.
  void Pump() {
    // One fake millisecond is enough for the core to run the send steps that need no remote input,
    // such as the next offer, data or M_EOB.
    Feed.Wait(1ms);
    Take();
  }
};

// Three cases: a CRAM challenge gives a digest, an NR-only hub gets the plain password, and an
// empty password goes out as "-".
TEST(BinkP, ThePasswordGoesOnlyAfterTheRemoteAddressAndAsTheDigestOfItsChallenge) {
  struct Case {
    std::string password, options, expected;
  } cases[] = {
      {"TESTPASS", "OPT CRAM-MD5-" + Challenge, "CRAM-MD5-5b49898c5e8e2fad0b9e366b951be5c6"},
      {"secret", "OPT NR", "secret"},
      {"", "OPT CRAM-MD5-" + Challenge, "-"},
  };
  for (const auto& c : cases) {
    Caller caller(c.password);
    caller.Feed.Start();
    std::string hello = HubHello(c.options);
    // M_ADR is the last frame of the hello, so the hello is split just before it to show that no
    // M_PWD goes out earlier.
    const size_t adr = hello.rfind(Cmd(C::M_ADR, HubAddress));
    caller.Hub(hello.substr(0, adr));
    EXPECT_TRUE(FramesStarting(caller.Sent, "M_PWD").empty()) << "nothing before the remote's M_ADR";
    caller.Hub(hello.substr(adr));
    EXPECT_EQ(FramesStarting(caller.Sent, "M_PWD"), V{"M_PWD " + c.expected});
    caller.Hub(Cmd(C::M_OK, "secure"));
    EXPECT_EQ(caller.Owner.Starting("Established"), V{"Established secure"});
    if (!c.password.empty()) {
      // Each character of the password is masked with one star, so "TESTPASS" becomes eight stars.
      EXPECT_EQ(MaskSecrets("PWD " + c.password), "PWD " + std::string(c.password.size(), '*'))
          << "masked in the device log while the session lives";
    }
    for (const std::string& line : caller.Owner.Debugs) {
      if (!c.password.empty()) {
        EXPECT_EQ(line.find(c.password), std::string::npos) << line;
      }
    }
  }
}

TEST(BinkP, ASessionWithAnotherNodeThanTheCalledOneEndsWithoutThePassword) {
  Caller caller;
  caller.Feed.Start();
  // The remote presents neither 2:5020/1042 nor any address equal to it; 2:5020/1042.1 is a point
  // of that node and does not count.
  caller.Hub(Cmd(C::M_NUL, "OPT CRAM-MD5-" + Challenge) + Cmd(C::M_ADR, "2:5020/9999@fidonet 2:5020/1042.1"));
  EXPECT_TRUE(FramesStarting(caller.Sent, "M_PWD").empty());
  EXPECT_EQ(FramesStarting(caller.Sent, "M_ERR"), V{"M_ERR The remote does not present the called address 2:5020/1042"});
  EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Refused);
}

// The hub's first batch: one file to us and its end of batch; an empty
// second batch follows once we have ended the first.
std::string HubSession() {
  // The name escapes its space as "\x20", so the stored file is "a b.pkt"; the size 10 is the two
  // five-byte data frames.
  return HubHello() + Cmd(C::M_OK, "secure") + Cmd(C::M_FILE, "a\\x20b.pkt 10 1700000000 0") +
         EncodeBinkPData("hello") + EncodeBinkPData("world") + Cmd(C::M_EOB);
}

TEST(BinkP, AReceivedSessionIsTheSameWhereverTheChunksAreCut) {
  // Each list gives the chunk sizes the feed uses; an empty list feeds the bytes whole, so every
  // cut must yield the same session.
  const std::vector<std::vector<size_t>> cuts = {{}, {1}, {2}, {3}, {5, 11}, {7, 1, 300}};
  std::string firstSent;
  for (const auto& sizes : cuts) {
    Caller caller;
    caller.Feed.Start();
    caller.Hub(HubSession(), sizes);
    // Pump lets our side send its own end of batch; the hub's second M_EOB, for its empty batch,
    // then ends the session.
    caller.Pump();
    caller.Hub(Cmd(C::M_EOB), sizes);
    EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Completed);
    EXPECT_EQ(caller.Files.Paths(), std::set<std::string>{"/in/a b.pkt"});
    EXPECT_EQ(caller.Files.Bytes("/in/a b.pkt"), "helloworld");
    EXPECT_EQ(caller.Files.DateOf("/in/a b.pkt"), BinkPLocalTime(1700000000));
    EXPECT_EQ(FramesStarting(caller.Sent, "M_GOT"), V{"M_GOT a\\x20b.pkt 10 1700000000"});
    EXPECT_EQ(FramesStarting(caller.Sent, "M_EOB").size(), 2u) << "one per batch";
    EXPECT_EQ(caller.Owner.Starting("FileReceived"), V{"FileReceived a b.pkt 10"});
    EXPECT_EQ(caller.Owner.Starting("ProtocolEnd"), V{"ProtocolEnd"});
  }
}

TEST(BinkP, APartlyReceivedFileIsResumedWhereItsPartEnds) {
  Caller caller;
  // The part name carries name, size and time, so a 5-byte part of "a.pkt 10 1700000000" makes the
  // core ask M_GET at offset 5 and drop the data sent with the first offer.
  caller.Files.Put("/in/a.pkt.10.1700000000.part", "hello");
  caller.Login();
  caller.Hub(Cmd(C::M_FILE, "a.pkt 10 1700000000 0") + EncodeBinkPData("hellowor"));
  EXPECT_EQ(FramesStarting(caller.Sent, "M_GET"), V{"M_GET a.pkt 10 1700000000 5"});
  EXPECT_EQ(caller.Files.Bytes("/in/a.pkt.10.1700000000.part"), "hello") << "data of the old offer is not written";
  // The hub ends its batch and only then answers the M_GET with a new offer at offset 5; the part
  // then completes as "helloworld".
  caller.Hub(Cmd(C::M_EOB) + Cmd(C::M_FILE, "a.pkt 10 1700000000 5") + EncodeBinkPData("world"));
  EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Running) << "a sender may answer M_GET after its M_EOB";
  EXPECT_EQ(caller.Files.Paths(), std::set<std::string>{"/in/a.pkt"});
  EXPECT_EQ(caller.Files.Bytes("/in/a.pkt"), "helloworld");

  Caller stubborn;
  // This sender ignores the M_GET and offers again from offset 0 with the whole file; the core
  // asks only once and takes the sender's bytes over the part's.
  stubborn.Files.Put("/in/b.10.0.part", "hello");
  stubborn.Login();
  stubborn.Hub(Cmd(C::M_FILE, "b 10 0 0"));
  stubborn.Hub(Cmd(C::M_FILE, "b 10 0 0") + EncodeBinkPData("HELLOworld"));
  // The hold time lets the held acknowledgement go out, which finishes the file.
  stubborn.Feed.Wait(TQLBinkP::HoldTime);
  EXPECT_EQ(FramesStarting(stubborn.Sent, "M_GET").size(), 1u) << "a sender that starts again is followed";
  EXPECT_EQ(stubborn.Files.Bytes("/in/b"), "HELLOworld");
}

// Three edges: a batch with nothing to move, a part already as long as the offer, and a file the
// remote already holds.
TEST(BinkP, EdgesOfTheBatch) {
  Caller quiet;
  quiet.Login();
  quiet.Hub(Cmd(C::M_EOB));
  quiet.Pump();
  EXPECT_EQ(FramesStarting(quiet.Sent, "M_EOB").size(), 1u) << "nothing to move: one M_EOB each";
  EXPECT_EQ(quiet.Core.End(), TQLBinkPEnd::Completed);
  EXPECT_EQ(quiet.Owner.Starting("ProtocolEnd"), V{"ProtocolEnd"});

  Caller complete;
  // The 3-byte part matches the 3-byte offer, so after the hold time the file is acknowledged with
  // no data frame at all.
  complete.Files.Put("/in/c.3.0.part", "abc");
  complete.Login();
  complete.Hub(Cmd(C::M_FILE, "c 3 0 0"));
  complete.Feed.Wait(TQLBinkP::HoldTime);
  complete.Take();
  EXPECT_EQ(FramesStarting(complete.Sent, "M_GOT"), V{"M_GOT c 3 0"}) << "a complete part needs no data";
  EXPECT_EQ(complete.Files.Bytes("/in/c"), "abc");

  Caller refused;
  refused.Files.Put("/out/a.pkt", std::string(100000, 'a'));
  refused.Files.Put("/out/b.pkt", "b");
  refused.Owner.ToSend = {"/out/a.pkt", "/out/b.pkt"};
  refused.Login();
  // The file was put without a date, hence BinkPWireTime({}); an M_GET at offset 100000 on a
  // 100000-byte file counts as a remote refusal, and the next file is offered.
  refused.Hub(Cmd(C::M_GET, "a.pkt 100000 " + std::to_string(BinkPWireTime({})) + " 100000"));
  refused.Pump();
  EXPECT_EQ(refused.Owner.Starting("FileRemotelyRefused"), V{"FileRemotelyRefused a.pkt 100000"});
  EXPECT_EQ(FramesStarting(refused.Sent, "M_FILE b.pkt").size(), 1u) << "and the next file follows";
}

TEST(BinkP, AReceivedFileNeverReplacesAnExistingOne) {
  Caller caller;
  // With a.pkt and a_1.pkt taken, the received file lands at the next free suffix, a_2.pkt.
  caller.Files.Put("/in/a.pkt", "old");
  caller.Files.Put("/in/a_1.pkt", "older");
  caller.Login();
  caller.Hub(Cmd(C::M_FILE, "a.pkt 3 1700000000 0") + EncodeBinkPData("new") + Cmd(C::M_EOB));
  EXPECT_EQ(caller.Files.Bytes("/in/a.pkt"), "old");
  EXPECT_EQ(caller.Files.Bytes("/in/a_1.pkt"), "older");
  EXPECT_EQ(caller.Files.Bytes("/in/a_2.pkt"), "new");
  EXPECT_EQ(caller.Owner.Stored, V{"/in/a_2.pkt"}) << "the owner learns where it went";
}

TEST(BinkP, RemoteNamesAreMadeSafe) {
  // Names that would climb out of /in, be "..", start like an option, hold control characters,
  // hide as a dot file or run to 1000 bytes.
  const std::string longName(1000, 'n');
  for (const std::string& name : {std::string("..\\x2f..\\x2fetc\\x2fpasswd"), std::string(".."), std::string("-rf"),
                                  std::string("\\x01\\x1b[2J"), std::string(".profile"), longName}) {
    Caller caller;
    caller.Login();
    caller.Hub(Cmd(C::M_FILE, name + " 1 0 0") + EncodeBinkPData("x"));
    ASSERT_EQ(caller.Files.Paths().size(), 1u) << name;
    const std::string path = *caller.Files.Paths().begin();
    // substr(4) drops the "/in/" prefix to get the stored name alone.
    const std::string stored = path.substr(4);
    EXPECT_TRUE(path.starts_with("/in/")) << path;
    EXPECT_EQ(stored.find('/'), std::string::npos) << path;
    EXPECT_NE(stored, "..");
    EXPECT_NE(stored.front(), '-');
    EXPECT_LE(stored.size(), 200u);
    EXPECT_TRUE(std::none_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }));
  }
}

// Each case is fed after login while our side is sending a 1 MiB file; a broken offer offset gives
// M_SKIP for that file alone, while bad sizes, bad frames and frames out of state end the session.
TEST(BinkP, HostileFramesEndTheSessionOrTheFileWithAClearError) {
  struct Case {
    std::string bytes;
    TQLBinkPEnd end;
    std::string error;  // the M_ERR or M_SKIP we send
  } cases[] = {
      {Cmd(C::M_FILE, "a 3 0 0") + EncodeBinkPData("abcdef"), TQLBinkPEnd::ProtocolError,
       "M_ERR Received data beyond end of file (a)"},
      {Cmd(C::M_FILE, "a 99999999999999999999 0 0"), TQLBinkPEnd::ProtocolError, "M_ERR Error parsing M_FILE"},
      {Cmd(C::M_FILE, "a 5"), TQLBinkPEnd::ProtocolError, "M_ERR Error parsing M_FILE"},
      {Cmd(C::M_FILE, "a -5 0 0"), TQLBinkPEnd::ProtocolError, "M_ERR Error parsing M_FILE"},
      {Cmd(C::M_FILE, "a 5 0 7"), TQLBinkPEnd::Running, "M_SKIP a 5 0"},
      {Cmd(C::M_FILE, "a 5 0 -2"), TQLBinkPEnd::Running, "M_SKIP a 5 0"},
      {std::string("\x80\x00", 2), TQLBinkPEnd::ProtocolError, "M_ERR Command frame without a command"},
      {Cmd(C::M_FILE, "a 5 0 0") + EncodeBinkPData("ab") + Cmd(C::M_EOB), TQLBinkPEnd::ProtocolError,
       "M_ERR Unexpected command frame (5) in RxWaitF state"},
      {Cmd(C::M_EOB) + Cmd(C::M_FILE, "a 5 0 0"), TQLBinkPEnd::ProtocolError,
       "M_ERR Unexpected command frame (3) in RxEOB state"},
      {Cmd(C::M_PWD, "x"), TQLBinkPEnd::ProtocolError, "M_ERR Unexpected command frame (2) in RxWaitF state"},
      {Cmd(C::M_GOT, "a"), TQLBinkPEnd::ProtocolError, "M_ERR Error parsing M_GOT"},
      {Cmd(C::M_ERR, "Bad password"), TQLBinkPEnd::Refused, ""},
  };
  for (const auto& c : cases) {
    Caller caller;
    caller.Owner.ToSend = {"/out/big"};
    caller.Files.Put("/out/big", std::string(1 << 20, 'b'));
    caller.Login();
    caller.Hub(c.bytes);
    EXPECT_EQ(caller.Core.End(), c.end) << c.error;
    if (!c.error.empty()) {
      // The first six characters, "M_ERR " or "M_SKIP", select the frames of that kind, and
      // exactly one is expected.
      EXPECT_EQ(FramesStarting(caller.Sent, c.error.substr(0, 6)), V{c.error});
    }
    // Even when six bytes arrive for a 3-byte offer, the part never holds more than three.
    EXPECT_LE(caller.Files.Bytes("/in/a.3.0.part").size(), 3u);
    if (c.end != TQLBinkPEnd::Running) {
      EXPECT_EQ(caller.Owner.Starting("BinkPError").size(), 1u) << c.error;
      // An ended session reports no deadline, so nothing would wake it again.
      EXPECT_EQ(caller.Core.Deadline(), std::nullopt);
    }
  }
  // A data frame before login is rejected during init.
  Caller handshake;
  handshake.Feed.Start();
  handshake.Hub(EncodeBinkPData("early"));
  EXPECT_EQ(FramesStarting(handshake.Sent, "M_ERR"), V{"M_ERR Unexpected data frame during init"});
}

// a.pkt is listed twice but offered once; its M_GOT, arriving while data still flows, counts as
// delivered and stops its data, and M_EOB waits until b is acknowledged too.
TEST(BinkP, SendingOffersEachFileOnceAndTakesItsGotAsDelivered) {
  Caller caller;
  caller.Files.Put("/out/a.pkt", std::string(1000000, 'a'), UnixToDateTime(1700000000));
  caller.Files.Put("/out/b.pkt", "bb", UnixToDateTime(1700000000));
  caller.Owner.ToSend = {"/out/a.pkt", "/out/a.pkt", "/out/b.pkt"};
  caller.Login("OPT CRAM-MD5-" + Challenge);
  const std::string aTime = std::to_string(BinkPWireTime(UnixToDateTime(1700000000)));
  EXPECT_EQ(FramesStarting(caller.Sent, "M_FILE"), V{"M_FILE a.pkt 1000000 " + aTime + " 0"});
  caller.Hub(Cmd(C::M_GOT, "a.pkt 1000000 " + aTime));
  EXPECT_EQ(caller.Owner.Starting("FileSent"), V{"FileSent a.pkt 1000000"}) << "the remote has it: delivered";
  for (int i = 0; i < 10; ++i) caller.Pump();
  EXPECT_EQ(FramesStarting(caller.Sent, "M_FILE"),
            (V{"M_FILE a.pkt 1000000 " + aTime + " 0", "M_FILE b.pkt 2 " + aTime + " 0"}));
  EXPECT_LT(FramesStarting(caller.Sent, "DATA").size(), 10u) << "a's data stopped at its M_GOT";
  EXPECT_TRUE(FramesStarting(caller.Sent, "M_EOB").empty()) << "not before every file is acknowledged";
  caller.Hub(Cmd(C::M_GOT, "b.pkt 2 " + aTime) + Cmd(C::M_EOB));
  caller.Pump();
  caller.Hub(Cmd(C::M_EOB));
  EXPECT_EQ(caller.Owner.Starting("FileSent"), (V{"FileSent a.pkt 1000000", "FileSent b.pkt 2"}));
  EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Completed);
}

// The choice is made per file on its first block: noise no, text yes, 40000 text bytes then noise
// yes, and a .zip name never; compressed offers end in " GZ".
TEST(BinkP, OnlyFilesWhoseFirstBlockShrinksGoCompressed) {
  const std::string noise = Noise(100000, 7);
  std::string text;
  while (text.size() < 100000) text += "AREA:TEST SEEN-BY: 5020/1042 Hello\r";
  struct Case {
    const char* name;
    std::string bytes;
    bool compressed;
  } cases[] = {{"noise.pkt", noise, false},
               {"text.pkt", text, true},
               {"textfirst.pkt", text.substr(0, 40000) + noise, true},
               {"text.zip", text, false}};
  Caller caller;
  for (const Case& c : cases) {
    caller.Files.Put(std::string("/out/") + c.name, c.bytes);
    caller.Owner.ToSend.push_back(std::string("/out/") + c.name);
  }
  // The hub must offer EXTCMD GZ, or no offer can be compressed.
  caller.Login("OPT EXTCMD GZ CRAM-MD5-" + Challenge);
  for (int i = 0; i < 50; ++i) caller.Pump();
  const std::vector<std::string> offers = FramesStarting(caller.Sent, "M_FILE");
  ASSERT_EQ(offers.size(), std::size(cases));
  for (size_t i = 0; i < offers.size(); ++i) {
    EXPECT_EQ(offers[i].ends_with(" GZ"), cases[i].compressed) << offers[i];
  }
}

// An M_GET at 65000 re-offers a.pkt from there, and the rest goes out to 70000/70000; an M_GET at
// 70001 is an error for that file only, and the M_SKIP of b.pkt is handled in the same feed.
TEST(BinkP, GetAndSkipMoveTheFileBeingSent) {
  Caller caller;
  caller.Files.Put("/out/a.pkt", std::string(70000, 'a'));
  caller.Files.Put("/out/b.pkt", std::string(10, 'b'));
  caller.Owner.ToSend = {"/out/a.pkt", "/out/b.pkt"};
  caller.Login();
  const std::string a = "a.pkt 70000 " + std::to_string(BinkPWireTime(TQLDateTime{}));
  caller.Hub(Cmd(C::M_GET, a + " 65000"));
  EXPECT_EQ(FramesStarting(caller.Sent, "M_FILE a.pkt").back(), "M_FILE " + a + " 65000");
  caller.Pump();
  EXPECT_EQ(caller.Owner.Starting("TxProgress a.pkt").back(), "TxProgress a.pkt 70000/70000");
  caller.Hub(Cmd(C::M_GET, a + " 70001") + Cmd(C::M_SKIP, "b.pkt 10 0"));
  EXPECT_EQ(caller.Owner.Starting("BinkPError"), V{"BinkPError Offset outside the file in M_GET (a.pkt)"});
  EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Running) << "an error for that file only";
}

// With NR the offer's offset is -1 and no data goes until the remote's M_GET names an offset.
TEST(BinkP, NonReliableRemotesGetOffsetMinusOneAndNoDataBeforeTheirGet) {
  Caller caller;
  caller.Files.Put("/out/a.pkt", "0123456789");
  caller.Owner.ToSend = {"/out/a.pkt"};
  caller.Login("OPT NR");
  caller.Pump();
  V offers = FramesStarting(caller.Sent, "M_FILE");
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_TRUE(offers[0].ends_with(" -1"));
  EXPECT_TRUE(FramesStarting(caller.Sent, "DATA").empty());
  // Drops "M_FILE " (7 characters) and " -1" (3), leaving name, size and time to echo in the
  // M_GET.
  const std::string name = offers[0].substr(7, offers[0].size() - 10);
  caller.Hub(Cmd(C::M_GET, name + " 4"));
  caller.Pump();
  EXPECT_EQ(FramesStarting(caller.Sent, "M_FILE").back(), "M_FILE " + name + " 4");
  // From offset 4 of the 10-byte file, one data frame of 6 bytes is sent.
  EXPECT_EQ(FramesStarting(caller.Sent, "DATA"), V{"DATA 6"});
}

// Handshake: 29 s is within the 30 s limit and 31 s is past it. Transfer: 100 s after login, the
// offer restarts the 120 s count, so 100 s later it still runs and 130 s after the offer it has
// timed out.
TEST(BinkP, ASilentRemoteEndsTheSessionAfterTheTimeOut) {
  TQLBinkPOptions options;
  options.HandshakeTimeout = 30s;
  options.IdleTimeout = 120s;
  Caller handshake("secret", options);
  handshake.Feed.Start();
  handshake.Feed.Wait(29s);
  EXPECT_EQ(handshake.Core.End(), TQLBinkPEnd::Running);
  handshake.Feed.Wait(2s);
  EXPECT_EQ(handshake.Core.End(), TQLBinkPEnd::TimedOut);
  EXPECT_EQ(handshake.Core.EndText(), "Handshake time-out: no answer in 30 s");

  Caller transfer("secret", options);
  transfer.Login();
  transfer.Feed.Wait(100s);
  transfer.Hub(Cmd(C::M_FILE, "a 5 0 0"));
  transfer.Feed.Wait(100s);
  EXPECT_EQ(transfer.Core.End(), TQLBinkPEnd::Running) << "the offer moved the clock on";
  transfer.Feed.Wait(30s);
  EXPECT_EQ(transfer.Core.End(), TQLBinkPEnd::TimedOut);
  EXPECT_EQ(transfer.Core.EndText(), "Transfer time-out: nothing moved in 120 s");
  EXPECT_EQ(transfer.Owner.Starting("Error"), V{"Error qlpeTimeOut"});
}

// Closing the feed aborts the session; the 2-byte part stays under its part name for a later
// resume.
TEST(BinkP, ALostConnectionAbortsTheSession) {
  Caller caller;
  caller.Login();
  caller.Hub(Cmd(C::M_FILE, "a 5 0 0") + EncodeBinkPData("ab"));
  caller.Feed.Close();
  EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Aborted);
  EXPECT_EQ(caller.Owner.Starting("Aborted"), V{"Aborted"});
  EXPECT_EQ(caller.Files.Bytes("/in/a.5.0.part"), "ab") << "kept for the next session";
}

// Our answering side with a password list, against a scripted caller.
struct Answerer : Scripted {
  // The core is given the address of this list, so the tests can fill it after construction and
  // before the caller's frames arrive.
  TPasswordList Passwords;

  Answerer() : Scripted(TQLBinkPRole::Answerer, "2:5020/1042@fidonet") {
    Core.SetPasswords(&Passwords);
    // One file waits for the caller, so a successful login shows exactly one M_FILE and a refused
    // one shows none.
    Files.Put("/out/for-point", "mail");
    Owner.ToSend = {"/out/for-point"};
  }
  // Sent is overwritten here, not appended to, and the first "M_NUL OPT" frame, minus its "M_NUL "
  // prefix, is parsed for the challenge; the dereference expects one to be found.
  std::string OurChallenge() {
    Feed.Start();
    Sent = Feed.Sent();
    return *CramChallengeOf(FramesStarting(Sent, "M_NUL OPT")[0].substr(6));
  }
};

// Cases cover plain and CRAM answers, wrong and missing passwords, two addresses with different
// passwords, callers with no configured password, and a link that must answer the challenge.
TEST(BinkP, TheAnsweringSideChecksTheCallersPassword) {
  const std::string stranger = "M_ERR No password is configured for 2:5020/1042.9@fidonet: sessions without a "
                               "password are refused";
  const std::string plain = "M_ERR A plain password is refused: this link must answer the CRAM-MD5 challenge";
  struct Case {
    std::string addresses;
    std::map<std::string, std::string> passwords;
    // The other forms are sent as they stand, "-" meaning no password.
    std::string given;  // "CRAM:pw" answers our challenge
    std::string answer;
    bool allowUnprotected = false;
    std::set<std::string> cramOnly = {};
  } cases[] = {
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "secret", "M_OK secure"},
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "CRAM:secret", "M_OK secure"},
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "wrong", "M_ERR Bad password"},
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "CRAM:wrong", "M_ERR Bad password"},
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "-", "M_ERR Bad password"},
      {"2:5020/1042.7 2:5020/1042.8", {{"2:5020/1042.7", "secret"}, {"2:5020/1042.8", "other"}}, "secret",
       "M_ERR Bad password"},
      // A caller none of whose addresses has a password, also one that
      // merely resembles a configured link, only when allowed.
      {"2:5020/1042.9@fidonet", {{"2:5020/1042.7", "secret"}}, "-", stranger},
      {"2:5020/1042.9@fidonet 0:5020/1042.7 2:5020/1042", {{"2:5020/1042.7", "secret"}}, "-", stranger},
      {"2:5020/1042.9@fidonet", {{"2:5020/1042.7", "secret"}}, "-", "M_OK non-secure", true},
      // A link that must answer the challenge.
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "secret", plain, false, {"2:5020/1042.7"}},
      {"2:5020/1042.7@fidonet", {{"2:5020/1042.7", "secret"}}, "CRAM:secret", "M_OK secure", false, {"2:5020/1042.7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addresses + " " + c.given);
    Answerer answerer;
    answerer.Passwords.Passwords = c.passwords;
    answerer.Passwords.CramOnly = c.cramOnly;
    TQLBinkPOptions options;
    options.AllowUnprotected = c.allowUnprotected;
    answerer.Core.SetOptions(options);
    // Each answerer makes its own challenge, and the caller's CRAM answer is computed from it.
    const std::string challenge = answerer.OurChallenge();
    EXPECT_EQ(challenge.size(), 32u);
    const std::string given =
        c.given.starts_with("CRAM:") ? CramMd5Answer(c.given.substr(5), challenge) : c.given;
    answerer.Feed.Feed(Cmd(C::M_NUL, "VER binkd/1.0.4 binkp/1.1") + Cmd(C::M_ADR, c.addresses) +
                       Cmd(C::M_PWD, given));
    answerer.Feed.Wait(1ms);
    answerer.Sent += answerer.Feed.Sent();
    // The first four characters, "M_OK" or "M_ER", select the answer frames to compare.
    V answers = FramesStarting(answerer.Sent, c.answer.substr(0, 4));
    EXPECT_EQ(answers, V{c.answer}) << c.given;
    if (c.answer.starts_with("M_ERR")) {
      EXPECT_TRUE(FramesStarting(answerer.Sent, "M_FILE").empty()) << "no files for a refused caller";
      EXPECT_EQ(answerer.Core.End(), TQLBinkPEnd::Refused);
    } else {
      EXPECT_EQ(FramesStarting(answerer.Sent, "M_FILE").size(), 1u);
    }
  }
}

// Only a caller whose password was right is put to the owner, and served
// only when the owner admits it; else it gets M_BSY with the owner's reason.
TEST(BinkP, ALoggedInCallerIsServedOnlyWhenTheOwnerAdmitsIt) {
  // Refusal is the owner's reason to turn a caller away; Admitted records each caller the owner
  // was asked about, and a wrong password is never asked.
  const struct {
    std::string given, refusal, answer;
    size_t asked;
  } cases[] = {
      {"secret", "", "M_OK secure", 1},
      {"secret", "Too many sessions", "M_BSY Too many sessions", 1},
      {"wrong", "Too many sessions", "M_ERR Bad password", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given + " " + c.refusal);
    Answerer answerer;
    answerer.Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
    answerer.Passwords.Refusal = c.refusal;
    answerer.OurChallenge();
    answerer.Feed.Feed(Cmd(C::M_ADR, "2:5020/1042.7@fidonet") + Cmd(C::M_PWD, c.given));
    answerer.Feed.Wait(1ms);
    answerer.Sent += answerer.Feed.Sent();
    // Five characters tell "M_OK ", "M_BSY" and "M_ERR" apart.
    EXPECT_EQ(FramesStarting(answerer.Sent, c.answer.substr(0, 5)), V{c.answer});
    EXPECT_EQ(answerer.Passwords.Admitted.size(), c.asked);
    if (c.answer != "M_OK secure") {
      EXPECT_EQ(answerer.Core.End(), TQLBinkPEnd::Refused);
      EXPECT_TRUE(FramesStarting(answerer.Sent, "M_FILE").empty());
    }
  }
}

// The answerer's own limit for a caller's first byte ends a silent call
// long before the login's; a caller that spoke is given the login's time.
TEST(BinkP, ASilentCallerIsDroppedAtTheFirstByteLimit) {
  // The silent caller ends at 11 s by the 10 s first-byte limit; the slow one spoke, so it still
  // runs at 20 s and ends at 31 s by the 30 s login limit.
  TQLBinkPOptions options;
  options.HandshakeTimeout = 30s;
  options.FirstByteTimeout = 10s;
  Answerer silent;
  silent.Core.SetOptions(options);
  silent.OurChallenge();
  silent.Feed.Wait(9s);
  EXPECT_EQ(silent.Core.End(), TQLBinkPEnd::Running);
  silent.Feed.Wait(2s);
  EXPECT_EQ(silent.Core.End(), TQLBinkPEnd::TimedOut);
  EXPECT_EQ(silent.Core.EndText(), "Silent remote: nothing in 10 s");

  Answerer slow;
  slow.Core.SetOptions(options);
  slow.OurChallenge();
  slow.Feed.Feed(Cmd(C::M_NUL, "SYS Slow"));
  slow.Feed.Wait(20s);
  EXPECT_EQ(slow.Core.End(), TQLBinkPEnd::Running);
  slow.Feed.Wait(11s);
  EXPECT_EQ(slow.Core.EndText(), "Handshake time-out: no answer in 30 s");
}

// With RequireCram and no challenge offered, the session is refused and the password appears
// nowhere in the sent bytes; without it, an NR hub gets the plain password.
TEST(BinkP, ACallerThatRequiresCramNeverSendsItsPasswordInPlainText) {
  struct Case {
    bool requireCram;
    std::string hubOptions;
    std::string password;  // as it must go out; empty: none goes out
  } cases[] = {
      {true, "OPT CRAM-MD5-" + Challenge, CramMd5Answer("secret", Challenge)},
      {true, "OPT NR", ""},
      {true, "", ""},
      {false, "OPT NR", "secret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hubOptions);
    TQLBinkPOptions options;
    options.RequireCram = c.requireCram;
    Caller caller("secret", options);
    caller.Feed.Start();
    caller.Hub(HubHello(c.hubOptions));
    EXPECT_EQ(caller.Core.RemoteOfferedCram(), c.hubOptions.find("CRAM") != std::string::npos);
    const V passwords = FramesStarting(caller.Sent, "M_PWD");
    if (!c.password.empty()) {
      EXPECT_EQ(passwords, V{"M_PWD " + c.password});
      continue;
    }
    EXPECT_TRUE(passwords.empty());
    EXPECT_EQ(caller.Sent.find("secret"), std::string::npos);
    EXPECT_EQ(caller.Core.End(), TQLBinkPEnd::Refused);
    EXPECT_EQ(caller.Core.EndText(),
              "The remote offered no CRAM-MD5 challenge: the password is not sent in plain text");
  }
}

// The remote gives 3001 addresses and 1000 M_NUL texts of over 1000 bytes each; 3001 kept minus
// 2937 cut and 1000 minus 936 show 64 of each kept, each text cut to MaxRemoteTextBytes.
TEST(BinkP, WhatTheRemoteSaysAboutItselfIsBounded) {
  Answerer answerer;
  answerer.Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
  const std::string challenge = answerer.OurChallenge();
  std::string addresses = "2:5020/1042.7";
  for (int n = 1; n <= 3000; ++n) addresses += " 2:1/" + std::to_string(n);
  std::string flood;
  for (int n = 0; n < 1000; ++n) flood += Cmd(C::M_NUL, "ZYZ " + std::string(1000, 'z'));
  answerer.Feed.Feed(flood + Cmd(C::M_ADR, addresses) + Cmd(C::M_PWD, CramMd5Answer("secret", challenge)));
  answerer.Feed.Wait(1ms);
  answerer.Sent += answerer.Feed.Sent();
  EXPECT_EQ(FramesStarting(answerer.Sent, "M_OK"), V{"M_OK secure"});
  EXPECT_EQ(answerer.Core.RemoteAddresses().size(), MaxRemoteAddresses);
  EXPECT_EQ(answerer.Owner.Starting("Remote"), V{"Remote 64"});
  EXPECT_EQ(answerer.Owner.Starting("Cut"), V{"Cut addresses 2937"});
  EXPECT_EQ(answerer.Owner.Nuls.size(), MaxRemoteTexts);
  EXPECT_EQ(answerer.Owner.Nuls.front().size(), MaxRemoteTextBytes);
  EXPECT_LE(answerer.Owner.Debugs.size(), 2 * MaxRemoteTexts) << "the trace is bounded too";
  // The count of cut texts is reported only when the session ends.
  answerer.Feed.Close();
  EXPECT_EQ(answerer.Owner.Starting("Cut"), (V{"Cut addresses 2937", "Cut texts 936"})) << "told once, at the end";
}

// Twelve M_NUL frames ten seconds apart reach 120 s with no progress; a pre-login answerer's
// chatter cannot stretch the 30 s handshake; one byte a minute holds the idle limit, but the
// ten-minute session limit ends it.
TEST(BinkP, OnlyProgressHoldsTheSessionAndTheSessionLimitEndsAnySession) {
  TQLBinkPOptions options;
  options.IdleTimeout = 120s;
  options.SessionLimit = std::chrono::minutes(10);
  Caller chatter("secret", options);
  chatter.Login();
  for (int n = 0; n < 12; ++n) {
    chatter.Feed.Wait(10s);
    chatter.Hub(Cmd(C::M_NUL, "TRF 0 0"));
  }
  EXPECT_EQ(chatter.Core.End(), TQLBinkPEnd::TimedOut) << "M_NUL is no progress";
  EXPECT_EQ(chatter.Core.EndText(), "Transfer time-out: nothing moved in 120 s");

  Answerer preLogin;
  // These options now also carry the 30 s handshake limit, for preLogin and for drip.
  options.HandshakeTimeout = 30s;
  preLogin.Core.SetOptions(options);
  preLogin.Feed.Start();
  for (int n = 0; n < 40 && !preLogin.Core.Finished(); ++n) {
    preLogin.Feed.Wait(1s);
    preLogin.Feed.Feed(Cmd(C::M_NUL, "SYS chatty"));
  }
  EXPECT_EQ(preLogin.Core.End(), TQLBinkPEnd::TimedOut);
  EXPECT_EQ(preLogin.Core.EndText(), "Handshake time-out: no answer in 30 s") << "the pre-login limit holds";

  Caller drip("secret", options);
  drip.Login();
  drip.Hub(Cmd(C::M_FILE, "big 100000 0 0"));
  for (int n = 0; n < 100 && !drip.Core.Finished(); ++n) {
    drip.Feed.Wait(60s);
    drip.Hub(EncodeBinkPData("x"));
  }
  EXPECT_EQ(drip.Core.End(), TQLBinkPEnd::TimedOut);
  EXPECT_EQ(drip.Core.EndText(), "Session limit: ended after 10 min");
  EXPECT_EQ(FramesStarting(drip.Sent, "M_ERR"), V{"M_ERR Session limit: ended after 10 min"}) << "the remote is told";
  // A byte arrives after each of the first nine minutes; the tenth minute reaches the limit first,
  // so nine bytes are kept.
  EXPECT_EQ(drip.Files.Bytes("/in/big.100000.0.part").size(), 9u) << "what arrived is kept";
}

// Small files are held unacknowledged until the hold time passes or the remote ends its batch;
// then all parts are synced in one call, moved to their names and acknowledged together.
TEST(BinkP, SmallFilesAreAcknowledgedInGroupsOnlyOnceOnTheDisk) {
  auto threeFiles = [] {
    std::string bytes;
    for (const char* name : {"a", "b", "c"}) bytes += Cmd(C::M_FILE, std::string(name) + " 3 0 0") + EncodeBinkPData("abc");
    return bytes;
  };
  struct Case {
    const char* what;
    std::function<void(Caller&)> then;
  } const cases[] = {
      {"the hold time passes", [](Caller& c) { c.Feed.Wait(TQLBinkP::HoldTime); }},
      {"the remote ends its batch", [](Caller& c) { c.Hub(Cmd(C::M_EOB)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Caller caller;
    caller.Login();
    caller.Hub(threeFiles());
    EXPECT_TRUE(FramesStarting(caller.Sent, "M_GOT").empty()) << "held";
    EXPECT_TRUE(caller.Files.Syncs.empty());
    c.then(caller);
    caller.Take();
    EXPECT_EQ(FramesStarting(caller.Sent, "M_GOT"), (V{"M_GOT a 3 0", "M_GOT b 3 0", "M_GOT c 3 0"}));
    EXPECT_EQ(caller.Files.Syncs, (std::vector<V>{{"/in/a.3.0.part", "/in/b.3.0.part", "/in/c.3.0.part"}}));
    EXPECT_TRUE(caller.Files.MovedUnsynced.empty());
    EXPECT_EQ(caller.Files.Paths(), (std::set<std::string>{"/in/a", "/in/b", "/in/c"}));
  }

  // A big file goes at once, with what was held before it.
  Caller big;
  big.Login();
  // A file of HoldBytes goes out at once, taking the held "a" with it, so two M_GOT frames are
  // sent.
  const std::string bytes(TQLBinkP::HoldBytes, 'x');
  big.Hub(Cmd(C::M_FILE, "a 3 0 0") + EncodeBinkPData("abc") + Cmd(C::M_FILE, "big " + std::to_string(bytes.size()) + " 0 0"));
  // The big file is fed in frames of at most BinkPMaxFrame bytes.
  for (size_t at = 0; at < bytes.size(); at += BinkPMaxFrame) big.Hub(EncodeBinkPData(bytes.substr(at, BinkPMaxFrame)));
  EXPECT_EQ(FramesStarting(big.Sent, "M_GOT").size(), 2u);

  // A session that breaks acknowledges nothing held and names nothing:
  // the remote offers the files again and they come from their parts.
  Caller broken;
  broken.Login();
  broken.Hub(threeFiles());
  broken.Feed.Close();
  EXPECT_TRUE(FramesStarting(broken.Sent, "M_GOT").empty());
  EXPECT_EQ(broken.Files.Paths(), (std::set<std::string>{"/in/a.3.0.part", "/in/b.3.0.part", "/in/c.3.0.part"}));

  // Bytes that cannot be put on the disk are not acknowledged.
  Caller unsynced;
  unsynced.Login();
  // Once syncing fails, none of the three is acknowledged and each gets an M_SKIP, so the sender
  // keeps its copy.
  unsynced.Files.FailSync();
  unsynced.Hub(threeFiles() + Cmd(C::M_EOB));
  EXPECT_TRUE(FramesStarting(unsynced.Sent, "M_GOT").empty());
  EXPECT_EQ(FramesStarting(unsynced.Sent, "M_SKIP").size(), 3u);
}

TEST(BinkP, AFileThatCannotBeKeptIsSkippedSoTheSenderKeepsIt) {
  Caller unnamed;
  unnamed.Login();
  // When the part cannot be renamed to its final name, the file is skipped and its part stays with
  // its three bytes.
  unnamed.Files.FailRename("/in/a.pkt.3.0.part");
  unnamed.Hub(Cmd(C::M_FILE, "a.pkt 3 0 0") + EncodeBinkPData("abc"));
  unnamed.Feed.Wait(TQLBinkP::HoldTime);
  unnamed.Take();
  EXPECT_EQ(FramesStarting(unnamed.Sent, "M_SKIP"), V{"M_SKIP a.pkt 3 0"});
  EXPECT_TRUE(FramesStarting(unnamed.Sent, "M_GOT").empty()) << "never acknowledged without its final name";
  EXPECT_EQ(unnamed.Files.Bytes("/in/a.pkt.3.0.part"), "abc");

  Caller limited;
  // A receive limit of 1000 in the first field makes a 1001-byte offer too big; it is skipped
  // before anything is written, even when marked GZ.
  limited.Core.SetRxLimits({1000, 0, 0});
  limited.Login();
  limited.Hub(Cmd(C::M_FILE, "huge.pkt 1001 0 0 GZ"));
  EXPECT_EQ(FramesStarting(limited.Sent, "M_SKIP"), V{"M_SKIP huge.pkt 1001 0"});
  EXPECT_TRUE(limited.Files.Paths().empty()) << "nothing written";
  EXPECT_EQ(limited.Owner.Starting("FSError"), V{"FSError qlfeTooBig"});
}

// On a real disk an existing a.pkt keeps its bytes, the new one lands as a_1.pkt, the part is
// gone, and a rename onto an existing file fails.
TEST(BinkP, OnDiskACompletedPartNeverReplacesAFile) {
  TTempDir dir;
  TQLDiskFiles files;
  const std::string in = dir.Path().string() + "/";
  std::ofstream(in + "a.pkt") << "old";
  TBinkPRecording owner;
  TQLBinkP core{TQLBinkPRole::Caller, files, owner};
  core.SetIdentity({"Point", "Sysop", "Here", "Test/1", {"2:5020/1042.7"}});
  core.SetCalled("2:5020/1042", "");
  core.SetDestinationPath(in);
  TFakeClock clock;
  TScriptedFeed feed{core, clock};
  feed.Start();
  feed.Feed(HubHello("") + Cmd(C::M_OK, "non-secure") + Cmd(C::M_FILE, "a.pkt 3 1700000000 0") +
            EncodeBinkPData("new") + Cmd(C::M_EOB));
  std::ifstream old(in + "a.pkt"), received(in + "a_1.pkt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(received), {}), "new");
  EXPECT_FALSE(std::filesystem::exists(in + "a.pkt.3.1700000000.part"));
  EXPECT_FALSE(files.Rename(in + "a_1.pkt", in + "a.pkt"));
}

}  // namespace
