#include "tosser/ListUpdate.h"

#include <fnmatch.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "core/AtomicFile.h"
#include "core/DateFormat.h"
#include "core/MsgLangRes.h"
#include "core/SafeFileName.h"
#include "core/TextHelpers.h"
#include "core/Settings.h"
#include "nodelist/ListFiles.h"
#include "nodelist/NodeListProcessor.h"
#include "tosser/InboundFiles.h"
#include "tosser/PckList.h"
#include "tosser/PostReport.h"
#include "tosser/TicImport.h"
#include "tosser/TossRun.h"
#include "tosser/TossView.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_NoDecompressor", u"No decompressor for %s"},
    {"MSG_Decompressed", u"Decompressed %s"},
    {"MSG_DecompressError", u"Error decompressing %s"},
    {"MSG_ArchiveTooBig", u"%s entpackt zu mehr als %s MB; ein Listenarchiv enthält nur eine Liste"},
    {"MSG_ArchiveTooManyFiles", u"%s enthält %s Dateien; ein Listenarchiv enthält eine Liste, höchstens %s Dateien"},
    {"MSG_ArchiveFileSkipped", u"%s aus %s ist keine Liste %s.NNN und wird nicht übernommen"},
    {"MSG_NoListInArchive", u"%s enthält keine Liste %s.NNN"},
    {"MSG_SetAside", u"%s wird nicht noch einmal versucht; es liegt jetzt als %s im Inbound."},
    {"MSG_BadPattern", u"Das Archivmuster \"%s\" beginnt nicht mit dem Listennamen \"%s\" und wird übergangen."},
    {"MSG_ListsUpdated", u"Die Node- und Pointlisten wurden aktualisiert!"},
    {"MSG_Report_Sender", u"Nodelist Processor"},
    {"MSG_Report_Receiver", u"Sysop"},
    {"MSG_Report_Subject", u"Nodelist Update Log"},
    {"MSG_Caption", u"Nodelistenverarbeitung"},
};
const TsmlMsgLangRes Messages("TProcWin", Texts);

// Below the list directory: where one archive is unpacked before its files
// take their places.
constexpr std::string_view UnpackDirName = ".unpack";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int64_t ChangeTime(const fs::path& file) {
  std::error_code ec;
  const auto time = fs::last_write_time(file, ec);
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

uintmax_t SizeOf(const fs::path& file) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  return ec ? 0 : size;
}
}  // namespace

TListLimits ListLimitsOf(const TSettings& settings) {
  TListLimits limits;
  limits.MaxBytes = static_cast<uint64_t>(settings.MaxListMB) << 20;
  limits.MaxEntries = static_cast<size_t>(settings.MaxListEntries);
  return limits;
}

TListUpdate::TListUpdate(TListUpdateConfig config, const TPckList* packers, TLog log)
    : config_(std::move(config)), packers_(packers), log_(std::move(log)) {}

void TListUpdate::Log(std::string_view key, const std::vector<std::string>& args) {
  std::vector<std::u16string> wide;
  for (const std::string& arg : args) wide.push_back(Utf8ToUtf16(arg));
  log_(Messages.Format(key, wide));
}

TListUpdateResult TListUpdate::Run(bool forced, std::stop_token stop) {
  result_ = {};
  LoadDone();
  for (const auto* group : {&config_.Lists.NodeLists, &config_.Lists.PointLists})
    for (const TListInfo& list : *group) {
      UnpackAll(list.ArcList, list.List, list.ListArea, stop);
      UnpackAll(list.ArcDiff, list.Diff, list.DiffArea, stop);
    }
  SaveDone();
  if (stop.stop_requested()) return result_;
  TNodeListProcessor processor(config_.Lists, config_.ListDir, config_.IndexDir, log_);
  processor.SetLimits(config_.Limits);
  processor.SetSetAside([this](const fs::path& file) { return (config_.Inbound / MoveToRefused(file)).string(); });
  const bool newList = processor.CheckNewLists();
  const TDiffOutcome diffs = processor.ApplyDiffs();
  if (processor.RefusedAny()) result_.Complete = false;
  if (diffs == TDiffOutcome::AllFailed || diffs == TDiffOutcome::Mixed) result_.Complete = false;
  const bool applied = diffs == TDiffOutcome::AllApplied || diffs == TDiffOutcome::Mixed;
  if ((newList || forced || result_.Unpacked || applied) && !stop.stop_requested()) {
    std::error_code ec;
    fs::create_directories(config_.IndexDir, ec);
    result_.Compiled = true;
    if (!processor.Compile()) result_.Complete = false;
  }
  return result_;
}

void TListUpdate::UnpackAll(const std::string& pattern, const std::string& base, const std::string& area,
                            std::stop_token stop) {
  if (pattern.empty()) return;
  if (base.empty() || !IsPlainFileName(pattern) || !Upper(pattern).starts_with(Upper(base))) {
    Log("MSG_BadPattern", {pattern, base});
    return;
  }
  UnpackFrom(config_.Inbound, pattern, base, true, stop);
  UnpackFrom(config_.ListDir, pattern, base, false, stop);
  if (!area.empty() && !config_.Filebase.empty() && IsPlainFileName(area))
    UnpackFrom(config_.Filebase / area, pattern, base, false, stop);
}

void TListUpdate::UnpackFrom(const fs::path& directory, const std::string& pattern, const std::string& base,
                             bool inbound, std::stop_token stop) {
  if (directory.empty()) return;
  std::vector<fs::path> archives;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0 || IsMailFileName(name)) continue;
    std::error_code typeError;
    // A link is never followed: only a regular file is an archive here.
    if (it->symlink_status(typeError).type() == fs::file_type::regular && (inbound || !IsDone(it->path())))
      archives.push_back(it->path());
  }
  std::sort(archives.begin(), archives.end());
  for (const fs::path& archive : archives) {
    if (stop.stop_requested()) return;
    const bool unpacked = Unpack(archive, base, stop);
    if (stop.stop_requested() && !unpacked) return;
    if (!inbound) {
      MarkDone(archive);
    } else if (unpacked) {
      fs::remove(archive, ec);
      SyncDirectory(directory);
    } else if (packers_ != nullptr && packers_->FindUnpacker(archive) != nullptr) {
      SetAside(archive);
    }
  }
}

bool TListUpdate::Unpack(const fs::path& archive, const std::string& base, std::stop_token stop) {
  const TPacker* packer = packers_ ? packers_->FindUnpacker(archive) : nullptr;
  if (packer == nullptr) {
    Log("MSG_NoDecompressor", {archive.string()});
    return false;
  }
  const fs::path work = config_.ListDir / UnpackDirName;
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  TUnpackLimits limits;
  limits.MaxTotalBytes = 2 * config_.Limits.MaxBytes;
  const TUnpackResult result = packers_->Unpack(*packer, archive, work, limits, stop);
  if (result == TUnpackResult::TooBig) Log("MSG_ArchiveTooBig", {archive.string(), std::to_string(limits.MaxTotalBytes >> 20)});
  bool unpacked = result == TUnpackResult::Ok;
  if (unpacked) {
    const std::vector<fs::path> lists = ListFilesOf(work, archive, base);
    try {
      for (const fs::path& file : lists) MoveFileInto(file, config_.ListDir, file.filename().string());
      SyncDirectory(config_.ListDir);
    } catch (const std::exception&) {
      unpacked = false;
    }
    unpacked = unpacked && !lists.empty();
  }
  fs::remove_all(work, ec);
  if (!unpacked) {
    if (!stop.stop_requested()) Log("MSG_DecompressError", {archive.string()});
    result_.Complete = false;
    return false;
  }
  Log("MSG_Decompressed", {archive.string()});
  result_.Unpacked = true;
  return true;
}

std::vector<fs::path> TListUpdate::ListFilesOf(const fs::path& work, const fs::path& archive, const std::string& base) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  if (files.size() > MaxListArchiveFiles) {
    Log("MSG_ArchiveTooManyFiles",
        {archive.string(), std::to_string(files.size()), std::to_string(MaxListArchiveFiles)});
    return {};
  }
  std::vector<fs::path> lists;
  for (const fs::path& file : files) {
    std::error_code typeError;
    // An archive's link is never taken for a list: it could name any file.
    if (fs::symlink_status(file, typeError).type() == fs::file_type::regular &&
        IsDayFileName(file.filename().string(), base))
      lists.push_back(file);
    else
      Log("MSG_ArchiveFileSkipped", {file.filename().string(), archive.filename().string(), base});
  }
  if (lists.empty()) Log("MSG_NoListInArchive", {archive.filename().string(), base});
  return lists;
}

void TListUpdate::SetAside(const fs::path& archive) {
  try {
    Log("MSG_SetAside", {archive.filename().string(), MoveToRefused(archive)});
  } catch (const std::exception& e) {
    log_(Utf8ToUtf16(e.what()));
  }
}

std::string TListUpdate::MoveToRefused(const fs::path& file) {
  const fs::path refused = config_.Inbound / RefusedDirName;
  fs::create_directories(refused);
  const std::string placed = MoveFileUnique(file, refused);
  SyncDirectory(refused);
  SyncDirectory(file.parent_path());
  return std::string(RefusedDirName) + "/" + placed;
}

void TListUpdate::LoadDone() {
  done_.clear();
  std::ifstream in(config_.ListDir / ListUpdateDoneFile);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string path;
    uintmax_t size = 0;
    int64_t time = 0;
    if (std::getline(fields, path, '\t') && fields >> size >> time) done_[path] = {size, time};
  }
}

void TListUpdate::SaveDone() {
  std::string text;
  for (const auto& [path, stamp] : done_) {
    std::error_code ec;
    // Archives that are gone are forgotten, so the file does not grow.
    if (!fs::exists(path, ec)) continue;
    text += path + "\t" + std::to_string(stamp.first) + "\t" + std::to_string(stamp.second) + "\n";
  }
  try {
    if (!text.empty() || fs::exists(config_.ListDir / ListUpdateDoneFile))
      WriteFileAtomically(config_.ListDir / ListUpdateDoneFile, text);
  } catch (const std::exception& e) {
    log_(Utf8ToUtf16(e.what()));
  }
}

bool TListUpdate::IsDone(const fs::path& archive) const {
  auto known = done_.find(archive.string());
  return known != done_.end() && known->second == std::pair{SizeOf(archive), ChangeTime(archive)};
}

void TListUpdate::MarkDone(const fs::path& archive) { done_[archive.string()] = {SizeOf(archive), ChangeTime(archive)}; }

TListUpdateResult RunListUpdateWithReport(const TListUpdateStepConfig& config, bool forced, TTossView& view,
                                          const TReportLine& report, std::stop_token stop) {
  std::vector<std::u16string> lines;
  TListUpdate update(config.Update, config.Packers, [&](const std::u16string& text) {
    lines.push_back(Utf8ToUtf16(ReportLinePrefix(LocalNow())) + text);
    report(text);
  });
  const TListUpdateResult result = update.Run(forced, stop);
  if (result.Compiled) view.ShowInfo(Messages.Msg("MSG_Caption"), Messages.Msg("MSG_ListsUpdated"));
  if (!(result.Compiled || result.Unpacked) || !config.PostReport || config.Areas == nullptr) return result;
  TReportMessage message;
  message.From = Messages.Msg("MSG_Report_Sender");
  message.To = Messages.Msg("MSG_Report_Receiver");
  message.Subject = Messages.Msg("MSG_Report_Subject");
  message.Lines = std::move(lines);
  message.Address = config.ReportAddress;
  PostReport(*config.Areas, message, view);
  return result;
}

bool TListUpdateStep::AfterToss(TTossView& view, const TReportLine& report, std::stop_token stop) {
  const TListUpdateResult result = RunListUpdateWithReport(config_, false, view, report, stop);
  return result.Unpacked || result.Compiled || !result.Complete;
}
