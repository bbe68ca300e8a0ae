#pragma once
// An EMSI session (FSC-0056) on either side of a connection, as a protocol
// core: the handshake (EMSI_REQ, EMSI_INQ, EMSI_DAT, EMSI_ACK, EMSI_NAK),
// the protocol both sides share, then that protocol's transfer — Hydra in
// a bidirectional batch and a second one for what the remote still has,
// ZModem or ZedZap first from the caller to the answerer, then back. The
// answerer names only the protocol it chose in its EMSI_DAT. The caller gives its password only to the address
// it meant to call and ends the session when that address is not among
// the remote's; the answerer accepts a caller only with the password
// configured for its addresses, compared in constant time, and refuses a
// caller without any configured password unless AllowUnprotected, and
// serves one that logged in only when the owner admits it
// (TQLSessionPasswords::Admit; else the call ends with its reason). Of the
// remote's EMSI_DAT the first MaxRemoteAddresses addresses are used and
// each text field is cut to MaxRemoteTextBytes. Every wait is bounded: a
// silent or garbling remote ends the session with a clear error, and the
// session limit ends any session. A file that cannot get its final name
// is never acknowledged: the batch is aborted before, so the remote keeps
// it. The password goes
// only onto the wire. A core runs one session; the next gets a new core.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/EmsiDat.h"
#include "comm/Protocol.h"
#include "comm/SessionPasswords.h"

// The handshake's steps, for the owner's log.
enum class TQLEmsiStep : uint8_t {
  Sending,         // our EMSI_DAT goes out (first time)
  Sent,            // the remote acknowledged it
  Receiving,       // the remote's EMSI_DAT begins
  Received,        // the remote's EMSI_DAT is good and acknowledged
  Retry,           // the remote's EMSI_DAT was bad or late: EMSI_NAK sent
  BadData,         // the remote's EMSI_DAT has a damaged length or CRC
  Echo,            // the remote's EMSI_DAT is our own echoed
  AckTimeout,      // our EMSI_DAT was never acknowledged
  TooManyRetries,  // the remote's EMSI_DAT never came good
  NoEmsi,          // the remote never spoke EMSI
  Complete,        // both packets acknowledged: the protocol starts
};

// What EMSI tells its owner beyond the file events, on the session thread.
// The file events of the chosen protocol reach the owner directly.
class TQLEmsiEvents : public TQLProtocolEvents {
public:
  virtual void HandshakeStep(TQLEmsiStep /*step*/) {}
  // The remote's EMSI_DAT (its password left empty), before any file
  // moves; its addresses as the remote wrote them, duplicates included
  // (RemoteAddresses holds each once).
  virtual void RemoteData(const TEmsiData& /*data*/) {}
  virtual void ProtocolChosen(TEmsiProtocol /*protocol*/) {}
  virtual void Error(std::string_view /*text*/) {}
};

enum class TQLEmsiRole : uint8_t { Caller, Answerer };

// Why a session ended.
enum class TQLEmsiEnd : uint8_t {
  Running,
  Completed,        // the protocol's batches ended normally
  Refused,          // password check failed, called address missing
  NoProtocol,       // no protocol in common
  HandshakeFailed,  // no EMSI, too many bad packets, no acknowledgement
  ProtocolError,    // the transfer ended by an error or time-out
  TimedOut,         // the session limit was reached
  Aborted,          // the connection ended first
};

struct TQLEmsiOptions {
  bool ZedZap = true, Hydra = true;
  // The whole handshake, from the start to the protocol's start.
  std::chrono::seconds HandshakeTimeout{60};
  // Within it: the wait for the remote's first byte (zero: none of its own).
  std::chrono::seconds FirstByteTimeout{0};
  // The wait for an EMSI_ACK or the remote's EMSI_DAT before asking again,
  // and how often.
  std::chrono::seconds RetryInterval{20};
  int Retries = 5;
  // Answerer: how often EMSI_REQ is said while the caller is silent.
  std::chrono::seconds RequestInterval{8};
  // The whole session, whatever happens in it; zero: none.
  std::chrono::minutes SessionLimit{60};
  // Answerer: accept a caller none of whose addresses has a password (the
  // session is not secure).
  bool AllowUnprotected = false;
};

class TQLEmsi : public TQLProtocolCore {
public:
  TQLEmsi(TQLEmsiRole role, TQLFileSystem& files, TQLEmsiEvents& events);
  ~TQLEmsi() override;

  // Our EMSI_DAT: addresses (the main one first), identity, mailer; the
  // password and the compatibility codes are filled in by the core.
  void SetOwnData(TEmsiData data);
  void SetOptions(const TQLEmsiOptions& options);
  // Where received files are stored; a non-empty directory ends in "/".
  void SetDestinationPath(std::string path);
  // Caller: the address called and its session password (empty: none).
  void SetCalled(std::string address, std::string password);
  // Answerer: where caller passwords are looked up; must outlive the core.
  void SetPasswords(const TQLSessionPasswords* passwords);
  // For the protocol's batches: see TQLProtocol. Set before the transfer
  // starts (the owner learns the remote through RemoteData).
  void SetPartKey(std::string key);
  void SetRxLimits(const TQLRxLimits& limits);

  TQLEmsiEnd End() const;
  const std::string& EndText() const;
  const std::vector<std::string>& RemoteAddresses() const;
  // Whether the session was protected by a password.
  bool Secure() const;
  TEmsiProtocol Protocol() const;
  // The chosen protocol's: where the file being received is stored; once
  // received, where it is.
  std::string RxPath() const;

  void Start(TQLTime now) override;
  void Receive(std::string_view bytes, TQLTime now) override;
  void Tick(TQLTime now) override;
  void Closed(TQLTime now) override;
  std::optional<TQLTime> Deadline() const override;
  std::string TakeOutput() override;
  bool Finished() const override;

private:
  struct TState;
  std::unique_ptr<TState> state_;
};
