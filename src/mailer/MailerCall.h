#pragma once
// A mail session over TCP from start to end, without a window: the poll
// of a node (transport from its flags: BinkP, EMSI over raw TCP or over
// telnet; connect, the session, hang-up, redialling while connecting
// fails) and the answer to one accepted call. Each ends with an outcome
// that says why, and the session log holds every step.
//
// Guarantees: the device is idle again when Poll or Answer returns; after
// the protocol ended (also by a fatal error) the connection is closed by
// this side after at most the hang-up grace time, so a remote that never
// closes cannot keep the mailer busy; a stop request hangs up at once.
// A node without a TCP/IP transport is called by modem when a configured
// device shares a flag with it: each attempt dials the next of its
// numbers (dial translations applied) and a CONNECT leads to the same
// EMSI session, with the same handshake limit, as over TCP. BUSY and NO
// ANSWER are redialled like a refused connection; a device that cannot
// be used ends the poll at once. One poll, one outcome: its log holds
// every attempt.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "comm/ModemDevice.h"
#include "comm/TcpDevice.h"
#include "mailer/MailerSession.h"
#include "mailer/MailerTransport.h"
#include "msgbase/model/ReportMessage.h"

// BinkP over TLS: on `Port`, the certificate judged by CheckCertificate
// against `Pinned`.
struct TTlsTarget {
  bool Use = false;
  int Port = 0;
  std::string Pinned;
};

struct TPollTarget {
  std::string SystemName;
  TFidoAddr Address{};
  std::vector<std::string> Numbers;
  std::string Flags;  // nodelist style
  TTlsTarget Tls;
  // BinkP: the session password may go in plain text to a remote that
  // offers no CRAM-MD5 challenge (the user allowed it for the mailbox);
  // otherwise such a poll ends PlainWithheld with nothing sent.
  bool PlainAllowed = false;
};

enum class TPollEnd {
  Completed,      // the session ended normally
  NoUplink,       // no active uplink: nobody to be
  NoTransport,    // no TCP/IP host in the flags
  NodeBusy,       // another program holds the node's busy flag
  ConnectFailed,  // refused, unreachable, timed out (after every redial)
  Refused,        // the remote refused the session (password, busy, address)
  Broken,         // the session ended before it was complete
  Stopped,        // the user hung up
  CertificateChanged,  // TLS: not the pinned certificate; nothing was sent
  PlainWithheld,  // BinkP: no CRAM-MD5 offered and a plain password not allowed
};

struct TPollOutcome {
  TPollEnd End = TPollEnd::Completed;
  bool Connected = false;
  std::chrono::seconds ConnectTime{0};
  bool FilesReceived = false;
  bool FilesSent = false;
  std::vector<TReceivedFile> Received;  // in the order they came
  // The protocol's words for Refused and Broken; for ConnectFailed why
  // the last attempt failed (host not found, refused, timed out, TLS).
  std::string Reason;
  // Whether a password protected the session, and the remote's first
  // address served (answering: one its password proved).
  bool Secure = false;
  std::optional<TFidoAddr> Remote;
  // The remote offered a CRAM-MD5 challenge (calling BinkP).
  bool CramOffered = false;
  // TLS: the fingerprint of the remote's certificate when no trusted CA
  // signed it (the one to pin, or the changed one).
  std::string Certificate;
};

// The modem devices in their order of priority with their flags, the dial
// translations ("from to"), and how a modem line is driven.
struct TModemSetup {
  std::vector<std::string> DeviceNames, DeviceFlags, DialTrans;
  TQLModemSettings Line;
  std::string LockDirectory = "/var/lock";
};

struct TCallOptions {
  int ReDials = 0;
  std::chrono::seconds ReDialWait{30};
  std::chrono::milliseconds ConnectTimeout{60000};
  std::chrono::milliseconds HangupGrace{5000};
  TQLBinkPOptions BinkP;
  TQLEmsiOptions Emsi;
  // Answering: the time a caller has to log in (the handshake's limit),
  // and within it to send its first byte.
  std::chrono::seconds LoginTimeout{30};
  std::chrono::seconds FirstByteTimeout{10};
  TModemSetup Modem;
};

class TMailerCall {
public:
  TMailerCall(TMailerSetup setup, TCallOptions options, TMailerView* view);

  TPollOutcome Poll(const TPollTarget& target, std::stop_token stop = {});
  // Runs the answering session on `device`, which a listener connected;
  // a caller that logged in is served when `admission` (if given) lets it,
  // and is told when the session's protocol has ended.
  TPollOutcome Answer(TQLTCP& device, std::stop_token stop = {},
                      TMailerProtocol protocol = TMailerProtocol::BinkP, TMailerAdmission* admission = nullptr);
  // This session's lines (cleared at each Poll and Answer).
  TMailerLog& Log() { return log_; }

private:
  // The `attempt`th call (from 0) of the poll.
  TPollOutcome Attempt(const TPollTarget& target, const TTransport& transport, const std::string& modemLine,
                       size_t attempt, std::stop_token stop);
  // Connects `device` and runs the session once it is connected; with
  // `tls` (a TCP device only) the remote's certificate is judged first.
  TPollOutcome Dial(TQLDevice& device, TMailerSession& session, std::stop_token stop,
                    const TTlsTarget* tls = nullptr);
  // `rate`: the modem's line speed (0: not a modem call); `admission` is
  // told when the protocol has ended.
  TPollOutcome Run(TQLDevice& device, TMailerSession& session, std::stop_token stop, int rate = 0,
                   TMailerAdmission* admission = nullptr);
  // Logs why `device` could not connect (`reason`: the device's own
  // word, if any) and gives that text.
  std::u16string LogConnectFailure(TQLDevice& device, std::optional<TQLDeviceEvent> reason);
  // Judges the certificate of the connected TLS `device`; the outcome
  // when the session must not go on (the device is idle again then).
  std::optional<TPollOutcome> RefuseCertificate(TQLTCP& device, const TTlsTarget& tls, std::string& certificate);

  TMailerSetup setup_;
  TCallOptions options_;
  TMailerView* view_;
  TMailerLog log_;
  bool deviceUnavailable_ = false;  // the last attempt could not use its device
};

// The session report: the subject tells the system, the address and the
// time connected (or that connecting failed); the body is the log, which
// TMailerLog keeps bounded.
TReportMessage MailerReport(const TPollTarget& target, const TPollOutcome& outcome,
                            const std::vector<std::u16string>& lines, TFidoAddr ownAddress);
