#include "comm/Protocol.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "core/InboundNames.h"
#include "core/SafeFileName.h"

namespace {

// The part key as a name component: letters and digits, the rest "-".
std::string KeyComponent(std::string_view key) {
  static constexpr size_t MaxKey = 48;
  std::string text(key.substr(0, MaxKey));
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return text;
}

}  // namespace

int64_t KeepFirst(std::vector<std::string>& items, size_t count) {
  if (items.size() <= count) return 0;
  const auto dropped = static_cast<int64_t>(items.size() - count);
  items.resize(count);
  return dropped;
}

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

void TQLProtocol::SetRxLimits(const TQLRxLimits& limits, TQLRxAccepted acceptedBefore) {
  limits_ = limits;
  rxAccepted_ = acceptedBefore;
}

TQLAccept TQLProtocol::BeginRxFile(const TQLFileInfo& offered, TQLTime now, std::string partName) {
  rx_ = TTransfer{offered, nullptr, 0, -1, now};
  rxLocalName_ = offered.Name;
  rxPartName_ = std::move(partName);
  TQLAccept answer = TQLAccept::accLater;
  if (std::optional<TQLPFSError> limit = CrossedLimit()) {
    events_.FileSystemError(*limit);
  } else {
    answer = OpenRxStream();
  }
  switch (answer) {
    case TQLAccept::accNow:
      rxAccepted_.Bytes += std::max<int64_t>(0, offered.Size - rx_.Stream->Position());
      ++rxAccepted_.Files;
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

std::optional<TQLPFSError> TQLProtocol::CrossedLimit() const {
  const int64_t size = rx_.File.Size;
  if (limits_.MaxSessionFiles > 0 && rxAccepted_.Files >= limits_.MaxSessionFiles) return TQLPFSError::qlfeTooManyFiles;
  if (limits_.MaxFileSize > 0 && size > limits_.MaxFileSize) return TQLPFSError::qlfeTooBig;
  int64_t held = 0;
  if (!rxPartName_.empty()) {
    if (std::unique_ptr<TQLStream> part = files_.OpenForRead(RxPath())) held = part->Size();
  }
  const int64_t needed = std::max<int64_t>(0, size - held);
  if (limits_.MaxSessionBytes > 0 && needed > limits_.MaxSessionBytes - rxAccepted_.Bytes) {
    return TQLPFSError::qlfeSessionFull;
  }
  const std::optional<int64_t> free = files_.FreeSpace(destinationPath_);
  if (needed > 0 && free && needed > *free - limits_.FreeSpaceReserve) return TQLPFSError::qlfeNoSpace;
  return std::nullopt;
}

bool TQLProtocol::FileReceived() {
  std::vector<TQLReceivedFile> held;
  HoldReceivedFile(held);
  const bool named = NameReceivedFiles(held).front();
  rxLocalName_ = held.front().LocalName;
  rxPartName_ = held.front().PartName;
  return named;
}

void TQLProtocol::HoldReceivedFile(std::vector<TQLReceivedFile>& files) {
  rx_.Stream.reset();
  files_.SetDate(RxPath(), rx_.File.Date);
  files.push_back({rx_.File, destinationPath_, rxLocalName_, rxPartName_});
}

std::vector<bool> TQLProtocol::NameReceivedFiles(std::vector<TQLReceivedFile>& files) {
  std::vector<std::string> paths;
  std::set<std::string> directories;
  for (const TQLReceivedFile& file : files) {
    paths.push_back(file.Directory + SafeFileNameComponent(file.PartName.empty() ? file.LocalName : file.PartName));
    directories.insert(file.Directory);
  }
  std::vector<bool> named(files.size(), false);
  if (!files_.Sync(paths)) {
    events_.FileSystemError(TQLPFSError::qlfeWriteError);
    return named;
  }
  for (size_t i = 0; i < files.size(); ++i) named[i] = files[i].PartName.empty() || MovePartFile(files[i]);
  for (const std::string& directory : directories) files_.SyncDirectory(directory);
  for (size_t i = 0; i < files.size(); ++i) {
    if (!named[i]) {
      events_.FileSystemError(TQLPFSError::qlfeNoFinalName);
      continue;
    }
    files[i].File.Stored = files[i].Directory + SafeFileNameComponent(files[i].LocalName);
    events_.FileEvent(TQLFileEvent::FileReceived, files[i].File);
  }
  return named;
}

bool TQLProtocol::MovePartFile(TQLReceivedFile& file) {
  const std::string part = file.Directory + SafeFileNameComponent(file.PartName);
  for (uint64_t n = 0;; ++n) {
    const std::string candidate = NumberedSafeFileName(file.LocalName, n);
    const std::string path = file.Directory + candidate;
    if (IsReservedInboundName(candidate) || files_.Exists(path)) continue;
    if (!files_.Rename(part, path)) {
      if (files_.Exists(path)) continue;  // taken in the meantime
      return false;
    }
    file.LocalName = candidate;
    file.PartName.clear();
    return true;
  }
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

std::string TQLProtocol::PartFileName(const std::string& name, int64_t size, int64_t time) const {
  return SafeFileNameComponent(name, 120) + "." + std::to_string(size) + "." + std::to_string(time) +
         (partKey_.empty() ? std::string() : "." + KeyComponent(partKey_)) + ".part";
}
