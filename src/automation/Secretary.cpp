/*
 * Applies a filter list to each message of a run. Apply tries every filter in list order, and each
 * matching one goes through Execute: saving to a file, copying, group changes, launching a
 * program, answering, and finally the flag change. Copies and answers collect in a TMade and are
 * handed over only after all filters ran; an exception from any filter restores the header and
 * drops what was made. The hit counts, answers_ and unanswered_ carry across Apply calls until
 * ResetHits.
 */
#include "automation/Secretary.h"

#include <sys/stat.h>

#include <cstdlib>

#include "automation/AddressBook.h"
#include "automation/AutoAnswer.h"
#include "automation/SecretaryTexts.h"
#include "automation/TextFile.h"
#include "core/Errors.h"
#include "core/ExternalProgram.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "msgbase/compose/UplinkChoice.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/model/MailExport.h"
#include "msgbase/search/SearchRequest.h"
#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/text/Charset.h"
#include "outbound/PacketName.h"

namespace fs = std::filesystem;

// What the filters made of one message: kept until every filter has run.
struct TSecretary::TMade {
  // Each message made, paired with the area it is to be stored in.
  std::vector<std::pair<TArea*, std::unique_ptr<TMail>>> Messages;
  std::vector<std::u16string> Report;
  bool Copied = false;
};

namespace {

// The sender's name, decoded with the message's own character set.
std::u16string FromNameOf(const TMail& mail) {
  return DecodeCharset(mail.Header.FromName.View(), mail.CharsetFromKludges());
}

// A directory only this user can enter, removed with everything in it.
class TPrivateDir {
public:
  // mkdtemp creates the directory with mode 0700. If it fails, path_ stays empty, which Launch
  // checks.
  explicit TPrivateDir(const fs::path& parent) {
    std::string pattern = (parent / "harbinet-filter-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // The error_code overload keeps the destructor from throwing.
  ~TPrivateDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TPrivateDir(const TPrivateDir&) = delete;
  TPrivateDir& operator=(const TPrivateDir&) = delete;
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

// The command line with the first "%filename" replaced by `file`, or `file`
// as a last argument when there is none.
std::vector<std::string> LaunchArguments(const std::string& processor, const std::string& file) {
  // Only the first argument holding "%filename" is changed, and only its first occurrence (9
  // characters). Example: "proc -f %filename" with /tmp/d/a.MSG gives proc, -f, /tmp/d/a.MSG; a
  // plain "proc" gets the file appended.
  std::vector<std::string> argv = SplitCommandLine(processor);
  for (std::string& arg : argv) {
    const size_t at = arg.find("%filename");
    if (at == std::string::npos) continue;
    arg.replace(at, 9, file);
    return argv;
  }
  argv.push_back(file);
  return argv;
}

// A path given with one pair of double quotes around it, without them.
std::string Unquoted(std::string path) {
  // Only a matching pair around the whole path is removed; a lone quote stays.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace

TSecretary::TSecretary(const TFilterList& filters, TContacts& contacts, const TUplinkSource& uplinks,
                       TAnswerLog* answered, TSecretaryConfig config)
    : filters_(filters), contacts_(contacts), uplinks_(uplinks), answered_(answered), config_(std::move(config)) {}

void TSecretary::ResetHits() {
  // One counter per filter, all zero, and both answer counters reset.
  hits_.assign(static_cast<size_t>(filters_.Count()), 0);
  answers_ = unanswered_ = 0;
}

std::vector<std::u16string> TSecretary::Undone() const {
  // A report appears only if the answer limit left something out.
  if (unanswered_ == 0) return {};
  return {SecretaryText("MSG_AnswersLimited", {NumberText(unanswered_), NumberText(config_.MaxAnswers)})};
}

std::vector<std::pair<std::u16string, int>> TSecretary::Hits() const {
  std::vector<std::pair<std::u16string, int>> hits;
  // Bounded by both sizes, in case the list changed since the counters were sized.
  for (int i = 0; i < filters_.Count() && i < static_cast<int>(hits_.size()); ++i)
    hits.emplace_back(filters_.Name(i), hits_[static_cast<size_t>(i)]);
  return hits;
}

TFilterOutcome TSecretary::Apply(TMail& mail, const TArea& target, TFilterHost& host) {
  // If the list grew since ResetHits, new counters start at 0 and existing counts are kept.
  if (hits_.size() != static_cast<size_t>(filters_.Count())) hits_.resize(static_cast<size_t>(filters_.Count()), 0);
  // The header is saved so a failing filter can put the flags back.
  const TMailHeader before = mail.Header;
  const TFilterTarget facts{target.Name(), target.Type()};
  TFilterOutcome outcome;
  TMade made;
  for (int i = 0; i < filters_.Count(); ++i) {
    const TFilter& filter = *filters_.Item(i);
    try {
      // The hit is counted before Execute, so a filter that then fails is still counted.
      if (!FilterMatches(filter, mail, facts)) continue;
      ++hits_[static_cast<size_t>(i)];
      // A delete request does not stop the loop; later filters still run on the message.
      if (Execute(filter, mail, target, host, made)) outcome.Kill = true;
    } catch (const std::exception& e) {
      // On failure the header and Kill are restored, and the copies and answers in made are
      // dropped with it. Notes from earlier filters stay in the report. Filters after the failing
      // one are not tried on this message.
      mail.Header = before;
      outcome.Report = std::move(made.Report);
      outcome.Report.push_back(
          SecretaryText("MSG_FilterFailed", {filters_.Name(i), FromNameOf(mail), Utf8ToUtf16(e.what())}));
      outcome.Kill = false;
      return outcome;
    }
  }
  outcome.Copied = made.Copied;
  outcome.Report = std::move(made.Report);
  outcome.Made = std::move(made.Messages);
  return outcome;
}

// The steps run in a fixed order, and the flag change comes last, so copies and answers see the
// status as it was before this filter's OrigSet and OrigReset. Returns whether the filter asks for
// deletion.
bool TSecretary::Execute(const TFilter& filter, TMail& mail, const TArea& target, TFilterHost& host, TMade& made) {
  if (filter.DoSave) {
    TTextExportOptions options;
    options.Append = true;
    options.WithAreaLine = true;
    // A failed save is only reported; it does not undo the message.
    if (!ExportText(mail, fs::path(Unquoted(filter.SaveFile)), options))
      made.Report.push_back(SecretaryText("MSG_SaveFailed", {filter.Name}));
  }
  if (filter.DoCopy) Copy(filter, mail, host, made);
  if (filter.DoAdd || filter.DoRem) ChangeGroups(filter, mail, host);
  if (filter.DoLaunch) Launch(filter, mail, made);
  if (filter.DoAnswer) Answer(filter, mail, target, host, made);
  mail.Header.Status = ChangedFlags(mail.Header.Status, filter.OrigSet, filter.OrigReset);
  return filter.DoKill;
}

// A missing copy area is created. If that fails, the throw makes Apply undo the whole message.
void TSecretary::Copy(const TFilter& filter, const TMail& mail, TFilterHost& host, TMade& made) {
  const std::string name = Utf16ToUtf8(filter.CopyArea);
  TArea* area = host.FindArea(name);
  if (area == nullptr) area = host.CreateArea(name);
  if (area == nullptr) throw EHarbinet(Utf16ToUtf8(SecretaryText("MSG_CopyAreaFailed", {filter.CopyArea})));
  std::unique_ptr<TMail> copy;
  // A forwarding copy needs an uplink for the area; without one the copy falls back to a plain
  // clone.
  const std::optional<TDraftUplink> uplink = filter.ForwardCopy ? AreaUplink(*area, uplinks_) : std::nullopt;
  if (uplink) {
    THBMail builder;
    builder.LoadFromMail(mail, [](std::string_view) { return std::nullopt; });
    builder.TargetArea = TTargetArea{area->Name(), area->Type() == AreaType::Echomail};
    builder.FromName = uplink->Sysop;
    builder.OrigAddr = uplink->SysopAddress;
    builder.ToName = u"All";
    builder.Status = static_cast<uint16_t>(ChangedFlags(mail.Header.Status, filter.CopySet, filter.CopyReset) |
                                           MailStatus::Unsent);
    // The original origin line is kept as a body line, with the sender's address, before the
    // origin is replaced.
    if (!builder.OriginText.empty())
      builder.Lines.push_back(u" @ ORIGINAL: " + builder.OriginText + u" (" + Utf8ToUtf16(AddrToStr(mail.Header.OrigAddr)) +
                              u")");
    builder.OriginText = u"Forwarded by Harbinet Secretary";
    copy = builder.Build();
  } else {
    copy = mail.Clone();
    copy->Header.Status = ChangedFlags(mail.Header.Status, filter.CopySet, filter.CopyReset);
  }
  made.Messages.emplace_back(area, std::move(copy));
  made.Copied = true;
}

// The name and address are taken here, and the address-book edits run inside the host's
// owner-thread call. A sender already in the group by name is not added again, and removal deletes
// the entry found by name.
void TSecretary::ChangeGroups(const TFilter& filter, const TMail& mail, TFilterHost& host) {
  const std::u16string from = FromNameOf(mail);
  const TFidoAddr address = mail.Header.OrigAddr;
  host.RunOnOwnerThread([&] {
    if (filter.DoAdd) {
      TGroup& group = contacts_.Groups.Obtain(filter.List);
      if (group.Find(from) == nullptr) group.AddFriend({from, u"", address, {u"Von Filter hinzugefügt!"}});
    }
    if (filter.DoRem)
      if (TGroup* group = contacts_.Groups.Find(filter.UnList))
        if (const int i = group->IndexOfName(from); i >= 0) group->Delete(i);
  });
}

void TSecretary::Launch(const TFilter& filter, const TMail& mail, TMade& made) {
  // The message file lives in a fresh private directory and is set to 0600. Any failure is only
  // reported, and the directory and file are removed when dir goes out of scope after the program
  // ends.
  TPrivateDir dir(config_.TempDir);
  const fs::path file = dir.Path() / (NewPacketName() + ".MSG");
  if (dir.Path().empty() || !ToStoredMsgFile(mail, file) || chmod(file.c_str(), 0600) != 0) {
    made.Report.push_back(SecretaryText("MSG_LaunchFileFailed", {filter.Name}));
    return;
  }
  TProgramOptions options;
  // The deadline comes from the configuration, with two seconds of grace time.
  options.Deadline = std::chrono::steady_clock::now() + config_.LaunchDeadline;
  options.GraceTime = std::chrono::seconds(2);
  options.QuietOutput = true;
  // A failed or overdue program is only reported, so the run goes on.
  const TProgramResult result = RunExternalProgram(LaunchArguments(filter.Processor, file.string()), {}, options);
  if (!result.Succeeded())
    made.Report.push_back(SecretaryText("MSG_LaunchFailed", {filter.Name, Utf8ToUtf16(filter.Processor),
                                                             Utf8ToUtf16(result.Describe())}));
}

void TSecretary::Answer(const TFilter& filter, const TMail& mail, const TArea& target, TFilterHost& host,
                        TMade& made) {
  // Checks run in order: answer log, MayAnswer, an area named "NETMAIL", and an uplink for the
  // sender. Only mail passing all of them is counted against MaxAnswers.
  if (answered_ == nullptr || !MayAnswer(mail, target.Type())) return;
  TArea* netmail = host.FindArea("NETMAIL");
  const std::optional<TDraftUplink> uplink = uplinks_.BestMatch(mail.Header.OrigAddr);
  if (netmail == nullptr || !uplink) return;
  const std::u16string from = FromNameOf(mail);
  if (answers_ >= config_.MaxAnswers) {
    ++unanswered_;
    return;
  }
  // A claim that fails, such as an answer already made to this address and name today, skips
  // quietly without counting.
  if (!answered_->Claim(mail.Header.OrigAddr, from, TodayLocal())) return;
  ++answers_;
  THBMail builder;
  builder.TargetArea = TTargetArea{netmail->Name(), false};
  builder.Charset = mail.CharsetFromKludges();
  builder.FromName = AnswerFromName;
  builder.OrigAddr = uplink->SysopAddress;
  builder.ToName = from;
  builder.DestAddr = mail.Header.OrigAddr;
  builder.Subject = AnswerSubject;
  builder.Status = MailStatus::Unsent | MailStatus::Own;
  // Origin, tear, PID and SEEN-BY lines are all left out. ReplyId takes the incoming MSGID, or
  // empty text without one.
  builder.WithOrigin = builder.WithTear = builder.WithPid = builder.WithSeenBy = false;
  builder.ReplyId = mail.GetKludgeValue("MSGID", "");
  const std::string path = Unquoted(filter.Answer);
  // Each line goes through the incoming mail's ExpandMacros. A missing answer file is reported,
  // and the answer is still queued with no body lines.
  if (const auto lines = ReadTextLines(path))
    for (const std::u16string& line : *lines) builder.Lines.push_back(mail.ExpandMacros(line));
  else
    made.Report.push_back(SecretaryText("MSG_AnswerFileMissing", {filter.Name, Utf8ToUtf16(path)}));
  made.Messages.emplace_back(netmail, builder.BuildExpanded());
}
