/*
 * Runs one binkp session over a byte stream. The caller feeds received bytes to Receive, calls
 * Tick, reports the end of the connection to Closed, and asks Deadline when to call next; outgoing
 * frames leave through Send. The handshake steps through phase_ until Transfer begins. From then
 * on, sending (tx_) and receiving (rx_) run side by side. Received files are held and then
 * acknowledged in groups, while sent files wait in awaitingAck_ for the remote's M_GOT, M_SKIP or
 * M_GET. A batch closes when both sides have sent M_EOB and nothing is pending, and every ending
 * passes through Finish.
 */
#include "comm/BinkP.h"

#include <algorithm>

#include "comm/BinkPAuth.h"
#include "comm/BinkPCompress.h"
#include "core/FidoAddr.h"

namespace {

// A core with data to send asks for the next step at once.
constexpr std::chrono::nanoseconds Immediately{1};
// Bytes made in one step before received frames are looked at again; an
// offer counts as a small frame, so many small files share one step.
constexpr size_t BytesPerStep = 8 * BinkPMaxFrame;
// SendData also charges at least this much for each file, so an empty file costs as much of a step
// as an offer does. One step therefore holds at most BytesPerStep / 64 offers.
constexpr size_t OfferBytes = 64;
// Received data is written in pieces of this size (and at the file's end).
constexpr size_t WriteBytes = 1 << 17;
// Shown in the debug log in place of the argument of M_PWD, in both directions.
constexpr std::string_view Masked = "********";

// Compares parsed addresses when both texts parse, so that two spellings of one address still
// match. Otherwise it falls back to plain text equality.
bool SameAddress(std::string_view a, std::string_view b) {
  TFidoAddr x, y;
  if (StrToAddr(a, x) && StrToAddr(b, y)) return x == y;
  return a == b;
}

// For example, 30 seconds becomes "30 s".
std::string Seconds(std::chrono::seconds limit) { return std::to_string(limit.count()) + " s"; }

const std::string CramPrefix = "CRAM-MD5-";

}  // namespace

// The file system and the event sink are kept by reference, so both must outlive the session.
TQLBinkP::TQLBinkP(TQLBinkPRole role, TQLFileSystem& files, TQLBinkPEvents& events)
    : TQLProtocol(files, events), fileSystem_(files), owner_(events), role_(role) {}

TQLBinkP::~TQLBinkP() = default;

// Rebuilds secrets_ so that it holds only this password, which means repeated calls don't pile up
// entries. LookUpPasswords appends to the same list later.
void TQLBinkP::SetCalled(std::string address, std::string password) {
  calledAddress_ = std::move(address);
  password_ = std::move(password);
  secrets_.clear();
  secrets_.push_back(std::make_unique<TQLSecret>(password_));
}

// Only the answerer creates a challenge, so only its OPT line offers CRAM-MD5. All three clocks
// start at `now`, and our own information goes out before anything from the remote has been read.
void TQLBinkP::Start(TQLTime now) {
  now_ = started_ = lastActivity_ = now;
  ProtocolBegin();
  if (role_ == TQLBinkPRole::Answerer) ourChallenge_ = NewBinkPChallenge();
  SendOwnInformation();
}

// The OPT line is sent only when it carries at least one option. For example, challenge "abc" with
// NR enabled gives "OPT CRAM-MD5-abc NR". M_ADR goes out last, with the addresses joined by
// spaces.
void TQLBinkP::SendOwnInformation() {
  std::string options = "OPT";
  if (!ourChallenge_.empty()) options += " CRAM-MD5-" + ourChallenge_;
  if (options_.NonReliable) options += " NR";
  if (options_.Compression) options += " EXTCMD GZ";
  if (options != "OPT") SendCommand(TBinkPCommand::M_NUL, options);
  SendCommand(TBinkPCommand::M_NUL, "SYS " + identity_.SystemName);
  SendCommand(TBinkPCommand::M_NUL, "ZYZ " + identity_.SysopName);
  SendCommand(TBinkPCommand::M_NUL, "LOC " + identity_.Location);
  SendCommand(TBinkPCommand::M_NUL, "VER " + identity_.MailerVersion + " binkp/1.1");
  std::string addresses;
  for (const std::string& address : identity_.Addresses) addresses += (addresses.empty() ? "" : " ") + address;
  SendCommand(TBinkPCommand::M_ADR, addresses);
}

void TQLBinkP::SendCommand(TBinkPCommand command, std::string_view argument) {
  Send(EncodeBinkPCommand(command, argument));
  // Commands at or above M_FILE in the enum, except OK, EOB, ERR and BSY, mark the batch as having
  // moved something. CheckBatchEnd and Closed read that flag.
  if (command >= TBinkPCommand::M_FILE && command != TBinkPCommand::M_OK && command != TBinkPCommand::M_EOB &&
      command != TBinkPCommand::M_ERR && command != TBinkPCommand::M_BSY) {
    activity_ = true;
  }
  const int number = static_cast<int>(command);
  owner_.Debug("SEND " + BinkPCommandName(number) + " \"" +
               std::string(command == TBinkPCommand::M_PWD ? Masked : argument) + "\"");
}

// Ignored once the session has finished. An empty call doesn't count as hearing the remote. Frames
// are handled until none is complete or one of them ends the session, and Pump then sends whatever
// has become due.
void TQLBinkP::Receive(std::string_view bytes, TQLTime now) {
  if (Finished()) return;
  now_ = now;
  heardRemote_ = heardRemote_ || !bytes.empty();
  parser_.Feed(bytes);
  while (!Finished()) {
    bool malformed = false;
    std::optional<TBinkPFrame> frame = parser_.Next(malformed);
    if (malformed) return Fail(TQLBinkPEnd::ProtocolError, "Command frame without a command", true);
    if (!frame) break;
    Frame(*frame, now);
  }
  Pump(now);
}

// The limits are checked in this order: session limit, silent remote, handshake, then idle during
// transfer. A limit of 0 turns off only the first two. The first limit that is hit ends the
// session with M_ERR. For example, a start at 10:00 with a limit of 60 ends the session at 11:00.
void TQLBinkP::Tick(TQLTime now) {
  if (Finished()) return;
  now_ = now;
  if (options_.SessionLimit.count() > 0 && now >= started_ + options_.SessionLimit) {
    owner_.ProtocolError(TQLProtocolError::qlpeTimeOut);
    return Fail(TQLBinkPEnd::TimedOut,
                "Session limit: ended after " + std::to_string(options_.SessionLimit.count()) + " min", true);
  }
  const bool transfer = phase_ == TPhase::Transfer;
  if (!heardRemote_ && options_.FirstByteTimeout.count() > 0 && now >= started_ + options_.FirstByteTimeout) {
    owner_.ProtocolError(TQLProtocolError::qlpeTimeOut);
    return Fail(TQLBinkPEnd::TimedOut, "Silent remote: nothing in " + Seconds(options_.FirstByteTimeout), true);
  }
  if (!transfer && now >= started_ + options_.HandshakeTimeout) {
    owner_.ProtocolError(TQLProtocolError::qlpeTimeOut);
    return Fail(TQLBinkPEnd::TimedOut, "Handshake time-out: no answer in " + Seconds(options_.HandshakeTimeout), true);
  }
  if (transfer && now >= lastActivity_ + options_.IdleTimeout) {
    owner_.ProtocolError(TQLProtocolError::qlpeTimeOut);
    return Fail(TQLBinkPEnd::TimedOut, "Transfer time-out: nothing moved in " + Seconds(options_.IdleTimeout), true);
  }
  Pump(now);
}

void TQLBinkP::Closed(TQLTime now) {
  if (Finished()) return;
  now_ = now;
  // A closed connection counts as completion only after at least one finished batch, and only when
  // the current batch has moved nothing and nothing is being received, held, sent or waiting for
  // an acknowledgement or a resend.
  const bool quietBatch = phase_ == TPhase::Transfer && batches_ > 0 && !activity_ && rx_ == TRxState::WaitFile &&
                          rxHeld_.empty() &&
                          tx_ != TTxState::Data && tx_ != TTxState::WaitGet && awaitingAck_.empty() && resend_.empty();
  if (quietBatch) return Finish(TQLBinkPEnd::Completed);
  owner_.Notice(TQLNotice::Aborted);
  Fail(TQLBinkPEnd::Aborted, "Connection closed during the session", false);
}

// Tells the caller when Tick is next due. During the handshake that is the handshake limit. During
// transfer it is 1 ns from now while there is something to send, otherwise the hold expiry or the
// idle limit. The first-byte and session limits can pull it earlier: started at 0 with handshake
// 60 s, first byte 20 s and nothing heard gives 20 s.
std::optional<TQLTime> TQLBinkP::Deadline() const {
  if (Finished()) return std::nullopt;
  TQLTime due = lastActivity_ + options_.IdleTimeout;
  if (phase_ != TPhase::Transfer) due = started_ + options_.HandshakeTimeout;
  else if (TxReady() || tx_ == TTxState::Data) due = now_ + Immediately;
  else if (!rxHeld_.empty()) due = std::min(due, heldSince_ + HoldTime);
  if (!heardRemote_ && options_.FirstByteTimeout.count() > 0) due = std::min(due, started_ + options_.FirstByteTimeout);
  if (options_.SessionLimit.count() > 0) due = std::min(due, started_ + options_.SessionLimit);
  return due;
}

void TQLBinkP::Frame(const TBinkPFrame& frame, TQLTime now) {
  if (!frame.IsCommand) {
    if (phase_ != TPhase::Transfer) return Fail(TQLBinkPEnd::ProtocolError, "Unexpected data frame during init", true);
    return Data(frame.Body, now);
  }
  const int number = frame.Number();
  const std::string_view argument = frame.Argument();
  // M_NUL is logged by RemoteText only after truncation.
  if (number == static_cast<int>(TBinkPCommand::M_NUL)) return RemoteText(argument);
  owner_.Debug("RECV " + BinkPCommandName(number) + " \"" +
               std::string(number == static_cast<int>(TBinkPCommand::M_PWD) ? Masked : argument) + "\"");
  // Commands numbered above M_SKIP are logged and then ignored.
  if (number > static_cast<int>(TBinkPCommand::M_SKIP)) return;
  const auto command = static_cast<TBinkPCommand>(number);
  // M_ERR and M_BSY end the session in any phase, without an M_ERR sent back. For M_BSY, the
  // remote's reason is kept as the end text.
  switch (command) {
    case TBinkPCommand::M_ERR:
      return Fail(TQLBinkPEnd::Refused, std::string(argument), false);
    case TBinkPCommand::M_BSY:
      endText_ = "Remote busy: " + std::string(argument);
      return Finish(TQLBinkPEnd::Refused);
    default:
      break;
  }
  if (phase_ == TPhase::Transfer) return TransferFrame(command, argument, now);
  HandshakeFrame(command, argument, now);
}

void TQLBinkP::RemoteText(std::string_view text) {
  // Every M_NUL is counted, but only the first MaxRemoteTexts are used. Finish reports how many
  // went past that count.
  if (++remoteTexts_ > static_cast<int64_t>(MaxRemoteTexts)) return;
  text = text.substr(0, MaxRemoteTextBytes);
  owner_.Debug("RECV M_NUL \"" + std::string(text) + "\"");
  RemoteOptions(text);
  owner_.Nul(text);
}

// Flags build up across OPT lines and stay set once seen. The last challenge found wins.
void TQLBinkP::RemoteOptions(std::string_view text) {
  const std::vector<std::string_view> words = BinkPWords(text);
  if (words.empty()) return;
  if (words.front() == "VER") {
    for (std::string_view word : words) {
      // The version is compared as a string: "binkp/1.1" gives "1.1", which turns multi-batch on,
      // while "1.0" leaves it off.
      if (word.starts_with("binkp/") && word.substr(6) >= "1.1") remoteMultiBatch_ = true;
    }
  }
  if (words.front() != "OPT") return;
  for (std::string_view word : words) {
    remoteNR_ = remoteNR_ || word == "NR";
    remoteExtCmd_ = remoteExtCmd_ || word == "EXTCMD";
    remoteGZ_ = remoteGZ_ || word == "GZ";
  }
  if (auto challenge = CramChallengeOf(text)) remoteChallenge_ = *challenge;
}

// Each waiting phase accepts only its own command, and anything else fails the session.
void TQLBinkP::HandshakeFrame(TBinkPCommand command, std::string_view argument, TQLTime now) {
  switch (phase_) {
    case TPhase::WaitAddress:
      if (command != TBinkPCommand::M_ADR) return Unexpected(static_cast<int>(command), "WaitAddr");
      return RemoteAddressesArrived(argument);
    case TPhase::WaitPassword:
      if (command != TBinkPCommand::M_PWD) return Unexpected(static_cast<int>(command), "WaitPwd");
      return CheckPassword(argument, now);
    case TPhase::WaitOk:
      if (command != TBinkPCommand::M_OK) return Unexpected(static_cast<int>(command), "WaitOK");
      // The session is secure only when we sent a password and the remote didn't answer
      // "non-secure".
      secure_ = !password_.empty() && argument != "non-secure";
      owner_.SessionEstablished(argument);
      return BeginTransfer(now);
    case TPhase::Transfer:
      break;
  }
}

void TQLBinkP::RemoteAddressesArrived(std::string_view argument) {
  for (std::string_view word : BinkPWords(argument)) {
    // Each address is cut to MaxRemoteTextBytes. Only the first MaxRemoteAddresses are kept, and
    // the number dropped is reported.
    remoteAddresses_.emplace_back(word.substr(0, MaxRemoteTextBytes));
  }
  if (remoteAddresses_.empty()) return Fail(TQLBinkPEnd::ProtocolError, "No addresses from the remote", true);
  if (const int64_t cut = KeepFirst(remoteAddresses_, MaxRemoteAddresses)) owner_.InputCut(TQLCut::Addresses, cut);
  owner_.RemoteAddresses(remoteAddresses_);
  // The answerer checks passwords. The caller instead checks that the called address is among the
  // remote's addresses before it sends its password.
  if (role_ == TQLBinkPRole::Answerer) {
    LookUpPasswords();
    if (configured_.empty() && !options_.AllowUnprotected) {
      return Fail(TQLBinkPEnd::Refused, "No password is configured for " + remoteAddresses_.front() +
                                            ": sessions without a password are refused",
                  true);
    }
    phase_ = TPhase::WaitPassword;
    return;
  }
  if (!CalledAddressAmongRemote()) {
    return Fail(TQLBinkPEnd::Refused, "The remote does not present the called address " + calledAddress_, true);
  }
  // With RequireCram and no challenge from the remote, the password is never sent. plainWithheld_
  // records that case.
  if (!password_.empty() && remoteChallenge_.empty() && options_.RequireCram) {
    plainWithheld_ = true;
    return Fail(TQLBinkPEnd::Refused, "The remote offered no CRAM-MD5 challenge: the password is not sent in plain text",
                true);
  }
  // The answer is "-" without a password, the CRAM answer when a challenge came, and otherwise the
  // plain password.
  std::string answer = password_.empty() ? "-" : password_;
  if (!password_.empty() && !remoteChallenge_.empty()) answer = CramMd5Answer(password_, remoteChallenge_);
  SendCommand(TBinkPCommand::M_PWD, answer);
  phase_ = TPhase::WaitOk;
}

bool TQLBinkP::CalledAddressAmongRemote() const {
  return std::any_of(remoteAddresses_.begin(), remoteAddresses_.end(),
                     [this](const std::string& address) { return SameAddress(address, calledAddress_); });
}

// Each address that parses is normalised with AddrToStr before lookup, so the text form doesn't
// matter. Every non-empty password found is collected, and CRAM becomes required if any one
// address requires it.
void TQLBinkP::LookUpPasswords() {
  for (const std::string& text : remoteAddresses_) {
    TFidoAddr address;
    if (!passwords_ || !StrToAddr(text, address)) continue;
    const std::string normal = AddrToStr(address);
    std::optional<std::string> password = passwords_->PasswordFor(normal);
    if (!password || password->empty()) continue;
    secrets_.push_back(std::make_unique<TQLSecret>(*password));
    configured_.push_back(*password);
    cramRequired_ = cramRequired_ || passwords_->RequiresCram(normal);
  }
}

void TQLBinkP::CheckPassword(std::string_view given, TQLTime now) {
  if (cramRequired_ && !given.starts_with(CramPrefix)) {
    return Fail(TQLBinkPEnd::Refused, "A plain password is refused: this link must answer the CRAM-MD5 challenge",
                true);
  }
  bool matches = true;
  for (const std::string& password : configured_) {
    // Putting `matches` last makes every configured password get checked even after a mismatch.
    // With none configured, matches stays true and the session is non-secure.
    matches = BinkPPasswordMatches(password, given, ourChallenge_) && matches;
  }
  if (!matches) return Fail(TQLBinkPEnd::Refused, "Bad password", true);
  secure_ = !configured_.empty();
  if (passwords_) {
    // A non-empty refusal from Admit is sent as M_BSY and ends the session without M_ERR.
    if (std::string refusal = passwords_->Admit(remoteAddresses_, secure_); !refusal.empty()) {
      SendCommand(TBinkPCommand::M_BSY, refusal);
      endText_ = std::move(refusal);
      return Finish(TQLBinkPEnd::Refused);
    }
  }
  const char* text = secure_ ? "secure" : "non-secure";
  SendCommand(TBinkPCommand::M_OK, text);
  owner_.SessionEstablished(text);
  BeginTransfer(now);
}

// Starts a batch with no EOB seen from either side and nothing moved yet. CheckBatchEnd repeats
// the same reset for each later batch.
void TQLBinkP::BeginTransfer(TQLTime now) {
  phase_ = TPhase::Transfer;
  lastActivity_ = now;
  sentEob_ = gotEob_ = activity_ = false;
  tx_ = TTxState::Next;
  rx_ = TRxState::WaitFile;
}

void TQLBinkP::TransferFrame(TBinkPCommand command, std::string_view argument, TQLTime now) {
  const char* state = gotEob_ ? "RxEOB" : "RxWaitF";
  switch (command) {
    case TBinkPCommand::M_FILE:
      // After the remote's M_EOB, M_FILE is allowed only as the answer to our M_GET.
      if (gotEob_ && rx_ != TRxState::WaitOffset) return Unexpected(static_cast<int>(command), state);
      // A new offer that arrives while data is still coming means the previous file ended short.
      // It is reported and closed, keeping the bytes written so far.
      if (rx_ == TRxState::Data) {
        owner_.FileEvent(TQLFileEvent::FileTooShort, RxFile());
        CloseRx();
        rx_ = TRxState::WaitFile;
      }
      return Offered(argument, now);
    case TBinkPCommand::M_EOB:
      if (rx_ == TRxState::Data || gotEob_) return Unexpected(static_cast<int>(command), state);
      gotEob_ = true;
      lastActivity_ = now;
      // Once the remote has sent M_EOB, no more files can join the held group, so the group is
      // acknowledged right away.
      AcknowledgeHeld();
      owner_.Notice(TQLNotice::ReceiveBatchComplete);
      return CheckBatchEnd();
    case TBinkPCommand::M_GOT:
    case TBinkPCommand::M_GET:
    case TBinkPCommand::M_SKIP:
      activity_ = true;
      lastActivity_ = now;
      Acknowledged(command, argument, now);
      // When the last outstanding acknowledgement arrives, tx_ returns to Next so that NextFile
      // can send M_EOB.
      if (tx_ == TTxState::WaitAcks && awaitingAck_.empty()) tx_ = TTxState::Next;
      return CheckBatchEnd();
    case TBinkPCommand::M_OK:
      return;
    default:
      return Unexpected(static_cast<int>(command), state);
  }
}

// Needs a name, a size and a time; a name that unescapes to empty is rejected.
std::optional<TQLBinkP::TWireFile> TQLBinkP::ParseWireFile(const std::vector<std::string_view>& words) {
  if (words.size() < 3) return std::nullopt;
  std::optional<int64_t> size = ParseBinkPNumber(words[1]), time = ParseBinkPNumber(words[2]);
  std::string name = UnescapeBinkPName(words[0]);
  if (!size || !time || name.empty()) return std::nullopt;
  return TWireFile{std::move(name), *size, *time};
}

std::string TQLBinkP::WireArgument(const TWireFile& file) {
  return EscapeBinkPName(file.Name) + " " + std::to_string(file.Size) + " " + std::to_string(file.Time);
}

// Handles the remote's M_FILE. An offset of -1, which is how an NR offer is sent, passes the range
// check. The GZ flag is searched for only after the offset.
void TQLBinkP::Offered(std::string_view argument, TQLTime now) {
  const std::vector<std::string_view> words = BinkPWords(argument);
  std::optional<TWireFile> file = ParseWireFile(words);
  std::optional<int64_t> offset = words.size() >= 4 ? ParseBinkPNumber(words[3], true) : std::nullopt;
  if (!file || !offset) return Fail(TQLBinkPEnd::ProtocolError, "Error parsing M_FILE", true);
  const bool compressed = std::find(words.begin() + 4, words.end(), "GZ") != words.end();
  activity_ = true;
  lastActivity_ = now;
  const bool sameFile = file->Name == rxWire_.Name && file->Size == rxWire_.Size && file->Time == rxWire_.Time;
  // An answer to our M_GET is accepted if it is the same file at an offset we already hold, and
  // writing resumes there. Anything else drops the part and is handled as a new offer.
  if (rx_ == TRxState::WaitOffset) {
    rx_ = TRxState::WaitFile;
    // The offer we asked for, or one from earlier in the part (its bytes
    // are written again): either ends the exchange of offers.
    if (sameFile && *offset >= 0 && *offset <= RxPosition() && RxStream()->Seek(*offset)) {
      rx_ = TRxState::Data;
      inflater_ = compressed ? std::make_unique<TBinkPInflater>() : nullptr;
      return;
    }
    CloseRx();
  }
  if (*offset < -1 || *offset > file->Size) {
    owner_.Error("Offset outside the file in M_FILE (" + file->Name + ")");
    return SendCommand(TBinkPCommand::M_SKIP, WireArgument(*file));
  }
  rxWire_ = *file;
  const std::string part = PartFileName(file->Name, file->Size, file->Time);
  // accLater answers M_SKIP, so the remote keeps the file. accNever answers M_GOT, so the remote
  // treats the file as delivered.
  switch (BeginRxFile({file->Name, file->Size, BinkPLocalTime(file->Time)}, now, part)) {
    case TQLAccept::accLater:
      return SendCommand(TBinkPCommand::M_SKIP, WireArgument(*file));
    case TQLAccept::accNever:
      return SendCommand(TBinkPCommand::M_GOT, WireArgument(*file));
    case TQLAccept::accNow:
      break;
  }
  const int64_t position = RxPosition();
  if (position == file->Size) return Received(now);
  if (position > file->Size) {
    owner_.Error("Local file is bigger (" + file->Name + ")");
    CloseRx();
    return SendCommand(TBinkPCommand::M_SKIP, WireArgument(*file));
  }
  if (position == *offset) {
    rx_ = TRxState::Data;
    inflater_ = compressed ? std::make_unique<TBinkPInflater>() : nullptr;
    return;
  }
  // Reached when our part holds a different amount than the offset. For example, an offer at 0
  // while the part already holds 4096 bytes sends M_GET with 4096 and waits for the remote to
  // agree.
  SendCommand(TBinkPCommand::M_GET, WireArgument(*file) + " " + std::to_string(position));
  rx_ = TRxState::WaitOffset;
}

void TQLBinkP::Data(std::string_view bytes, TQLTime now) {
  // Data for a file we aren't receiving, such as one just skipped, is dropped.
  if (rx_ != TRxState::Data) return;
  if (!inflater_) return Store(bytes, now);
  std::string plain;
  // Inflation is limited to the bytes the file still lacks.
  if (!inflater_->Inflate(bytes, rxWire_.Size - RxPosition(), plain)) {
    CloseRx();
    owner_.FileEvent(TQLFileEvent::FileTooLong, RxFile());
    return Fail(TQLBinkPEnd::ProtocolError, "Bad compressed data (" + rxWire_.Name + ")", true);
  }
  Store(plain, now);
}

void TQLBinkP::Store(std::string_view bytes, TQLTime now) {
  const int64_t position = RxPosition();
  // Data past the announced size fails the session at once, and M_ERR is sent directly because
  // Fail is told not to send one.
  if (static_cast<int64_t>(bytes.size()) > rxWire_.Size - position) {
    CloseRx();
    owner_.FileEvent(TQLFileEvent::FileTooLong, RxFile());
    SendCommand(TBinkPCommand::M_ERR, "Received data beyond end of file (" + rxWire_.Name + ")");
    return Fail(TQLBinkPEnd::ProtocolError, "Received data beyond end of file", false);
  }
  rxPending_.append(bytes);
  const bool complete = RxPosition() == rxWire_.Size;
  // Bytes are buffered and written once 128 KiB have gathered or the file is complete, so small
  // frames don't each cost a write.
  if ((complete || rxPending_.size() >= WriteBytes) && !FlushRx()) {
    owner_.FileSystemError(TQLPFSError::qlfeWriteError);
    SendCommand(TBinkPCommand::M_ERR, "Local write error");
    return Fail(TQLBinkPEnd::ProtocolError, "Disk write error", false);
  }
  if (!bytes.empty()) lastActivity_ = now;
  RxProgress(position + static_cast<int64_t>(bytes.size()), now);
  if (complete) Received(now);
}

// Counts the buffered, not yet written bytes as received.
int64_t TQLBinkP::RxPosition() const { return RxStream()->Position() + static_cast<int64_t>(rxPending_.size()); }

bool TQLBinkP::FlushRx() {
  // The buffer is emptied even when the write fails.
  const bool written = rxPending_.empty() || RxStream()->Write(rxPending_);
  rxPending_.clear();
  return written;
}

void TQLBinkP::CloseRx() {
  // Flushes only when a stream is open.
  if (RxStream()) FlushRx();
  CloseRxStream();
}

void TQLBinkP::Received(TQLTime now) {
  // The first held file starts the hold clock.
  if (rxHeld_.empty()) heldSince_ = now;
  HoldReceivedFile(rxHeld_);
  rxHeldWire_.push_back(rxWire_);
  rx_ = TRxState::WaitFile;
  inflater_.reset();
  // After the remote's M_EOB nothing more is on its way to join the group.
  if (gotEob_ || rxHeld_.size() >= MaxHeldFiles || rxWire_.Size >= HoldBytes) AcknowledgeHeld();
}

void TQLBinkP::AcknowledgeHeld() {
  if (rxHeld_.empty()) return;
  // `named` tells, for each held file in order, whether it was named. rxHeldWire_ is parallel to
  // rxHeld_, so the acknowledgements repeat the remote's own description of each file.
  const std::vector<bool> named = NameReceivedFiles(rxHeld_);
  for (size_t i = 0; i < named.size(); ++i) {
    SendCommand(named[i] ? TBinkPCommand::M_GOT : TBinkPCommand::M_SKIP, WireArgument(rxHeldWire_[i]));
  }
  rxHeld_.clear();
  rxHeldWire_.clear();
}

// Matches on name and size only, so the file time is not compared.
bool TQLBinkP::IsCurrent(const TWireFile& file) const {
  return (tx_ == TTxState::Data || tx_ == TTxState::WaitGet) && file.Name == TxFile().Name &&
         file.Size == TxFile().Size;
}

void TQLBinkP::Acknowledged(TBinkPCommand command, std::string_view argument, TQLTime now) {
  const std::vector<std::string_view> words = BinkPWords(argument);
  std::optional<TWireFile> file = ParseWireFile(words);
  if (!file) return Fail(TQLBinkPEnd::ProtocolError, "Error parsing " + BinkPCommandName(static_cast<int>(command)), true);
  const bool current = IsCurrent(*file);
  auto sent = std::find_if(awaitingAck_.begin(), awaitingAck_.end(), [&](const TSentFile& s) {
    return s.File.Name == file->Name && s.File.Size == file->Size;
  });
  std::optional<TSentFile> acked;
  // A file that is not the current one is looked up among the sent files waiting for an
  // acknowledgement, and removed from that list.
  if (!current && sent != awaitingAck_.end()) {
    acked = std::move(*sent);
    awaitingAck_.erase(sent);
  }
  const TQLFileInfo info = current ? TxFile() : acked ? acked->File : TQLFileInfo{file->Name, file->Size, {}};
  auto dropCurrent = [this] {
    CloseTxStream();
    deflater_.reset();
    tx_ = TTxState::Next;
  };
  if (command == TBinkPCommand::M_GOT || command == TBinkPCommand::M_SKIP) {
    // M_GOT or M_SKIP for a file we neither are sending nor have sent is ignored.
    if (!current && !acked) return;
    if (current) dropCurrent();
    return owner_.FileEvent(command == TBinkPCommand::M_GOT ? TQLFileEvent::FileSent : TQLFileEvent::FileRemotelySkipped,
                            info);
  }
  std::optional<int64_t> offset = words.size() >= 4 ? ParseBinkPNumber(words[3]) : std::nullopt;
  if (!current && !acked) return owner_.FileEvent(TQLFileEvent::GetUnknownFile, info);
  if (!offset || *offset > file->Size) {
    owner_.Error("Offset outside the file in M_GET (" + file->Name + ")");
    if (current) dropCurrent();
    return owner_.FileEvent(TQLFileEvent::FileLocallySkipped, info);
  }
  // An M_GET at the very end of the file counts as the remote refusing the file.
  if (*offset == file->Size) {
    if (current) dropCurrent();
    return owner_.FileEvent(TQLFileEvent::FileRemotelyRefused, info);
  }
  // A file that was already sent fully is queued for resending. For example, a 1000-byte file with
  // M_GET at 400 is later reopened and offered from 400.
  if (acked) {
    resend_.push_back({std::move(*acked), *offset});
    return;
  }
  // The current file is sent again from the requested offset, using the same stream.
  if (!TxStream()->Seek(*offset)) return Fail(TQLBinkPEnd::ProtocolError, "Error seeking in local file", true);
  SetTxStartPosition(*offset);
  TxProgress(*offset, now);
  OfferCurrent(*offset);
  tx_ = TTxState::Data;
}

// Reopens the file from the path saved when it was first sent.
void TQLBinkP::ResendFrom(TSentFile sent, int64_t offset, TQLTime now) {
  std::unique_ptr<TQLStream> stream = fileSystem_.OpenForRead(sent.Path);
  if (!stream) return owner_.FileSystemError(TQLPFSError::qlfeFileNotFound);
  if (!stream->Seek(offset)) return Fail(TQLBinkPEnd::ProtocolError, "Error seeking in local file", true);
  SetTxFileInfo(std::move(stream), sent.File, offset, now);
  SetTxStartPosition(offset);
  txPath_ = sent.Path;
  OfferCurrent(offset);
  tx_ = TTxState::Data;
}

// Reads the first block as a sample and seeks back, so sending still starts at `offset`. A short
// read means no compression.
bool TQLBinkP::FirstBlockPays(int64_t offset) {
  txFrame_.resize(static_cast<size_t>(std::min<int64_t>(BinkPMaxFrame, TxFile().Size - offset)));
  const int64_t got = TxStream()->Read(txFrame_.data(), static_cast<int64_t>(txFrame_.size()));
  if (!TxStream()->Seek(offset)) {
    Fail(TQLBinkPEnd::ProtocolError, "Error seeking in local file", true);
    return false;
  }
  return got == static_cast<int64_t>(txFrame_.size()) && BinkPCompressionPays(txFrame_);
}

void TQLBinkP::OfferCurrent(int64_t offset) {
  const TQLFileInfo& file = TxFile();
  // Compression needs our option, the remote's EXTCMD and GZ, a real offset rather than -1, a
  // worthwhile name and size, and a first block that shrinks.
  const bool compressed = options_.Compression && remoteExtCmd_ && remoteGZ_ && offset >= 0 &&
                          BinkPWorthCompressing(file.Name, file.Size - offset) && FirstBlockPays(offset);
  // FirstBlockPays can fail the session, and this check catches that case.
  if (Finished()) return;
  deflater_ = compressed ? std::make_unique<TBinkPDeflater>() : nullptr;
  SendCommand(TBinkPCommand::M_FILE, WireArgument({file.Name, file.Size, BinkPWireTime(file.Date)}) + " " +
                                         std::to_string(offset) + (compressed ? " GZ" : ""));
}

// Resends are picked up even after M_EOB, while waiting for acknowledgements or when done.
bool TQLBinkP::TxReady() const {
  return tx_ == TTxState::Next || ((tx_ == TTxState::WaitAcks || tx_ == TTxState::Done) && !resend_.empty());
}

// Releases the held acknowledgements once HoldTime has passed, then makes offers and data until
// the byte budget is spent or nothing is ready.
void TQLBinkP::Pump(TQLTime now) {
  if (!rxHeld_.empty() && now >= heldSince_ + HoldTime && phase_ == TPhase::Transfer) AcknowledgeHeld();
  for (size_t made = 0; made < BytesPerStep && !Finished() && phase_ == TPhase::Transfer;) {
    if (TxReady()) {
      NextFile(now);
      made += OfferBytes;
    } else if (tx_ == TTxState::Data) {
      made += SendData(now);
    } else {
      break;
    }
  }
  if (!Finished() && phase_ == TPhase::Transfer) CheckBatchEnd();
}

// Resends come first, then new files until we have sent M_EOB. An NR offer at -1 waits for the
// remote's M_GET. M_EOB is sent only once, after every acknowledgement has arrived.
void TQLBinkP::NextFile(TQLTime now) {
  if (!resend_.empty()) {
    TResend next = std::move(resend_.front());
    resend_.erase(resend_.begin());
    return ResendFrom(std::move(next.Sent), next.Offset, now);
  }
  if (!sentEob_ && NextTxFile(now)) {
    txPath_ = TxPath();
    OfferCurrent(remoteNR_ ? -1 : 0);
    tx_ = remoteNR_ ? TTxState::WaitGet : TTxState::Data;
    return;
  }
  if (!awaitingAck_.empty()) {
    tx_ = TTxState::WaitAcks;
    return;
  }
  if (!sentEob_) SendCommand(TBinkPCommand::M_EOB, "");
  sentEob_ = true;
  tx_ = TTxState::Done;
}

size_t TQLBinkP::SendData(TQLTime now) {
  const int64_t position = TxStream()->Position();
  const int64_t size = TxFile().Size;
  const auto count = static_cast<size_t>(std::min<int64_t>(BinkPMaxFrame, size - position));
  // Two bytes are left in front for the data-frame header.
  txFrame_.resize(2 + count);
  if (TxStream()->Read(txFrame_.data() + 2, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) {
    owner_.FileSystemError(TQLPFSError::qlfeReadError);
    Fail(TQLBinkPEnd::ProtocolError, "Local read error", true);
    return 0;
  }
  const bool last = position + static_cast<int64_t>(count) == size;
  if (deflater_) {
    const std::string packed = deflater_->Compress(std::string_view(txFrame_).substr(2), last);
    // The compressed output can exceed one frame, so it is split into frames of at most
    // BinkPMaxFrame.
    for (size_t at = 0; at < packed.size(); at += BinkPMaxFrame) {
      Send(EncodeBinkPData(std::string_view(packed).substr(at, BinkPMaxFrame)));
    }
  } else if (count > 0) {
    PutBinkPDataHeader(txFrame_.data(), count);
    Send(txFrame_);
  }
  lastActivity_ = now;
  TxProgress(TxStream()->Position(), now);
  // A fully sent file waits in awaitingAck_, together with its path for any resend.
  if (last) {
    awaitingAck_.push_back({TxFile(), txPath_});
    CloseTxStream();
    deflater_.reset();
    tx_ = TTxState::Next;
  }
  return std::max(count, OfferBytes);
}

void TQLBinkP::CheckBatchEnd() {
  if (!sentEob_ || !gotEob_ || tx_ != TTxState::Done || !resend_.empty() || !awaitingAck_.empty() ||
      rx_ != TRxState::WaitFile || !rxHeld_.empty()) {
    return;
  }
  owner_.Notice(TQLNotice::SendBatchComplete);
  // A new batch follows only when the batch moved something and the remote announced binkp/1.1 or
  // later. Otherwise the session completes.
  if (!activity_ || !remoteMultiBatch_) return Finish(TQLBinkPEnd::Completed);
  ++batches_;
  sentEob_ = gotEob_ = activity_ = false;
  tx_ = TTxState::Next;
}

void TQLBinkP::Unexpected(int number, const char* state) {
  Fail(TQLBinkPEnd::ProtocolError,
       "Unexpected command frame (" + std::to_string(number) + ") in " + std::string(state) + " state", true);
}

// The text is recorded as the end text and reported to the owner. M_ERR goes out only when the
// connection is still usable.
void TQLBinkP::Fail(TQLBinkPEnd why, const std::string& text, bool tellRemote) {
  if (tellRemote) SendCommand(TBinkPCommand::M_ERR, text);
  endText_ = text;
  owner_.Error(text);
  Finish(why);
}

void TQLBinkP::Finish(TQLBinkPEnd why) {
  end_ = why;
  // Reports how many M_NUL texts went past MaxRemoteTexts.
  const int64_t textsCut = remoteTexts_ - static_cast<int64_t>(MaxRemoteTexts);
  if (textsCut > 0) owner_.InputCut(TQLCut::RemoteTexts, textsCut);
  inflater_.reset();
  deflater_.reset();
  // Any ending other than completion closes both streams, flushing received data first.
  if (why == TQLBinkPEnd::Completed) return ProtocolEnd();
  CloseRx();
  CloseTxStream();
}
