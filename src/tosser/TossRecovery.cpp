#include "tosser/TossRecovery.h"

#include <memory>

#include "core/SafeFileName.h"
#include "msgbase/model/Mail.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "tosser/DupeChecker.h"

namespace fs = std::filesystem;

namespace {
// The directory as the file system sees it: symbolic links resolved as far
// as the path exists, no "." or "..", and no trailing separator, so that
// "Msgbase/" (as profiles store it) and "Msgbase" compare equal.
fs::path SameDirectoryForm(const fs::path& directory) {
  std::error_code ec;
  fs::path form = fs::weakly_canonical(directory, ec);
  if (ec) form = directory.lexically_normal();
  while (!form.has_filename() && form.has_relative_path()) form = form.parent_path();
  return form;
}
}  // namespace

bool TTossRecovery::InMessageBase(const fs::path& basePath, const fs::path& messageBase) {
  const std::string name = basePath.filename().string();
  return !name.empty() && SafeFileNameComponent(name) == name &&
         SameDirectoryForm(basePath.parent_path()) == SameDirectoryForm(messageBase);
}

void TTossRecovery::Load(const TAreaList& areas, const fs::path& inbound) {
  std::optional<TTossJournal> journal = TTossJournal::Load(areas.Directory());
  if (!journal) return;
  for (const TJournalArea& entry : journal->Areas) {
    if (entry.Name.empty() || !InMessageBase(entry.BasePath, areas.Directory())) {
      refused_.push_back(entry.BasePath);
      continue;
    }
    areas_[entry.BasePath.string()] = entry;
    ReadStoredKeys(areas, entry);
  }
  for (const TJournalFile& file : journal->Done) {
    const bool named = std::any_of(done_.begin(), done_.end(), [&](const TJournalFile& d) { return d.Name == file.Name; });
    if (!named && SafeFileNameComponent(file.Name) == file.Name && TJournalFile::Of(inbound, file.Name) == file)
      done_.push_back(file);
  }
}

void TTossRecovery::ReadStoredKeys(const TAreaList& areas, const TJournalArea& entry) {
  TArea* area = nullptr;
  for (int i = 0; i < areas.Count() && area == nullptr; ++i)
    if (areas.Item(i)->BasePath() == entry.BasePath) area = areas.Item(i);
  // An area created by the interrupted import may not be listed yet; the
  // import creates it again from the same files.
  std::unique_ptr<TArea> unlisted;
  if (area == nullptr) {
    unlisted = std::make_unique<TArea>(entry.Name, entry.BasePath);
    area = unlisted.get();
  }
  TOpenArea open(*area);
  if (!open) return;
  std::unordered_map<TDupeKey, int, TDupeKeyHash>& keys = stored_[entry.BasePath.string()];
  for (int i = entry.CountBefore; i < area->Count(); ++i) {
    std::unique_ptr<TMail> mail = area->ReadMessage(i);
    if (mail->Header.BodyPos < 0) continue;
    ++keys[TDupeChecker::DupeKey(*mail)];
    ++storedCount_;
  }
}

bool TTossRecovery::TakeStored(const TArea& area, TDupeKey key) {
  auto keys = stored_.find(area.BasePath().string());
  if (keys == stored_.end()) return false;
  auto it = keys->second.find(key);
  if (it == keys->second.end()) return false;
  if (--it->second == 0) keys->second.erase(it);
  return true;
}

std::optional<TJournalArea> TTossRecovery::TakeArea(const fs::path& basePath) {
  auto it = areas_.find(basePath.string());
  if (it == areas_.end()) return std::nullopt;
  TJournalArea entry = std::move(it->second);
  areas_.erase(it);
  return entry;
}

std::vector<TJournalArea> TTossRecovery::TakeRemainingAreas() {
  std::vector<TJournalArea> rest;
  for (auto& [base, entry] : areas_) rest.push_back(std::move(entry));
  areas_.clear();
  return rest;
}
