#include "app/ImportBaseCommand.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/ConsoleText.h"
#include "app/ExitStatus.h"
#include "app/SettingsModel.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/storage/NewAreaName.h"
#include "msgimport/BaseImport.h"
#include "msgimport/JamReader.h"
#include "msgimport/MsgDirReader.h"
#include "msgimport/SquishReader.h"

namespace fs = std::filesystem;

namespace {
const TMsgText Texts[] = {
    {"MSG_Usage", u"Aufruf: harbinet import-base --jam PFAD | --squish PFAD | --msg VERZEICHNIS [--area AREA] [--dry-run]"},
    {"MSG_OneBaseForArea", u"--area gilt nur für eine einzelne Basis; %s enthält %d"},
    {"MSG_NoBases", u"%s enthält keine Nachrichtenbasis"},
    {"MSG_Damaged", u"%s: %s übersprungen: %s"},
    {"MSG_CannotRead", u"%s kann nicht gelesen werden: %s"},
    {"MSG_CannotMakeArea", u"Die Area \"%s\" kann nicht angelegt werden"},
    {"MSG_Imported", u"%s: %d gelesen, %d gespeichert, %d schon vorhanden"},
    {"MSG_WouldImport", u"%s: %d gelesen, %d würden gespeichert, %d schon vorhanden"},
    {"MSG_StoreFailed", u"%s: nicht alle Nachrichten konnten gespeichert werden"},
};
const TsmlMsgLangRes Messages("TImportBaseCommand", Texts);

enum class TBaseKind { Jam, Squish, Msg };

struct TRequest {
  TBaseKind Kind = TBaseKind::Jam;
  std::string Path, Area;
  bool DryRun = false;
};

std::optional<TRequest> Parse(const std::vector<std::string>& args) {
  TRequest r;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool base = word == "--jam" || word == "--squish" || word == "--msg";
    if ((base || word == "--area") && (i + 1 == args.size() || args[i + 1].empty())) return std::nullopt;
    if (base && r.Path.empty()) {
      r.Kind = word == "--jam" ? TBaseKind::Jam : word == "--squish" ? TBaseKind::Squish : TBaseKind::Msg;
      r.Path = args[++i];
    } else if (word == "--area" && r.Area.empty())
      r.Area = args[++i];
    else if (word == "--dry-run")
      r.DryRun = true;
    else
      return std::nullopt;
  }
  if (r.Path.empty()) return std::nullopt;
  return r;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The bases PATH names: itself without its extension, or every base of a
// directory (found by the file of `extensions` that every base has, the first).
std::vector<fs::path> BasesAt(const fs::path& path, const std::vector<std::string>& extensions) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    const std::string ext = Lower(path.extension().string());
    if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      return {fs::path(path).replace_extension()};
    return {path};
  }
  std::vector<fs::path> bases;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (Lower(it->path().extension().string()) == extensions.front())
      bases.push_back(fs::path(it->path()).replace_extension());
  std::sort(bases.begin(), bases.end());
  return bases;
}

std::string TagOf(const fs::path& base) {
  std::string tag = base.filename().string();
  for (char& c : tag) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return tag;
}

class TImportCommand {
public:
  TImportCommand(TSettingsModel& model, bool dryRun, std::ostream& out, std::ostream& err)
      : model_(model), dryRun_(dryRun), out_(out), err_(err) {}

  void Import(const fs::path& base, const std::string& tag, TBaseKind kind) {
    const std::string where = base.string();
    TDamageSink damaged = [&](const std::string& message, const std::string& reason) {
      ErrorLine(err_, ConsoleText(Messages, "MSG_Damaged", {where, message, reason}));
      complete_ = false;
    };
    std::unique_ptr<TBaseReader> reader;
    const std::vector<std::string>& names = model_.Settings().Names;
    try {
      if (kind == TBaseKind::Jam)
        reader = std::make_unique<TJamReader>(base, names.empty() ? std::string() : names.front(), damaged);
      else if (kind == TBaseKind::Squish)
        reader = std::make_unique<TSquishReader>(base, damaged);
      else
        reader = std::make_unique<TMsgDirReader>(base, damaged);
    } catch (const EHarbinet& e) {
      ErrorLine(err_, ConsoleText(Messages, "MSG_CannotRead", {where, e.what()}));
      complete_ = false;
      return;
    }
    TArea* area = Target(tag);
    if (area == nullptr) return;
    TBaseImportConfig config;
    config.AreaTag = tag;
    config.Echomail = area->Type() != AreaType::Netmail;
    config.DryRun = dryRun_;
    config.SysopNames = names;
    try {
      const TBaseImportCounts counts = ImportBase(*reader, *area, config);
      const std::string name = Utf16ToUtf8(TAreaList::ListName(area->Name()));
      out_ << ConsoleText(Messages, dryRun_ ? "MSG_WouldImport" : "MSG_Imported",
                          {name, std::to_string(counts.Read), std::to_string(counts.Stored),
                           std::to_string(counts.Known)})
           << "\n";
      if (counts.StoreFailed) {
        ErrorLine(err_, ConsoleText(Messages, "MSG_StoreFailed", {name}));
        complete_ = false;
      }
    } catch (const EHarbinet& e) {
      ErrorLine(err_, ConsoleText(Messages, "MSG_CannotRead", {where, e.what()}));
      complete_ = false;
    }
  }

  bool Complete() const { return complete_; }
  bool AreasAdded() const { return areasAdded_; }

private:
  // The area `tag` names; a new one is made (with a dry run: a stand-in
  // that is never saved).
  TArea* Target(const std::string& tag) {
    TAreaList& areas = model_.Areas();
    TArea* area = areas.FindByListName(Utf8ToUtf16(tag));
    if (!area) area = areas.FindByName(tag);
    if (area) return area;
    // A base's file name or --area becomes a new area only where a person
    // could have typed it: no control characters, storable, not a separator.
    if (CheckNewAreaName(Utf8ToUtf16(tag)) != TAreaNameFault::None) {
      ErrorLine(err_, ConsoleText(Messages, "MSG_CannotMakeArea", {tag}));
      complete_ = false;
      return nullptr;
    }
    const uint8_t type = tag == "NETMAIL" ? AreaType::Netmail : AreaType::Echomail;
    if (dryRun_) {
      auto standIn = std::make_unique<TArea>(tag, areas.Directory() / MakeFileName(tag), type != AreaType::Netmail);
      TAreaSettings settings = standIn->Settings();
      settings.Type = type;
      standIn->SetSettings(settings);
      standIns_.push_back(std::move(standIn));
      return standIns_.back().get();
    }
    area = areas.AddAreaSilently(tag, MakeFileName(tag), type, -1);
    if (area == nullptr) {
      ErrorLine(err_, ConsoleText(Messages, "MSG_CannotMakeArea", {tag}));
      complete_ = false;
    }
    areasAdded_ = areasAdded_ || area != nullptr;
    return area;
  }

  TSettingsModel& model_;
  const bool dryRun_;
  std::ostream& out_;
  std::ostream& err_;
  std::vector<std::unique_ptr<TArea>> standIns_;
  bool complete_ = true;
  bool areasAdded_ = false;
};
}  // namespace

std::optional<int> ImportBaseUsageError(const std::vector<std::string>& args, std::ostream& err) {
  if (Parse(args)) return std::nullopt;
  ErrorLine(err, ConsoleText(Messages, "MSG_Usage"));
  return ExitUsage;
}

int RunImportBaseCommand(const std::vector<std::string>& args, TSettingsModel& model, std::ostream& out,
                         std::ostream& err) {
  const std::optional<TRequest> request = Parse(args);
  if (!request) return ExitUsage;
  TImportCommand command(model, request->DryRun, out, err);
  if (request->Kind == TBaseKind::Msg) {
    const fs::path dir = fs::path(request->Path).lexically_normal();
    const fs::path named = dir.filename().empty() ? dir.parent_path() : dir;
    command.Import(dir, request->Area.empty() ? TagOf(named) : request->Area, TBaseKind::Msg);
  } else {
    const std::vector<fs::path> bases =
        request->Kind == TBaseKind::Jam ? BasesAt(request->Path, {".jhr", ".jdt", ".jdx", ".jlr"})
                                        : BasesAt(request->Path, {".sqd", ".sqi", ".sql"});
    if (bases.empty()) {
      ErrorLine(err, ConsoleText(Messages, "MSG_NoBases", {request->Path}));
      return ExitFailed;
    }
    if (!request->Area.empty() && bases.size() > 1) {
      ErrorLine(err, ConsoleText(Messages, "MSG_OneBaseForArea", {request->Path, std::to_string(bases.size())}));
      return ExitUsage;
    }
    for (const fs::path& base : bases)
      command.Import(base, request->Area.empty() ? TagOf(base) : request->Area, request->Kind);
  }
  if (command.AreasAdded()) model.SaveConfiguration();
  return command.Complete() ? ExitDone : ExitFailed;
}
