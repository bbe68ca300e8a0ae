#pragma once
// One mail session's owner, BinkP or EMSI, calling or answering: it names
// this system, gives the called node's session password to the protocol
// only, builds the send list from the outbound for the remote's addresses,
// hands out its files, reports each sent file back to the outbound, files
// received files into the inbound and writes every step into the session
// log. What the protocols share is done here once; each protocol's own
// events (BinkP's information lines, EMSI's handshake steps and the
// remote's EMSI_DAT) only become log lines and the view's remote info.
//
// Guarantees:
// - calling, mail leaves only for the called address and for remote
//   addresses whose configured session password does not conflict with
//   this session's; answering, only for remote addresses that have a
//   session password the session proved. Nothing else of the outbound is
//   touched for an address: no directory, busy flag, flow-file line or
//   packet is made for one that has not proved itself, and zone 0 names no
//   outbound. Mail leaves only for nodes whose busy flag this session
//   holds; a node another program holds is left out and said so. The
//   flags are held until the session object goes.
// - of the remote's addresses at most MaxRemoteAddresses are used, found
//   in linear time; the rest are counted in one log line.
// - answering, received files go to the unprotected inbound until the
//   session is protected by a password, and a session without one gets
//   no file at all unless the setup allows unprotected callers. A file
//   beyond a receive limit is skipped (the remote keeps it); going past
//   the number of files is logged once a session.
// - a sent file is done in the outbound (its disposition carried out) by
//   its full path, only once the remote acknowledged it; the files
//   acknowledged are recorded together at the end of each batch and when
//   the session ends or breaks, each flow file rewritten once, so a file
//   acknowledged but not yet recorded when the program dies is sent again,
//   never lost.
// - "?UT" packets go out named "xxxxxxxx.pkt" (fresh packet names), as
//   other tossers take only those.
// - an EMSI session with nothing to send carries an empty packet when the
//   setup asks for it and an address was served; the packet is listed for
//   deletion after sending, so it never stays behind once sent, and it
//   carries a packet password only when it goes to that uplink's address.
// - received files keep a temporary name until complete and synced
//   (TMailerFiles) and never replace an existing file.
// - no password reaches the log or the view.
// Protocol events arrive on the session's thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comm/BinkP.h"
#include "comm/DeviceLog.h"
#include "comm/Emsi.h"
#include "core/FidoAddr.h"
#include "mailer/MailerFiles.h"
#include "mailer/MailerLog.h"
#include "outbound/BusyFlag.h"
#include "outbound/Outbound.h"

// An uplink as the mailer needs it.
struct TMailerUplink {
  std::u16string Name, Sysop;
  TFidoAddr UplinkAddress{}, SysopAddress{};
  std::string Domain;
  std::string Session;  // session password
  bool Active = true;
  std::string PacketPassword;
  // Calling in, it must answer the CRAM-MD5 challenge; a plain password
  // is refused (the user requires CRAM-MD5 with this system).
  bool RequireCram = false;
};

// What a remote may deliver in one session; 0: no limit.
struct TReceiveLimits {
  int64_t MaxFileBytes = 0;
  int64_t MaxSessionBytes = 0;
  // Free space the file system keeps after a file is received.
  int64_t MinFreeBytes = 0;
  // Files, empty ones too, so a caller cannot use up the file system's
  // inodes with files that hold no bytes.
  int64_t MaxSessionFiles = 0;
};

// What a session needs of the configuration, copied.
struct TMailerSetup {
  std::string SystemName, Sysop, Location, Phone;
  // The capability flags of the modem devices, for the EMSI_DAT.
  std::string DeviceFlags;
  // An EMSI session with nothing to send carries an empty packet.
  bool SendDummy = true;
  std::vector<TMailerUplink> Uplinks;
  std::filesystem::path Inbound, Outbound;
  uint16_t Zone = 2;
  // Callers without a configured session password: refused unless
  // allowed; their files land in UnprotectedInbound, which no toss takes
  // on its own.
  bool AllowUnprotected = false;
  std::filesystem::path UnprotectedInbound;
  TReceiveLimits Protected, Unprotected;
};

// A file received into the inbound: its final name there and its size.
struct TReceivedFile {
  std::string Name;
  int64_t Size = 0;
};

// The window's or console's view of a session; the log lines go through
// TMailerLogView. Called on the session's thread.
class TMailerView : public TMailerLogView {
public:
  void LogLine(const std::u16string& /*line*/) override {}
  virtual void RemoteInfo(const std::string& /*system*/, const std::string& /*sysop*/, const std::string& /*mailer*/) {}
  virtual void Progress(bool /*receiving*/, const TQLProgress& /*progress*/) {}
  // A call goes out by `device`: "TCP/IP", or the modem's name.
  virtual void Dialling(const std::string& /*device*/) {}
  virtual void Connected() {}
  // The next call of the poll starts after `wait`.
  virtual void Redialling(std::chrono::seconds /*wait*/) {}
  // Whether the protocol's debug lines go into the log (asked per line).
  virtual bool ProtocolDetails() const { return false; }
  // The log of the call's device while the device is in use, then null:
  // the view may switch it on and off meanwhile (it is thread-safe).
  virtual void DeviceInUse(TQLDeviceLog* /*log*/) {}
};

// The answering side's word on a caller that has logged in, and the note
// that a served caller's session has ended. Called on the session's thread.
class TMailerAdmission {
public:
  virtual ~TMailerAdmission() = default;
  // Empty to serve the caller showing `addresses` (`secure`: it proved a
  // password), else why not (told to the caller); it may wait.
  virtual std::string Admit(const std::vector<std::string>& addresses, bool secure) = 0;
  // The session's protocol has ended (`loginRefused`: the caller's login
  // was refused); the connection closes next, so what is decided here is
  // in force before the caller can see the end and call again.
  virtual void Ended(bool /*loginRefused*/) {}
};

// The answering side's passwords: the session passwords of the active
// uplinks by uplink address; a caller that logged in is served when the
// admission (if any) lets it.
class TMailerPasswords : public TQLSessionPasswords {
public:
  explicit TMailerPasswords(const std::vector<TMailerUplink>& uplinks) : uplinks_(uplinks) {}
  std::optional<std::string> PasswordFor(const std::string& address) const override;
  bool RequiresCram(const std::string& address) const override;
  std::string Admit(const std::vector<std::string>& addresses, bool secure) const override;
  void SetAdmission(TMailerAdmission* admission) { admission_ = admission; }

private:
  const TMailerUplink* UplinkOf(const std::string& address) const;
  const std::vector<TMailerUplink>& uplinks_;
  TMailerAdmission* admission_ = nullptr;
};

enum class TMailerRole : uint8_t { Caller, Answerer };
enum class TMailerProtocol : uint8_t { BinkP, Emsi };

// How a session ended, whatever its protocol; Broken also for a core
// still running when the connection ended.
enum class TSessionEnd : uint8_t { Completed, Refused, Broken };

class TMailerSession : public TQLBinkPEvents, public TQLEmsiEvents {
public:
  // `files`: where the protocol's files live (the disk through
  // TMailerFiles when none is given); must outlive the session.
  TMailerSession(const TMailerSetup& setup, TMailerLog& log, TMailerView* view, TMailerRole role,
                 TMailerProtocol protocol = TMailerProtocol::BinkP, TQLFileSystem* files = nullptr);
  ~TMailerSession() override;

  // Caller: takes the busy flag of `called` and sets identity and password
  // (logging IDEN and PASS or NOPA). False, logged, when another program
  // holds the flag: that node is not polled.
  bool Call(TFidoAddr called);
  // Answerer: identity and the passwords of the uplinks; a caller that
  // logged in is served when `admission` (if given) lets it.
  void Answer(TMailerAdmission* admission = nullptr);
  // The options of this session's protocol.
  void SetOptions(const TQLBinkPOptions& binkp, const TQLEmsiOptions& emsi);

  TQLProtocolCore& Core();
  TSessionEnd End() const;
  // The protocol's words on why it ended.
  const std::string& EndText() const;
  bool FilesReceived() const { return !received_.empty(); }
  const std::vector<TReceivedFile>& Received() const { return received_; }
  int FilesSent() const { return sent_; }
  // Whether a password protected the session.
  bool Secure() const;
  // The remote's first address served (answering: proved by its
  // password); none when no address was.
  std::optional<TFidoAddr> Served() const;
  // BinkP: the remote offered a CRAM-MD5 challenge.
  bool RemoteOfferedCram() const { return binkp_ && binkp_->RemoteOfferedCram(); }
  // BinkP caller: the password was kept back as the remote offered no
  // CRAM-MD5 challenge.
  bool PlainWithheld() const { return binkp_ && binkp_->PlainWithheld(); }

  static constexpr size_t MaxRemoteAddresses = 64;

  void Notice(TQLNotice notice) override;
  void FileEvent(TQLFileEvent event, const TQLFileInfo& file) override;
  void RxProgress(const TQLProgress& progress) override;
  void TxProgress(const TQLProgress& progress) override;
  void ProtocolState(TQLProtocolState state) override;
  void ProtocolError(TQLProtocolError error) override;
  void FileSystemError(TQLPFSError error) override;
  void InputCut(TQLCut what, int64_t count) override;
  void Debug(std::string_view text) override;
  void DeviceData(std::string_view device, std::string_view data) override;
  void TxFile(std::string& path, std::string& alias) override;
  void RxFile(std::string& localName, TQLAccept& accept) override;
  void Error(std::string_view text) override;
  // BinkP's.
  void Nul(std::string_view text) override;
  void RemoteAddresses(const std::vector<std::string>& addresses) override;
  void SessionEstablished(std::string_view text) override;
  // EMSI's.
  void HandshakeStep(TQLEmsiStep step) override;
  void RemoteData(const TEmsiData& data) override;
  // The send list is built here, once the core has accepted the remote.
  void ProtocolChosen(TEmsiProtocol protocol) override;

private:
  // A file handed to the protocol and the name the remote sees.
  struct TGiven {
    std::string Name;
    std::filesystem::path Path;
    bool Acknowledged = false;
  };
  // This system's addresses, those of `called`'s uplink first.
  std::vector<std::string> OwnAddresses(const TMailerUplink* called, bool withDomain) const;
  TQLBinkPIdentity Identity(const TMailerUplink* called) const;
  TEmsiData EmsiIdentity(const TMailerUplink* called) const;
  // The active uplink whose address is `address`; null when none.
  const TMailerUplink* UplinkOf(TFidoAddr address) const;
  // The configured session password of `address`; empty when none.
  std::string PasswordOf(TFidoAddr address) const;
  // Whether `address` may get mail in this session (logged when not).
  bool MayServe(TFidoAddr address);
  // Received files go to the protected inbound once a password proved
  // the remote.
  void ChooseInbound();
  std::string RxPath() const;
  void KeyPartFiles();
  // Holds the node's busy flag (already held: true); false when another
  // program holds it or it cannot be made (logged with `code`).
  bool HoldNode(TFidoAddr address, std::string_view busyKey);
  void BuildSendList();
  void BatchEnded();
  // EMSI with nothing to send: the empty packet for the first address
  // served, or just the line saying nothing goes.
  void SendDummy();
  void ShowRemote();
  void Sent(const TQLFileInfo& file);
  // Carries out in the outbound what the acknowledged files ask for.
  void RecordSent();

  TMailerSetup setup_;
  TMailerLog& log_;
  TMailerView* view_;
  TMailerRole role_;
  TMailerFiles diskFiles_;
  TMailerPasswords passwords_;
  std::unique_ptr<TQLBinkP> binkp_;  // one of the two cores
  std::unique_ptr<TQLEmsi> emsi_;
  TOutbound outbound_;
  TFidoAddr called_{};
  std::string sessionPassword_;  // the caller's, for the address checks
  std::vector<TFidoAddr> remote_, served_;
  std::map<std::filesystem::path, TBusyFlag> flags_;
  bool listBuilt_ = false;
  std::vector<TOutboundItem*> sendList_;
  size_t next_ = 0;
  std::vector<TGiven> given_;
  std::set<std::filesystem::path> acknowledged_;  // not yet recorded
  std::string remoteSystem_, remoteSysop_, remoteMailer_;
  std::vector<TReceivedFile> received_;
  int sent_ = 0;
  // A direction's completion is logged once, and again only after a later
  // batch moved a file that way (BinkP's closing empty batches say nothing).
  bool sendDone_ = false, receiveDone_ = false;
  bool tooManyFilesLogged_ = false;
  int batches_ = 0;  // ended
  int64_t rxPosition_ = 0, txPosition_ = 0;  // as the last progress gave them
  int64_t rxRate_ = 0, txRate_ = 0;          // of the file in transfer, bytes a second
  // A resume was announced: the next progress names the file and the offset.
  bool rxResumed_ = false, txResumed_ = false;
};
