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
  const bool newList = processor.CheckNewLists();
  const TDiffOutcome diffs = processor.ApplyDiffs();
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
  UnpackFrom(config_.Inbound, pattern, true, stop);
  UnpackFrom(config_.ListDir, pattern, false, stop);
  if (!area.empty() && !config_.Filebase.empty() && IsPlainFileName(area))
    UnpackFrom(config_.Filebase / area, pattern, false, stop);
}

void TListUpdate::UnpackFrom(const fs::path& directory, const std::string& pattern, bool inbound,
                             std::stop_token stop) {
  if (directory.empty()) return;
  std::vector<fs::path> archives;
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0 || IsMailFileName(name)) continue;
    std::error_code typeError;
    if (it->is_regular_file(typeError) && (inbound || !IsDone(it->path()))) archives.push_back(it->path());
  }
  std::sort(archives.begin(), archives.end());
  for (const fs::path& archive : archives) {
    if (stop.stop_requested()) return;
    const bool unpacked = Unpack(archive, stop);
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

bool TListUpdate::Unpack(const fs::path& archive, std::stop_token stop) {
  const TPacker* packer = packers_ ? packers_->FindUnpacker(archive) : nullptr;
  if (packer == nullptr) {
    Log("MSG_NoDecompressor", {archive.string()});
    return false;
  }
  const fs::path work = config_.ListDir / UnpackDirName;
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  bool unpacked = packers_->Unpack(*packer, archive, work, stop);
  if (unpacked) {
    try {
      for (const fs::directory_entry& entry : fs::directory_iterator(work))
        if (entry.is_regular_file()) MoveFileInto(entry.path(), config_.ListDir, entry.path().filename().string());
      SyncDirectory(config_.ListDir);
    } catch (const std::exception&) {
      unpacked = false;
    }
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

void TListUpdate::SetAside(const fs::path& archive) {
  const fs::path refused = config_.Inbound / RefusedDirName;
  try {
    fs::create_directories(refused);
    const std::string placed = MoveFileUnique(archive, refused);
    SyncDirectory(refused);
    SyncDirectory(config_.Inbound);
    Log("MSG_SetAside", {archive.filename().string(), std::string(RefusedDirName) + "/" + placed});
  } catch (const std::exception& e) {
    log_(Utf8ToUtf16(e.what()));
  }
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

void TListUpdateStep::AfterToss(TTossView& view, const TReportLine& report, std::stop_token stop) {
  std::vector<std::u16string> lines;
  TListUpdate update(config_.Update, config_.Packers, [&](const std::u16string& text) {
    lines.push_back(Utf8ToUtf16(ReportLinePrefix(LocalNow())) + text);
    report(text);
  });
  const TListUpdateResult result = update.Run(false, stop);
  if (result.Compiled) view.ShowInfo(Messages.Msg("MSG_Caption"), Messages.Msg("MSG_ListsUpdated"));
  if (!(result.Compiled || result.Unpacked) || !config_.PostReport || config_.Areas == nullptr) return;
  TReportMessage message;
  message.From = Messages.Msg("MSG_Report_Sender");
  message.To = Messages.Msg("MSG_Report_Receiver");
  message.Subject = Messages.Msg("MSG_Report_Subject");
  message.Lines = std::move(lines);
  message.Address = config_.ReportAddress;
  PostReport(*config_.Areas, message, view);
}
