#include "comm/Hydra.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/SafeFileName.h"
#include "core/TextHelpers.h"

namespace {

// A core with data to send asks for the next step at once.
constexpr std::chrono::nanoseconds Immediately{1};
// Bytes made in one step before received packets are looked at again.
constexpr int64_t BytesPerStep = 64 * 1024;
constexpr int64_t FirstBlock = 512, MaxBlock = 2048, FirstThreshold = 1024;
const std::string AbortSequence = std::string(5, HDle) + std::string(10, '\b');
// The revision stamp of the protocol (1 December 1992) and this side.
constexpr char Revision[] = "2b1aab00";
constexpr char Application[] = "Harbinet Hydra,1.0 Linux";

std::string Hex8(int64_t value) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text(8, '0');
  auto bits = static_cast<uint32_t>(value);
  for (int i = 7; i >= 0; --i, bits >>= 4) text[i] = Digits[bits & 0x0F];
  return text;
}

// Eight hexadecimal digits at `at`; 0 when they are not.
int64_t Hex8At(std::string_view text, size_t at) {
  if (text.size() < at + 8) return 0;
  uint32_t value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + 8, value, 16);
  return error == std::errc() && end == first + 8 ? value : 0;
}

// The block lengths a resend asks for.
int64_t RoundBlock(int64_t length) {
  for (int64_t block : {64, 128, 256, 512}) {
    if (length <= block) return block;
  }
  return 1024;
}

// The name the remote sees: 8.3, lower case.
std::string ShortName(std::string_view alias) {
  const size_t dot = alias.rfind('.');
  std::string name(alias.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos) name += alias.substr(dot, 4);
  return AsciiLower(std::move(name));
}

}  // namespace

TQLHydra::TQLHydra(TQLFileSystem& files, TQLProtocolEvents& events) : TQLProtocol(files, events) {}

std::string TQLHydra::TakeUnused() { return std::exchange(unused_, std::string()); }

void TQLHydra::Start(TQLTime now) {
  now_ = now;
  ProtocolBegin();
  Run();
}

void TQLHydra::Cancel() {
  if (Finished()) return;
  Send(AbortSequence);
  Events().ProtocolState(TQLProtocolState::qlpsLocalAbort);
  Finish(TQLHydraEnd::Aborted, "Transfer cancelled locally");
}

void TQLHydra::Receive(std::string_view bytes, TQLTime now) {
  if (Finished()) {
    unused_.append(bytes);
    return;
  }
  now_ = now;
  parser_.Feed(bytes);
  for (THPacket packet; !Finished() && parser_.Next(packet);) Packet(packet);
  if (Finished()) unused_ += parser_.TakeRest();
}

void TQLHydra::Tick(TQLTime now) {
  if (Finished()) return;
  now_ = now;
  if (rxTimer_ && now >= *rxTimer_) RxTimeout();
  if (Finished()) return;
  if (tx_ == TTx::Data) return Pump();
  if (txTimer_ && now >= *txTimer_) TxTimeout();
}

void TQLHydra::Closed(TQLTime now) {
  if (Finished()) return;
  now_ = now;
  Events().Notice(TQLNotice::Aborted);
  Finish(TQLHydraEnd::Aborted, "Connection closed during the transfer");
}

std::optional<TQLTime> TQLHydra::Deadline() const {
  if (Finished()) return std::nullopt;
  if (tx_ == TTx::Data) return now_ + Immediately;
  if (!txTimer_) return rxTimer_;
  return rxTimer_ ? std::min(*txTimer_, *rxTimer_) : txTimer_;
}

void TQLHydra::SendPacket(THType type, std::string_view payload) {
  if (type != THType::Data && type != THType::DataAck)
    Events().Debug(std::string("TXPK Type ") + static_cast<char>(type));
  // The remote's prefix: 221 is left out, 223 stands for a 0 byte; 222,
  // a pause of a second, is left out too, as this core never waits.
  for (char c : prefix_) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 223)
      Send(std::string_view("\0", 1));
    else if (byte != 221 && byte != 222)
      Send(std::string_view(&c, 1));
  }
  Send(HFrame(type, payload, txOptions_));
}

void TQLHydra::StartTimer(std::chrono::seconds limit) { txTimer_ = now_ + limit; }

void TQLHydra::RetryTimer() { StartTimer(txRetries_ == 0 ? options_.Timeout : options_.Timeout / 2); }

// ---- The transmit side ----

void TQLHydra::Run() {
  while (!Finished()) {
    switch (tx_) {
      case TTx::Start:
        Send("hydra\r");
        SendPacket(THType::Start);
        StartTimer(options_.StartTimeout);
        tx_ = TTx::WaitStart;
        break;
      case TTx::Init: {
        const std::string init = std::string(Revision) + Application + '\0' + HOptionList(HOptCan) + '\0' + '\0' +
                                 Hex8(0) + Hex8(0) + '\0' + '\0';
        SendPacket(THType::Init, init);
        txOptions_ = parser_.Options();
        StartTimer(options_.Timeout / 2);
        tx_ = TTx::WaitInitAck;
        break;
      }
      case TTx::WaitRemoteInit:
        if (rx_ == TRx::WaitInit) return;
        NextFile();
        break;
      case TTx::FileInfo:
        if (txRetries_ == 0) batchEndOffered_ = !NextSendable();
        if (batchEndOffered_) {
          SendPacket(THType::FileInfo, std::string_view("\0", 1));
        } else {
          SendPacket(THType::FileInfo, Hex8(std::max<int64_t>(0, DateTimeToUnix(TxFile().Date))) + Hex8(TxFile().Size) +
                                           Hex8(0) + Hex8(0) + Hex8(0) + ShortName(TxFile().Name) + '\0');
        }
        RetryTimer();
        tx_ = TTx::WaitFileInfoAck;
        break;
      case TTx::Eof:
        SendPacket(THType::Eof, HNumber(eofPosition_));
        RetryTimer();
        tx_ = TTx::WaitEofAck;
        break;
      case TTx::WaitRemoteBatch:
        if (rx_ != TRx::Done) return;
        tx_ = TTx::End;
        break;
      case TTx::End:
        SendPacket(THType::End);
        SendPacket(THType::End);
        StartTimer(options_.Timeout / 2);
        tx_ = TTx::WaitEnd;
        break;
      default:
        return;
    }
  }
}

void TQLHydra::TxTimeout() {
  txTimer_.reset();
  if (tx_ == TTx::WaitRemoteBatch) {
    // The remote still sends; a remote that fell silent ends the batch.
    txRetries_ = heard_ ? 0 : txRetries_ + 1;
    heard_ = false;
    if (txRetries_ > options_.Retries) {
      return Abort(TQLHydraEnd::TimedOut,
                   "The remote sent nothing for " + std::to_string(txRetries_ * options_.IdleInterval.count()) + " s");
    }
    SendPacket(THType::Idle);
    return StartTimer(options_.IdleInterval);
  }
  if (++txRetries_ > options_.Retries) {
    return Abort(TQLHydraEnd::TimedOut, "No answer from the remote, " + std::to_string(options_.Retries) + " retries");
  }
  Events().Debug("TimeOut - Retry " + std::to_string(txRetries_));
  Events().ProtocolError(TQLProtocolError::qlpeTimeOut);
  switch (tx_) {
    case TTx::WaitStart:
      tx_ = TTx::Start;
      break;
    case TTx::WaitInitAck:
      tx_ = TTx::Init;
      break;
    case TTx::WaitFileInfoAck:
      tx_ = TTx::FileInfo;
      break;
    case TTx::WaitWindow:
      tx_ = TTx::Data;
      break;
    case TTx::WaitEofAck:
      tx_ = TTx::Eof;
      break;
    case TTx::WaitEnd:
      tx_ = TTx::End;
      break;
    default:
      StartTimer(options_.Timeout / 2);
      break;
  }
  Run();
}

void TQLHydra::TakeInit(std::string_view payload) {
  std::string_view fields[5];
  for (std::string_view& field : fields) {
    const size_t nul = payload.find('\0');
    field = payload.substr(0, nul);
    payload.remove_prefix(nul == std::string_view::npos ? payload.size() : nul + 1);
  }
  const uint32_t agreed =
      (HOptAsc | HOptUue | HOptC32 | HOptDev | HOptionsOf(fields[2])) & HOptCan & HOptionsOf(fields[1]);
  parser_.SetOptions(agreed);
  txOptions_ = agreed;
  if (fields[3].size() > 15) {
    txWindow_ = std::max<int64_t>(0, static_cast<int32_t>(Hex8At(fields[3], 8)));
    rxWindow_ = std::max<int64_t>(0, static_cast<int32_t>(Hex8At(fields[3], 0)));
  }
  prefix_ = std::string(fields[4].substr(0, 31));
  Events().Debug("Remote Application: " + std::string(fields[0]));
  Events().Debug("Supported options: " + std::string(fields[1]));
  Events().Debug("TxWindow=" + std::to_string(txWindow_) + " RxWindow=" + std::to_string(rxWindow_));
}

void TQLHydra::NextFile() {
  CloseTxStream();
  tx_ = TTx::FileInfo;
  txRetries_ = 0;
  lastSync_ = 0;
  txTimer_.reset();
}

bool TQLHydra::NextSendable() {
  while (sendFiles_) {
    if (!NextTxFile(now_)) {
      if (TxPath().empty()) break;
      continue;  // could not be opened (reported): the next one
    }
    if (TxFile().Size <= MaxFileSize) {
      txPosition_ = 0;
      blockLength_ = FirstBlock;
      goodBytes_ = 0;
      growThreshold_ = FirstThreshold;
      return true;
    }
    Events().Debug("Not sent, 2 GiB or more: " + TxFile().Name);
    Events().FileEvent(TQLFileEvent::FileLocallySkipped, TxFile());
  }
  Events().Notice(TQLNotice::SendBatchComplete);
  return false;
}

void TQLHydra::FileInfoAck(int64_t position) {
  txRetries_ = 0;
  if (batchEndOffered_) {
    StartTimer(options_.IdleInterval);
    tx_ = TTx::WaitRemoteBatch;
    return;
  }
  txTimer_.reset();
  if (position == -2) {
    Events().Debug("Remote temporarily skipped " + TxPath());
    Events().FileEvent(TQLFileEvent::FileRemotelySkipped, TxFile());
    return NextFile();
  }
  if (position == -1) {
    // The remote has the file: it is delivered.
    Events().Debug("Remote already has file " + TxPath());
    Events().FileEvent(TQLFileEvent::FileSent, TxFile());
    return NextFile();
  }
  if (position < 0 || position > TxFile().Size) {
    return EndFileUnsent("The remote asked for position " + std::to_string(position) + " outside " + TxFile().Name +
                             " (" + std::to_string(TxFile().Size) + " bytes)",
                         TQLPFSError::qlfeSeekError);
  }
  SetTxStartPosition(position);
  TxProgress(position, now_);
  lastAck_ = position;
  if (position > 0) {
    Events().Debug("Transmit resuming file");
    if (!TxStream()->Seek(position)) return EndFileUnsent("File seek error: " + TxPath(), TQLPFSError::qlfeSeekError);
  }
  txPosition_ = position;
  tx_ = TTx::Data;
}

void TQLHydra::EndFileUnsent(std::string text, TQLPFSError error) {
  Events().Debug(text);
  Events().FileSystemError(error);
  txTimer_.reset();
  eofPosition_ = -2;
  tx_ = TTx::Eof;
}

void TQLHydra::Pump() {
  for (int64_t start = txPosition_; tx_ == TTx::Data && txPosition_ - start < BytesPerStep;) SendBlock();
  Run();
}

void TQLHydra::SendBlock() {
  const int64_t remaining = TxFile().Size - txPosition_;
  if (remaining <= 0) {
    eofPosition_ = txPosition_;
    tx_ = TTx::Eof;
    return;
  }
  const int64_t block = std::min(remaining, blockLength_);
  std::string payload = HNumber(txPosition_);
  payload.resize(4 + static_cast<size_t>(block));
  if (TxStream()->Read(payload.data() + 4, block) != block) {
    return EndFileUnsent("File read error: " + TxPath(), TQLPFSError::qlfeReadError);
  }
  TxProgress(txPosition_ + block, now_);
  SendPacket(THType::Data, payload);
  txPosition_ += block;
  if (blockLength_ < MaxBlock) {
    goodBytes_ += block;
    if (goodBytes_ >= growThreshold_) {
      blockLength_ = std::min(MaxBlock, blockLength_ * 2);
      if (blockLength_ == MaxBlock) growThreshold_ = 0;
      goodBytes_ = 0;
      Events().Debug("New Tx Block len: " + std::to_string(blockLength_));
    }
  }
  if (txWindow_ > 0 && txPosition_ >= lastAck_ + txWindow_) {
    RetryTimer();
    tx_ = TTx::WaitWindow;
  }
}

void TQLHydra::Reposition(std::string_view payload) {
  const int64_t position = HNumberAt(payload, 0), length = HNumberAt(payload, 4);
  const int32_t sync = HNumberAt(payload, 8);
  Events().Debug("HPKT_POS: " + std::to_string(position) + ", " + std::to_string(length) + ", " + std::to_string(sync));
  if (position < 0) {
    // The remote cannot take the file now.
    txTimer_.reset();
    eofPosition_ = -2;
    tx_ = TTx::Eof;
    Events().Debug("Skipping " + TxPath());
    return Events().FileEvent(TQLFileEvent::FileLocallySkipped, TxFile());
  }
  if (position > TxFile().Size) {
    return EndFileUnsent("The remote asked for position " + std::to_string(position) + " beyond the end of " +
                             TxFile().Name + " (" + std::to_string(TxFile().Size) + " bytes)",
                         TQLPFSError::qlfeSeekError);
  }
  if (sync == lastSync_) {
    // Already obeyed; a remote that keeps asking ends the batch.
    if (++txRetries_ > options_.Retries) Abort(TQLHydraEnd::Failed, "The remote asked to resend too often");
    return;
  }
  lastSync_ = sync;
  txRetries_ = 1;
  blockLength_ = RoundBlock(length < blockLength_ ? length : blockLength_ / 2);
  goodBytes_ = 0;
  growThreshold_ = std::min(growThreshold_ + 2 * MaxBlock, 8 * MaxBlock);
  if (!TxStream()->Seek(position)) return EndFileUnsent("File seek error: " + TxPath(), TQLPFSError::qlfeReadError);
  TxProgress(position, now_);
  txPosition_ = position;
  txTimer_.reset();
  tx_ = TTx::Data;
  Events().ProtocolState(TQLProtocolState::qlpsResend);
  Events().Debug("Resending from offset " + std::to_string(position));
}

void TQLHydra::EofAck() {
  const bool whole = eofPosition_ == TxFile().Size;
  CloseTxStream();
  if (whole) Events().FileEvent(TQLFileEvent::FileSent, TxFile());
  NextFile();
}

// ---- The receive side ----

void TQLHydra::FileInfo(std::string_view payload) {
  const bool batchEnd = payload.empty() || payload.front() == '\0';
  int64_t answer = -2;
  switch (rx_) {
    case TRx::WaitFileInfo:
      if (batchEnd) {
        rx_ = TRx::Done;
        Events().Notice(TQLNotice::ReceiveBatchComplete);
        Events().Debug("Receive Batch complete");
        answer = 0;
      } else {
        answer = Offered(payload);
      }
      break;
    case TRx::Data:  // the same offer again: our answer was lost
      answer = rxPosition_;
      break;
    case TRx::Done:
      answer = batchEnd ? 0 : -2;
      break;
    case TRx::WaitInit:  // no offer is taken before the remote's INIT
      break;
  }
  SendPacket(THType::FileInfoAck, HNumber(answer));
}

int64_t TQLHydra::Offered(std::string_view payload) {
  const int64_t date = Hex8At(payload, 0), size = Hex8At(payload, 8);
  const std::string_view wireName = payload.size() > 40 ? payload.substr(40) : std::string_view();
  std::string_view name = wireName.substr(0, wireName.find('\0'));
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const TQLFileInfo file{SafeFileNameComponent(std::string(name)), size, UnixToDateTime(date)};
  if (size > MaxFileSize) {
    Events().Debug("Refused, 2 GiB or more: " + file.Name);
    return -2;
  }
  switch (BeginRxFile(file, now_, PartFileName(file.Name, size, date))) {
    case TQLAccept::accNever:
      return -1;
    case TQLAccept::accLater:
      Events().Debug("Skipping " + file.Name);
      return -2;
    case TQLAccept::accNow:
      break;
  }
  const int64_t position = RxStream()->Position();
  if (position > size) {
    CloseRxStream();
    Events().FileSystemError(TQLPFSError::qlfeResumeError);
    Events().Debug("The part already received is bigger than " + file.Name);
    return -2;
  }
  rxTimer_.reset();
  rxRetries_ = 0;
  rxLastData_ = 0;
  rxSync_ = 0;
  rxPosition_ = position;
  rxSize_ = size;
  rx_ = TRx::Data;
  return position;
}

void TQLHydra::Data(std::string_view payload) {
  const int64_t position = HNumberAt(payload, 0);
  const std::string_view data = payload.substr(std::min<size_t>(4, payload.size()));
  if (position != rxPosition_ || rxPosition_ < 0) return Misplaced(position, "Bad packet at ", true);
  if (rxLastData_ >= position) rxRetries_ = 0;
  rxLastData_ = position;
  rxBlock_ = static_cast<int64_t>(data.size());
  if (position + rxBlock_ > rxSize_) {
    Events().FileEvent(TQLFileEvent::FileTooLong, RxFile());
    return Refuse("More data than announced: " + RxFile().Name);
  }
  if (!RxStream()->Write(data)) {
    Events().FileSystemError(TQLPFSError::qlfeWriteError);
    return Refuse("File write error: " + RxPath());
  }
  rxPosition_ += rxBlock_;
  rxRetries_ = 0;
  RxProgress(rxPosition_, now_);
  rxTimer_.reset();
  if (rxWindow_ >= 1) SendPacket(THType::DataAck, HNumber(rxPosition_));
}

void TQLHydra::Eof(int64_t position) {
  if (position < 0) {
    rxTimer_.reset();
    CloseRxStream();
    Events().ProtocolState(TQLProtocolState::qlpsRemoteContinueLater);
    rx_ = TRx::WaitFileInfo;
  } else if (position != rxPosition_) {
    return Misplaced(position, "Bad EOF at ", false);
  } else if (position < rxSize_) {
    Events().FileEvent(TQLFileEvent::FileTooShort, RxFile());
    return Refuse("Less data than announced: " + RxFile().Name);
  } else {
    rxTimer_.reset();
    // Without its final name the file is not acknowledged: the batch ends
    // before the EOFACK, so the remote keeps it.
    if (!FileReceived()) return Abort(TQLHydraEnd::Failed, "No final name for " + RxFile().Name + ", not acknowledged");
    rx_ = TRx::WaitFileInfo;
  }
  SendPacket(THType::EofAck);
}

void TQLHydra::Refuse(std::string text) {
  Events().Debug(text);
  CloseRxStream();
  rxPosition_ = -2;
  rxRetries_ = 1;
  ++rxSync_;
  AskPosition(0);
}

void TQLHydra::Misplaced(int64_t position, const char* what, bool reposition) {
  if (rxLastData_ >= position) {
    rxTimer_.reset();
    rxRetries_ = 0;
  }
  rxLastData_ = position;
  if (rxTimer_) return;  // a resend request is under way
  if (++rxRetries_ > options_.Retries) return Abort(TQLHydraEnd::Failed, "Too many bad packets from the remote");
  if (rxRetries_ == 1 || rxRetries_ == 4) ++rxSync_;
  rxBlock_ /= 2;
  if (reposition) Events().ProtocolState(TQLProtocolState::qlpsRepos);
  Events().Debug(what + std::to_string(rxPosition_) + " - Retry " + std::to_string(rxRetries_));
  AskPosition(RoundBlock(rxBlock_));
}

void TQLHydra::AskPosition(int64_t blockLength) {
  SendPacket(THType::RPos, HNumber(rxPosition_) + HNumber(blockLength) + HNumber(rxSync_));
  rxTimer_ = now_ + options_.Timeout;
}

void TQLHydra::RxTimeout() {
  // The resend request or its answer was lost: ask again, bounded.
  rxTimer_.reset();
  if (rx_ != TRx::Data) return;
  if (++rxRetries_ > options_.Retries) {
    return Abort(TQLHydraEnd::TimedOut,
                 "No data from the remote after " + std::to_string(options_.Retries) + " resend requests");
  }
  Events().ProtocolError(TQLProtocolError::qlpeTimeOut);
  ++rxSync_;
  AskPosition(rxPosition_ < 0 ? 0 : RoundBlock(rxBlock_));
}

// ---- Both ----

void TQLHydra::Packet(const THPacket& packet) {
  if (packet.Kind == THPacket::TKind::Abort) {
    Events().ProtocolState(TQLProtocolState::qlpsRemoteAbort);
    return Finish(TQLHydraEnd::Cancelled, "Transfer aborted by remote console");
  }
  if (packet.Kind == THPacket::TKind::Damaged) {
    Events().ProtocolError(TQLProtocolError::qlpeDataCRCError);
    Events().Debug("CRC Error");
    return;
  }
  // Only what moves the remote's batch counts as hearing from it: a remote
  // that says IDLE, or repeats itself, does not hold the batch open.
  const THType type = packet.Type;
  heard_ = heard_ || type == THType::FileInfo || type == THType::Data || type == THType::Eof || type == THType::End;
  const std::string_view payload = packet.Payload;
  if (packet.Type != THType::Data && packet.Type != THType::DataAck) {
    Events().Debug(std::string("RXPK Type ") + static_cast<char>(packet.Type) + " - " + std::to_string(payload.size()) +
                   " Bytes");
  }
  const bool sending = tx_ >= TTx::Data && tx_ <= TTx::WaitEofAck;
  switch (packet.Type) {
    case THType::Start:
    case THType::Init:
      if (tx_ == TTx::Start || tx_ == TTx::WaitStart) {
        txTimer_.reset();
        txRetries_ = 0;
        tx_ = TTx::Init;
        Events().ProtocolState(TQLProtocolState::qlpsInit);
      }
      if (packet.Type == THType::Start) break;
      if (rx_ == TRx::WaitInit) {
        TakeInit(payload);
        rx_ = TRx::WaitFileInfo;
      }
      // A repeated INIT is answered too: our INITACK may have been lost.
      SendPacket(THType::InitAck);
      break;
    case THType::InitAck:
      if (tx_ == TTx::Init || tx_ == TTx::WaitInitAck) {
        txRetries_ = 0;
        tx_ = TTx::WaitRemoteInit;
        StartTimer(options_.Timeout / 2);
      }
      break;
    case THType::FileInfo:
      FileInfo(payload);
      break;
    case THType::FileInfoAck:
      if (tx_ == TTx::FileInfo || tx_ == TTx::WaitFileInfoAck) FileInfoAck(HNumberAt(payload, 0));
      break;
    case THType::Data:
      if (rx_ == TRx::Data) Data(payload);
      break;
    case THType::DataAck:
      if (sending && txWindow_ > 0) {
        lastAck_ = std::max<int64_t>(lastAck_, HNumberAt(payload, 0));
        if (tx_ == TTx::WaitWindow && txPosition_ < lastAck_ + txWindow_) {
          txTimer_.reset();
          txRetries_ = 0;
          tx_ = TTx::Data;
        }
      }
      break;
    case THType::RPos:
      if (sending) Reposition(payload);
      break;
    case THType::Eof:
      if (rx_ == TRx::Data)
        Eof(HNumberAt(payload, 0));
      else if (rx_ == TRx::WaitFileInfo)
        SendPacket(THType::EofAck);  // the same EOF again
      break;
    case THType::EofAck:
      if (tx_ == TTx::WaitEofAck) EofAck();
      break;
    case THType::End:
      if (tx_ == TTx::End || tx_ == TTx::WaitEnd) {
        Events().Debug("Sending END thrice");
        for (int i = 0; i < 3; ++i) SendPacket(THType::End);
        tx_ = TTx::Done;
        Finish(TQLHydraEnd::Completed, {});
      }
      break;
    case THType::DevData:
      // Handed to the owner and acknowledged once; a repeat is only acknowledged.
      if (lastDevData_ != HNumberAt(payload, 0)) {
        lastDevData_ = HNumberAt(payload, 0);
        const std::string_view rest = payload.substr(std::min<size_t>(4, payload.size()));
        const std::string_view device = rest.substr(0, 3), data = rest.substr(std::min<size_t>(3, rest.size()));
        Events().Debug("DEVDATA for " + std::string(device) + ": " + std::string(data));
        Events().DeviceData(device, data);
      }
      SendPacket(THType::DevDataAck, HNumber(HNumberAt(payload, 0)));
      break;
    default:  // IDLE, DEVDACK and unknown types
      break;
  }
  Run();
}

void TQLHydra::Abort(TQLHydraEnd why, std::string text) {
  Events().ProtocolError(TQLProtocolError::qlpeTooManyErrors);
  Send(AbortSequence);
  Finish(why, std::move(text));
}

void TQLHydra::Finish(TQLHydraEnd why, std::string text) {
  if (!text.empty()) Events().Debug(text);
  endText_ = std::move(text);
  end_ = why;
  txTimer_.reset();
  rxTimer_.reset();
  ProtocolEnd();
}
