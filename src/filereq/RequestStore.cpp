#include "filereq/RequestStore.h"

#include <fstream>

#include "core/AtomicFile.h"
#include "filereq/RequestFile.h"
#include "outbound/BusyFlag.h"
#include "outbound/Outbound.h"
#include "outbound/OutboundNames.h"

namespace fs = std::filesystem;

namespace {
// Removes the files beside `path` whose names differ from its own only in
// case, and `path` itself unless `keepExact`. Returns how many went.
size_t RemoveCaseTwins(const fs::path& path, bool keepExact) {
  const std::string name = path.filename().string();
  std::vector<fs::path> twins;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path(), error)) {
    const std::string found = entry.path().filename().string();
    if (SameOutboundName(found, name) && !(keepExact && found == name)) twins.push_back(entry.path());
  }
  for (const fs::path& twin : twins)
    if (!fs::remove(twin, error) && error) throw EIoError("remove", twin, error.value());
  if (!twins.empty()) SyncDirectory(path.parent_path());
  return twins.size();
}

void MakeDirectory(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) throw EIoError("create directory", directory, error.value());
}
}  // namespace

ERequestTooLarge::ERequestTooLarge(fs::path file)
    : EHarbinet("a request file may hold at most " + std::to_string(TRequestStore::MaxRequestBytes) +
                " bytes: " + file.string()),
      file_(std::move(file)) {}

TRequestStore::TRequestStore(TOutbound& outbound, std::chrono::milliseconds wait) : outbound_(outbound), wait_(wait) {}

fs::path TRequestStore::RequestPath(const TFidoAddr& address) const { return outbound_.OwnFilePath(address, ".req"); }

TRequestSave TRequestStore::Save(const TFidoAddr& address, const std::vector<std::string>& lines) {
  const fs::path place = outbound_.OwnPlacePath(address);
  const std::string text = RequestFileText(lines);
  const fs::path request = place / OwnFileName(address, ".req");
  if (text.size() > MaxRequestBytes) throw ERequestTooLarge(request);
  MakeDirectory(place);
  std::optional<TBusyFlag> busy = TBusyFlag::Acquire(outbound_.BusyFlagPath(address), wait_);
  if (!busy) return TRequestSave::Busy;
  if (text.empty()) return RemoveCaseTwins(request, false) > 0 ? TRequestSave::Removed : TRequestSave::NothingToDo;
  for (const fs::path& file : {request, place / OwnFileName(address, ".rvp")}) {
    WriteFileAtomically(file, text);
    RemoveCaseTwins(file, true);
  }
  return TRequestSave::Written;
}

std::optional<std::vector<std::string>> TRequestStore::Load(const TFidoAddr& address) const {
  const fs::path request = RequestPath(address);
  std::error_code error;
  if (!fs::exists(request, error)) {
    if (error) throw EIoError("read", request, error.value());
    return std::nullopt;
  }
  const std::uintmax_t size = fs::file_size(request, error);
  if (error) throw EIoError("read", request, error.value());
  if (size > MaxRequestBytes) throw ERequestTooLarge(request);
  std::ifstream in(request, std::ios::binary);
  std::string bytes(size, '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) throw EIoError("read", request, "read short");
  return RequestLinesOf(bytes);
}

TRequestRecovery TRequestStore::Recover(const TFidoAddr& address, bool replaceWaiting) {
  const fs::path place = outbound_.OwnPlacePath(address);
  std::error_code error;
  if (!fs::is_regular_file(outbound_.OwnFilePath(address, ".rvp"), error)) return TRequestRecovery::NoSavedCopy;
  std::optional<TBusyFlag> busy = TBusyFlag::Acquire(outbound_.BusyFlagPath(address), wait_);
  if (!busy) return TRequestRecovery::Busy;
  const fs::path saved = outbound_.OwnFilePath(address, ".rvp");
  if (!fs::is_regular_file(saved, error)) return TRequestRecovery::NoSavedCopy;
  if (fs::exists(RequestPath(address), error) && !replaceWaiting) return TRequestRecovery::NewerWaiting;
  const fs::path request = place / OwnFileName(address, ".req");
  fs::rename(saved, request, error);
  if (error) throw EIoError("rename", saved, error.value());
  RemoveCaseTwins(request, true);
  SyncDirectory(place);
  return TRequestRecovery::Restored;
}
