#include "mailer/MailerSession.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "comm/BinkPAuth.h"
#include "comm/DeviceLog.h"
#include "core/AtomicFile.h"
#include "core/TextHelpers.h"
#include "outbound/FlowFile.h"
#include "outbound/OutPacket.h"
#include "outbound/PacketName.h"

namespace {

std::u16string U(const std::string& s) { return Utf8ToUtf16(s); }
std::u16string Number(int64_t n) { return U(std::to_string(n)); }

bool SameAddress(TFidoAddr a, TFidoAddr b) { return AddrEqual(a, b); }

auto Key(TFidoAddr a) { return std::tuple(a.Zone, a.Net, a.Node, a.Point); }

// The node whose outbound holds `item`.
TFidoAddr OwnerOf(const TOutboundItem* item) {
  if (const auto* listed = dynamic_cast<const TReferenceFileItem*>(item)) return listed->Owner().Address();
  return dynamic_cast<const TFlowFile*>(item)->Address();
}

// A "?UT" packet of the outbound (out, cut, hut, dut, iut).
bool IsOutboundPacket(const std::filesystem::path& path) {
  const std::string ext = AsciiLower(path.extension().string());
  return ext.size() == 4 && ext[2] == 'u' && ext[3] == 't';
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ",") + word;
  return text;
}

// Our mailer as the EMSI_DAT names it.
constexpr const char* EmsiMailerName = "HB/QL Mailer";
constexpr const char* EmsiMailerVersion = HARBINET_VERSION;
constexpr const char* EmsiMailerSerial = "NoSerial";
constexpr const char* EmsiSpeed = "9600";

}  // namespace

const TMailerUplink* TMailerPasswords::UplinkOf(const std::string& address) const {
  TFidoAddr a;
  if (!StrToAddr(address, a)) return nullptr;
  for (const TMailerUplink& uplink : uplinks_) {
    if (uplink.Active && SameAddress(uplink.UplinkAddress, a)) return &uplink;
  }
  return nullptr;
}

std::optional<std::string> TMailerPasswords::PasswordFor(const std::string& address) const {
  const TMailerUplink* uplink = UplinkOf(address);
  if (!uplink) return std::nullopt;
  return uplink->Session;
}

bool TMailerPasswords::RequiresCram(const std::string& address) const {
  const TMailerUplink* uplink = UplinkOf(address);
  return uplink && uplink->RequireCram;
}

std::string TMailerPasswords::Admit(const std::vector<std::string>& addresses, bool secure) const {
  return admission_ ? admission_->Admit(addresses, secure) : std::string();
}

TMailerSession::TMailerSession(const TMailerSetup& setup, TMailerLog& log, TMailerView* view, TMailerRole role,
                               TMailerProtocol protocol, TQLFileSystem* files)
    : setup_(setup),
      log_(log),
      view_(view),
      role_(role),
      passwords_(setup_.Uplinks),
      outbound_(setup.Outbound, setup.Zone) {
  const bool caller = role == TMailerRole::Caller;
  TQLFileSystem& disk = files ? *files : diskFiles_;
  if (protocol == TMailerProtocol::BinkP) {
    binkp_ = std::make_unique<TQLBinkP>(caller ? TQLBinkPRole::Caller : TQLBinkPRole::Answerer, disk,
                                        static_cast<TQLBinkPEvents&>(*this));
  } else {
    emsi_ = std::make_unique<TQLEmsi>(caller ? TQLEmsiRole::Caller : TQLEmsiRole::Answerer, disk,
                                      static_cast<TQLEmsiEvents&>(*this));
  }
  ChooseInbound();
}

void TMailerSession::ChooseInbound() {
  const bool protectedInbound = role_ == TMailerRole::Caller || Secure();
  const std::string path = (protectedInbound ? setup_.Inbound : setup_.UnprotectedInbound).string() + "/";
  const TReceiveLimits& limits = protectedInbound ? setup_.Protected : setup_.Unprotected;
  const TQLRxLimits rx{limits.MaxFileBytes, limits.MinFreeBytes, limits.MaxSessionBytes, limits.MaxSessionFiles};
  if (binkp_) {
    binkp_->SetDestinationPath(path);
    binkp_->SetRxLimits(rx, binkp_->RxAccepted());
  } else {
    emsi_->SetDestinationPath(path);
    emsi_->SetRxLimits(rx);
  }
}

// Part files are kept per remote: the address that proved itself, or the
// one called; one remote's part is never resumed for another.
void TMailerSession::KeyPartFiles() {
  const std::optional<TFidoAddr> proved = Served();
  const TFidoAddr key = role_ == TMailerRole::Caller ? called_ : proved ? *proved : remote_.empty() ? TFidoAddr{} : remote_.front();
  if (binkp_) binkp_->SetPartKey(AddrToStr(key));
  else emsi_->SetPartKey(AddrToStr(key));
}

TMailerSession::~TMailerSession() {
  try {
    RecordSent();
  } catch (...) {
    // The lines not recorded stay in the outbound: their files go again.
  }
}

bool TMailerSession::Call(TFidoAddr called) {
  called_ = called;
  if (!HoldNode(called, "MSG_NodeBusy")) return false;
  const TMailerUplink* uplink = UplinkOf(called);
  if (uplink) {
    log_.Add("IDEN", "MSG_IDEN", {uplink->Name});
    sessionPassword_ = uplink->Session;
    log_.Add(sessionPassword_.empty() ? "NOPA" : "PASS", sessionPassword_.empty() ? "MSG_NOPA" : "MSG_PASS");
  }
  if (binkp_) {
    binkp_->SetIdentity(Identity(uplink));
    binkp_->SetCalled(AddrToStr(called), sessionPassword_);
  } else {
    emsi_->SetOwnData(EmsiIdentity(uplink));
    emsi_->SetCalled(AddrToStr(called), sessionPassword_);
  }
  return true;
}

void TMailerSession::Answer(TMailerAdmission* admission) {
  passwords_.SetAdmission(admission);
  if (setup_.AllowUnprotected) {
    std::error_code error;  // a missing directory fails the first file, logged then
    std::filesystem::create_directories(setup_.UnprotectedInbound, error);
  }
  if (binkp_) {
    binkp_->SetIdentity(Identity(nullptr));
    binkp_->SetPasswords(&passwords_);
  } else {
    emsi_->SetOwnData(EmsiIdentity(nullptr));
    emsi_->SetPasswords(&passwords_);
  }
}

void TMailerSession::SetOptions(const TQLBinkPOptions& binkp, const TQLEmsiOptions& emsi) {
  if (binkp_) binkp_->SetOptions(binkp);
  else emsi_->SetOptions(emsi);
}

TQLProtocolCore& TMailerSession::Core() {
  if (binkp_) return *binkp_;
  return *emsi_;
}

TSessionEnd TMailerSession::End() const {
  if (binkp_) {
    switch (binkp_->End()) {
      case TQLBinkPEnd::Completed: return TSessionEnd::Completed;
      case TQLBinkPEnd::Refused: return TSessionEnd::Refused;
      default: return TSessionEnd::Broken;
    }
  }
  switch (emsi_->End()) {
    case TQLEmsiEnd::Completed: return TSessionEnd::Completed;
    case TQLEmsiEnd::Refused:
    case TQLEmsiEnd::NoProtocol: return TSessionEnd::Refused;
    default: return TSessionEnd::Broken;
  }
}

const std::string& TMailerSession::EndText() const { return binkp_ ? binkp_->EndText() : emsi_->EndText(); }

bool TMailerSession::Secure() const { return binkp_ ? binkp_->Secure() : emsi_->Secure(); }

std::optional<TFidoAddr> TMailerSession::Served() const {
  if (served_.empty()) return std::nullopt;
  return served_.front();
}

std::string TMailerSession::RxPath() const { return binkp_ ? binkp_->RxPath() : emsi_->RxPath(); }

const TMailerUplink* TMailerSession::UplinkOf(TFidoAddr address) const {
  for (const TMailerUplink& u : setup_.Uplinks) {
    if (u.Active && SameAddress(u.UplinkAddress, address)) return &u;
  }
  return nullptr;
}

std::vector<std::string> TMailerSession::OwnAddresses(const TMailerUplink* called, bool withDomain) const {
  std::vector<std::string> addresses;
  for (const TMailerUplink& u : setup_.Uplinks) {
    if (!u.Active) continue;
    std::string address = AddrToStr(u.SysopAddress) + (withDomain && !u.Domain.empty() ? "@" + u.Domain : "");
    if (std::find(addresses.begin(), addresses.end(), address) != addresses.end()) continue;
    if (&u == called) addresses.insert(addresses.begin(), address);
    else addresses.push_back(address);
  }
  return addresses;
}

TQLBinkPIdentity TMailerSession::Identity(const TMailerUplink* called) const {
  TQLBinkPIdentity identity;
  identity.SystemName = setup_.SystemName;
  identity.SysopName = called ? Utf16ToUtf8(called->Sysop) : setup_.Sysop;
  identity.Location = setup_.Location;
  identity.Addresses = OwnAddresses(called, true);
  return identity;
}

TEmsiData TMailerSession::EmsiIdentity(const TMailerUplink* called) const {
  TEmsiData data;
  data.Addresses = OwnAddresses(called, false);
  data.LinkCodes = {"8N1", "PUA"};
  data.MailerName = EmsiMailerName;
  data.MailerVersion = EmsiMailerVersion;
  data.MailerSerial = EmsiMailerSerial;
  data.SystemName = setup_.SystemName;
  data.Location = setup_.Location;
  data.Sysop = called ? Utf16ToUtf8(called->Sysop) : setup_.Sysop;
  data.Phone = setup_.Phone;
  data.Speed = EmsiSpeed;
  data.Flags = setup_.DeviceFlags;
  return data;
}

std::string TMailerSession::PasswordOf(TFidoAddr address) const {
  return passwords_.PasswordFor(AddrToStr(address)).value_or("");
}

bool TMailerSession::HoldNode(TFidoAddr address, std::string_view busyKey) {
  const std::filesystem::path path = outbound_.BusyFlagPath(address);
  if (flags_.count(path)) return true;
  std::filesystem::create_directories(path.parent_path());
  std::optional<TBusyFlag> flag = TBusyFlag::Acquire(path, std::chrono::milliseconds(0));
  if (!flag) {
    log_.Add(busyKey == "MSG_NodeBusy" ? "BUSY" : "RAKA", busyKey, {U(AddrToStr(address)), U(path.filename().string())});
    return false;
  }
  flags_.emplace(path, std::move(*flag));
  return true;
}

void TMailerSession::RemoteAddresses(const std::vector<std::string>& addresses) {
  remote_.clear();
  std::set<decltype(Key(TFidoAddr{}))> seen;
  size_t unused = 0;
  for (const std::string& text : addresses) {
    TFidoAddr address;
    if (!StrToAddr(text, address) || address.Zone == 0) continue;
    if (remote_.size() == MaxRemoteAddresses) {
      ++unused;
      continue;
    }
    if (!seen.insert(Key(address)).second) {
      log_.Add("WARN", "MSG_WARNAKA", {U(text)});
      continue;
    }
    remote_.push_back(address);
  }
  if (unused > 0) log_.Add("WARN", "MSG_TooManyAKAs", {Number(static_cast<int64_t>(unused))});
}

bool TMailerSession::MayServe(TFidoAddr address) {
  const std::string configured = PasswordOf(address);
  if (role_ == TMailerRole::Answerer) {
    // The core refused the session unless every configured password of
    // the remote's addresses matched; an address without one proved
    // nothing.
    if (!configured.empty() && Secure()) return true;
    log_.Add("RAKA", configured.empty() ? "MSG_RAKAUnknown" : "MSG_RAKAPassword", {U(AddrToStr(address))});
    return false;
  }
  if (SameAddress(address, called_) || configured.empty() || BinkPPasswordMatches(configured, sessionPassword_, {}))
    return true;
  log_.Add("RAKA", "MSG_RAKAPassword", {U(AddrToStr(address))});
  return false;
}

void TMailerSession::BuildSendList() {
  listBuilt_ = true;
  served_.clear();
  for (TFidoAddr address : remote_) {
    if (!MayServe(address)) continue;
    // A zone without an outbound directory holds no mail: nothing to lock.
    const bool queued = std::filesystem::is_directory(outbound_.ZoneDirectoryPath(address.Zone));
    if (!queued || HoldNode(address, "MSG_RAKABusy")) served_.push_back(address);
  }
  sendList_ = outbound_.SendList(served_);
  std::map<decltype(Key(TFidoAddr{})), std::pair<int64_t, int64_t>> queued;  // bytes, files
  for (const TOutboundItem* item : sendList_) {
    auto& [bytes, files] = queued[Key(OwnerOf(item))];
    bytes += item->GetSize();
    ++files;
  }
  for (TFidoAddr address : served_) {
    const auto found = queued.find(Key(address));
    if (found == queued.end()) log_.Add("RAKA", "MSG_RAKA1", {U(AddrToStr(address))});
    else
      log_.Add("RAKA", found->second.second == 1 ? "MSG_RAKA0_One" : "MSG_RAKA0",
               {U(AddrToStr(address)), Number(found->second.first), Number(found->second.second)});
  }
}

void TMailerSession::SendDummy() {
  if (!setup_.SendDummy || served_.empty()) return log_.Add("NOSD", "MSG_NOSD1");
  log_.Add("NOSD", "MSG_NOSD0");
  const TFidoAddr to = served_.front();
  // The packet password is the uplink's own, for its address only.
  const TMailerUplink* addressed = UplinkOf(to);
  const TMailerUplink* uplink = addressed ? addressed : UplinkOf(called_);
  const auto first = std::find_if(setup_.Uplinks.begin(), setup_.Uplinks.end(), [](auto& u) { return u.Active; });
  if (!uplink && first != setup_.Uplinks.end()) uplink = &*first;
  try {
    const TOutPacket packet(uplink ? uplink->SysopAddress : TFidoAddr{}, to, addressed ? addressed->PacketPassword : "");
    const std::filesystem::path directory = outbound_.ZoneDirectoryPath(to.Zone);
    std::filesystem::create_directories(directory);
    outbound_.AddToFlow(to, {{TDisposition::Delete, packet.WriteToDirectory(directory).string()}});
  } catch (const std::exception& e) {
    return log_.Add("WARN", "MSG_NoDummy", {U(e.what())});
  }
  sendList_ = outbound_.SendList(served_);
}

void TMailerSession::TxFile(std::string& path, std::string& alias) {
  if (!listBuilt_) BuildSendList();
  if (next_ >= sendList_.size()) return;
  const std::filesystem::path file = sendList_[next_++]->GetPath();
  path = file.string();
  alias = IsOutboundPacket(file) ? AsciiLower(NewPacketName()) + ".pkt" : std::string();
  given_.push_back({alias.empty() ? file.filename().string() : alias, file});
}

void TMailerSession::RxFile(std::string& /*localName*/, TQLAccept& accept) {
  if (role_ == TMailerRole::Caller || Secure() || setup_.AllowUnprotected) return;
  accept = TQLAccept::accNever;
  log_.Add("RREF", "MSG_Unprotected");
}

void TMailerSession::Sent(const TQLFileInfo& file) {
  if (txRate_ > 0)
    log_.Add("SENT", "MSG_SENTRate", {U(file.Name), Number(txRate_)});
  else
    log_.Add("SENT", "MSG_SENT", {U(file.Name)});
  auto given = std::find_if(given_.begin(), given_.end(),
                            [&](const TGiven& g) { return !g.Acknowledged && g.Name == file.Name; });
  if (given == given_.end()) return log_.Add("WARN", "MSG_DELERR", {U(file.Name)});
  given->Acknowledged = true;
  ++sent_;
  acknowledged_.insert(given->Path);
}

void TMailerSession::RecordSent() {
  if (acknowledged_.empty()) return;
  const std::set<std::filesystem::path> sent = std::exchange(acknowledged_, {});
  for (const auto& [item, done] : DoneAfterSending(sendList_, sent)) {
    const std::u16string name = U(item->GetPath().filename().string());
    if (!done) {
      log_.Add("WARN", "MSG_DoneFailed", {name});
      continue;
    }
    const auto* listed = dynamic_cast<const TReferenceFileItem*>(item);
    if (!listed) continue;
    switch (listed->Disposition()) {
      case TDisposition::Keep: log_.Add("KEEP", "MSG_KEEP", {name}); break;
      case TDisposition::Delete: log_.Add("DELE", "MSG_DELE", {name}); break;
      case TDisposition::Truncate: log_.Add("TRUN", "MSG_TRUN", {name}); break;
    }
  }
}

void TMailerSession::FileEvent(TQLFileEvent event, const TQLFileInfo& file) {
  switch (event) {
    case TQLFileEvent::FileSend:
      sendDone_ = false;
      txRate_ = 0;
      return log_.Add("SEND", "MSG_SEND", {U(file.Name), Number(file.Size)});
    case TQLFileEvent::FileSent: return Sent(file);
    case TQLFileEvent::FileReceive:
      receiveDone_ = false;
      rxRate_ = 0;
      return log_.Add("RECV", "MSG_RECV", {U(file.Name), Number(file.Size)});
    case TQLFileEvent::FileReceived: {
      const std::string name = std::filesystem::path(file.Stored).filename().string();
      received_.push_back({name, file.Size});
      if (rxRate_ > 0) return log_.Add("RECD", "MSG_RECDRate", {U(name), Number(rxRate_)});
      return log_.Add("RECD", "MSG_RECD", {U(name)});
    }
    case TQLFileEvent::FileRemotelySkipped: return log_.Add("RSKP", "MSG_RSKP", {U(file.Name), Number(file.Size)});
    case TQLFileEvent::FileRemotelyRefused: return log_.Add("SREF", "MSG_SREF", {U(file.Name), Number(file.Size)});
    default: return;
  }
}

void TMailerSession::Notice(TQLNotice notice) {
  switch (notice) {
    case TQLNotice::ProtocolBegin:
      if (emsi_ && emsi_->Protocol() == TEmsiProtocol::Hydra && batches_ == 1) log_.Add("HYDR", "MSG_HYDRNewBatch");
      return log_.Add("BSTA", "MSG_BSTA");
    case TQLNotice::ProtocolEnd:
      RecordSent();
      return BatchEnded();
    case TQLNotice::SendBatchComplete:
      RecordSent();
      if (!std::exchange(sendDone_, true)) log_.Add("SDON", "MSG_SDON");
      return;
    case TQLNotice::RxResume: rxResumed_ = true; return;
    case TQLNotice::TxResume: txResumed_ = true; return;
    case TQLNotice::ReceiveBatchComplete:
      if (!std::exchange(receiveDone_, true)) log_.Add("RDON", "MSG_RDON");
      return;
    case TQLNotice::Aborted:
    case TQLNotice::Cancelled:
      RecordSent();
      return log_.Add("PABT", "MSG_PABT");
    default: return;
  }
}

// BinkP's one batch ends the session; Hydra's first batch is followed by
// a second, whose end completes the session; a ZModem batch's end is not
// logged (the other direction follows, or the hang-up).
void TMailerSession::BatchEnded() {
  ++batches_;
  if (binkp_) return log_.Add("ENDS", "MSG_ENDS");
  if (emsi_->Protocol() == TEmsiProtocol::Hydra && batches_ == 2) log_.Add("HYDR", "MSG_SessionComplete");
}

void TMailerSession::RxProgress(const TQLProgress& progress) {
  rxPosition_ = progress.CurrentPosition;
  rxRate_ = progress.Rate;
  if (std::exchange(rxResumed_, false))
    log_.Add("RRES", "MSG_RRES", {U(progress.FileName), Number(progress.StartPosition)});
  if (view_) view_->Progress(true, progress);
}

void TMailerSession::TxProgress(const TQLProgress& progress) {
  txPosition_ = progress.CurrentPosition;
  txRate_ = progress.Rate;
  if (std::exchange(txResumed_, false))
    log_.Add("SRES", "MSG_SRES", {U(progress.FileName), Number(progress.StartPosition)});
  if (view_) view_->Progress(false, progress);
}

void TMailerSession::ProtocolState(TQLProtocolState state) {
  switch (state) {
    case TQLProtocolState::qlpsResend: return log_.Add("SRTR", "MSG_Resend", {Number(txPosition_)});
    case TQLProtocolState::qlpsRepos: return log_.Add("RRTR", "MSG_Repos", {Number(rxPosition_)});
    case TQLProtocolState::qlpsRemoteAbort: return log_.Add("RABO", "MSG_RABO");
    case TQLProtocolState::qlpsLocalAbort: return log_.Add("LABO", "MSG_LocalAbort");
    case TQLProtocolState::qlpsRemoteCancel: return log_.Add("RCAN", "MSG_RCAN");
    default: return;
  }
}

void TMailerSession::ProtocolError(TQLProtocolError error) {
  switch (error) {
    case TQLProtocolError::qlpeTimeOut: return log_.Add("TOUT", "MSG_Timeout");
    case TQLProtocolError::qlpeDataCRCError: return log_.Add("RERR", "MSG_DataCRCError", {Number(rxPosition_)});
    case TQLProtocolError::qlpeControlCRCError: return log_.Add("RERR", "MSG_ControlCRCError");
    case TQLProtocolError::qlpeTooManyErrors: return log_.Add("ABRT", "MSG_TooManyErrors");
    case TQLProtocolError::qlpeRemoteFileError: return log_.Add("SERR", "MSG_RemoteFSErr");
    case TQLProtocolError::qlpeInitFailed: return;
  }
}

void TMailerSession::FileSystemError(TQLPFSError error) {
  const std::u16string rx = U(std::filesystem::path(RxPath()).filename().string());
  switch (error) {
    case TQLPFSError::qlfeFileNotFound:
    case TQLPFSError::qlfeCouldNotReopen: return log_.Add("FSER", "MSG_OpenError", {rx});
    case TQLPFSError::qlfeCouldNotCreate: return log_.Add("FSER", "MSG_CreateError", {rx});
    case TQLPFSError::qlfeWriteError: return log_.Add("FSER", "MSG_WriteError", {rx});
    case TQLPFSError::qlfeTooBig: return log_.Add("RSKP", "MSG_RxTooBig", {rx});
    case TQLPFSError::qlfeNoSpace: return log_.Add("RSKP", "MSG_RxNoSpace", {rx});
    case TQLPFSError::qlfeSessionFull: return log_.Add("RSKP", "MSG_RxSessionFull", {rx});
    case TQLPFSError::qlfeTooManyFiles:
      if (std::exchange(tooManyFilesLogged_, true)) return;
      return log_.Add("RSKP", "MSG_RxTooManyFiles", {rx});
    case TQLPFSError::qlfeNoFinalName: return log_.Add("FSER", "MSG_RxNoFinalName", {rx});
    default: return log_.Add("FSER", "MSG_ReadError", {U(given_.empty() ? std::string() : given_.back().Name)});
  }
}

void TMailerSession::InputCut(TQLCut what, int64_t count) {
  if (what == TQLCut::Addresses) return log_.Add("WARN", "MSG_TooManyAKAs", {Number(count)});
  log_.Add("WARN", "MSG_TextsCut", {Number(count)});
}

void TMailerSession::Debug(std::string_view text) {
  DebugLog(text);
  if (view_ && view_->ProtocolDetails()) log_.AddText("DEBG", U(std::string(text)));
}

void TMailerSession::DeviceData(std::string_view device, std::string_view data) {
  // A chat line may end in the NUL of its C string.
  while (!data.empty() && data.back() == '\0') data.remove_suffix(1);
  if (device == "MSG") log_.AddText("HMSG", U(std::string(data)));
}

void TMailerSession::Nul(std::string_view text) {
  const size_t blank = text.find(' ');
  const std::string word(text.substr(0, blank));
  std::string rest(blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1));
  rest.erase(0, rest.find_first_not_of(' '));
  struct TInfo {
    const char* Word;
    const char* Code;
    std::string* Shown;
  } const infos[] = {{"SYS", "RSYS", &remoteSystem_}, {"ZYZ", "RSOP", &remoteSysop_}, {"LOC", "RLOC", nullptr},
                     {"NDL", "RFLG", nullptr},        {"VER", "RVER", &remoteMailer_}};
  for (const TInfo& info : infos) {
    if (word != info.Word) continue;
    log_.AddText(info.Code, U(rest));
    if (info.Shown) {
      *info.Shown = rest;
      ShowRemote();
    }
    return;
  }
  log_.AddText("BNUL", U(std::string(text)));
}

void TMailerSession::SessionEstablished(std::string_view text) {
  ChooseInbound();
  KeyPartFiles();
  log_.AddText("SESS", TMailerLog::Text("MSG_SESSBinkP") + u"\"" + U(std::string(text)) + u"\"");
}

void TMailerSession::ShowRemote() {
  if (view_) view_->RemoteInfo(remoteSystem_, remoteSysop_, remoteMailer_);
}

void TMailerSession::Error(std::string_view text) {
  if (binkp_) log_.Add("BERR", "MSG_BinkPErr", {U(std::string(text))});
  else if (emsi_->End() == TQLEmsiEnd::NoProtocol) ProtocolChosen(TEmsiProtocol::None);
  else log_.Add("EERR", "MSG_EmsiErr", {U(std::string(text))});
}

void TMailerSession::HandshakeStep(TQLEmsiStep step) {
  struct TLine {
    TQLEmsiStep Step;
    const char* Key;
  } static const lines[] = {
      {TQLEmsiStep::Sending, "MSG_EMSISend"},
      {TQLEmsiStep::Sent, "MSG_EMSISent"},
      {TQLEmsiStep::Receiving, "MSG_EMSIRecv"},
      {TQLEmsiStep::Received, "MSG_EMSIReceived"},
      {TQLEmsiStep::Retry, "MSG_EMSIRetry"},
      {TQLEmsiStep::BadData, "MSG_EMSIBADDAT"},
      {TQLEmsiStep::Echo, "MSG_EMSIECHO"},
      {TQLEmsiStep::AckTimeout, "MSG_EMSIACKTimeout"},
      {TQLEmsiStep::TooManyRetries, "MSG_EMSITooManyRetries"},
      {TQLEmsiStep::NoEmsi, "MSG_NOEM"},
      {TQLEmsiStep::Complete, "MSG_EMSIHandshake"},
  };
  for (const TLine& line : lines) {
    if (line.Step == step) return log_.Add("EMSI", line.Key);
  }
}

void TMailerSession::RemoteData(const TEmsiData& data) {
  RemoteAddresses(data.Addresses);
  KeyPartFiles();
  remoteSystem_ = data.SystemName;
  remoteSysop_ = data.Sysop;
  remoteMailer_ = data.MailerName + " " + data.MailerVersion + "/" + data.MailerSerial;
  ShowRemote();
  const std::u16string separator(64, u'=');
  log_.AddText("====", separator);
  struct TLine {
    const char* Code;
    const std::string& Text;
  } const lines[] = {{"RSYS", remoteSystem_},
                     {"RSOP", remoteSysop_},
                     {"RVER", remoteMailer_},
                     {"RLOC", data.Location},
                     {"RPHO", data.Phone},
                     {"RFLG", data.Flags},
                     {"RCMO", Joined(data.Compatibility)},
                     {"RLNK", Joined(data.LinkCodes)}};
  for (const TLine& line : lines) log_.AddText(line.Code, U(line.Text));
  log_.AddText("====", separator);
}

void TMailerSession::ProtocolChosen(TEmsiProtocol protocol) {
  // The core has accepted the remote (its addresses, its password) by now.
  ChooseInbound();
  if (protocol != TEmsiProtocol::None) {
    BuildSendList();
    if (sendList_.empty()) SendDummy();
  }
  switch (protocol) {
    case TEmsiProtocol::None: return log_.Add("!NCP", "MSG_NoProtocol");
    case TEmsiProtocol::ZModem: return log_.Add("ECPR", "MSG_ZMODEM");
    case TEmsiProtocol::ZedZap: return log_.Add("ECPR", "MSG_ZEDZAP");
    case TEmsiProtocol::Hydra: return log_.Add("ECPR", "MSG_HYDRA");
  }
}
