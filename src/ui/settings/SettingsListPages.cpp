#include "ui/settings/SettingsListPages.h"

#include "areamgr/LinkList.h"
#include "mailer/MBList.h"
#include "tosser/PckList.h"
#include "ui/areamgr/NetLinkProperties.h"
#include "ui/mailer/MBProperties.h"
#include "ui/common/BoxNotifier.h"
#include "ui/settings/SettingsTexts.h"
#include "ui/tosser/PackerProperties.h"

#include <QPushButton>

namespace {
// The address a new mailbox starts with.
constexpr TFidoAddr NewMailboxAddress{2, 8, 15, 0};
}  // namespace

TSettingsPackersPage::TSettingsPackersPage(TPckList& packers, std::function<bool()> mayChange, QWidget* parent)
    : TSettingsListPage(packers, QStringLiteral("Packers"), QStringLiteral(" Packer "), Edits(this, packers, mayChange),
                        parent) {}

TSettingsListPage::TActions TSettingsPackersPage::Edits(TSettingsPackersPage* page, TPckList& packers,
                                                        const std::function<bool()>& mayChange) {
  TActions packerActions = GuardedEdits(packers, mayChange);
  packerActions.Add = [page, &packers, mayChange] {
    if (!mayChange()) return;
    auto packer = std::make_unique<TPacker>();
    packer->Pack = SettingsMsg("MSG_PackCommand").toStdString();
    packer->UnPack = SettingsMsg("MSG_UnpackCommand").toStdString();
    const int row = packers.Add(SettingsMsg("MSG_NewPacker").toStdU16String(), std::move(packer));
    page->Select(row);
    TPackerProperties::ShowFor(*packers.Item(row), packers, page->window());
  };
  packerActions.Properties = [page, &packers](int row) {
    TPackerProperties::ShowFor(*packers.Item(row), packers, page->window());
  };
  return packerActions;
}

TSettingsUplinksPage::TSettingsUplinksPage(const TSettingsLists& lists, const TSettingsHooks& hooks,
                                           std::function<bool()> mayChange, QWidget* parent)
    : TSettingsListPage(lists.Uplinks, QStringLiteral("Uplinks"), QStringLiteral(" Fidostyle Uplinks "),
                        Edits(this, lists, hooks, mayChange), parent) {}

TSettingsListPage::TActions TSettingsUplinksPage::Edits(TSettingsUplinksPage* page, const TSettingsLists& lists,
                                                        const TSettingsHooks& hooks,
                                                        const std::function<bool()>& mayChange) {
  TLinkList& uplinks = lists.Uplinks;
  TActions uplinkActions = GuardedEdits(uplinks, mayChange);
  uplinkActions.Add = [&hooks, mayChange] {
    if (mayChange() && hooks.AddLink) hooks.AddLink();
  };
  uplinkActions.Delete = [page, &hooks, &uplinks, mayChange](int row) {
    if (uplinks.Count() < 2) {
      TBoxNotifier(page->window()).ShowInfo(SettingsMsg("MSG_LastLink").toStdU16String());
      return;
    }
    if (mayChange() && hooks.KillLink) hooks.KillLink(*uplinks.Item(row));
  };
  uplinkActions.Properties = [page, &lists, &uplinks](int row) {
    TNetLinkProperties::ShowFor(*uplinks.Item(row), uplinks, lists.Mailboxes, page->window());
  };
  uplinkActions.MayDelete = [&uplinks] { return uplinks.Count() >= 2; };
  return uplinkActions;
}

TSettingsMailboxesPage::TSettingsMailboxesPage(const TSettingsLists& lists, std::function<bool()> mayChange,
                                               QWidget* parent)
    : TSettingsListPage(lists.Mailboxes, QStringLiteral("Mailboxes"), QStringLiteral(" Mailboxen "),
                        Edits(this, lists, mayChange), parent) {}

TSettingsListPage::TActions TSettingsMailboxesPage::Edits(TSettingsMailboxesPage* page, const TSettingsLists& lists,
                                                          const std::function<bool()>& mayChange) {
  TMBList& mailboxes = lists.Mailboxes;
  TActions mailboxActions = GuardedEdits(mailboxes, mayChange);
  mailboxActions.Add = [page, &lists, &mailboxes, mayChange] {
    if (!mayChange()) return;
    auto box = std::make_unique<TMailBox>();
    box->Name = SettingsMsg("MSG_NewMailbox").toStdU16String();
    box->Sysop = SettingsMsg("MSG_NewMailboxSysop").toStdU16String();
    box->Address.SetAddress(NewMailboxAddress);
    const int row = mailboxes.AddMailBox(std::move(box));
    page->Select(row);
    TMBProperties::ShowFor(*mailboxes.Item(row), mailboxes, page->window(), &lists.Uplinks);
  };
  mailboxActions.Properties = [page, &lists, &mailboxes](int row) {
    TMBProperties::ShowFor(*mailboxes.Item(row), mailboxes, page->window(), &lists.Uplinks);
  };
  return mailboxActions;
}

TSettingsJobsPage::TSettingsJobsPage(const TAutoSendWindowContext& context, QWidget* parent)
    : TSettingsListPage(context.Jobs, QStringLiteral("Jobs"), QStringLiteral(" Autoversand "), Edits(this, context),
                        parent) {
  const std::pair<const char*, const char*> captions[] = {
      {"JobsUp", "&Hoch"}, {"JobsDown", "&Runter"}, {"JobsSort", "&Sortieren"}};
  for (const auto& [name, caption] : captions)
    if (auto* button = findChild<QPushButton*>(QString::fromLatin1(name))) button->setText(QString::fromUtf8(caption));
}

TSettingsListPage::TActions TSettingsJobsPage::Edits(TSettingsJobsPage* page, const TAutoSendWindowContext& context) {
  TAutoSendJobs& jobs = context.Jobs;
  const std::function<bool()> mayChange = [context] { return !context.MayChange || context.MayChange(); };
  TActions jobActions = GuardedEdits(jobs, mayChange);
  jobActions.Add = [page, context, &jobs, mayChange] {
    if (!mayChange()) return;
    TAutoSendJob job;
    job.Name = AutoSendWindowText("MSG_NewJob").toStdU16String();
    jobs.AddJob(job);
    const int row = jobs.Count() - 1;
    page->Select(row);
    TAutoSendProperties::ShowFor(*jobs.Item(row), context, page->window());
  };
  jobActions.Properties = [page, context, &jobs](int row) {
    TAutoSendProperties::ShowFor(*jobs.Item(row), context, page->window());
  };
  jobActions.Sort = [page, &jobs, mayChange] {
    if (!mayChange()) return;
    jobs.SortByName();
    page->Select(-1);
  };
  return jobActions;
}
