// The EMSI core on either side against a scripted remote: the handshake
// with its packets cut anywhere, bad, echoed, late and missing packets,
// the password and peer checks, the protocol choice, every wait bounded,
// and the protocol starting on the bytes that follow the handshake.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "comm/support/BinkPScript.h"
#include "comm/support/EmsiRecording.h"
#include "comm/support/FakeClock.h"
#include "comm/support/MemoryFiles.h"
#include "comm/support/ScriptedFeed.h"
#include "comm/ZModemFrames.h"

namespace {

using namespace std::chrono_literals;
using S = TQLEmsiStep;

// The four fixed EMSI packets as they appear on the line, each ending in a carriage return; the
// tests compare whole outputs against these strings.
const std::string Req = "**EMSI_REQA77E\r";
const std::string Inq = "**EMSI_INQC816\r";
const std::string Ack = "**EMSI_ACKA490\r";
const std::string Nak = "**EMSI_NAKEEC3\r";
// What a ZModem sender puts on the line to start: the text "rz" and a carriage return, then a hex
// ZRQINIT header at position 0.
const std::string ZRqInit = "rz\r" + ZHexHeader(TZHeader::At(TZType::ZRQINIT, 0));
// A ZModem receiver's ZRINIT announcing full duplex, overlapped I/O and 32-bit CRCs; a caller that
// chose ZedZap reacts to it by offering its first file.
const std::string ZRInit = ZHexHeader(TZHeader::Flags(TZType::ZRINIT, ZCanFdx | ZCanOvIO | ZCanFc32));

// Builds a remote's EMSI_DAT fields: only the addresses, password and protocol codes vary, while
// the link code and the mailer and system names stay fixed.
TEmsiData Data(std::vector<std::string> addresses, std::string password, std::vector<std::string> codes) {
  TEmsiData data;
  data.Addresses = std::move(addresses);
  data.Password = std::move(password);
  data.LinkCodes = {"8N1"};
  data.Compatibility = std::move(codes);
  data.MailerName = "Remote";
  data.MailerVersion = "1.0";
  data.SystemName = "Remote System";
  return data;
}

// The hub's EMSI_DAT as an answerer sends it: the chosen protocol only.
std::string HubDat(std::vector<std::string> codes = {"ZAP"}, std::vector<std::string> addresses = {"2:5020/1042"}) {
  // The password is left empty, so a caller that reads this packet sees no password coming back.
  return EmsiDatPacket(Data(std::move(addresses), "", std::move(codes)));
}

// One of our sides against a scripted remote.
struct Side {
  TFakeClock Clock;
  TQLMemoryFiles Files;
  TEmsiRecording Owner;
  TQLEmsi Core;
  // Declared after Core and Clock, so both are already constructed when the feed is built from
  // them.
  TScriptedFeed Feed{Core, Clock};
  TPasswordList Passwords;
  // Everything the core wrote since construction, added up by every Remote, Wait and Take call.
  std::string Sent;

  // The caller takes the point address and the answerer the node address, so each role presents
  // what the scripted remote expects. Tests fill Passwords after construction, and the answerer
  // tests show the core sees those entries.
  Side(TQLEmsiRole role, TQLEmsiOptions options = {}) : Core(role, Files, Owner) {
    Core.SetOptions(options);
    Core.SetDestinationPath("/in");
    TEmsiData own;
    own.Addresses = {role == TQLEmsiRole::Caller ? "2:5020/1042.7" : "2:5020/1042"};
    own.SystemName = "Our System";
    own.MailerName = "Harbinet";
    Core.SetOwnData(own);
    Core.SetPasswords(&Passwords);
  }
  // Feeds the remote's bytes, cut at the given chunk sizes, and returns only what the core sent in
  // reply to them.
  std::string Remote(const std::string& bytes, const std::vector<size_t>& sizes = {}) {
    Feed.Feed(bytes, sizes);
    return Take();
  }
  // Lets `by` pass on the fake clock and returns whatever the core sent because time ran on, such
  // as a repeated request or a retry.
  std::string Wait(std::chrono::milliseconds by) {
    Feed.Wait(by);
    return Take();
  }
  // Returns only the output produced since the last call and keeps a copy in Sent, so a test can
  // check one reply or the whole session.
  std::string Take() {
    std::string now = Feed.Sent();
    Sent += now;
    return now;
  }
  // Every text the owner got: events, errors and debug lines.
  std::string AllText() const {
    // Used to prove that no password reaches the end text, an event line or a debug line.
    std::string text = Core.EndText();
    for (const std::string& line : Owner.Lines) text += line + "\n";
    for (const std::string& line : Owner.Debugs) text += line + "\n";
    return text;
  }
};

// Starts at once because the caller needs no set-up after construction. Answerer tests call
// Feed.Start themselves, after they have configured passwords.
struct Caller : Side {
  explicit Caller(std::string password = "secret", TQLEmsiOptions options = {})
      : Side(TQLEmsiRole::Caller, options) {
    Core.SetCalled("2:5020/1042", std::move(password));
    Feed.Start();
  }
};

struct Answerer : Side {
  explicit Answerer(TQLEmsiOptions options = {}) : Side(TQLEmsiRole::Answerer, options) {}
};

TEST(Emsi, CallerHandshakeWhateverTheChunksThenZedZapStartsOnTheBytesThatFollow) {
  // Each entry lists the chunk sizes for the same byte stream, from no cutting at all to three
  // uneven cuts; the trace names the first size.
  const std::vector<std::vector<size_t>> cuts = {{}, {1}, {2, 5}, {9, 13, 4}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE("first chunk " + std::to_string(cut.empty() ? 0 : cut[0]));
    Caller caller;
    caller.Files.Put("/out/a.pkt", "packet");
    caller.Owner.ToSend = {"/out/a.pkt"};
    // Text in front and a REQ cut after "RE", with one asterisk too many, must not trigger
    // anything until its last bytes arrive.
    EXPECT_EQ(caller.Remote("Welcome to the hub\r\n***EMSI_RE", cut), "") << "nothing before the whole EMSI_REQ";
    const std::string dat = caller.Remote("QA77E\r", cut);
    ASSERT_TRUE(dat.starts_with(Inq + "**EMSI_DAT")) << dat;
    const std::vector<TEmsiData> ours = EmsiDatsIn(dat);
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].Password, "secret");
    EXPECT_EQ(ours[0].Addresses, std::vector<std::string>{"2:5020/1042.7"});
    // With default options all three protocols are offered, in this order.
    EXPECT_EQ(ours[0].Compatibility, (std::vector<std::string>{"HYD", "ZAP", "ZMO"}));

    // The hub acknowledges, sends its packet and, once ours is acknowledged,
    // its ZRINIT: all of it may come in any chunks.
    const std::string after = caller.Remote(Ack + Ack + HubDat() + ZRInit, cut);
    // The hub's EMSI_DAT is acknowledged twice before ZedZap takes over the bytes that follow it.
    EXPECT_TRUE(after.starts_with(Ack + Ack)) << after;
    EXPECT_NE(after.find("a.pkt"), std::string::npos) << "ZRINIT reached ZedZap, which offers the file at once";
    EXPECT_EQ(caller.Owner.Steps, (std::vector<S>{S::Sending, S::Sent, S::Receiving, S::Received, S::Complete}));
    ASSERT_EQ(caller.Owner.Remote.size(), 1u);
    EXPECT_EQ(caller.Owner.Remote[0].Password, "");
    EXPECT_EQ(caller.Core.RemoteAddresses(), std::vector<std::string>{"2:5020/1042"});
    EXPECT_EQ(caller.Core.Protocol(), TEmsiProtocol::ZedZap);
    EXPECT_TRUE(caller.Core.Secure());
    // The handshake is complete, but the session is not finished, because ZedZap is now running.
    EXPECT_FALSE(caller.Core.Finished());
    EXPECT_EQ(caller.Owner.Lines.front(), "RemoteData") << "the remote's addresses before any file moves";
  }
}

TEST(Emsi, AnswererAsksTakesTheCallerThenAnswersWithTheChosenProtocolOnly) {
  Answerer hub;
  hub.Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
  hub.Feed.Start();
  EXPECT_EQ(hub.Take(), Req);
  // With eight seconds of silence, the answerer sends EMSI_REQ again; an INQ from the caller is
  // answered with a REQ as well.
  EXPECT_EQ(hub.Wait(8s), Req) << "said again while the caller is silent";
  EXPECT_EQ(hub.Remote(Inq), Req);
  const std::string dat = EmsiDatPacket(Data({"2:5020/1042.7@fidonet", "2:5020/1042.7", "2:5020/1042.8"}, "secret",
                                             {"HYD", "ZAP", "ZMO"}));
  // The caller's packet arrives cut after its first byte.
  const std::string answer = hub.Remote(dat, {1});
  ASSERT_TRUE(answer.starts_with(Ack + Ack + "**EMSI_DAT")) << answer;
  const std::vector<TEmsiData> ours = EmsiDatsIn(answer);
  ASSERT_EQ(ours.size(), 1u);
  // Although the caller offered HYD, ZAP and ZMO, the answerer lists just the one it chose.
  EXPECT_EQ(ours[0].Compatibility, std::vector<std::string>{"HYD"});
  EXPECT_EQ(ours[0].Password, "secret") << "the password it accepted";
  // The address with the "@fidonet" domain is counted as the same address as the plain one, so it
  // appears once.
  EXPECT_EQ(hub.Core.RemoteAddresses(), (std::vector<std::string>{"2:5020/1042.7", "2:5020/1042.8"}))
      << "the same address twice is used once";
  EXPECT_EQ(hub.Owner.Remote.at(0).Addresses,
            (std::vector<std::string>{"2:5020/1042.7@fidonet", "2:5020/1042.7", "2:5020/1042.8"}))
      << "the owner sees them as written, so it can tell of the duplicate";
  EXPECT_TRUE(hub.Core.Secure());
  EXPECT_EQ(hub.Wait(8s), "") << "no EMSI_REQ once the caller spoke";
}

TEST(Emsi, TheRemotesEmsiDatIsBounded) {
  Answerer hub;
  hub.Passwords.Passwords = {{"2:5020/1042.7", "secret"}};
  hub.Feed.Start();
  std::vector<std::string> addresses = {"2:5020/1042.7"};
  // The caller's own address plus 6000 more makes 6001 in total, far over the bound; the system
  // name is also longer than the text bound.
  for (int n = 1; n <= 6000; ++n) addresses.push_back("2:1/" + std::to_string(n));
  TEmsiData data = Data(addresses, "secret", {"ZMO"});
  data.SystemName = std::string(3000, 's');
  hub.Remote(EmsiDatPacket(data));
  ASSERT_EQ(hub.Owner.Remote.size(), 1u);
  EXPECT_EQ(hub.Owner.Remote[0].Addresses.size(), MaxRemoteAddresses);
  EXPECT_EQ(hub.Owner.Remote[0].SystemName.size(), MaxRemoteTextBytes);
  EXPECT_EQ(hub.Core.RemoteAddresses().size(), MaxRemoteAddresses);
  // The report counts the dropped addresses: 6001 sent minus 5937 cut leaves the
  // MaxRemoteAddresses that were kept.
  EXPECT_EQ(hub.Owner.Starting("Cut"), std::vector<std::string>{"Cut addresses 5937"});
  // The first address, which has the configured password, is among those kept, so the session is
  // still protected.
  EXPECT_TRUE(hub.Core.Secure());
}

TEST(Emsi, TheSessionLimitEndsASessionThatStillMoves) {
  TQLEmsiOptions options;
  options.Hydra = false;
  options.AllowUnprotected = true;
  options.SessionLimit = std::chrono::minutes(10);
  Answerer hub(options);
  hub.Feed.Start();
  hub.Remote(EmsiDatPacket(Data({"2:5020/1042.7"}, "", {"ZMO"})));
  hub.Remote(Ack + Ack + ZRqInit);
  const auto header = [](TZType type, uint32_t at) { return ZBinaryHeader(TZHeader::At(type, at), true, {}); };
  // A ZFILE header asking to resume, a subpacket holding the name with its terminating NUL
  // followed by "100000 0", and a ZDATA header at offset 0 start a transfer of a 100000-byte file.
  hub.Remote(ZBinaryHeader(TZHeader::Flags(TZType::ZFILE, ZCResum), true, {}) +
             ZSubpacket(std::string("big", 4) + "100000 0", TZEnd::ZCRCW, true, {}) + header(TZType::ZDATA, 0));
  // Each round lets 3 s pass and sends one more byte, so the transfer keeps moving; 1000 rounds
  // would cover 3000 s, well past the 10-minute limit.
  for (uint32_t n = 0; n < 1000 && !hub.Core.Finished(); ++n) {
    hub.Wait(3s);
    hub.Remote(ZSubpacket("x", TZEnd::ZCRCG, true, {}));
  }
  EXPECT_EQ(hub.Core.End(), TQLEmsiEnd::TimedOut);
  EXPECT_EQ(hub.Core.EndText(), "Session limit: ended after 10 min");
  // Eight 0x18 bytes, the ZModem cancel, tell the remote that the session is over.
  EXPECT_NE(hub.Sent.find(std::string(8, '\x18')), std::string::npos) << "the remote is told by a cancel";
}

TEST(Emsi, AnswererStartsZModemReceivingOnTheAcknowledgement) {
  TQLEmsiOptions options;
  options.Hydra = false;
  options.AllowUnprotected = true;
  Answerer hub(options);
  hub.Feed.Start();
  hub.Take();
  hub.Remote(EmsiDatPacket(Data({"2:5020/1042.7"}, "", {"ZAP", "ZMO"})));
  // With Hydra switched off, ZAP is preferred over ZMO.
  EXPECT_EQ(EmsiDatsIn(hub.Sent).at(0).Compatibility, std::vector<std::string>{"ZAP"});
  // The ACKs and the ZRQINIT arrive cut after 20 bytes; the answerer still begins receiving with
  // ZModem and replies with ZRINIT.
  const std::string started = hub.Remote(Ack + Ack + ZRqInit, {20});
  EXPECT_NE(started.find(ZRInit), std::string::npos) << started;
  EXPECT_EQ(hub.Owner.Steps.back(), S::Complete);
  EXPECT_FALSE(hub.Core.Secure());
  EXPECT_EQ(hub.Owner.Starting("ProtocolChosen"), std::vector<std::string>{"ProtocolChosen 2"});
}

TEST(Emsi, AnswererAcceptsOnlyTheConfiguredPasswordOfEveryAddress) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> configured;
    std::string given;
    bool accepted, secure;
    bool allowUnprotected = false;
    // The default refusal text, used by every refused case except the one with no password
    // configured.
    std::string refusal = "Bad password from 2:5020/1042.";
  } cases[] = {
      {"right", {{"2:5020/1042.7", "secret"}}, "secret", true, true},
      {"wrong", {{"2:5020/1042.7", "secret"}}, "guess", false, false},
      {"longer", {{"2:5020/1042.7", "secret"}}, "secret1", false, false},
      {"none given", {{"2:5020/1042.7", "secret"}}, "", false, false},
      {"no password configured", {}, "whatever", false, false, false,
       "No password is configured for 2:5020/1042.7: sessions without a password are refused"},
      {"no password configured, allowed", {}, "whatever", true, false, true},
      {"conflicting AKAs", {{"2:5020/1042.7", "secret"}, {"2:5020/1042.8", "other"}}, "secret", false, false},
      {"AKAs agreeing", {{"2:5020/1042.7", "secret"}, {"2:5020/1042.8", "secret"}}, "secret", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQLEmsiOptions options;
    options.AllowUnprotected = c.allowUnprotected;
    Answerer hub(options);
    hub.Passwords.Passwords = c.configured;
    hub.Feed.Start();
    // Drops the opening EMSI_REQ so that answer holds only the reply to the packet.
    hub.Take();
    // The caller presents two addresses, so a password must be configured and match for every one
    // of them that has an entry.
    const std::string answer = hub.Remote(EmsiDatPacket(Data({"2:5020/1042.7", "2:5020/1042.8"}, c.given, {"ZMO"})));
    // Every caller is acknowledged; a refused one is told so in our
    // EMSI_DAT, which offers it no protocol.
    ASSERT_TRUE(answer.starts_with(Ack)) << answer;
    const TEmsiData reply = EmsiDatsIn(answer).at(0);
    EXPECT_EQ(hub.Core.Secure(), c.secure);
    if (c.accepted) {
      // An unprotected session accepted through AllowUnprotected echoes an empty password, not the
      // one the caller gave.
      EXPECT_EQ(reply.Password, c.secure ? c.given : "");
      EXPECT_FALSE(hub.Core.Finished());
      continue;
    }
    EXPECT_EQ(reply.Password, "BAD_PASSWORD");
    EXPECT_EQ(reply.Compatibility, std::vector<std::string>{"NCP"});
    EXPECT_TRUE(hub.Core.Finished());
    EXPECT_EQ(hub.Core.End(), TQLEmsiEnd::Refused);
    EXPECT_TRUE(hub.Core.EndText().starts_with(c.refusal)) << hub.Core.EndText();
    // Neither the configured passwords nor the one given may appear in any text the owner
    // received.
    for (const std::string& password : {std::string("secret"), std::string("other"), c.given}) {
      if (!password.empty()) EXPECT_EQ(hub.AllText().find(password), std::string::npos) << password;
    }
  }
}

TEST(Emsi, CallerEndsWhenTheCalledAddressIsMissingOrItsPasswordRefusedAndNeverLogsThePassword) {
  struct Case {
    const char* name;
    TEmsiData hub;
    std::string why;
  } cases[] = {
      {"another node", Data({"2:5020/9999", "2:5020/1042.1"}, "", {"ZAP"}),
       "The remote does not present the called address 2:5020/1042"},
      {"password refused", Data({"2:5020/1042"}, "BAD_PASSWORD", {"ZAP"}), "The remote refused our password"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller caller("Pa55w0rd");
    caller.Remote(Req);
    caller.Remote(Ack + EmsiDatPacket(c.hub));
    EXPECT_EQ(caller.Core.End(), TQLEmsiEnd::Refused);
    EXPECT_EQ(caller.Core.EndText(), c.why);
    // A packet that ends the session is never acknowledged.
    EXPECT_EQ(Occurrences(caller.Sent, Ack), 0u) << "the remote's packet is not acknowledged";
    EXPECT_EQ(Occurrences(caller.Sent, "Pa55w0rd"), 1u) << "only in our EMSI_DAT";
    EXPECT_EQ(caller.AllText().find("Pa55w0rd"), std::string::npos) << caller.AllText();
    EXPECT_FALSE(caller.Owner.Debugs.empty()) << "our packet was logged, masked";
    EXPECT_EQ(MaskSecrets("PW Pa55w0rd"), "PW ********") << "masked in the device log while the session lives";
  }
}

TEST(Emsi, BadAndEchoedPacketsAreAnsweredWithNakUntilTheRetriesRunOut) {
  std::string damaged = HubDat();
  // HubDat ends with its CRC and a carriage return, so size minus 3 falls inside the CRC digits.
  damaged[damaged.size() - 3] ^= 1;  // the CRC
  std::string shorter = HubDat();
  // "**EMSI_DAT" is 10 characters long, so positions 10 to 13 hold the hexadecimal length of the
  // fields.
  shorter.replace(10, 4, "0010");  // the length ends inside the fields
  std::string notHex = HubDat();
  notHex[11] = 'X';
  struct Case {
    const char* name;
    std::string bad;  // empty: our own packet echoed
    S step;
  } cases[] = {
      {"damaged CRC", damaged, S::BadData},
      {"length too short", shorter, S::BadData},
      {"length not hexadecimal", notHex, S::BadData},
      {"our own packet echoed", "", S::Echo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Caller caller;
    // For the echo case, the caller's own output after its INQ, which is its EMSI_DAT, is fed back
    // to it. For the other cases the comma operator sends REQ first and then uses the prepared bad
    // packet.
    const std::string bad = c.bad.empty() ? caller.Remote(Req).substr(Inq.size()) : (caller.Remote(Req), c.bad);
    caller.Remote(Ack);
    EXPECT_EQ(caller.Remote(bad), Nak);
    EXPECT_EQ(caller.Owner.Steps.back(), S::Retry);
    EXPECT_NE(std::find(caller.Owner.Steps.begin(), caller.Owner.Steps.end(), c.step), caller.Owner.Steps.end());
    EXPECT_TRUE(caller.Remote(HubDat()).starts_with(Ack + Ack)) << "a good one after a bad one is taken";
    EXPECT_EQ(caller.Owner.Steps.back(), S::Complete);

    Caller stubborn;
    stubborn.Remote(Req);
    stubborn.Remote(Ack);
    const TQLEmsiOptions options;
    // Each of the first Retries bad packets gets a NAK; the next one ends the handshake without
    // any reply.
    for (int i = 0; i < options.Retries; ++i) EXPECT_EQ(stubborn.Remote(bad), Nak) << i;
    EXPECT_EQ(stubborn.Remote(bad), "");
    EXPECT_EQ(stubborn.Core.End(), TQLEmsiEnd::HandshakeFailed);
    EXPECT_EQ(stubborn.Owner.Steps.back(), S::TooManyRetries);
  }
}

TEST(Emsi, AnEmsiDatThatNeverEndsIsAskedForAgainAfterTheWait) {
  Caller caller;
  caller.Remote(Req);
  caller.Remote(Ack);
  std::string endless = HubDat();
  // A length of 0FFF claims more bytes than the packet holds, so the parser keeps waiting for the
  // rest.
  endless.replace(10, 4, "0FFF");
  EXPECT_EQ(caller.Remote(endless), "");
  // After 20 s the incomplete packet is given up, a NAK asks for it again, and the next good
  // packet is parsed from its own start.
  EXPECT_EQ(caller.Wait(20s), Nak);
  EXPECT_TRUE(caller.Remote(HubDat()).starts_with(Ack + Ack)) << "the broken start is no longer waited on";
}

TEST(Emsi, OurPacketIsSentAgainOnNakAndOnTimeOutABoundedNumberOfTimes) {
  TQLEmsiOptions options;
  options.RetryInterval = 10s;
  options.Retries = 3;
  options.HandshakeTimeout = 600s;
  Caller caller("", options);
  caller.Remote(Req);
  // Sent once on REQ, once more on NAK, and once after the 10 s retry interval without an ACK; the
  // next missing ACK ends the handshake at three copies.
  EXPECT_EQ(Occurrences(caller.Sent, "**EMSI_DAT"), 1u);
  EXPECT_EQ(Occurrences(caller.Remote(Nak), "**EMSI_DAT"), 1u) << "a NAK asks for it again";
  EXPECT_EQ(Occurrences(caller.Wait(9s), "**EMSI_DAT"), 0u);
  EXPECT_EQ(Occurrences(caller.Wait(1s), "**EMSI_DAT"), 1u) << "and so does a missing ACK";
  caller.Wait(10s);
  EXPECT_EQ(caller.Core.End(), TQLEmsiEnd::HandshakeFailed);
  EXPECT_NE(std::find(caller.Owner.Steps.begin(), caller.Owner.Steps.end(), S::AckTimeout), caller.Owner.Steps.end());
  EXPECT_EQ(Occurrences(caller.Sent, "**EMSI_DAT"), 3u);
  EXPECT_EQ(Occurrences(caller.Sent, Nak), 1u) << "the remote's packet was asked for at its wait too";
}

TEST(Emsi, ASilentOrNonEmsiRemoteEndsTheSessionAtTheHandshakeTimeOut) {
  TQLEmsiOptions options;
  options.HandshakeTimeout = 30s;
  for (TQLEmsiRole role : {TQLEmsiRole::Caller, TQLEmsiRole::Answerer}) {
    Side side(role, options);
    side.Core.SetCalled("2:5020/1042", "");
    side.Feed.Start();
    side.Remote("login: ");
    side.Wait(29s);
    EXPECT_FALSE(side.Core.Finished());
    if (role == TQLEmsiRole::Caller) {
      EXPECT_EQ(side.Sent, Inq) << "asked once a retry interval";
    } else {
      // With the 8 s repeat, REQ goes out at 0, 8, 16 and 24 s, which is four times before the 30
      // s timeout.
      EXPECT_EQ(Occurrences(side.Sent, Req), 4u) << "at the start and every 8 s";
    }
    side.Wait(1s);
    EXPECT_EQ(side.Core.End(), TQLEmsiEnd::HandshakeFailed);
    EXPECT_EQ(side.Owner.Steps.back(), S::NoEmsi);
    EXPECT_EQ(side.Core.EndText(), "The remote does not speak EMSI: nothing in 30 s");
    // A finished session asks for no further ticks.
    EXPECT_EQ(side.Core.Deadline(), std::nullopt);
  }
  // A remote that sent REQ and then went silent counts as having spoken EMSI, so the end text
  // differs from the silent case.
  Caller caller("", options);
  caller.Remote(Req);
  caller.Wait(30s);
  EXPECT_EQ(caller.Core.End(), TQLEmsiEnd::HandshakeFailed) << "a remote that stops answering";
  EXPECT_EQ(caller.Core.EndText(), "The EMSI handshake did not end in 30 s");
}

TEST(Emsi, NoProtocolInCommonEndsBothSides) {
  TQLEmsiOptions zmodemOnly;
  zmodemOnly.ZedZap = zmodemOnly.Hydra = false;
  // Only ZMO is offered, and the hub's NCP reply leaves no protocol to choose.
  Caller caller("", zmodemOnly);
  caller.Remote(Req);
  EXPECT_EQ(EmsiDatsIn(caller.Sent).at(0).Compatibility, std::vector<std::string>{"ZMO"});
  caller.Remote(Ack + HubDat({"NCP"}));
  EXPECT_EQ(caller.Core.End(), TQLEmsiEnd::NoProtocol);

  TQLEmsiOptions noHydra;
  noHydra.Hydra = false;
  noHydra.AllowUnprotected = true;
  Answerer hub(noHydra);
  hub.Feed.Start();
  // The caller offers only HYD, which this answerer has disabled, so its reply offers NCP and the
  // session ends.
  const std::string answer = hub.Remote(EmsiDatPacket(Data({"2:5020/1042.7"}, "", {"HYD"})));
  EXPECT_EQ(EmsiDatsIn(answer).at(0).Compatibility, std::vector<std::string>{"NCP"});
  EXPECT_EQ(hub.Core.End(), TQLEmsiEnd::NoProtocol);
  EXPECT_EQ(hub.Core.EndText(), "No protocol in common with the remote");
}

TEST(Emsi, TheConnectionEndingEndsTheSessionAsAborted) {
  Caller handshake;
  handshake.Remote(Req);
  // The connection closes in the middle of the handshake.
  handshake.Feed.Close();
  EXPECT_EQ(handshake.Core.End(), TQLEmsiEnd::Aborted);

  Caller transfer;
  transfer.Remote(Req);
  transfer.Remote(Ack + HubDat());
  // The connection closes after the handshake, while ZedZap is running.
  transfer.Feed.Close();
  EXPECT_EQ(transfer.Core.End(), TQLEmsiEnd::Aborted);
  EXPECT_TRUE(transfer.Core.Finished());
}

}  // namespace
