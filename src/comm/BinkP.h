#pragma once
// BinkP (FTS-1026 with the batches of binkp/1.1) on either side of a
// connection, as a protocol core. The caller sends its password only to
// the address it meant to call, after that remote's M_ADR, as the keyed
// MD5 answer when the remote offered a challenge (FTS-1027), never in
// plain text when RequireCram is set; the answerer offers a fresh
// challenge, accepts a caller only with the password configured for its
// addresses (a plain one not from a link that must use the challenge) and
// refuses a caller without any configured password unless
// AllowUnprotected; a caller that logged in is served only when the
// owner admits it (TQLSessionPasswords::Admit), else it gets M_BSY with
// the reason. Of the remote's addresses the first
// MaxRemoteAddresses are used, of its M_NUL lines the first
// MaxRemoteTexts reach the owner, each cut to MaxRemoteTextBytes. The transfer sends and receives files in
// batches until a batch moves nothing; it resumes with M_GET and M_SKIP,
// offers with offset -1 when the remote asked for it (FTS-1028) and
// compresses data frames when both sides speak GZ (FTS-1029). Every
// number from the wire is checked; received data never goes beyond the
// announced size, received files never replace existing ones, and a
// silent remote ends the session after the handshake or idle time-out;
// only progress (file data, a new file, an acknowledgement, a batch end)
// resets the idle timer, and the session limit ends any session. A file
// is acknowledged (M_GOT) only once it is on the disk under its final
// name, otherwise it is skipped (M_SKIP) so the remote keeps it. Small
// files are held and acknowledged in groups, after one sync for the group,
// as BinkP lets the receiver acknowledge later: at the latest HoldTime
// after the first of them arrived, at MaxHeldFiles, and at the remote's
// M_EOB. A session that breaks leaves the held files as complete parts,
// unacknowledged: the remote offers them again and they are taken from
// the part, never stored twice.
// The password goes only onto the wire. A core runs one session; the next
// session gets a new core.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/BinkPFrames.h"
#include "comm/Protocol.h"
#include "comm/Secrets.h"
#include "comm/SessionPasswords.h"

class TBinkPDeflater;
class TBinkPInflater;

// Who we are, as the handshake tells the remote.
struct TQLBinkPIdentity {
  std::string SystemName, SysopName, Location;
  std::string MailerVersion = "Harbinet/" HARBINET_VERSION;
  std::vector<std::string> Addresses;  // own addresses, the main one first
};

// What BinkP tells its owner beyond the file events, on the session thread.
class TQLBinkPEvents : public TQLProtocolEvents {
public:
  virtual void Nul(std::string_view /*text*/) {}
  // The remote's addresses, before any file moves.
  virtual void RemoteAddresses(const std::vector<std::string>& /*addresses*/) {}
  virtual void SessionEstablished(std::string_view /*text*/) {}
  virtual void Error(std::string_view /*text*/) {}
};

enum class TQLBinkPRole : uint8_t { Caller, Answerer };

// Why a session ended.
enum class TQLBinkPEnd : uint8_t {
  Running,
  Completed,    // a batch moved nothing
  Refused,      // the remote's M_ERR or M_BSY, or the password check failed
  ProtocolError,
  TimedOut,
  Aborted,      // the connection ended first
};

struct TQLBinkPOptions {
  bool NonReliable = false;  // ask the remote to wait for our M_GET (OPT NR)
  bool Compression = true;   // offer and use GZ data frames (OPT EXTCMD GZ)
  // From the start to the end of the handshake (the answerer's pre-login
  // limit); the wait for progress during the transfer; the whole session
  // whatever happens in it (zero: none).
  std::chrono::seconds HandshakeTimeout{60};
  // Within the handshake's limit: the wait for the remote's first byte
  // (zero: none of its own).
  std::chrono::seconds FirstByteTimeout{0};
  std::chrono::seconds IdleTimeout{300};
  std::chrono::minutes SessionLimit{60};
  // Answerer: accept a caller none of whose addresses has a password (the
  // session is not secure).
  bool AllowUnprotected = false;
  // Caller: with a password, end the session refused when the remote
  // offered no CRAM-MD5 challenge, rather than send it in plain text.
  bool RequireCram = false;
};

class TQLBinkP : public TQLProtocol {
public:
  static constexpr std::chrono::milliseconds HoldTime{50};
  static constexpr size_t MaxHeldFiles = 256;
  // A file this big is acknowledged at once: its own sync is most of the cost.
  static constexpr int64_t HoldBytes = 1 << 20;

  TQLBinkP(TQLBinkPRole role, TQLFileSystem& files, TQLBinkPEvents& events);
  ~TQLBinkP() override;

  void SetIdentity(TQLBinkPIdentity identity) { identity_ = std::move(identity); }
  void SetOptions(const TQLBinkPOptions& options) { options_ = options; }
  // Caller: the address called and its session password (empty: none).
  // Files for the remote's other addresses are the owner's choice: it
  // learns them through RemoteAddresses before the first file is asked for.
  void SetCalled(std::string address, std::string password);
  // Answerer: where caller passwords are looked up; must outlive the core.
  void SetPasswords(const TQLSessionPasswords* passwords) { passwords_ = passwords; }

  TQLBinkPEnd End() const { return end_; }
  // The error that ended the session, as given to Error.
  const std::string& EndText() const { return endText_; }
  const std::vector<std::string>& RemoteAddresses() const { return remoteAddresses_; }
  // Whether the session was protected by a password.
  bool Secure() const { return secure_; }
  // Whether the remote's M_NUL OPT offered a CRAM-MD5 challenge.
  bool RemoteOfferedCram() const { return !remoteChallenge_.empty(); }
  // Caller: the session ended because the remote offered no CRAM-MD5
  // challenge and RequireCram kept the password back.
  bool PlainWithheld() const { return plainWithheld_; }

  void Start(TQLTime now) override;
  void Receive(std::string_view bytes, TQLTime now) override;
  void Tick(TQLTime now) override;
  void Closed(TQLTime now) override;
  std::optional<TQLTime> Deadline() const override;
  bool Finished() const override { return end_ != TQLBinkPEnd::Running; }

private:
  enum class TPhase : uint8_t { WaitAddress, WaitPassword, WaitOk, Transfer };
  // Next file; offered with -1, waiting for M_GET; sending its data; all
  // sent, waiting for the acknowledgements before M_EOB (a remote may ask
  // again for a file it has not acknowledged); M_EOB sent.
  enum class TTxState : uint8_t { Next, WaitGet, Data, WaitAcks, Done };
  enum class TRxState : uint8_t { WaitFile, WaitOffset, Data };
  // A file whose data went out, kept until the remote acknowledges it.
  struct TSentFile {
    TQLFileInfo File;
    std::string Path;
  };
  struct TResend {
    TSentFile Sent;
    int64_t Offset = 0;
  };
  // The wire's view of a file: its name, size and time.
  struct TWireFile {
    std::string Name;
    int64_t Size = 0;
    int64_t Time = 0;
  };

  void SendCommand(TBinkPCommand command, std::string_view argument);
  void SendOwnInformation();
  void Frame(const TBinkPFrame& frame, TQLTime now);
  void HandshakeFrame(TBinkPCommand command, std::string_view argument, TQLTime now);
  // An M_NUL line: its options read, told to the owner, within bounds.
  void RemoteText(std::string_view text);
  void RemoteOptions(std::string_view text);
  void RemoteAddressesArrived(std::string_view argument);
  bool CalledAddressAmongRemote() const;
  // Answerer: the passwords configured for the caller's addresses.
  void LookUpPasswords();
  void CheckPassword(std::string_view given, TQLTime now);
  void BeginTransfer(TQLTime now);
  void TransferFrame(TBinkPCommand command, std::string_view argument, TQLTime now);
  void Offered(std::string_view argument, TQLTime now);
  void Data(std::string_view bytes, TQLTime now);
  void Store(std::string_view bytes, TQLTime now);
  void Received(TQLTime now);
  // Names the held files and acknowledges each (M_GOT, or M_SKIP for one
  // that got no final name).
  void AcknowledgeHeld();
  // Where the received file stands, its bytes not yet written counted.
  int64_t RxPosition() const;
  // Writes what is held back; false on a write error.
  bool FlushRx();
  // Closes the received file, its held-back bytes written first, so a
  // part keeps all that arrived.
  void CloseRx();
  void Acknowledged(TBinkPCommand command, std::string_view argument, TQLTime now);
  void ResendFrom(TSentFile sent, int64_t offset, TQLTime now);
  // Whether the send side has a file to offer or its M_EOB to send.
  bool TxReady() const;
  void Pump(TQLTime now);
  void NextFile(TQLTime now);
  // Whether the file's first block from `offset` shrinks enough to send
  // the file compressed; leaves the stream at `offset`.
  bool FirstBlockPays(int64_t offset);
  void OfferCurrent(int64_t offset);
  // One frame of the file being sent; the bytes it took.
  size_t SendData(TQLTime now);
  void CheckBatchEnd();
  void Fail(TQLBinkPEnd why, const std::string& text, bool tellRemote);
  void Unexpected(int number, const char* state);
  void Finish(TQLBinkPEnd why);
  bool IsCurrent(const TWireFile& file) const;
  static std::string WireArgument(const TWireFile& file);
  static std::optional<TWireFile> ParseWireFile(const std::vector<std::string_view>& words);

  TQLFileSystem& fileSystem_;
  TQLBinkPEvents& owner_;
  TQLBinkPRole role_;
  TQLBinkPIdentity identity_;
  TQLBinkPOptions options_;
  std::string calledAddress_, password_;
  // Every password of this session, masked in the device log and trace.
  std::vector<std::unique_ptr<TQLSecret>> secrets_;
  const TQLSessionPasswords* passwords_ = nullptr;
  std::vector<std::string> configured_;  // the caller's passwords
  bool cramRequired_ = false;            // by one of the caller's links

  TBinkPFrameParser parser_;
  TPhase phase_ = TPhase::WaitAddress;
  TQLBinkPEnd end_ = TQLBinkPEnd::Running;
  std::string endText_;
  std::vector<std::string> remoteAddresses_;
  bool secure_ = false;
  bool heardRemote_ = false;    // a byte came from the remote
  bool plainWithheld_ = false;  // see PlainWithheld
  int64_t remoteTexts_ = 0;  // M_NUL lines received
  std::string ourChallenge_, remoteChallenge_;
  bool remoteNR_ = false, remoteGZ_ = false, remoteExtCmd_ = false, remoteMultiBatch_ = false;
  TQLTime started_{}, lastActivity_{}, now_{};

  // The batch: what each side said and whether anything moved.
  bool sentEob_ = false, gotEob_ = false, activity_ = false;
  int batches_ = 0;  // ended with something moved
  TTxState tx_ = TTxState::Next;
  std::string txPath_;  // of the file being sent
  std::unique_ptr<TBinkPDeflater> deflater_;
  std::string txFrame_;  // the data frame being made, header first
  std::vector<TSentFile> awaitingAck_;
  std::vector<TResend> resend_;
  TRxState rx_ = TRxState::WaitFile;
  TWireFile rxWire_;
  std::unique_ptr<TBinkPInflater> inflater_;
  std::string rxPending_;  // received data not yet written
  // Complete files not yet acknowledged, as stored and as the wire named them.
  std::vector<TQLReceivedFile> rxHeld_;
  std::vector<TWireFile> rxHeldWire_;
  TQLTime heldSince_{};
};
