#include "nodelist/NodeListProcessor.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/AtomicFile.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "nodelist/IndexWriter.h"
#include "nodelist/ListFiles.h"
#include "core/UserNotifier.h"
#include "nodelist/NodeDiff.h"
#include "nodelist/NodelistLookup.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_StartCheckNewLists", u"Suche nach neuen Listen"},
    {"MSG_FinishCheckNewLists", u"Suche nach neuen Listen beendet"},
    {"MSG_Seaching", u"Suche %s"},
    {"MSG_Found", u"Gefunden: %s"},
    {"MSG_FoundReplacement", u"%s ist vermutlich jünger als %s"},
    {"MSG_RenamedToOLD", u"%s in %s umbenannt"},
    {"MSG_RenameToOLDFailed", u"%s konnte nicht in %s umbenannt werden: %s"},
    {"MSG_TooManyLists", u"Mehr als zwei Listen %s gefunden; keine wird umbenannt"},
    {"MSG_DiffingStart", u"Nodediffs werden angewandt"},
    {"MSG_DiffingEnd", u"Nodediffs angewandt"},
    {"MSG_CRCErrorInFile", u"Prüfsummenfehler in %s; die Liste bleibt unverändert"},
    {"MSG_CouldNotLoadList", u"Die Liste %s kann nicht gelesen werden"},
    {"MSG_CouldNotLoadDiff", u"Das Diff %s kann nicht gelesen werden"},
    {"MSG_DiffDoesNotMatch", u"Diffile \"%s\" passt nicht zur Liste \"%s\" !"},
    {"MSG_BadFileStructure", u"Fehlerhafte Dateistruktur in %s; die Liste bleibt unverändert"},
    {"MSG_NewFileWouldHaveCRCError", u"Die neue Liste %s hätte einen Prüfsummenfehler; die Liste bleibt unverändert"},
    {"MSG_WriteError", u"Die neue Liste kann nicht geschrieben werden: %s"},
    {"MSG_ErrorRenamingFile", u"%s konnte nicht in %s umbenannt werden: %s"},
    {"MSG_Combined", u"Kombiniert: \"%s\" + \"%s\" = \"%s\""},
    {"MSG_BadListName", u"\"%s\" ist kein Dateiname einer Liste"},
    {"MSG_ListTooLarge", u"%s ist größer als %s MB und wird nicht verwendet"},
    {"MSG_DiffTooLarge", u"%s oder die Liste, die es ergäbe, ist größer als %s MB; die Liste bleibt unverändert"},
    {"MSG_TooManyEntries", u"%s brächte mehr als %s Einträge und wird nicht verwendet"},
    {"MSG_ShrinkQuestion",
     u"Die neue Liste %s hat nur %s Einträge statt bisher %s. Soll sie trotzdem verwendet werden?"},
    {"MSG_ShrinkAccepted", u"%s hat nur %s Einträge statt bisher %s; sie wird wie verlangt verwendet"},
    {"MSG_ShrinkRefused",
     u"%s hat nur %s Einträge statt bisher %s und wird nicht verwendet (harbinet nodelist compile --force nimmt sie)"},
    {"MSG_SetAside", u"%s wird nicht verwendet und liegt jetzt als %s"},
    {"MSG_SetAsideFailed", u"%s konnte nicht beiseitegelegt werden: %s"},
    {"MSG_Start", u"Übersetzen der Listen beginnt"},
    {"MSG_NotFound", u"Keine Liste %s.NNN in %s gefunden"},
    {"MSG_DefaultNotFound", u"Hinweis: Die vorgegebene Liste %s.NNN gibt es nicht in %s; sie wird übergangen"},
    {"MSG_ReadError", u"%s kann nicht gelesen werden"},
    {"MSG_EntriesReadFrom", u"%d Einträge aus %s eingelesen"},
    {"MSG_LinesSkipped", u"%d Zeilen aus %s übersprungen"},
    {"MSG_LineError", u"%s, Zeile %d: %s"},
    {"MSG_Fault_BadNumber", u"die Nummer ist keine Zahl"},
    {"MSG_Fault_NumberTooLarge", u"eine Zahl ist größer als 65535"},
    {"MSG_Fault_MissingFields", u"es fehlen Felder"},
    {"MSG_Fault_FieldTooLong", u"ein Feld ist länger als 255 Zeichen"},
    {"MSG_Fault_ControlChar", u"ein CR mitten in der Zeile"},
    {"MSG_Fault_NoLineEnd", u"die letzte Zeile hat kein Zeilenende"},
    {"MSG_Fault_BadBoss", u"die Adresse des Bosses ist unlesbar"},
    {"MSG_Fault_NoParent", u"gehört zu einer übersprungenen Zone, Region, Net oder Boss"},
    {"MSG_NumDupesRemoved", u"%d doppelte Einträge gelöscht"},
    {"MSG_IndexWritten", u"Index mit %d Einträgen geschrieben"},
    {"MSG_IndexNotWritten", u"Der Index konnte nicht geschrieben werden: %s"},
    {"MSG_IndexKept", u"Keine Liste gelesen; der bisherige Index bleibt"},
    {"MSG_IndexKeptForFailure", u"Nicht jede Liste konnte gelesen werden; der bisherige Index bleibt"},
    {"MSG_End", u"Übersetzen der Listen beendet"},
    {"MSG_Unknown", u"<unbekannt>"},
};
const TsmlMsgLangRes Messages("TNodeListProcessor", Texts);

const char* FaultKey(TLineFault fault) {
  switch (fault) {
    case TLineFault::BadNumber: return "MSG_Fault_BadNumber";
    case TLineFault::NumberTooLarge: return "MSG_Fault_NumberTooLarge";
    case TLineFault::MissingFields: return "MSG_Fault_MissingFields";
    case TLineFault::FieldTooLong: return "MSG_Fault_FieldTooLong";
    case TLineFault::ControlChar: return "MSG_Fault_ControlChar";
    case TLineFault::NoLineEnd: return "MSG_Fault_NoLineEnd";
    case TLineFault::BadBoss: return "MSG_Fault_BadBoss";
    case TLineFault::NoParent: return "MSG_Fault_NoParent";
  }
  return "MSG_Fault_BadNumber";
}

std::string NameOf(const fs::path& p) { return p.filename().string(); }

// The name of `file`'s list with another extension (keeping its spelling).
fs::path Sibling(const fs::path& file, const std::string& extension) {
  return file.parent_path() / (file.stem().string() + extension);
}

// More weeks than a year has: the files of one list never need more runs.
constexpr int MaxWeeks = 53;

std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20); }
}  // namespace

TDiffOutcome CombineDiffResults(TDiffOutcome total, TDiffOutcome next) {
  if (next == TDiffOutcome::NothingToDo) return total;
  if (total == TDiffOutcome::NothingToDo || total == next) return next;
  return TDiffOutcome::Mixed;
}

TNodeListProcessor::TNodeListProcessor(TNLList lists, fs::path listDir, fs::path indexDir, TLog log)
    : lists_(std::move(lists)),
      listDir_(std::move(listDir)),
      indexDir_(std::move(indexDir)),
      log_(std::move(log)),
      daysOfPreviousYear_(DaysOfPreviousYear()) {}

void TNodeListProcessor::Log(std::string_view key, const std::vector<std::string>& args) const {
  std::vector<std::u16string> wide;
  for (const std::string& arg : args) wide.push_back(Utf8ToUtf16(arg));
  if (log_) log_(Messages.Format(key, wide));
}

// A base name from the configuration or the command line becomes part of a
// path: it must be one plain file name.
bool TNodeListProcessor::CheckName(const std::string& base) const {
  const bool ok = !base.empty() && base != "." && base != ".." && base.find('/') == std::string::npos &&
                  base.find('\0') == std::string::npos;
  if (!ok) Log("MSG_BadListName", {base});
  return ok;
}

TNodeListProcessor::TRefusal TNodeListProcessor::ReadList(const TListFile& file, const TListInfo& list, bool points,
                                                          std::string& text, std::vector<TNLEntry>& entries,
                                                          TParseReport& report) const {
  switch (ReadListFile(file.Path, limits_.MaxBytes, text)) {
    case TListRead::Ok: break;
    case TListRead::Unreadable: Log("MSG_ReadError", {file.Path.string()}); return TRefusal::Unreadable;
    case TListRead::TooLarge: Log("MSG_ListTooLarge", {file.Name, Megabytes(limits_.MaxBytes)}); return TRefusal::TooLarge;
  }
  report = points ? ParsePointList(text, list.Zone, entries, limits_.MaxEntries)
                  : ParseNodeList(text, list.Zone, entries, limits_.MaxEntries);
  if (!report.TooManyEntries) return TRefusal::Ok;
  Log("MSG_TooManyEntries", {file.Name, std::to_string(limits_.MaxEntries)});
  return TRefusal::TooManyEntries;
}

std::optional<size_t> TNodeListProcessor::CountEntries(const TListFile& file, const TListInfo& list,
                                                       bool points) const {
  std::string text;
  std::vector<TNLEntry> entries;
  TParseReport report;
  if (ReadList(file, list, points, text, entries, report) != TRefusal::Ok) return std::nullopt;
  return entries.size();
}

bool TNodeListProcessor::MayShrink(size_t before, size_t after, const std::string& name) const {
  if (after >= before - before / 2) return true;
  const std::vector<std::string> args = {name, std::to_string(after), std::to_string(before)};
  std::vector<std::u16string> wide;
  for (const std::string& arg : args) wide.push_back(Utf8ToUtf16(arg));
  if (limits_.AcceptShrink ||
      (UserNotifier().Attended() && UserNotifier().AskYesNo(Messages.Format("MSG_ShrinkQuestion", wide)))) {
    Log("MSG_ShrinkAccepted", args);
    return true;
  }
  Log("MSG_ShrinkRefused", args);
  return false;
}

bool TNodeListProcessor::Acceptable(const TListFile& file, const TListFile& previous, const TListInfo& list,
                                    bool points) const {
  const std::optional<size_t> after = CountEntries(file, list, points);
  if (!after) return false;
  // A previous list that cannot be read any more is no measure.
  const std::optional<size_t> before = CountEntries(previous, list, points);
  return !before || MayShrink(*before, *after, file.Name);
}

void TNodeListProcessor::SetAside(const fs::path& file) {
  refusedAny_ = true;
  if (!setAside_) return;
  try {
    Log("MSG_SetAside", {NameOf(file), setAside_(file)});
  } catch (const std::exception& e) {
    Log("MSG_SetAsideFailed", {NameOf(file), e.what()});
  }
}

bool TNodeListProcessor::CheckNewLists() {
  Log("MSG_StartCheckNewLists");
  bool found = false;
  for (const auto& [group, points] : {std::pair{&lists_.NodeLists, false}, std::pair{&lists_.PointLists, true}}) {
    for (const TListInfo& list : *group) {
      if (!CheckName(list.List)) continue;
      Log("MSG_Seaching", {list.List + ".*"});
      std::vector<TNumberedFile> files = NumberedFiles(listDir_, list.List);
      if (files.size() > 3) files.resize(3);
      for (const TNumberedFile& file : files) Log("MSG_Found", {NameOf(file.Path)});
      if (files.size() > 2) {
        Log("MSG_TooManyLists", {list.List});
        continue;
      }
      if (files.size() != 2) continue;
      const bool firstIsLower = files[0].Day < files[1].Day;
      const TNumberedFile& lo = firstIsLower ? files[0] : files[1];
      const TNumberedFile& hi = firstIsLower ? files[1] : files[0];
      const bool hiIsYounger = YoungerDay(lo.Day, hi.Day) == hi.Day;
      const TNumberedFile& younger = hiIsYounger ? hi : lo;
      const TNumberedFile& older = hiIsYounger ? lo : hi;
      Log("MSG_FoundReplacement", {NameOf(younger.Path), NameOf(older.Path)});
      if (!Acceptable({younger.Path, NameOf(younger.Path)}, {older.Path, NameOf(older.Path)}, list, points)) {
        SetAside(younger.Path);
        continue;
      }
      const fs::path retired = Sibling(older.Path, ".OLD");
      std::error_code ec;
      fs::rename(older.Path, retired, ec);
      if (ec) {
        Log("MSG_RenameToOLDFailed", {NameOf(older.Path), NameOf(retired), ec.message()});
        continue;
      }
      Log("MSG_RenamedToOLD", {NameOf(older.Path), NameOf(retired)});
      found = true;
    }
  }
  Log("MSG_FinishCheckNewLists");
  return found;
}

TDiffOutcome TNodeListProcessor::ApplyNextDiff(const TListInfo& list, bool points) {
  if (list.Diff.empty() || !CheckName(list.List) || !CheckName(list.Diff)) return TDiffOutcome::NothingToDo;
  const std::optional<TNumberedFile> current = NewestListFile(listDir_, list.List);
  if (!current || current->Day <= 0) return TDiffOutcome::NothingToDo;
  const int next = NextDayNumber(current->Day, daysOfPreviousYear_);
  const fs::path diffFile = FindInDirectory(listDir_, DayFileName(list.Diff, next));
  std::error_code ec;
  if (!fs::is_regular_file(diffFile, ec)) return TDiffOutcome::NothingToDo;
  const fs::path newFile = current->Path.parent_path() / DayFileName(current->Path.stem().string(), next);

  TFileLines oldLines(current->Path, limits_.MaxBytes), diffLines(diffFile, limits_.MaxBytes);
  if (!oldLines.IsOpen()) {
    Log("MSG_CouldNotLoadList", {NameOf(current->Path)});
    return TDiffOutcome::AllFailed;
  }
  if (!diffLines.IsOpen()) {
    Log("MSG_CouldNotLoadDiff", {NameOf(diffFile)});
    return TDiffOutcome::AllFailed;
  }
  try {
    // The work file is only renamed to the new list by Commit; otherwise it goes.
    TAtomicFile out(newFile, Sibling(current->Path, ".New"));
    const TDiffStatus status =
        ApplyNodeDiff(oldLines, diffLines, limits_.MaxBytes, [&](std::string_view bytes) { out.Write(bytes); });
    switch (status) {
      case TDiffStatus::Ok: break;
      case TDiffStatus::OldListCheckFailed: Log("MSG_CRCErrorInFile", {NameOf(current->Path)}); return TDiffOutcome::AllFailed;
      case TDiffStatus::HeaderMismatch:
        Log("MSG_DiffDoesNotMatch", {NameOf(diffFile), NameOf(current->Path)});
        return TDiffOutcome::AllFailed;
      case TDiffStatus::BadStructure: Log("MSG_BadFileStructure", {NameOf(diffFile)}); return TDiffOutcome::AllFailed;
      case TDiffStatus::NewListCheckFailed: Log("MSG_NewFileWouldHaveCRCError", {NameOf(newFile)}); return TDiffOutcome::AllFailed;
      case TDiffStatus::Unreadable: Log("MSG_CouldNotLoadDiff", {NameOf(diffFile)}); return TDiffOutcome::AllFailed;
      case TDiffStatus::TooLarge:
        Log("MSG_DiffTooLarge", {NameOf(diffFile), Megabytes(limits_.MaxBytes)});
        SetAside(diffFile);
        return TDiffOutcome::AllFailed;
    }
    if (!Acceptable({Sibling(current->Path, ".New"), NameOf(newFile)}, {current->Path, NameOf(current->Path)}, list,
                    points)) {
      SetAside(diffFile);
      return TDiffOutcome::AllFailed;
    }
    out.Commit();
  } catch (const EIoError& e) {
    Log("MSG_WriteError", {e.what()});
    return TDiffOutcome::AllFailed;
  }
  // The new list is in place; the old one becomes the backup, replacing the
  // previous backup in the same rename.
  const fs::path backup = Sibling(current->Path, ".OLD");
  fs::rename(current->Path, backup, ec);
  // The user's list file gets another name: the log says so.
  if (ec)
    Log("MSG_ErrorRenamingFile", {NameOf(current->Path), NameOf(backup), ec.message()});
  else
    Log("MSG_RenamedToOLD", {NameOf(current->Path), NameOf(backup)});
  fs::remove(diffFile, ec);
  SyncDirectory(listDir_);
  Log("MSG_Combined", {NameOf(current->Path), NameOf(diffFile), NameOf(newFile)});
  return TDiffOutcome::AllApplied;
}

TDiffOutcome TNodeListProcessor::ApplyDiffsOf(const TListInfo& list, bool points) {
  const TDiffOutcome first = ApplyNextDiff(list, points);
  if (first != TDiffOutcome::AllApplied) return first;
  for (int week = 1; week < MaxWeeks; ++week) {
    const TDiffOutcome next = ApplyNextDiff(list, points);
    if (next == TDiffOutcome::NothingToDo) break;
    if (next != TDiffOutcome::AllApplied) return TDiffOutcome::Mixed;
  }
  return TDiffOutcome::AllApplied;
}

TDiffOutcome TNodeListProcessor::ApplyDiffs() {
  Log("MSG_DiffingStart");
  TDiffOutcome total = TDiffOutcome::NothingToDo;
  for (const auto& [group, points] : {std::pair{&lists_.NodeLists, false}, std::pair{&lists_.PointLists, true}})
    for (const TListInfo& list : *group) total = CombineDiffResults(total, ApplyDiffsOf(list, points));
  Log("MSG_DiffingEnd");
  return total;
}

bool TNodeListProcessor::Compile() {
  Log("MSG_Start");
  bool complete = true, failed = false;
  std::vector<std::unique_ptr<std::string>> contents;  // the entries' texts point into these
  std::vector<TNLEntry> entries;
  // True when the list was read; a list that exists and cannot be read
  // whole keeps the previous index.
  auto read = [&](const TListInfo& list, bool points) {
    if (!CheckName(list.List)) return complete = false;
    const std::optional<TNumberedFile> file = NewestListFile(listDir_, list.List);
    if (!file) {
      Log(list.Default ? "MSG_DefaultNotFound" : "MSG_NotFound", {list.List, listDir_.string()});
      if (!list.Default) complete = false;
      return false;
    }
    auto& text = *contents.emplace_back(std::make_unique<std::string>());
    const size_t before = entries.size();
    TParseReport report;
    const TRefusal refusal = ReadList({file->Path, NameOf(file->Path)}, list, points, text, entries, report);
    if (refusal == TRefusal::Ok) {
      Log("MSG_EntriesReadFrom", {std::to_string(report.Entries), NameOf(file->Path)});
      for (const TListError& error : report.FirstErrors)
        Log("MSG_LineError",
            {NameOf(file->Path), std::to_string(error.Line), Utf16ToUtf8(Messages.Msg(FaultKey(error.Fault)))});
      if (report.ErrorCount > 0) Log("MSG_LinesSkipped", {std::to_string(report.ErrorCount), NameOf(file->Path)});
      return true;
    }
    entries.resize(before);
    // A list beyond the limits would be refused by every later run too.
    if (refusal != TRefusal::Unreadable) SetAside(file->Path);
    failed = true;
    return complete = false;
  };
  size_t listsRead = 0;
  for (const auto& [group, points] : {std::pair{&lists_.NodeLists, false}, std::pair{&lists_.PointLists, true}})
    for (const TListInfo& list : *group) {
      if (read(list, points)) ++listsRead;
    }
  if (failed) {
    Log("MSG_IndexKeptForFailure");
  } else if (listsRead == 0) {
    Log("MSG_IndexKept");
  } else {
    try {
      const TIndexStats stats = WriteIndexSet(indexDir_, entries, Utf16ToUtf8(Messages.Msg("MSG_Unknown")));
      Log("MSG_NumDupesRemoved", {std::to_string(stats.DuplicatesRemoved)});
      Log("MSG_IndexWritten", {std::to_string(stats.Records)});
    } catch (const EIoError& e) {
      Log("MSG_IndexNotWritten", {e.what()});
      complete = false;
    }
  }
  if (reader_) reader_->Open();
  Log("MSG_End");
  return complete;
}
