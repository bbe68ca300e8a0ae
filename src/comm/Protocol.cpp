#include "comm/Protocol.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/SafeFileName.h"

std::string TQLProtocol::TakeOutput() { return std::exchange(output_, std::string()); }

void TQLProtocol::SetDestinationPath(std::string path) {
  if (!path.empty() && !path.ends_with('/')) path += '/';
  destinationPath_ = std::move(path);
}

std::string TQLProtocol::RxPath() const {
  return destinationPath_ + SafeFileNameComponent(rxPartName_.empty() ? rxLocalName_ : rxPartName_);
}

void TQLProtocol::ProtocolBegin() {
  active_ = true;
  txPathsGiven_.clear();
  events_.Notice(TQLNotice::ProtocolBegin);
}

void TQLProtocol::ProtocolEnd() {
  rx_.Stream.reset();
  tx_.Stream.reset();
  active_ = false;
  events_.Notice(TQLNotice::ProtocolEnd);
}

TQLAccept TQLProtocol::BeginRxFile(const TQLFileInfo& offered, TQLTime now, std::string partName) {
  rx_ = TTransfer{offered, nullptr, 0, -1, now};
  rxLocalName_ = offered.Name;
  rxPartName_ = std::move(partName);
  TQLAccept answer = OpenRxStream();
  switch (answer) {
    case TQLAccept::accNow:
      events_.FileEvent(TQLFileEvent::FileReceive, rx_.File);
      SetRxStartPosition(rx_.Stream->Position());
      RxProgress(rx_.Stream->Position(), now);
      break;
    case TQLAccept::accLater:
      events_.FileEvent(TQLFileEvent::FileLocallySkipped, rx_.File);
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
      rx_.Stream = files_.Create(path);
      if (rx_.Stream) return accept;
      events_.FileSystemError(TQLPFSError::qlfeCouldNotCreate);
      continue;
    }
    rx_.Stream = files_.OpenForUpdate(path);
    if (!rx_.Stream) {
      events_.FileSystemError(TQLPFSError::qlfeCouldNotReopen);
      continue;
    }
    if (rx_.Stream->Seek(rx_.Stream->Size())) return accept;
    rx_.Stream.reset();
    events_.FileSystemError(TQLPFSError::qlfeResumeError);
  }
  return TQLAccept::accLater;
}

void TQLProtocol::FileReceived() {
  rx_.Stream.reset();
  files_.SetDate(RxPath(), rx_.File.Date);
  if (!rxPartName_.empty()) MovePartFile();
  events_.FileEvent(TQLFileEvent::FileReceived, rx_.File);
}

void TQLProtocol::MovePartFile() {
  static constexpr int MaxNameAttempts = 1000;
  const std::string part = RxPath();
  const std::string name = SafeFileNameComponent(rxLocalName_);
  const size_t dot = name.find('.', 1);
  for (int n = 0; n < MaxNameAttempts; ++n) {
    std::string candidate =
        n == 0 ? name : name.substr(0, dot) + "_" + std::to_string(n) + (dot == std::string::npos ? "" : name.substr(dot));
    candidate = SafeFileNameComponent(candidate);
    if (files_.Exists(destinationPath_ + candidate)) continue;
    if (!files_.Rename(part, destinationPath_ + candidate)) break;
    rxLocalName_ = candidate;
    rxPartName_.clear();
    return;
  }
  events_.FileSystemError(TQLPFSError::qlfeWriteError);
}

bool TQLProtocol::NextTxFile(TQLTime now) {
  std::string path, alias;
  do {
    path.clear();
    alias.clear();
    events_.TxFile(path, alias);
  } while (!path.empty() && !txPathsGiven_.insert(path).second);
  tx_.Stream.reset();
  txPath_ = path;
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
  events_.FileEvent(TQLFileEvent::FileSend, tx_.File);
  return true;
}

void TQLProtocol::SetTxFileInfo(std::unique_ptr<TQLStream> stream, const TQLFileInfo& file, int64_t position,
                                TQLTime now) {
  tx_ = TTransfer{file, std::move(stream), position, position, now};
}

std::optional<TQLProgress> TQLProtocol::Advance(TTransfer& transfer, int64_t position, TQLTime now) {
  if (position == transfer.Position) return std::nullopt;
  transfer.Position = position;
  transfer.File.Size = std::max(transfer.File.Size, position);
  return TQLProgress{transfer.File.Name, transfer.File.Size, transfer.StartPosition, position,
                     TransferRate(transfer.StartTime, now, position, transfer.StartPosition)};
}

void TQLProtocol::RxProgress(int64_t position, TQLTime now) {
  if (auto progress = Advance(rx_, position, now)) events_.RxProgress(*progress);
}

void TQLProtocol::TxProgress(int64_t position, TQLTime now) {
  if (auto progress = Advance(tx_, position, now)) events_.TxProgress(*progress);
}

void TQLProtocol::SetStartPosition(TTransfer& transfer, int64_t position, TQLNotice resume) {
  transfer.StartPosition = position;
  if (position > 0) events_.Notice(resume);
}

void TQLProtocol::SetRxStartPosition(int64_t position) { SetStartPosition(rx_, position, TQLNotice::RxResume); }

void TQLProtocol::SetTxStartPosition(int64_t position) { SetStartPosition(tx_, position, TQLNotice::TxResume); }

std::string TQLProtocol::PartFileName(const std::string& name, int64_t size, int64_t time) {
  return SafeFileNameComponent(name, 120) + "." + std::to_string(size) + "." + std::to_string(time) + ".part";
}
