#include "tosser/ExportRun.h"

#include <optional>
#include <set>

#include "core/DateFormat.h"
#include "core/AtomicFile.h"
#include "core/Disk.h"
#include "core/LittleEndian.h"
#include "core/MsgLangRes.h"
#include "core/TextHelpers.h"
#include "msgbase/storage/AreaGuards.h"
#include "msgbase/storage/AreaList.h"
#include "msgbase/storage/AreaType.h"
#include "msgbase/view/HeaderText.h"
#include "outbound/BusyFlag.h"
#include "outbound/OutPacket.h"
#include "outbound/Outbound.h"
#include "tosser/DupeChecker.h"
#include "tosser/ExportJournal.h"
#include "tosser/ExportTexts.h"
#include "tosser/FilterAreaHost.h"
#include "tosser/PostReport.h"

namespace fs = std::filesystem;

namespace {
// Where the packed message header keeps the nets and nodes a packet rewrites.
constexpr size_t PackedOrigNode = 2;
constexpr size_t PackedDestNode = 4;
constexpr size_t PackedOrigNet = 6;
constexpr size_t PackedDestNet = 8;

std::u16string Num(long long n) { return NumberText(n); }
std::u16string AddrText(const TFidoAddr& a) { return Utf8ToUtf16(AddrToStr(a)); }

// The message's bytes with the packed header's nets and nodes of `packet`:
// echomail travels with the addresses of the packet that carries it.
std::unique_ptr<TMail> Readdressed(const TMail& mail, const TOutPacket& packet) {
  std::string bytes = mail.Bytes();
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  PutLE16(p + PackedOrigNode, packet.Origin().Node);
  PutLE16(p + PackedDestNode, packet.Destination().Node);
  PutLE16(p + PackedOrigNet, packet.Origin().Net);
  PutLE16(p + PackedDestNet, packet.Destination().Net);
  return std::make_unique<TMail>(bytes, mail.Header);
}

std::string BareFileName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
}  // namespace

// A message an export filter made, waiting for its area.
struct TExportRun::TMade {
  TArea* Area = nullptr;
  std::unique_ptr<TMail> Mail;
  bool Reported = false;  // its area was busy once already
};

// A message put into a packet, waiting for the packet to be listed.
struct TExportRun::TPicked {
  int Index = 0;
  TDupeKey DupeKey;
  std::optional<std::string> Attached;  // the path of an attached file
};

TExportRun::TExportRun(TExportConfig config, TExportContext context, TExportView& view)
    : config_(std::move(config)), context_(std::move(context)), view_(view) {}

TExportRun::~TExportRun() = default;

void TExportRun::AddReport(std::string_view key, const std::vector<std::u16string>& args) {
  AddLine(ExportText(key, args));
}

void TExportRun::AddLine(const std::u16string& text) {
  std::u16string line = Utf8ToUtf16(ReportLinePrefix(LocalNow())) + text;
  report_.push_back(line);
  view_.AddReportLine(line);
}

void TExportRun::Caption(std::string_view key, const std::vector<std::u16string>& args) {
  view_.SetCaption(ExportText("MSG_FormCaption", {ExportText(key, args)}));
  view_.ShowCounters(counters_);
}

void TExportRun::Failed(std::string_view key, const std::vector<std::u16string>& args) {
  ++failures_;
  AddReport(key, args);
}

void TExportRun::Run(std::stop_token stop) {
  stop_ = stop;
  counters_ = {};
  AddReport("MSG_Begin");
  view_.ShowCounters(counters_);
  if (context_.Filters) context_.Filters->ResetHits();
  try {
    RunPasses();
  } catch (const std::exception& e) {
    Failed("MSG_ExportError", {Utf8ToUtf16(config_.Outbound.string()), Utf8ToUtf16(e.what())});
  }
  StoreMade(true);
  if (configChanged_ && context_.SaveConfiguration) {
    const std::string error = SaveOnOwnerThread(view_, context_.SaveConfiguration);
    if (!error.empty()) Failed("MSG_ConfigSaveErr", {Utf8ToUtf16(error)});
  }
  if (context_.Filters) {
    for (const auto& [filter, hits] : context_.Filters->Hits())
      if (hits > 0) AddReport("MSG_Filtered", {filter, Num(hits)});
    for (const std::u16string& line : context_.Filters->Undone()) AddLine(line);
  }
  AddReport("MSG_TotalTossed", {ExportCount("MSG_CountMessages", counters_.All())});
  Caption("MSG_Done");
  AddReport("MSG_End");
  if (config_.ReportExport && (counters_.All() > 0 || !Succeeded())) PostExportReport();
}

void TExportRun::RunPasses() {
  const std::stop_token stop = stop_;
  outbound_ = std::make_unique<TOutbound>(config_.Outbound, config_.Zone);
  FinishStoppedExport();
  TAreaList& areas = *context_.Areas;
  auto waiting = [](const TArea& area, uint8_t type) {
    return area.Type() == type && area.Counters().UnsentCount > 0;
  };

  for (int i = 0; i < areas.Count() && !stop.stop_requested(); ++i) {
    TArea& area = *areas.Item(i);
    const int up = ActiveAreaUplink(config_.Uplinks, area.Settings().Uplink);
    if (!waiting(area, AreaType::Echomail) || up < 0) continue;
    const std::u16string name = TAreaList::ListName(area.Name());
    Caption("MSG_Locking", {name});
    const int n = WithArea(area, [&] {
      Caption("MSG_TossingEchomail", {name});
      return ExportArea(area, up);
    });
    counters_.EchoMail += n;
    if (n > 0) AddReport("MSG_TossedEchomail", {ExportCount("MSG_CountEchomail", n), name});
  }
  if (counters_.EchoMail > 0)
    AddReport("MSG_TotalTossedEchomail", {ExportCount("MSG_CountEchomail", counters_.EchoMail)});

  for (int i = 0; i < areas.Count() && !stop.stop_requested(); ++i) {
    TArea& area = *areas.Item(i);
    if (!waiting(area, AreaType::Netmail)) continue;
    const std::u16string name = TAreaList::ListName(area.Name());
    for (size_t up = 0; up < config_.Uplinks.size(); ++up) {
      const TExportUplink& uplink = config_.Uplinks[up];
      if (!uplink.Active || stop.stop_requested()) continue;
      Caption("MSG_Locking", {name});
      const int n = WithArea(area, [&] {
        Caption("MSG_TossingNetmail", {name, uplink.Name});
        return ExportArea(area, static_cast<int>(up));
      });
      counters_.NetMail += n;
      if (n > 0) AddReport("MSG_TossedNetmail", {ExportCount("MSG_CountNetmail", n), name, uplink.Name});
    }
  }
  if (counters_.NetMail > 0) AddReport("MSG_TotalTossedNetmail", {ExportCount("MSG_CountNetmail", counters_.NetMail)});

  for (int i = 0; i < areas.Count() && !stop.stop_requested(); ++i) {
    TArea& area = *areas.Item(i);
    if (!waiting(area, AreaType::Netmail)) continue;
    const std::u16string name = TAreaList::ListName(area.Name());
    Caption("MSG_Locking", {name});
    const int n = WithArea(area, [&] {
      Caption("MSG_TossingCrashmail", {name});
      return ExportCrashArea(area);
    });
    counters_.CrashMail += n;
    if (n > 0) AddReport("MSG_TossedCrashmail", {ExportCount("MSG_CountCrashmail", n), name});
  }
  if (counters_.CrashMail > 0)
    AddReport("MSG_TotalTossedCrashmail", {ExportCount("MSG_CountCrashmail", counters_.CrashMail)});

  if (stop.stop_requested())
    Failed("MSG_Aborted", {});
  else
    ReportUnrouted();
}

TExportRoute TExportRun::RouteOf(const TArea& area, const TMailHeader& entry) const {
  return ExportRoute(config_.Uplinks, {area.Type() == AreaType::Echomail, area.Settings().Uplink,
                                       entry.Has(MailStatus::Crash), entry.OrigAddr, entry.DestAddr});
}

int TExportRun::WithArea(TArea& area, const std::function<int()>& pass) {
  const int n = LockedPass(area, pass);
  StoreMade(false);
  return n;
}

int TExportRun::LockedPass(TArea& area, const std::function<int()>& pass) {
  const std::u16string name = TAreaList::ListName(area.Name());
  TAreaLockGuard lock(area, true, config_.AreaLockDeadline);
  if (!lock.OwnsLock()) {
    Failed("MSG_AreaLocked", {name});
    return 0;
  }
  TOpenArea open(area);
  if (!open) {
    Failed("MSG_AreaUnreadable", {name});
    return 0;
  }
  try {
    return pass();
  } catch (const std::exception& e) {
    Failed("MSG_ExportError", {name, Utf8ToUtf16(e.what())});
    return 0;
  }
}

int TExportRun::ExportArea(TArea& area, int uplink) {
  const TExportUplink& link = config_.Uplinks[static_cast<size_t>(uplink)];
  TOutPacket packet(link.OwnAddress, link.UplinkAddress, link.Password);
  const bool echomail = area.Type() == AreaType::Echomail;
  std::vector<TPicked> picked;
  for (int i = 0; i < area.Count(); ++i) {
    const TMailHeader entry = area.GetEntry(i);
    if (entry.Has(MailStatus::Unsent) && RouteOf(area, entry).Uplink == uplink)
      Pick(area, i, packet, picked, echomail);
  }
  if (picked.empty() || !Send(area, packet, picked, true)) return 0;
  return static_cast<int>(picked.size());
}

int TExportRun::ExportCrashArea(TArea& area) {
  int count = 0;
  for (int i = 0; i < area.Count() && !stop_.stop_requested(); ++i) {
    const TMailHeader entry = area.GetEntry(i);
    if (!entry.Has(MailStatus::Unsent)) continue;
    const TExportRoute route = RouteOf(area, entry);
    if (route.Way != TExportWay::Crash) continue;
    TOutPacket packet(route.PacketOrigin, route.PacketDestination, route.Password);
    std::vector<TPicked> picked;
    if (Pick(area, i, packet, picked, false) && Send(area, packet, picked, false)) ++count;
  }
  return count;
}

bool TExportRun::Pick(TArea& area, int index, TOutPacket& packet, std::vector<TPicked>& picked, bool echomail) {
  std::unique_ptr<TMail> mail = area.ReadMessage(index);
  if (mail->Header.BodyPos == -1) {
    Failed("MSG_MessageUnreadable", {Num(index + 1), TAreaList::ListName(area.Name())});
    return false;
  }
  if (!Filtered(area, index, *mail)) return false;
  TPicked pick;
  pick.Index = index;
  pick.DupeKey = TDupeChecker::DupeKey(*mail);
  const TMailHeader entry = area.GetEntry(index);
  if (entry.Has(MailStatus::FileAttached)) pick.Attached = entry.Subject.Str();
  packet.AddMail(echomail ? Readdressed(*mail, packet) : std::move(mail));
  picked.push_back(std::move(pick));
  return true;
}

bool TExportRun::Send(TArea& area, TOutPacket& packet, const std::vector<TPicked>& picked, bool rememberDupes) {
  // A journal that could not be finished is not replaced by the next one.
  if (journalKept_) return false;
  const TFidoAddr destination = packet.Destination();
  const std::u16string where = AddrText(destination);
  std::optional<TBusyFlag> busy;
  fs::path file;
  try {
    const fs::path directory = outbound_->GetDirectory(destination.Zone).Path();
    outbound_->MakeOwnPlace(destination);
    const fs::path flag = outbound_->BusyFlagPath(destination);
    busy = TBusyFlag::Acquire(flag, config_.BusyWait, stop_);
    if (!busy) {
      Failed("MSG_NodeBusy", {where, Utf8ToUtf16(flag.string())});
      return false;
    }
    file = packet.WriteToDirectory(directory);
  } catch (const std::exception& e) {
    Failed("MSG_PacketFailed", {where, Utf8ToUtf16(e.what())});
    return false;
  }
  // The processor may rewrite the packet; it is listed only afterwards, so
  // no mailer sends it half rewritten.
  if (context_.ProcessPacket) context_.ProcessPacket(file, stop_);
  std::vector<TFlowLine> lines;
  for (const TPicked& pick : picked)
    if (pick.Attached) lines.push_back({TDisposition::Keep, *pick.Attached});
  lines.push_back({TDisposition::Delete, file.string()});
  // The journal names the packet and its messages before the flow file
  // lists it, so an export stopped before the messages are marked sent is
  // finished by the next one instead of sending them again.
  TExportJournal journal{file, outbound_->FlowFilePath(destination), area.BasePath(), {}};
  for (const TPicked& pick : picked) journal.Messages.push_back({pick.Index, pick.DupeKey});
  try {
    journal.Save(JournalDirectory());
    outbound_->AddToFlow(destination, lines);
  } catch (const std::exception& e) {
    Disk().Remove(file);
    TExportJournal::Remove(JournalDirectory());
    Failed("MSG_FlowFailed", {where, Utf8ToUtf16(e.what())});
    return false;
  }
  busy.reset();

  for (const TPicked& pick : picked) {
    MarkSent(area, pick.Index);
    if (rememberDupes && context_.Dupes) context_.Dupes->CheckAndAddKey(pick.DupeKey);
  }
  try {
    area.SaveIndex();
    TExportJournal::Remove(JournalDirectory());
  } catch (const std::exception& e) {
    // The journal stays: the next export marks the messages sent.
    Failed("MSG_MarkFailed", {TAreaList::ListName(area.Name()), Utf8ToUtf16(e.what())});
    journalKept_ = true;
  }
  return true;
}

void TExportRun::MarkSent(TArea& area, int index) {
  TMailHeader entry = area.GetEntry(index);
  if (entry.Has(MailStatus::FileAttached)) {
    entry.Subject.Assign(BareFileName(entry.Subject.Str()));
    area.SetEntry(index, entry);
  }
  area.ChangeFlags(index, MailStatus::Unsent, TFlagOp::Clear);
  area.ChangeFlags(index, MailStatus::Sent, TFlagOp::Set);
}

std::filesystem::path TExportRun::JournalDirectory() const { return context_.Areas->Directory(); }

void TExportRun::FinishStoppedExport() {
  const std::optional<TExportJournal> journal = TExportJournal::Load(JournalDirectory());
  if (!journal) return;
  if (!journal->PacketListed()) {
    // Written, never listed: its messages are still unsent and go again.
    Disk().Remove(journal->Packet);
    SyncDirectory(journal->Packet.parent_path());
    TExportJournal::Remove(JournalDirectory());
    return;
  }
  TArea* area = nullptr;
  for (int i = 0; i < context_.Areas->Count() && area == nullptr; ++i)
    if (context_.Areas->Item(i)->BasePath() == journal->AreaBase) area = context_.Areas->Item(i);
  if (area == nullptr) {
    TExportJournal::Remove(JournalDirectory());
    return;
  }
  const int marked = LockedPass(*area, [&] {
    int n = 0;
    for (const TExportJournal::TMessage& m : journal->Messages) {
      const int index = FindUnsent(*area, m);
      if (index < 0) continue;
      MarkSent(*area, index);
      if (context_.Dupes) context_.Dupes->CheckAndAddKey(m.Key);
      ++n;
    }
    area->SaveIndex();
    TExportJournal::Remove(JournalDirectory());
    return n;
  });
  if (marked > 0)
    AddReport("MSG_MarkedAfterStop", {Num(marked), TAreaList::ListName(area->Name()),
                                      Utf8ToUtf16(journal->Packet.filename().string())});
}

int TExportRun::FindUnsent(const TArea& area, const TExportJournal::TMessage& message) {
  auto matches = [&](int i) {
    if (i < 0 || i >= area.Count() || !area.GetEntry(i).Has(MailStatus::Unsent)) return false;
    const std::unique_ptr<TMail> mail = area.ReadMessage(i);
    return mail->Header.BodyPos != -1 && TDupeChecker::DupeKey(*mail) == message.Key;
  };
  // The message stays where it was picked unless the area was cleaned up.
  if (matches(message.Index)) return message.Index;
  for (int i = 0; i < area.Count(); ++i)
    if (matches(i)) return i;
  return -1;
}

bool TExportRun::Filtered(TArea& area, int index, TMail& mail) {
  if (!context_.Filters) return true;
  TFilterAreaHost host(*context_.Areas, view_,
                       [this](TArea& made) { AddReport("MSG_NewArea", {TAreaList::ListName(made.Name())}); });
  const uint16_t before = mail.Header.Status;
  // The kill request of an export filter is not acted on: the user's own
  // mail leaves the packet only when a filter takes its Unsent flag.
  TFilterOutcome outcome = context_.Filters->Apply(mail, area, host);
  if (host.ConfigurationChanged()) configChanged_ = true;
  for (const std::u16string& line : outcome.Report) AddLine(line);
  for (auto& [target, made] : outcome.Made) made_.push_back({target, std::move(made)});
  const uint16_t after = mail.Header.Status;
  if (const uint16_t set = after & ~before) area.ChangeFlags(index, set, TFlagOp::Set);
  if (const uint16_t cleared = before & ~after) area.ChangeFlags(index, cleared, TFlagOp::Clear);
  return mail.Header.Has(MailStatus::Unsent);
}

void TExportRun::StoreMade(bool last) {
  std::vector<TMade> waiting;
  // An area that stayed busy past the deadline is not waited for again in
  // this call: its other copies wait with the first one.
  std::set<const TArea*> busy;
  for (TMade& made : made_) {
    TArea& area = *made.Area;
    const std::u16string name = TAreaList::ListName(area.Name());
    const std::u16string from = FromText(made.Mail->Header);
    const std::u16string subject = SubjectText(made.Mail->Header);
    bool stored = false;
    if (!busy.contains(&area)) {
      TAreaLockGuard lock(area, true, stop_, config_.CopyLockDeadline);
      if (lock.OwnsLock()) {
        area.AddMessage(std::move(made.Mail));
        stored = area.Flush(false);
        if (!stored) area.DiscardQueue();
      } else {
        busy.insert(&area);
      }
    }
    if (stored) {
      view_.AreaStored(area);
    } else if (made.Mail && !last) {
      // Busy: tried again after the other passes, reported once.
      if (!made.Reported) AddReport("MSG_CopyWaits", {name, from});
      made.Reported = true;
      waiting.push_back(std::move(made));
    } else {
      Failed("MSG_CopyNotStored", {from, subject, name});
    }
  }
  made_ = std::move(waiting);
}

void TExportRun::ReportUnrouted() {
  TAreaList& areas = *context_.Areas;
  for (int i = 0; i < areas.Count(); ++i) {
    TArea& area = *areas.Item(i);
    const uint8_t type = area.Type();
    if ((type != AreaType::Echomail && type != AreaType::Netmail) || area.Counters().UnsentCount <= 0) continue;
    TOpenArea open(area);
    if (!open) continue;
    for (int m = 0; m < area.Count(); ++m) {
      const TMailHeader entry = area.GetEntry(m);
      if (!entry.Has(MailStatus::Unsent) || RouteOf(area, entry).Way != TExportWay::Unrouted) continue;
      Failed("MSG_NoRoute", {TAreaList::ListName(area.Name()), ToText(entry),
                             AddrText(type == AreaType::Netmail ? entry.DestAddr : entry.OrigAddr),
                             SubjectText(entry)});
    }
  }
}

void TExportRun::PostExportReport() {
  TReportMessage report;
  report.From = ExportText("MSG_REPORTFROM");
  report.To = ExportText("MSG_REPORTTO");
  report.Subject = ExportText("MSG_REPORTSUBJECT", {Num(counters_.All())});
  report.Lines = report_;
  report.Origin = ExportText("MSG_REPORTORIGIN");
  report.Address = config_.ReportAddress;
  report.Read = config_.ReportRead && Succeeded();
  PostReport(*context_.Areas, report, view_);
}
