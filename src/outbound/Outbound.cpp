#include "outbound/Outbound.h"

#include <algorithm>
#include <map>

#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/Log.h"
#include "outbound/FlowFile.h"

namespace fs = std::filesystem;

namespace {
fs::path WithoutTrailingSeparator(fs::path path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// An existing file of `directory` whose name equals `name` with ASCII case
// ignored; `name` itself when there is none.
fs::path ExistingOrLowerCase(const fs::path& directory, const std::string& name) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (SameOutboundName(entry.path().filename().string(), name)) return entry.path();
  }
  return directory / name;
}
}  // namespace

int64_t TOutboundItem::GetSize() const {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(GetPath(), error);
  return error ? -1 : static_cast<int64_t>(size);
}

TReferenceFileItem::TReferenceFileItem(TFlowFile& owner, TFlowLine line)
    : owner_(owner), line_(std::move(line)), kind_(ReferencedKindOf(line_.Path)) {}

fs::path TReferenceFileItem::GetPath() const { return FlowLinePath(owner_.GetPath(), line_.Path); }

bool TReferenceFileItem::Done() { return RemoveFlowLines(owner_.GetPath(), {GetPath()}) && Dispose(); }

bool TReferenceFileItem::Dispose() {
  const fs::path file = GetPath();
  std::error_code error;
  switch (line_.Disposition) {
    case TDisposition::Keep: return true;
    case TDisposition::Delete: return fs::remove(file, error);
    case TDisposition::Truncate: fs::resize_file(file, 0, error); return !error;
  }
  return false;
}

bool TReferenceFileItem::Withdraw(bool deleteFile) {
  const fs::path file = GetPath();
  if (!RemoveFlowLines(owner_.GetPath(), {file})) return false;
  std::error_code error;
  return !deleteFile || fs::remove(file, error);
}

TFlowFile::TFlowFile(const TOutboundDirectory& directory, std::string fileName, const TOutboundName& name,
                     TFidoAddr address)
    : directory_(directory),
      kind_(name.Kind),
      flavour_(name.Flavour),
      address_(address),
      fileName_(std::move(fileName)) {}

fs::path TFlowFile::GetPath() const { return directory_.Path() / fileName_; }

bool TFlowFile::Done() {
  std::error_code error;
  return fs::remove(GetPath(), error);
}

void TFlowFile::LoadItems() {
  items_.clear();
  if (kind_ != TOutboundKind::Flow) return;
  for (const std::string& line : ReadFlowLines(GetPath()))
    items_.push_back(std::make_unique<TReferenceFileItem>(*this, ParseFlowLine(line)));
}

TOutboundDirectory::TOutboundDirectory(fs::path path, uint16_t zone) : path_(std::move(path)), zone_(zone) {
  std::error_code error;
  if (!fs::exists(path_, error)) {
    if (!CreateDirectories(path_))
      LogWarning("Outbound directory " + path_.string() + " could not be created: " + std::strerror(errno));
    return;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(path_, error)) {
    std::string fileName = entry.path().filename().string();
    if (entry.is_directory(error)) {
      if (std::optional<TOutboundName> boss = ParsePointDirectoryName(fileName)) ReadPointDirectory(entry.path(), *boss);
      continue;
    }
    if (!entry.is_regular_file(error)) continue;
    TOutboundName name = ParseOutboundName(fileName);
    if (name.Kind != TOutboundKind::Unrecognised)
      items_.push_back(std::make_unique<TFlowFile>(*this, std::move(fileName), name, TFidoAddr{zone_, name.Net, name.Node, 0}));
  }
  // Directory order is arbitrary; a stable order keeps send lists and the
  // outbound view the same from one scan to the next.
  std::sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->FileName() < b->FileName(); });
}

// A point's files are "0000pppp" plus the extension; other names there are
// no point's.
void TOutboundDirectory::ReadPointDirectory(const fs::path& directory, const TOutboundName& boss) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string fileName = entry.path().filename().string();
    const TOutboundName name = ParseOutboundName(fileName);
    if (name.Kind == TOutboundKind::Unrecognised || name.Net != 0 || name.Node == 0) continue;
    items_.push_back(std::make_unique<TFlowFile>(*this, (directory.filename() / fileName).string(), name,
                                                 TFidoAddr{zone_, boss.Net, boss.Node, name.Node}));
  }
}

TOutbound::TOutbound(fs::path baseDir, uint16_t defaultZone) : defaultZone_(defaultZone) {
  SetBaseDir(std::move(baseDir));
}

void TOutbound::SetBaseDir(fs::path baseDir) {
  baseDir = WithoutTrailingSeparator(std::move(baseDir));
  if (baseDir == baseDir_) return;
  baseDir_ = std::move(baseDir);
  Rescan();
}

void TOutbound::Rescan() {
  directories_.clear();
  directories_.push_back(std::make_unique<TOutboundDirectory>(baseDir_, defaultZone_));
  const std::string baseName = baseDir_.filename().string();
  std::vector<std::pair<uint16_t, fs::path>> zones;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(baseDir_.parent_path(), error)) {
    std::optional<uint16_t> zone = ZoneOfDirectory(baseName, entry.path().filename().string());
    if (zone && *zone != defaultZone_ && entry.is_directory(error)) zones.emplace_back(*zone, entry.path());
  }
  std::sort(zones.begin(), zones.end());
  for (auto& [zone, path] : zones)
    if (!FindDirectory(zone)) directories_.push_back(std::make_unique<TOutboundDirectory>(path, zone));
}

TOutboundDirectory* TOutbound::FindDirectory(uint16_t zone) const {
  for (const auto& directory : directories_)
    if (directory->Zone() == zone) return directory.get();
  return nullptr;
}

TOutboundDirectory& TOutbound::GetDirectory(uint16_t zone) {
  if (TOutboundDirectory* found = FindDirectory(zone)) return *found;
  directories_.push_back(std::make_unique<TOutboundDirectory>(ZoneDirectoryPath(zone), zone));
  return *directories_.back();
}

fs::path TOutbound::ZoneDirectoryPath(uint16_t zone) const {
  if (zone == defaultZone_ || zone == 0) return baseDir_;
  if (TOutboundDirectory* found = FindDirectory(zone)) return found->Path();
  return baseDir_.parent_path() / ZoneDirectoryName(baseDir_.filename().string(), zone);
}

fs::path TOutbound::FlowFilePath(const TFidoAddr& address) const { return OwnFilePath(address, ".flo"); }

fs::path TOutbound::OwnPlacePath(const TFidoAddr& address) const {
  const fs::path zone = ZoneDirectoryPath(address.Zone);
  return address.Point == 0 ? zone : ExistingOrLowerCase(zone, PointDirectoryName(address.Net, address.Node));
}

fs::path TOutbound::OwnFilePath(const TFidoAddr& address, std::string_view extension) const {
  return ExistingOrLowerCase(OwnPlacePath(address), OwnFileName(address, extension));
}

fs::path TOutbound::BusyFlagPath(const TFidoAddr& address) const {
  return OwnPlacePath(address) / OwnFileName(address, ".bsy");
}

fs::path TOutbound::MakeOwnPlace(const TFidoAddr& address) {
  GetDirectory(address.Zone);
  const fs::path place = OwnPlacePath(address);
  if (!CreateDirectories(place)) throw EIoError("create the directory", place, errno);
  return place;
}

void TOutbound::AddToFlow(const TFidoAddr& address, const std::vector<TFlowLine>& lines) {
  MakeOwnPlace(address);
  AppendFlowLines(FlowFilePath(address), lines);
}

std::vector<TOutboundItem*> TOutbound::SendList(const std::vector<TFidoAddr>& addresses) {
  Rescan();
  std::vector<TOutboundItem*> list, requests;
  std::set<fs::path> seen;  // a file listed twice is sent once
  for (const TFidoAddr& address : addresses) {
    TOutboundDirectory* directory = FindDirectory(address.Zone);
    if (!directory) continue;
    for (const auto& item : directory->Items()) {
      if (item->Address() != address) continue;
      switch (item->Kind()) {
        case TOutboundKind::Packet:
          if (item->GetSize() != -1) list.push_back(item.get());
          break;
        case TOutboundKind::Flow:
          item->LoadItems();
          for (const auto& listed : item->Items())
            if (listed->GetSize() != -1 && seen.insert(listed->GetPath()).second) list.push_back(listed.get());
          break;
        case TOutboundKind::Request:
          if (item->GetSize() != -1) requests.push_back(item.get());
          break;
        case TOutboundKind::Unrecognised: break;
      }
    }
  }
  list.insert(list.end(), requests.begin(), requests.end());
  return list;
}

std::vector<std::pair<TOutboundItem*, bool>> DoneAfterSending(const std::vector<TOutboundItem*>& sendList,
                                                              const std::set<fs::path>& sent) {
  std::set<fs::path> targets;
  for (const fs::path& path : sent) targets.insert(path.lexically_normal());
  std::vector<TOutboundItem*> matched;
  std::map<fs::path, std::set<fs::path>> linesOf;  // by flow file
  for (TOutboundItem* item : sendList) {
    const fs::path path = item->GetPath().lexically_normal();
    if (!targets.contains(path)) continue;
    matched.push_back(item);
    if (const auto* listed = dynamic_cast<const TReferenceFileItem*>(item)) linesOf[listed->Owner().GetPath()].insert(path);
  }
  std::map<fs::path, bool> rewritten;
  for (const auto& [flow, lines] : linesOf) rewritten[flow] = RemoveFlowLines(flow, lines);
  std::vector<std::pair<TOutboundItem*, bool>> done;
  for (TOutboundItem* item : matched) {
    auto* listed = dynamic_cast<TReferenceFileItem*>(item);
    done.emplace_back(item, listed ? rewritten[listed->Owner().GetPath()] && listed->Dispose() : item->Done());
  }
  return done;
}
