/*
 * Runs one EMSI session as a clock-driven state machine with no I/O of its own. The owner feeds
 * received bytes to Receive, calls Tick at the time Deadline gives and Closed on hang-up, and
 * sends what TakeOutput returns. TState parses handshake packets out of its input buffer and
 * exchanges and acknowledges EMSI_DAT packets, with retries and timeouts. It then checks addresses
 * and passwords, starts up to two ZModem or Hydra batches and routes every later call to the
 * running one. Fail records an ending and reports it through Events.Error.
 */
#include "comm/Emsi.h"

#include <algorithm>
#include <utility>

#include "comm/Hydra.h"
#include "comm/Secrets.h"
#include "comm/ZModem.h"
#include "core/FidoAddr.h"
#include "core/TextHelpers.h"

namespace {

// Every handshake packet starts with these seven bytes; Scan searches the input for them.
constexpr std::string_view Lead = "**EMSI_";
constexpr size_t PacketNameSize = 10;  // "**EMSI_" and the three letters
// Fixed control packets, each ending in a carriage return.
const std::string Request = "**EMSI_REQA77E\r";
const std::string Inquiry = "**EMSI_INQC816\r";
const std::string Ack = "**EMSI_ACKA490\r";
const std::string Nak = "**EMSI_NAKEEC3\r";
const std::string BadPassword = "BAD_PASSWORD";

std::string Seconds(std::chrono::seconds limit) { return std::to_string(limit.count()) + " s"; }

std::string_view CompatibilityCode(TEmsiProtocol protocol) {
  switch (protocol) {
    case TEmsiProtocol::Hydra:
      return "HYD";
    case TEmsiProtocol::ZedZap:
      return "ZAP";
    case TEmsiProtocol::ZModem:
      return "ZMO";
    case TEmsiProtocol::None:
      break;
  }
  return "NCP";
}

// How a batch of ZModem or Hydra (their ends have the same names) ends
// the session.
template <class TEnd>
TQLEmsiEnd EndOf(TEnd end) {
  switch (end) {
    case TEnd::Running:
      return TQLEmsiEnd::Running;
    case TEnd::Completed:
      return TQLEmsiEnd::Completed;
    case TEnd::Aborted:
      return TQLEmsiEnd::Aborted;
    case TEnd::TimedOut:
    case TEnd::Cancelled:
    case TEnd::Failed:
      break;
  }
  return TQLEmsiEnd::ProtocolError;
}

// The remote's EMSI_DAT within bounds: its first addresses and codes, its
// texts and each item cut; how many addresses were left out.
int64_t Bounded(TEmsiData& data) {
  // Every text field is cut to MaxRemoteTextBytes; shorter ones are left as they are.
  for (std::string* field : {&data.MailerCode, &data.MailerName, &data.MailerVersion, &data.MailerSerial,
                             &data.SystemName, &data.Location, &data.Sysop, &data.Phone, &data.Speed, &data.Flags}) {
    field->resize(std::min(field->size(), MaxRemoteTextBytes));
  }
  KeepFirst(data.LinkCodes, MaxRemoteAddresses);
  KeepFirst(data.Compatibility, MaxRemoteAddresses);
  // Only the address cut is returned, for InputCut; codes dropped past the limit are not counted.
  const int64_t cut = KeepFirst(data.Addresses, MaxRemoteAddresses);
  for (std::vector<std::string>* list : {&data.Addresses, &data.LinkCodes, &data.Compatibility}) {
    for (std::string& item : *list) item.resize(std::min(item.size(), MaxRemoteTextBytes));
  }
  return cut;
}

}  // namespace

// The whole session: the handshake's progress on both directions, then
// the batches of the chosen protocol.
struct TQLEmsi::TState {
  TQLEmsiRole Role;
  TQLFileSystem& Files;
  TQLEmsiEvents& Events;
  TEmsiData Own;
  TQLEmsiOptions Options;
  std::string DestinationPath;
  std::string CalledAddress, Password;
  const TQLSessionPasswords* Passwords = nullptr;
  std::vector<std::unique_ptr<TQLSecret>> Secrets;
  std::string PartKey;
  TQLRxLimits RxLimits;

  TQLEmsiEnd End = TQLEmsiEnd::Running;
  std::string EndText;
  std::string Output;
  TQLTime Started{};

  // The handshake. Received bytes wait in `In` until a whole packet is
  // there; what follows the last packet belongs to the protocol.
  std::string In;
  bool HeardEmsi = false;
  bool HeardAnything = false;  // a byte came from the remote
  bool WaitingRequest = false;  // caller: EMSI_REQ not yet seen
  TQLTime NextPrompt{};         // EMSI_REQ (answerer) or EMSI_INQ (caller) again
  std::string OwnPacket;
  int OwnSends = 0;
  bool OwnAcked = false;
  TQLTime AckDue{};
  bool RemoteAccepted = false;
  bool RemoteDatSeen = false;  // a damaged or late one counts
  bool ReceivingReported = false;
  int Naks = 0;
  TQLTime RemoteDue{};
  std::vector<std::string> RemoteAddresses;
  bool Secure = false;
  TEmsiProtocol Protocol = TEmsiProtocol::None;

  // The protocol: the batch running and how many have started.
  std::unique_ptr<TQLZModem> ZModem;
  std::unique_ptr<TQLHydra> Hydra;
  int Batches = 0;

  TState(TQLEmsiRole role, TQLFileSystem& files, TQLEmsiEvents& events) : Role(role), Files(files), Events(events) {}

  // The handshake lasts until the first batch starts or the session ends.
  bool Handshaking() const { return End == TQLEmsiEnd::Running && Batches == 0; }
  // Hydra is chosen when both exist; null before the first batch.
  TQLProtocol* Batch() const { return Hydra ? static_cast<TQLProtocol*>(Hydra.get()) : ZModem.get(); }
  TQLEmsiEnd BatchEnd() const { return Hydra ? EndOf(Hydra->End()) : EndOf(ZModem->End()); }
  const std::string& BatchEndText() const { return Hydra ? Hydra->EndText() : ZModem->EndText(); }

  void Start(TQLTime now) {
    Started = now;
    // The caller stays quiet and waits for EMSI_REQ, prompting with EMSI_INQ each RetryInterval
    // from Tick; the answerer speaks first.
    if (Role == TQLEmsiRole::Caller) {
      WaitingRequest = true;
      NextPrompt = now + Options.RetryInterval;
      return;
    }
    Output += Request;
    NextPrompt = now + Options.RequestInterval;
  }

  // Once the protocol runs, a call goes to its batch: true when it went
  // there or the session has ended.
  template <class TCall>
  bool Forwarded(TQLTime now, const TCall& call) {
    // After the end, every call is swallowed, so nothing reaches a finished batch.
    if (End != TQLEmsiEnd::Running) return true;
    if (Handshaking()) return false;
    call(*Batch());
    Advance(now);
    return true;
  }

  void Receive(std::string_view bytes, TQLTime now) {
    if (Forwarded(now, [&](TQLProtocol& batch) { batch.Receive(bytes, now); })) return;
    // Used only for the first-byte timeout; an empty feed does not count.
    HeardAnything = HeardAnything || !bytes.empty();
    In.append(bytes);
    Scan(now);
  }

  // Takes every whole packet from `In`; the protocol gets what follows
  // the packet that completed the handshake.
  void Scan(TQLTime now) {
    while (Handshaking()) {
      const size_t at = In.find(Lead);
      if (at == std::string::npos) {
        // Keeps the last six bytes (one fewer than the lead), so a lead split across two chunks is
        // still found. Example: an In ending in "**EMSI" keeps those six bytes.
        In.erase(0, In.size() - std::min(In.size(), Lead.size() - 1));
        return;
      }
      In.erase(0, at);
      // The three-letter name has not fully arrived; wait for more bytes.
      if (In.size() < PacketNameSize) return;
      const std::string name = In.substr(Lead.size(), 3);
      if (name == "DAT") {
        // An incomplete EMSI_DAT stays at the front of In until more bytes come or Tick's retry
        // drops it.
        if (!RemoteDat(now)) return;
        continue;
      }
      size_t used = PacketNameSize;
      while (used < In.size() && used < PacketNameSize + 4 && HexDigitValue(In[used]) >= 0) ++used;
      if (used < In.size() && In[used] == '\r') ++used;
      In.erase(0, used);
      Packet(name, now);
    }
    // Bytes left after the packet that completed the handshake belong to the remote's protocol and
    // go to the new batch.
    if (End != TQLEmsiEnd::Running || In.empty()) return;
    std::string rest = std::exchange(In, std::string());
    Batch()->Receive(rest, now);
    Advance(now);
  }

  void Packet(const std::string& name, TQLTime now) {
    HeardEmsi = true;
    Events.Debug("Received EMSI_" + name);
    // Only the caller reacts to REQ, and only the first time: it answers with INQ and its own
    // EMSI_DAT, then starts waiting for the remote's.
    if (name == "REQ" && WaitingRequest) {
      WaitingRequest = false;
      Output += Inquiry;
      SendOwn(now);
      RemoteDue = now + Options.RetryInterval;
    } else if (name == "INQ" && Role == TQLEmsiRole::Answerer && !RemoteAccepted) {
      Output += Request;
    } else if (name == "ACK" && OwnSends > 0 && !OwnAcked) {
      OwnAcked = true;
      Events.HandshakeStep(TQLEmsiStep::Sent);
      Rendezvous(now);
    } else if (name == "NAK" && OwnSends > 0 && !OwnAcked) {
      ResendOwn(now);
    }
  }

  // A remote EMSI_DAT at the front of `In`; false while it is incomplete.
  bool RemoteDat(TQLTime now) {
    // Set even for a damaged packet, so the answerer stops prompting with REQ and starts the
    // missing-EMSI_DAT timer.
    HeardEmsi = RemoteDatSeen = true;
    if (!ReceivingReported) Events.HandshakeStep(TQLEmsiStep::Receiving);
    ReceivingReported = true;
    TEmsiData data;
    size_t used = 0;
    std::string reason;
    const std::string_view body = std::string_view(In).substr(PacketNameSize);
    switch (ReadEmsiDat(body, data, used, reason)) {
      case TEmsiDatCheck::Incomplete:
        return false;
      case TEmsiDatCheck::Bad:
        // Only the packet name is dropped, so Scan looks for the next lead inside the damaged
        // body.
        In.erase(0, PacketNameSize);
        Events.HandshakeStep(TQLEmsiStep::BadData);
        Events.Debug(reason);
        Rejected(reason, now);
        return true;
      case TEmsiDatCheck::Good:
        break;
    }
    // A body byte-for-byte equal to our own EMSI_DAT body is treated as an echo and rejected.
    const bool echo = OwnSends > 0 && body.substr(0, used) == std::string_view(OwnPacket).substr(PacketNameSize);
    In.erase(0, PacketNameSize + used);
    if (echo) {
      Events.HandshakeStep(TQLEmsiStep::Echo);
      Rejected("EMSI_DAT is an echo of our own", now);
      return true;
    }
    // A repeat after acceptance is acknowledged again without being processed.
    if (RemoteAccepted) {
      Output += Ack;
      return true;
    }
    Accept(std::move(data), now);
    return true;
  }

  // A damaged, echoed or missing EMSI_DAT: asked for again, a bounded
  // number of times.
  void Rejected(const std::string& why, TQLTime now) {
    ReceivingReported = false;
    // Example: with Retries at 3, the fourth rejection ends the handshake instead of sending
    // another NAK.
    if (++Naks > Options.Retries) {
      Events.HandshakeStep(TQLEmsiStep::TooManyRetries);
      return Fail(TQLEmsiEnd::HandshakeFailed, "No good EMSI_DAT from the remote after " +
                                                   std::to_string(Options.Retries) + " retries (" + why + ")");
    }
    Events.HandshakeStep(TQLEmsiStep::Retry);
    Output += Nak;
    RemoteDue = now + Options.RetryInterval;
  }

  void Accept(TEmsiData data, TQLTime now) {
    RemoteAccepted = true;
    // The password is taken out before the data is bounded, logged or passed to RemoteData.
    const std::string given = std::exchange(data.Password, std::string());
    if (const int64_t cut = Bounded(data)) Events.InputCut(TQLCut::Addresses, cut);
    for (const std::string& text : data.Addresses) {
      TFidoAddr address;
      if (!StrToAddr(text, address)) {
        Events.Debug("Not an address in EMSI_DAT: " + text);
        continue;
      }
      std::string normal = AddrToStr(address);
      // Addresses are compared in normalized form, so two spellings of one address are kept once.
      if (std::find(RemoteAddresses.begin(), RemoteAddresses.end(), normal) == RemoteAddresses.end()) {
        RemoteAddresses.push_back(std::move(normal));
      }
    }
    Events.Debug("Remote EMSI_DAT " + EmsiDatLogText(data));
    Events.RemoteData(data);
    if (Role == TQLEmsiRole::Caller) return CallerAccepts(data, given, now);
    AnswererAccepts(data, given, now);
  }

  // The answerer's word on our password comes in its EMSI_DAT: an
  // answerer that refuses it says BAD_PASSWORD there and hangs up.
  void CallerAccepts(const TEmsiData& data, const std::string& answer, TQLTime now) {
    TFidoAddr called;
    const bool parsed = StrToAddr(CalledAddress, called);
    // An address that does not parse fails in the same way as one the remote does not list.
    if (!parsed || std::find(RemoteAddresses.begin(), RemoteAddresses.end(), AddrToStr(called)) == RemoteAddresses.end()) {
      return Fail(TQLEmsiEnd::Refused, "The remote does not present the called address " + CalledAddress);
    }
    if (answer == BadPassword) return Fail(TQLEmsiEnd::Refused, "The remote refused our password");
    // The caller already sent its EMSI_DAT on EMSI_REQ, so here it only acknowledges.
    Output += Ack + Ack;
    Events.HandshakeStep(TQLEmsiStep::Received);
    Protocol = ChooseEmsiProtocol(data.Compatibility, Options.ZedZap, Options.Hydra);
    if (ProtocolAgreed()) Rendezvous(now);
  }

  void AnswererAccepts(const TEmsiData& data, const std::string& given, TQLTime now) {
    bool configured = false;
    std::string wrong;
    for (const std::string& address : RemoteAddresses) {
      // Addresses without a configured password, or with an empty one, neither protect the session
      // nor fail it.
      const std::optional<std::string> password = Passwords ? Passwords->PasswordFor(address) : std::nullopt;
      if (!password || password->empty()) continue;
      Secrets.push_back(std::make_unique<TQLSecret>(*password));
      // Every configured password must match the one given; the first address that does not is
      // named in the refusal.
      if (!SameSecret(*password, given) && wrong.empty()) wrong = address;
      configured = true;
    }
    if (!wrong.empty()) return Refuse("Bad password from " + wrong, now);
    if (!configured && !Options.AllowUnprotected) {
      const std::string who = RemoteAddresses.empty() ? std::string("the caller") : RemoteAddresses.front();
      return Refuse("No password is configured for " + who + ": sessions without a password are refused", now);
    }
    if (Passwords) {
      // Admit may still refuse the set of addresses; this refusal sends no BAD_PASSWORD packet.
      if (std::string refusal = Passwords->Admit(RemoteAddresses, configured); !refusal.empty())
        return Fail(TQLEmsiEnd::Refused, std::move(refusal));
    }
    Secure = configured;
    // Our EMSI_DAT repeats the given password only when one is configured; otherwise it carries
    // none.
    Password = configured ? given : std::string();
    Output += Ack + Ack;
    Events.HandshakeStep(TQLEmsiStep::Received);
    Protocol = ChooseEmsiProtocol(data.Compatibility, Options.ZedZap, Options.Hydra);
    // The answerer sends its EMSI_DAT only now, so that it can carry the chosen protocol.
    SendOwn(now);
    if (ProtocolAgreed()) Rendezvous(now);
  }

  // The caller learns why: its EMSI_DAT is acknowledged and answered
  // with BAD_PASSWORD in ours, offering no protocol, as FidoNet mailers
  // say it; then the session ends with nothing moved.
  void Refuse(std::string why, TQLTime now) {
    Output += Ack + Ack;
    // Our EMSI_DAT then carries BAD_PASSWORD as its password and NCP as its protocol.
    Password = BadPassword;
    Protocol = TEmsiProtocol::None;
    SendOwn(now);
    Fail(TQLEmsiEnd::Refused, std::move(why));
  }

  // Told to the owner; without one in common the session ends (the
  // answerer's EMSI_DAT has said NCP).
  bool ProtocolAgreed() {
    if (Protocol == TEmsiProtocol::None) {
      Fail(TQLEmsiEnd::NoProtocol, "No protocol in common with the remote");
      return false;
    }
    Events.ProtocolChosen(Protocol);
    return true;
  }

  // Our EMSI_DAT: the caller offers every protocol it may use, the
  // answerer names the one it chose (NCP: none).
  void SendOwn(TQLTime now) {
    TEmsiData data = Own;
    data.Password = Password;
    // Own data without link codes gets a default pair.
    if (data.LinkCodes.empty()) data.LinkCodes = {"8N1", "PUA"};
    if (Role == TQLEmsiRole::Caller) {
      data.Compatibility = EmsiCompatibility(Options.ZedZap, Options.Hydra);
    } else {
      data.Compatibility = {std::string(CompatibilityCode(Protocol))};
    }
    OwnPacket = EmsiDatPacket(data);
    Events.Debug("Own EMSI_DAT " + EmsiDatLogText(data));
    Events.HandshakeStep(TQLEmsiStep::Sending);
    // A fresh send restarts the count that ResendOwn checks.
    OwnSends = 1;
    Output += OwnPacket;
    AckDue = now + Options.RetryInterval;
  }

  void ResendOwn(TQLTime now) {
    // Example: with Retries at 3, the packet goes out three times; the next NAK or ACK timeout
    // ends the handshake.
    if (OwnSends >= Options.Retries) {
      Events.HandshakeStep(TQLEmsiStep::AckTimeout);
      return Fail(TQLEmsiEnd::HandshakeFailed,
                  "Our EMSI_DAT was not acknowledged, sent " + std::to_string(OwnSends) + " times");
    }
    ++OwnSends;
    Output += OwnPacket;
    AckDue = now + Options.RetryInterval;
  }

  void Rendezvous(TQLTime now) {
    // Needs both directions done, our EMSI_DAT acknowledged and the remote's accepted; whichever
    // comes last starts the batch.
    if (!OwnAcked || !RemoteAccepted || End != TQLEmsiEnd::Running) return;
    // The caller counts as secure once it has sent a password and the session was not refused; the
    // answerer set Secure on acceptance.
    Secure = Secure || (Role == TQLEmsiRole::Caller && !Password.empty());
    Events.HandshakeStep(TQLEmsiStep::Complete);
    StartBatch(now);
  }

  // ZModem and ZedZap: the caller sends first, then receives; the
  // answerer the other way round. Hydra: both send and receive in the
  // first batch; the second takes what the remote still has (answers to
  // requests), beginning with the bytes the first left.
  void StartBatch(TQLTime now) {
    ++Batches;
    // The previous batch's accepted files are handed to the next one; the first batch starts with
    // none.
    const TQLRxAccepted accepted = Batch() ? Batch()->RxAccepted() : TQLRxAccepted{};
    if (Protocol == TEmsiProtocol::Hydra) {
      // Bytes the first Hydra batch left over are fed to the second.
      const std::string unused = Hydra ? Hydra->TakeUnused() : std::string();
      Hydra = std::make_unique<TQLHydra>(Files, Events);
      Hydra->SetOriginator(Role == TQLEmsiRole::Caller);
      Hydra->SetSendFiles(Batches == 1);
      Hydra->SetDestinationPath(DestinationPath);
      Hydra->SetPartKey(PartKey);
      Hydra->SetRxLimits(RxLimits, accepted);
      Hydra->Start(now);
      if (!unused.empty()) Hydra->Receive(unused, now);
      return;
    }
    // Caller: send in batch 1, receive in batch 2; the answerer does the reverse.
    const bool send = (Batches == 1) == (Role == TQLEmsiRole::Caller);
    ZModem = std::make_unique<TQLZModem>(send ? TQLZModemDirection::Send : TQLZModemDirection::Receive, Files, Events);
    TQLZModemOptions options;
    options.ZedZap = Protocol == TEmsiProtocol::ZedZap;
    ZModem->SetOptions(options);
    ZModem->SetDestinationPath(DestinationPath);
    ZModem->SetPartKey(PartKey);
    ZModem->SetRxLimits(RxLimits, accepted);
    ZModem->Start(now);
  }

  // After the batch moved: the next batch or the end.
  void Advance(TQLTime now) {
    // A loop, so that a batch already finished right after its Start is handled too.
    while (Batch()->Finished()) {
      Output += Batch()->TakeOutput();
      const TQLEmsiEnd end = BatchEnd();
      // A batch that does not complete ends the session with its own reason.
      if (end != TQLEmsiEnd::Completed) return Fail(end, BatchEndText());
      if (Batches == 2) {
        End = TQLEmsiEnd::Completed;
        return;
      }
      StartBatch(now);
    }
  }

  std::optional<TQLTime> LimitDue() const {
    // A zero or negative limit means there is none.
    if (Options.SessionLimit.count() <= 0) return std::nullopt;
    return Started + Options.SessionLimit;
  }

  // The session limit ends the session, a running batch cancelled first
  // so the remote stops too.
  void EndAtLimit() {
    if (Hydra && !Hydra->Finished()) Hydra->Cancel();
    if (ZModem && !ZModem->Finished()) ZModem->Cancel();
    Fail(TQLEmsiEnd::TimedOut, "Session limit: ended after " + std::to_string(Options.SessionLimit.count()) + " min");
  }

  void Tick(TQLTime now) {
    // The session limit is checked before anything else, also while a batch runs.
    if (End == TQLEmsiEnd::Running && LimitDue() && now >= *LimitDue()) return EndAtLimit();
    if (Forwarded(now, [&](TQLProtocol& batch) { batch.Tick(now); })) return;
    // The first-byte timeout runs only until any byte arrives.
    if (FirstByteDue() && now >= *FirstByteDue()) {
      Events.HandshakeStep(TQLEmsiStep::NoEmsi);
      return Fail(TQLEmsiEnd::HandshakeFailed, "Silent remote: nothing in " + Seconds(Options.FirstByteTimeout));
    }
    if (now >= Started + Options.HandshakeTimeout) {
      if (!HeardEmsi) {
        Events.HandshakeStep(TQLEmsiStep::NoEmsi);
        return Fail(TQLEmsiEnd::HandshakeFailed, "The remote does not speak EMSI: nothing in " +
                                                     Seconds(Options.HandshakeTimeout));
      }
      return Fail(TQLEmsiEnd::HandshakeFailed, "The EMSI handshake did not end in " + Seconds(Options.HandshakeTimeout));
    }
    // Example: an answerer repeats REQ every RequestInterval until an EMSI_DAT, even a bad one,
    // arrives.
    if (WaitingPrompt() && now >= NextPrompt) {
      Output += Role == TQLEmsiRole::Caller ? Inquiry : Request;
      NextPrompt = now + (Role == TQLEmsiRole::Caller ? Options.RetryInterval : Options.RequestInterval);
    }
    if (OwnSends > 0 && !OwnAcked && now >= AckDue) ResendOwn(now);
    if (End == TQLEmsiEnd::Running && WaitingRemoteDat() && now >= RemoteDue) {
      // An EMSI_DAT that never completed is dropped by its name, so Scan can look past it after
      // the rejection.
      if (In.starts_with("**EMSI_DAT")) In.erase(0, PacketNameSize);
      Rejected("no EMSI_DAT in " + Seconds(Options.RetryInterval), now);
      Scan(now);
    }
  }

  // The caller asks with EMSI_INQ until the remote says EMSI_REQ; the
  // answerer says EMSI_REQ until an EMSI_DAT comes.
  bool WaitingPrompt() const { return Role == TQLEmsiRole::Caller ? WaitingRequest : !RemoteDatSeen; }
  // An EMSI_DAT that was asked for and is late; the answerer's first one
  // is asked for by EMSI_REQ.
  bool WaitingRemoteDat() const {
    // The caller expects one once its own is sent; the answerer expects one once it has seen any.
    return !RemoteAccepted && (Role == TQLEmsiRole::Caller ? OwnSends > 0 : RemoteDatSeen);
  }

  std::optional<TQLTime> Deadline() const {
    if (End != TQLEmsiEnd::Running) return std::nullopt;
    // While a batch runs, its deadline counts instead of the handshake timers.
    std::optional<TQLTime> due = Handshaking() ? HandshakeDeadline() : Batch()->Deadline();
    // The session limit caps the result. Example: a batch due in 60 s with the limit due in 10 s
    // gives 10 s.
    if (const std::optional<TQLTime> limit = LimitDue()) due = due ? std::min(*due, *limit) : *limit;
    return due;
  }

  std::optional<TQLTime> FirstByteDue() const {
    if (HeardAnything || Options.FirstByteTimeout.count() <= 0) return std::nullopt;
    return Started + Options.FirstByteTimeout;
  }

  TQLTime HandshakeDeadline() const {
    TQLTime due = Started + Options.HandshakeTimeout;
    // The earliest of every timer now running.
    if (const std::optional<TQLTime> first = FirstByteDue()) due = std::min(due, *first);
    if (WaitingPrompt()) due = std::min(due, NextPrompt);
    if (OwnSends > 0 && !OwnAcked) due = std::min(due, AckDue);
    if (WaitingRemoteDat()) due = std::min(due, RemoteDue);
    return due;
  }

  void Closed(TQLTime now) {
    if (Forwarded(now, [&](TQLProtocol& batch) { batch.Closed(now); })) return;
    // A close before the batches start counts as an abort.
    Fail(TQLEmsiEnd::Aborted, "Connection closed during the EMSI handshake");
  }

  void Fail(TQLEmsiEnd why, std::string text) {
    End = why;
    EndText = std::move(text);
    Events.Error(EndText);
  }
};

TQLEmsi::TQLEmsi(TQLEmsiRole role, TQLFileSystem& files, TQLEmsiEvents& events)
    : state_(std::make_unique<TState>(role, files, events)) {}

TQLEmsi::~TQLEmsi() = default;

void TQLEmsi::SetOwnData(TEmsiData data) { state_->Own = std::move(data); }
void TQLEmsi::SetOptions(const TQLEmsiOptions& options) { state_->Options = options; }
void TQLEmsi::SetDestinationPath(std::string path) { state_->DestinationPath = std::move(path); }

void TQLEmsi::SetCalled(std::string address, std::string password) {
  state_->CalledAddress = std::move(address);
  state_->Password = std::move(password);
  // Older secrets are dropped whenever the called address and password are set.
  state_->Secrets.clear();
  if (!state_->Password.empty()) state_->Secrets.push_back(std::make_unique<TQLSecret>(state_->Password));
}

void TQLEmsi::SetPasswords(const TQLSessionPasswords* passwords) { state_->Passwords = passwords; }
void TQLEmsi::SetPartKey(std::string key) { state_->PartKey = std::move(key); }
void TQLEmsi::SetRxLimits(const TQLRxLimits& limits) { state_->RxLimits = limits; }

TQLEmsiEnd TQLEmsi::End() const { return state_->End; }
const std::string& TQLEmsi::EndText() const { return state_->EndText; }
const std::vector<std::string>& TQLEmsi::RemoteAddresses() const { return state_->RemoteAddresses; }
bool TQLEmsi::Secure() const { return state_->Secure; }
TEmsiProtocol TQLEmsi::Protocol() const { return state_->Protocol; }
// Empty before the first batch.
std::string TQLEmsi::RxPath() const { return state_->Batch() ? state_->Batch()->RxPath() : std::string(); }

void TQLEmsi::Start(TQLTime now) { state_->Start(now); }
void TQLEmsi::Receive(std::string_view bytes, TQLTime now) { state_->Receive(bytes, now); }
void TQLEmsi::Tick(TQLTime now) { state_->Tick(now); }
void TQLEmsi::Closed(TQLTime now) { state_->Closed(now); }
std::optional<TQLTime> TQLEmsi::Deadline() const { return state_->Deadline(); }

// Handshake bytes come before the batch's, keeping their order on the wire.
std::string TQLEmsi::TakeOutput() {
  std::string out = std::exchange(state_->Output, std::string());
  if (state_->Batch()) out += state_->Batch()->TakeOutput();
  return out;
}

bool TQLEmsi::Finished() const { return state_->End != TQLEmsiEnd::Running; }
