/*
 * Runs one ZModem batch, sending or receiving, as a state machine driven from outside by Start,
 * Receive (incoming bytes), Tick (time) and Closed. Deadline tells the driver when to call Tick
 * next. Received bytes go through parser_ into frames, and Frame sends headers and data subpackets
 * to the sender or receiver half. Each request the peer must answer is kept in request_ with a
 * timeout and a try count, so Repeat can send it again. The sender streams blocks from Pump while
 * in the Data state. Fail and Finish record the outcome and end the protocol, after which Cancel,
 * Receive, Tick and Closed return at once.
 */
#include "comm/ZModem.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/SafeFileName.h"

namespace {

// A core with data to send asks for the next step at once.
constexpr std::chrono::nanoseconds Immediately{1};
// Bytes made in one step before received frames are looked at again.
constexpr size_t BytesPerStep = 64 * 1024;
constexpr size_t FirstBlock = 256, SmallestBlock = 128;
constexpr int BlocksBeforeGrowing = 8;
const std::string CancelSequence = std::string(8, '\x18') + std::string(10, '\x08');

std::string Seconds(std::chrono::milliseconds limit) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
}

// The ZFILE subpacket: name, NUL, size and date (octal Unix seconds), NUL.
std::string FileInfo(const TQLFileInfo& file) {
  char date[24];
  // The date is written in octal and clamped to 0 when negative; Unix second 64 gives "100".
  const auto [end, error] = std::to_chars(date, date + sizeof date, std::max<int64_t>(0, DateTimeToUnix(file.Date)), 8);
  // A 1200-byte "a.pkt" dated second 64 gives "a.pkt", NUL, "1200 100", NUL.
  return file.Name + '\0' + std::to_string(file.Size) + ' ' + std::string(date, end) + '\0';
}

template <class T>
std::optional<T> Number(std::string_view text, int base) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Empty or non-numeric text gives nothing, but text after the digits is ignored: "12x" gives 12.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

}  // namespace

TQLZModem::TQLZModem(TQLZModemDirection direction, TQLFileSystem& files, TQLProtocolEvents& events)
    : TQLProtocol(files, events), direction_(direction) {}

void TQLZModem::Start(TQLTime now) {
  now_ = now;
  ProtocolBegin();
  Events().ProtocolState(TQLProtocolState::qlpsInit);
  if (direction_ == TQLZModemDirection::Send) {
    // "rz\r" goes out ahead of the ZRQINIT header, for a remote that needs a receive command to
    // start.
    Request(TState::WaitInit, "rz\r" + ZHexHeader(TZHeader::At(TZType::ZRQINIT, 0)), now);
  } else {
    // The receiver announces full duplex, overlapped I/O and 32-bit CRC, then waits for a ZFILE.
    Request(TState::WaitFile, ZHexHeader(TZHeader::Flags(TZType::ZRINIT, ZCanFdx | ZCanOvIO | ZCanFc32)), now);
  }
}

void TQLZModem::Cancel() {
  if (Finished()) return;
  Send(CancelSequence);
  Events().ProtocolState(TQLProtocolState::qlpsLocalAbort);
  Fail(TQLZModemEnd::Aborted, "Transfer cancelled locally");
}

void TQLZModem::Receive(std::string_view bytes, TQLTime now) {
  if (Finished()) return;
  now_ = now;
  parser_.Feed(bytes);
  TZFrame frame;
  while (!Finished() && parser_.Next(frame)) Frame(frame, now);
}

void TQLZModem::Tick(TQLTime now) {
  if (Finished()) return;
  now_ = now;
  // In the Data state a tick sends more data instead of checking a timeout, and Deadline asks for
  // the next tick right away.
  if (state_ == TState::Data) return Pump(now);
  if (now >= waitUntil_) Repeat(now);
}

void TQLZModem::Closed(TQLTime now) {
  if (Finished()) return;
  now_ = now;
  Events().Notice(TQLNotice::Aborted);
  Fail(TQLZModemEnd::Aborted, "Connection closed during the transfer");
}

std::optional<TQLTime> TQLZModem::Deadline() const {
  if (Finished()) return std::nullopt;
  if (state_ == TState::Data) return now_ + Immediately;
  return waitUntil_;
}

void TQLZModem::Await(TState state, TQLTime now) {
  state_ = state;
  // Every new wait starts its own count of tries at 1.
  tries_ = 1;
  waitUntil_ = now + options_.Timeout;
}

void TQLZModem::Request(TState state, std::string request, TQLTime now) {
  request_ = std::move(request);
  Await(state, now);
  Send(request_);
}

void TQLZModem::Repeat(TQLTime now) {
  // With Retries 10, the first send plus 9 repeats are allowed, and the tenth timeout fails the
  // transfer.
  if (tries_ >= options_.Retries) {
    Events().ProtocolError(TQLProtocolError::qlpeTooManyErrors);
    return Fail(TQLZModemEnd::TimedOut, "No answer from the remote in " + Seconds(options_.Timeout) + ", " +
                                            std::to_string(tries_) + " times");
  }
  Events().ProtocolError(TQLProtocolError::qlpeTimeOut);
  ++tries_;
  waitUntil_ = now + options_.Timeout;
  // A missing ZACK rewinds to the start of the unacknowledged block and sends it again.
  if (state_ == TState::WaitAck) {
    position_ = blockStart_;
    return StartData(static_cast<uint32_t>(blockStart_), now);
  }
  // A receiver waiting for data asks for its position again instead of resending the stored
  // request.
  if (state_ == TState::FileData) return AskPosition();
  Send(request_);
}

void TQLZModem::SendHex(TZType type, uint32_t position) { Send(ZHexHeader(TZHeader::At(type, position))); }

void TQLZModem::SendHexFlags(TZType type, uint8_t zf0, uint8_t zf1) {
  Send(ZHexHeader(TZHeader::Flags(type, zf0, zf1)));
}

void TQLZModem::Frame(const TZFrame& frame, TQLTime now) {
  switch (frame.Kind) {
    case TZFrame::TKind::Cancel:
      Events().ProtocolState(TQLProtocolState::qlpsRemoteCancel);
      return Fail(TQLZModemEnd::Cancelled, "The remote cancelled the transfer");
    case TZFrame::TKind::BadHeader:
    case TZFrame::TKind::BadData:
      Events().ProtocolError(frame.Kind == TZFrame::TKind::BadHeader ? TQLProtocolError::qlpeControlCRCError
                                                                      : TQLProtocolError::qlpeDataCRCError);
      // damaged_ counts consecutive damaged frames; any good header or data frame resets it to 0.
      if (++damaged_ > options_.Retries) return Fail(TQLZModemEnd::Failed, "Too many damaged frames from the remote");
      // A damaged header gets ZNAK so the sender repeats it; damaged data during a file gets a
      // ZRPOS for the last good position.
      if (frame.Kind == TZFrame::TKind::BadHeader) return SendHex(TZType::ZNAK, 0);
      if (state_ == TState::FileData) AskPosition();
      return;
    case TZFrame::TKind::Header:
      damaged_ = 0;
      frameType_ = frame.Header.Type;
      Events().Debug("Received header " + std::to_string(static_cast<int>(frameType_)) + " at " +
                     std::to_string(frame.Header.Position()));
      if (frameType_ == TZType::ZABORT || frameType_ == TZType::ZFERR) {
        SendHex(TZType::ZFIN, 0);
        Events().ProtocolState(TQLProtocolState::qlpsRemoteAbort);
        return Fail(TQLZModemEnd::Cancelled, frameType_ == TZType::ZABORT ? "The remote aborted the transfer"
                                                                          : "The remote could not write the file");
      }
      return direction_ == TQLZModemDirection::Send ? SenderHeader(frame.Header, now)
                                                    : ReceiverHeader(frame.Header);
    case TZFrame::TKind::Data:
      damaged_ = 0;
      if (direction_ == TQLZModemDirection::Receive) ReceiverData(frame, now);
      return;
  }
}

// ---- Sender ----

void TQLZModem::SenderHeader(const TZHeader& header, TQLTime now) {
  const uint32_t position = header.Position();
  switch (header.Type) {
    case TZType::ZRINIT:
      if (state_ == TState::WaitInit) {
        // The flags in the receiver's first ZRINIT choose the CRC, streaming and escaping for the
        // whole batch.
        crc32_ = (header.ZF0() & ZCanFc32) != 0;
        streaming_ = (header.ZF0() & ZCanOvIO) != 0;
        escape_ = {(header.ZF0() & ZEscCtl) != 0, (header.ZF0() & ZEsc8) != 0};
        return NextFile(now);
      }
      if (state_ == TState::WaitEof) {
        CloseTxStream();
        Events().FileEvent(TQLFileEvent::FileSent, TxFile());
        return NextFile(now);
      }
      return;
    case TZType::ZRPOS:
      if (state_ == TState::WaitPosition) {
        if (!CheckPosition(position)) return;
        tries_ = 1;
        SetTxStartPosition(position);
        return StartData(position, now);
      }
      // A ZRPOS counts only when it names another position than the current one and lies past the
      // last acknowledgement. The block length is then halved, for example from 1024 to 512, but
      // never below 128.
      if ((state_ == TState::Data || state_ == TState::WaitAck || state_ == TState::WaitEof) &&
          position != position_ && static_cast<int64_t>(position) > acknowledged_) {
        if (!CheckPosition(position)) return;
        Events().ProtocolState(TQLProtocolState::qlpsResend);
        blockLength_ = std::max(SmallestBlock, blockLength_ / 2);
        return StartData(position, now);
      }
      return;
    case TZType::ZACK:
      // A ZACK counts only when it names the end of the block just sent.
      if (state_ == TState::WaitAck && position == position_) {
        acknowledged_ = position;
        tries_ = 1;
        state_ = TState::Data;
      }
      return;
    case TZType::ZSKIP:
      if (state_ == TState::WaitPosition || state_ == TState::Data || state_ == TState::WaitAck ||
          state_ == TState::WaitEof) {
        CloseTxStream();
        Events().FileEvent(TQLFileEvent::FileRemotelySkipped, TxFile());
        return NextFile(now);
      }
      return;
    case TZType::ZFIN:
      if (state_ == TState::WaitFin) {
        // "OO" answers the receiver's ZFIN and closes the session.
        Send("OO");
        Finish(TQLZModemEnd::Completed);
      }
      return;
    case TZType::ZNAK:
      // A ZNAK repeats the stored request, except while data is being sent.
      if (state_ != TState::Data && state_ != TState::WaitAck) Send(request_);
      return;
    default:
      return;
  }
}

void TQLZModem::NextFile(TQLTime now) {
  while (NextTxFile(now)) {
    // Files larger than MaxFileSize are skipped locally, and the loop offers the next file
    // instead.
    if (TxFile().Size <= MaxFileSize) {
      position_ = 0;
      // At -1, any ZRPOS, position 0 included, lies past the last acknowledgement.
      acknowledged_ = -1;
      // ZCResum asks the receiver to resume a partial file it already holds.
      return Request(TState::WaitPosition,
                     ZBinaryHeader(TZHeader::Flags(TZType::ZFILE, ZCResum), crc32_, escape_) +
                         ZSubpacket(FileInfo(TxFile()), TZEnd::ZCRCW, crc32_, escape_),
                     now);
    }
    Events().Debug("Not sent, 2 GiB or more: " + TxFile().Name);
    Events().FileEvent(TQLFileEvent::FileLocallySkipped, TxFile());
  }
  Events().Notice(TQLNotice::SendBatchComplete);
  EndBatch();
}

void TQLZModem::EndBatch() {
  CloseTxStream();
  Request(TState::WaitFin, ZHexHeader(TZHeader::At(TZType::ZFIN, 0)), now_);
}

bool TQLZModem::CheckPosition(uint32_t position) {
  if (position <= TxFile().Size) return true;
  FileError("The remote asked for position " + std::to_string(position) + " beyond the end of " + TxFile().Name +
                " (" + std::to_string(TxFile().Size) + " bytes)",
            TQLPFSError::qlfeSeekError);
  return false;
}

void TQLZModem::FileError(std::string text, TQLPFSError error) {
  Events().Debug(text);
  Events().FileSystemError(error);
  // The file ends unsent; ZModem has no way to go on to the next file
  // from here that every receiver follows, so the batch ends.
  EndBatch();
}

void TQLZModem::StartData(uint32_t position, TQLTime now) {
  // A position equal to the file size passes CheckPosition, so seeking to the very end is allowed.
  if (!TxStream()->Seek(position)) return FileError("Cannot seek in " + TxPath(), TQLPFSError::qlfeSeekError);
  position_ = position;
  // Each new file starts again at 256-byte blocks, while a resend keeps the halved length.
  if (blockLength_ == 0 || state_ == TState::WaitPosition) {
    blockLength_ = FirstBlock;
    blocksAtLength_ = 0;
  }
  TxProgress(position, now);
  state_ = TState::Data;
  // When streaming, one ZDATA header comes before all subpackets; otherwise SendBlock puts a
  // header before every block.
  if (streaming_) Send(ZBinaryHeader(TZHeader::At(TZType::ZDATA, position), crc32_, escape_));
}

void TQLZModem::Pump(TQLTime now) {
  // Stops after about 64 KiB, or as soon as the state leaves Data, so frames such as ZRPOS are
  // handled between steps.
  for (size_t made = 0; made < BytesPerStep && state_ == TState::Data && !Finished();) made += SendBlock(now);
}

size_t TQLZModem::SendBlock(TQLTime now) {
  const size_t maxBlock = options_.ZedZap ? 8192 : 1024;
  // After eight blocks at one length, the length doubles up to 1024, or 8192 with ZedZap; 256
  // becomes 512 on the ninth block.
  if (++blocksAtLength_ > BlocksBeforeGrowing && blockLength_ < maxBlock) {
    blockLength_ = std::min(maxBlock, blockLength_ * 2);
    blocksAtLength_ = 0;
  }
  // The last block is cut to what is left: with 1000 bytes, position 768 and length 512, it
  // carries 232 bytes.
  std::string block(static_cast<size_t>(std::min<int64_t>(blockLength_, TxFile().Size - position_)), '\0');
  const int64_t got = TxStream()->Read(block.data(), static_cast<int64_t>(block.size()));
  if (got != static_cast<int64_t>(block.size())) {
    FileError("Cannot read " + TxPath(), TQLPFSError::qlfeReadError);
    return 0;
  }
  blockStart_ = position_;
  position_ += got;
  TxProgress(position_, now);
  const bool last = position_ == TxFile().Size;
  std::string out;
  if (!streaming_) out = ZBinaryHeader(TZHeader::At(TZType::ZDATA, static_cast<uint32_t>(blockStart_)), crc32_, escape_);
  if (last) {
    // ZCRCE ends the frame, and the ZEOF that follows gives the final position.
    Send(out + ZSubpacket(block, TZEnd::ZCRCE, crc32_, escape_));
    Request(TState::WaitEof, ZHexHeader(TZHeader::At(TZType::ZEOF, static_cast<uint32_t>(position_))), now);
    // This count only feeds Pump's byte total; Pump stops anyway because the state is now WaitEof.
    return out.size();
  }
  // ZCRCG streams on without an answer; otherwise ZCRCW makes the sender wait for a ZACK.
  if (streaming_) {
    Send(ZSubpacket(block, TZEnd::ZCRCG, crc32_, escape_));
    return block.size();
  }
  Send(out + ZSubpacket(block, TZEnd::ZCRCW, crc32_, escape_));
  state_ = TState::WaitAck;
  waitUntil_ = now + options_.Timeout;
  return block.size();
}

// ---- Receiver ----

void TQLZModem::ReceiverHeader(const TZHeader& header) {
  const uint32_t position = header.Position();
  switch (header.Type) {
    case TZType::ZRQINIT:
      // A repeated ZRQINIT means the ZRINIT was missed, so it is sent again.
      if (state_ == TState::WaitFile) Send(request_);
      return;
    case TZType::ZDATA:
      if (state_ != TState::FileData) return;
      // Data is taken only when the ZDATA position matches the bytes held; otherwise a ZRPOS is
      // sent, and subpackets are dropped until the positions agree.
      inStep_ = position == position_;
      if (!inStep_) AskPosition();
      return;
    case TZType::ZEOF:
      if (state_ == TState::FileData && position == position_) FileEnded(position);
      return;
    case TZType::ZFIN:
      // ZFIN is answered and ends the batch in any state, after closing a file still being
      // received.
      if (state_ == TState::FileData) CloseRxStream();
      SendHex(TZType::ZFIN, 0);
      Events().Notice(TQLNotice::ReceiveBatchComplete);
      return Finish(TQLZModemEnd::Completed);
    default:
      return;
  }
}

void TQLZModem::ReceiverData(const TZFrame& frame, TQLTime now) {
  // The contents of a ZSINIT subpacket are ignored; it only gets its ZACK.
  if (frameType_ == TZType::ZSINIT) return SendHex(TZType::ZACK, 0);
  if (frameType_ == TZType::ZFILE && state_ == TState::WaitFile) return Offered(frame.Data, now);
  if (frameType_ == TZType::ZDATA && state_ == TState::FileData && inStep_) Store(frame.Data, frame.End, now);
}

void TQLZModem::Offered(std::string_view info, TQLTime now) {
  const size_t nul = info.find('\0');
  std::string_view name = info.substr(0, nul);
  // Directory parts are removed: "dir/sub\\a.pkt" becomes "a.pkt".
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string_view rest = nul == std::string_view::npos ? std::string_view() : info.substr(nul + 1);
  rest = rest.substr(0, rest.find('\0'));
  const size_t blank = rest.find(' ');
  // The size is decimal and the date octal; without a size, rxSize_ is -1 and no length checks
  // apply.
  const std::optional<int64_t> size = Number<int64_t>(rest.substr(0, blank), 10);
  const std::optional<int64_t> date =
      blank == std::string_view::npos ? std::nullopt : Number<int64_t>(rest.substr(blank + 1), 8);
  const TQLFileInfo file{SafeFileNameComponent(name), size.value_or(0),
                         date ? UnixToDateTime(*date) : TQLDateTime{}};
  rxSize_ = size.value_or(-1);
  // A parsed "-5" gives rxSize_ -5 and is refused just like a size above MaxFileSize.
  if (rxSize_ < -1 || rxSize_ > MaxFileSize) return Skip("Refused, 2 GiB or more: " + file.Name);
  // The part file name depends on the name, size and date, so a later offer of the same file finds
  // the same part file.
  const std::string part = PartFileName(file.Name, file.Size, date.value_or(0));
  if (BeginRxFile(file, now, part) != TQLAccept::accNow) return Skip("Skipped: " + file.Name);
  // The length of an existing part file becomes the position asked for, so the transfer resumes
  // from there.
  position_ = RxStream()->Position();
  if (rxSize_ >= 0 && position_ > rxSize_) {
    CloseRxStream();
    Events().FileSystemError(TQLPFSError::qlfeResumeError);
    return Skip("The part already received is bigger than " + file.Name);
  }
  Await(TState::FileData, now);
  AskPosition();
}

void TQLZModem::Skip(std::string_view why) {
  Events().Debug(why);
  SendHex(TZType::ZSKIP, 0);
  Await(TState::WaitFile, now_);
}

void TQLZModem::AskPosition() {
  inStep_ = false;
  SendHex(TZType::ZRPOS, static_cast<uint32_t>(position_));
}

void TQLZModem::Store(std::string_view data, TZEnd end, TQLTime now) {
  // Data beyond the announced size ends the file with ZSKIP instead of storing it.
  if (rxSize_ >= 0 && position_ + static_cast<int64_t>(data.size()) > rxSize_) {
    CloseRxStream();
    Events().FileEvent(TQLFileEvent::FileTooLong, RxFile());
    return Skip("More data than announced: " + RxFile().Name);
  }
  if (!RxStream()->Write(data)) {
    CloseRxStream();
    Events().FileSystemError(TQLPFSError::qlfeWriteError);
    SendHex(TZType::ZFERR, 0);
    return Fail(TQLZModemEnd::Failed, "Cannot write " + RxPath());
  }
  position_ += static_cast<int64_t>(data.size());
  RxProgress(position_, now);
  Await(TState::FileData, now);
  // ZCRCQ and ZCRCW subpackets expect a ZACK with the new position; ZCRCG and ZCRCE do not.
  if (end == TZEnd::ZCRCQ || end == TZEnd::ZCRCW) SendHex(TZType::ZACK, static_cast<uint32_t>(position_));
}

void TQLZModem::FileEnded(uint32_t position) {
  // A ZEOF before the announced size marks the file too short, yet the batch goes on with the next
  // ZRINIT.
  if (rxSize_ >= 0 && position < rxSize_) {
    CloseRxStream();
    Events().FileEvent(TQLFileEvent::FileTooShort, RxFile());
  } else if (!FileReceived()) {
    // Without its final name the file is not acknowledged: the batch is
    // cancelled before the ZRINIT that would confirm it, so the remote
    // keeps it.
    Send(CancelSequence);
    return Fail(TQLZModemEnd::Failed, "No final name for " + RxFile().Name + ", not acknowledged");
  }
  // The ZRINIT asks the sender for the next file.
  Request(TState::WaitFile, ZHexHeader(TZHeader::Flags(TZType::ZRINIT, ZCanFdx | ZCanOvIO | ZCanFc32)), now_);
}

void TQLZModem::Fail(TQLZModemEnd why, std::string text) {
  Events().Debug(text);
  endText_ = std::move(text);
  Finish(why);
}

void TQLZModem::Finish(TQLZModemEnd why) {
  // end_ is set before ProtocolEnd, so whatever runs from ProtocolEnd already sees the outcome.
  end_ = why;
  ProtocolEnd();
}
