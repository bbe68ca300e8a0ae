#include "comm/Protocol.h"

#include <filesystem>
#include <utility>

#include "core/SafeFileName.h"

std::string TQLProtocol::TakeOutput() { return std::exchange(output_, std::string()); }

void TQLProtocol::SetDestinationPath(std::string path) {
  if (!path.empty() && !path.ends_with('/')) path += '/';
  destinationPath_ = std::move(path);
}

std::string TQLProtocol::RxPath() const { return destinationPath_ + SafeFileNameComponent(rxLocalName_); }

void TQLProtocol::ProtocolBegin() {
  active_ = true;
  events_.Notice(TQLNotice::ProtocolBegin);
}

void TQLProtocol::ProtocolEnd() {
  rxStream_.reset();
  txStream_.reset();
  active_ = false;
  events_.Notice(TQLNotice::ProtocolEnd);
}

TQLAccept TQLProtocol::BeginRxFile(const TQLFileInfo& offered, TQLTime now) {
  rxFile_ = offered;
  rxLocalName_ = offered.Name;
  rxStartPosition_ = 0;
  rxPosition_ = -1;
  rxStream_.reset();
  TQLAccept answer = OpenRxStream();
  switch (answer) {
    case TQLAccept::accNow:
      events_.FileEvent(TQLFileEvent::FileReceive, rxFile_);
      rxStartTime_ = now;
      SetRxStartPosition(rxStream_->Position());
      RxProgress(rxStream_->Position(), now);
      break;
    case TQLAccept::accLater:
      events_.FileEvent(TQLFileEvent::FileLocallySkipped, rxFile_);
      break;
    case TQLAccept::accNever:
      events_.ProtocolState(TQLProtocolState::qlpsRecvRefuse);
      break;
  }
  return answer;
}

TQLAccept TQLProtocol::OpenRxStream() {
  for (int attempt = 0; attempt < MaxRxOpenAttempts; ++attempt) {
    TQLAccept accept = TQLAccept::accNow;
    events_.RxFile(rxLocalName_, accept);
    if (accept != TQLAccept::accNow) return accept;
    if (rxLocalName_.empty()) break;
    std::string path = RxPath();
    if (!files_.Exists(path)) {
      rxStream_ = files_.Create(path);
      if (rxStream_) return accept;
      events_.FileSystemError(TQLPFSError::qlfeCouldNotCreate);
      continue;
    }
    rxStream_ = files_.OpenForUpdate(path);
    if (!rxStream_) {
      events_.FileSystemError(TQLPFSError::qlfeCouldNotReopen);
      continue;
    }
    if (rxStream_->Seek(rxStream_->Size())) return accept;
    rxStream_.reset();
    events_.FileSystemError(TQLPFSError::qlfeResumeError);
  }
  return TQLAccept::accLater;
}

void TQLProtocol::FileReceived() {
  rxStream_.reset();
  files_.SetDate(RxPath(), rxFile_.Date);
  events_.FileEvent(TQLFileEvent::FileReceived, rxFile_);
}

bool TQLProtocol::NextTxFile(TQLTime now) {
  std::string path, alias;
  events_.TxFile(path, alias);
  txStream_.reset();
  if (path.empty()) return false;
  if (alias.empty()) alias = std::filesystem::path(path).filename().string();
  std::unique_ptr<TQLStream> stream = files_.OpenForRead(path);
  if (!stream) {
    events_.FileSystemError(TQLPFSError::qlfeFileNotFound);
    return false;
  }
  TQLFileInfo file{alias, stream->Size(), files_.Date(path).value_or(TQLDateTime{})};
  int64_t position = stream->Position();
  SetTxFileInfo(std::move(stream), file, position, now);
  events_.FileEvent(TQLFileEvent::FileSend, txFile_);
  return true;
}

void TQLProtocol::SetTxFileInfo(std::unique_ptr<TQLStream> stream, const TQLFileInfo& file, int64_t position,
                                TQLTime now) {
  txStream_ = std::move(stream);
  txFile_ = file;
  txStartPosition_ = position;
  txPosition_ = position;
  txStartTime_ = now;
}

void TQLProtocol::RxProgress(int64_t position, TQLTime now) {
  if (position == rxPosition_) return;
  rxPosition_ = position;
  if (position > rxFile_.Size) rxFile_.Size = position;
  events_.RxProgress({rxFile_.Name, rxFile_.Size, rxStartPosition_, position,
                      TransferRate(rxStartTime_, now, position, rxStartPosition_)});
}

void TQLProtocol::TxProgress(int64_t position, TQLTime now) {
  if (position == txPosition_) return;
  txPosition_ = position;
  if (position > txFile_.Size) txFile_.Size = position;
  events_.TxProgress({txFile_.Name, txFile_.Size, txStartPosition_, position,
                      TransferRate(txStartTime_, now, position, txStartPosition_)});
}

void TQLProtocol::SetRxStartPosition(int64_t position) {
  rxStartPosition_ = position;
  if (position > 0) events_.Notice(TQLNotice::RxResume);
}

void TQLProtocol::SetTxStartPosition(int64_t position) {
  txStartPosition_ = position;
  if (position > 0) events_.Notice(TQLNotice::TxResume);
}
