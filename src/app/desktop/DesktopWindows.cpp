#include "app/desktop/DesktopWindows.h"

#include <QDir>
#include <QTimer>

#include "app/AutoSendDue.h"
#include "app/ExportSetup.h"
#include "app/MailerSetup.h"
#include "app/PlaceholderUplink.h"
#include "app/PointIdentity.h"
#include "app/TossSetup.h"
#include "app/SettingsModel.h"
#include "areamgr/AreafixMail.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "msgbase/model/Mail.h"
#include "msgbase/text/Charset.h"
#include "mailwork/PollTargets.h"
#include "msgbase/text/DefaultTextGroup.h"
#include "ui/areamgr/AddLinkAssistant.h"
#include "ui/areamgr/AreaListCommands.h"
#include "ui/areamgr/AreaManagerWindow.h"
#include "ui/areamgr/KillLinkAssistant.h"
#include "ui/filereq/FileReqEditor.h"
#include "ui/mailer/MailerProperties.h"
#include "ui/mailer/MBProperties.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/nodelist/ListProcessingWindow.h"
#include "ui/nodelist/NodeMailbox.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/tosser/ExportWindow.h"
#include "ui/tosser/HatchAssistant.h"
#include "ui/tosser/ImportWindow.h"

namespace {
// How long sending the due auto-send jobs at start waits for an area's
// lock before the user is told that it is busy, and how long "Jetzt
// senden" holds its window before the user may retry or give up.
constexpr std::chrono::seconds JobLockTimeout{10};
constexpr std::chrono::seconds JobWindowLockTimeout{2};
}  // namespace

TDesktopWindows::TDesktopWindows(TSettingsModel& model)
    : model_(model),
      window_(model.Areas(), model.Uplinks(), model.TextGroups(), charsets_, model.Registry(), model.Settings()) {
  processing_ = new TProcWin([this] { return ListUpdateStepConfigFrom(model_); }, &window_);
  TSettingsHooks hooks{
      .SaveConfiguration = [this] { model_.SaveConfiguration(); },
      .ApplyLanguage = [this](const std::string& name) { window_.ApplyLanguage(QString::fromStdString(name)); },
      .RedisplayMessage = [this] { window_.RedisplayMessage(); },
      .AddLink = [this] { OpenAddLinkAssistant(settings_); },
      .KillLink = [this](TNetLink& link) { KillLink(link); },
      .AddArea = [this] { window_.ShowAddAreaAssistant(); },
      .WorkRunning =
          [this] {
            return window_.ImportWindow()->Running() || window_.ExportWindow()->Running() || processing_->Running();
          },
      .PacketProcessors = &model.PacketProcessors(),
      .SendJobNow =
          [this](TAutoSendJob& job, TAutoSendJob copy) {
            return SendJobCopy(model_, job, std::move(copy), JobWindowLockTimeout);
          },
      .DueJobsRunning = [this] { return sendingDueJobs_; },
  };
  settings_ = new TSettingsDialog({model.Settings(), model.Registry(), model.Uplinks(), model.Mailboxes(),
                                   model.Packers(), model.TextGroups(), model.Areas(), charsets_, model.Profile(),
                                   model.Nodelists(), model.Pointlists(), model.ImportFilters(),
                                   model.ExportFilters(), model.Contacts().Groups, &model.Jobs(), &model.Contacts()},
                                  std::move(hooks), &window_);
  window_.SetExportSetup([this] { return std::make_pair(ExportConfigFrom(model_), ExportContextFrom(model_)); });
  window_.SetPollSetup([this] {
    TMessageListWindow::TPollSetup poll{MailerSetupFrom(model_), CallOptionsFrom(model_), {},
                                        model_.Settings().AutoImportChoice(), model_.Settings().HBLists};
    for (int i = 0; i < model_.Mailboxes().Count(); ++i)
      poll.Mailboxes.push_back(MailboxTarget(*model_.Mailboxes().Item(i)));
    return poll;
  });
  QObject::connect(window_.Action(TMainCommand::AcMailerSettings), &QAction::triggered, &window_,
                   [this] { TMailerProperties::ShowFor(model_.Mailer(), &window_); });
  TMailerWindow* mailer = window_.MailerWindow();
  mailer->SetDiagnosticsFiles(model_.Profile().DataDir / "mailer-device.log",
                              model_.Profile().DataDir / "mailer-debug.log");
  QObject::connect(mailer, &TMailerWindow::SessionFinished, &window_, [this, mailer] {
    PostSessionReport(model_, mailer->LastTarget(), mailer->LastOutcome(), mailer->LastLines());
    // Through the window, which shows a failed write instead of letting it
    // escape the event loop.
    if (RememberCertificate(MailboxOf(model_.Mailboxes(), mailer->LastTarget().Address), mailer->LastOutcome()))
      window_.SaveConfiguration();
  });
  nodelist_.SetIndexDirectory(model_.Settings().HBLists);
  window_.SetNodelistReader(&nodelist_);
  window_.SetContacts(model_.Contacts().Book);
  window_.SetImportFilters(&model_.ImportFilters());
  window_.SetConfigurationHooks(
      {.SettingsWindow = settings_, .SaveConfiguration = [this] { model_.SaveConfiguration(); }});
  OpenAreaManagers();
  OpenFileReqEditor();
  ConnectFileCommands();
}

void TDesktopWindows::OpenFileReqEditor() {
  auto* editor = new TFileReqEditor({model_.Mailboxes(), model_.Settings(), [this] { window_.RefreshOutboundView(); }},
                                    &window_);
  const auto show = [editor] {
    editor->show();
    editor->raise();
    editor->activateWindow();
  };
  QObject::connect(window_.Action(TMainCommand::AcRequestFile), &QAction::triggered, editor, [editor, show] {
    if (editor->NewRequest()) show();
  });
  window_.SetNodeActions(
      {.AddContact =
           [this](const TNodeChoice& node) {
             model_.Contacts().Book.AddUnlessKnown(
                 {node.Sysop.toStdU16String(), u"", node.Address, {node.Remark.toStdU16String()}});
           },
       .RequestFiles =
           [editor, show](const TNodeChoice& node) {
             editor->RequestFromNode(node.Address, node.Name.toStdU16String(), node.Sysop.toStdU16String());
             show();
           },
       .AddMailbox =
           [this](const TNodeChoice& node) {
             TMBList& mailboxes = model_.Mailboxes();
             TMailBox* box = mailboxes.Item(mailboxes.AddMailBox(MailboxFromNode(node)));
             window_.SaveConfiguration();
             TMBProperties::ShowFor(*box, mailboxes, &window_, &model_.Uplinks());
           }});
  QObject::connect(window_.Action(TMainCommand::AcRequestFilesFromMsg), &QAction::triggered, editor,
                   [this, editor, show] {
                     const TMail* mail = window_.CurrentMail();
                     if (!mail) return;
                     const uint8_t charset = mail->Header.Charset;
                     editor->RequestFromMessage(mail->Header.OrigAddr, DecodeCharset(mail->StoredFromName(), charset),
                                                DecodeCharset(mail->StoredFromName(), charset),
                                                std::string(mail->Text()), charset);
                     show();
                   });
}

void TDesktopWindows::ConnectFileCommands() {
  QObject::connect(window_.Action(TMainCommand::AcHatch), &QAction::triggered, &window_, [this] {
    auto* hatch = new THatchAss({model_.Uplinks(), model_.Mailboxes(), model_.FileAreas(), model_.Packers(),
                                 model_.Settings(), QDir::tempPath().toStdString(),
                                 [this] { window_.RefreshOutboundView(); }},
                                &window_);
    hatch->show();
  });
  QObject::connect(window_.Action(TMainCommand::AcProcessLists), &QAction::triggered, processing_,
                   &TProcWin::BeginProcessing);
  QObject::connect(processing_, &TProcWin::AreaChanged, window_.MailWork(), &TMailWorkController::AreaChanged);
  // An update the timer started runs unseen: its news reach the user anyway.
  QObject::connect(processing_, &TProcWin::ListsUpdated, &window_, [this](const QString& text) {
    if (!processing_->isVisible()) window_.Notifier().ShowInfo(text.toStdU16String());
  });
  processing_->StartAutomatic(
      {.Enabled = [this] { return model_.Settings().DiffChoice() == TListUpdateMode::AfterImport; },
       .Busy = [this] { return window_.MailerWindow()->Running(); }});
}

void TDesktopWindows::OpenAreaManagers() {
  const TAreaManagerHooks hooks{
      .CanChangeAreas = [this] { return !window_.ImportWindow()->Running() && !window_.ExportWindow()->Running(); },
      .AreasCreated = [this] {
        window_.SaveConfiguration();
        window_.RebuildFolderTree();
      },
      .NetmailStored = [this] { window_.RefreshMessageList(); },
      .UplinksChanged = [this] { window_.SaveConfiguration(); },
      .DefaultCharset = model_.Settings().DefaultMsgEncoding,
  };
  auto useAsAreaList = [this](const TMail& mail) {
    UseMailAsAreaList(&window_, mail, model_.Uplinks(), model_.EchoAreas(), model_.FileAreas(), window_.Notifier(),
                      [this] { window_.SaveConfiguration(); });
  };
  QObject::connect(window_.Action(TMainCommand::AcUseAsAreaList), &QAction::triggered, &window_,
                   [this, useAsAreaList] {
                     if (const TMail* mail = window_.CurrentMail()) useAsAreaList(*mail);
                   });
  QObject::connect(window_.Action(TMainCommand::AcUseAsAreaLists), &QAction::triggered, &window_,
                   [this, useAsAreaList] {
                     for (const std::unique_ptr<TMail>& mail : window_.SelectedMails()) useAsAreaList(*mail);
                   });
  for (TAreaManager* manager : {&model_.EchoAreas(), &model_.FileAreas()}) {
    auto* managerWindow = new TAreaManagerWindow(*manager, model_.Uplinks(), model_.Areas(), hooks, &window_);
    managerWindow->setWindowFlag(Qt::Window);
    const TMainCommand command = manager->Kind() == TAreaKind::Echo ? TMainCommand::AcShowEchoAreaMananger
                                                                    : TMainCommand::AcShowFileAreaMananger;
    QObject::connect(window_.Action(command), &QAction::triggered, managerWindow, [managerWindow] {
      managerWindow->show();
      managerWindow->raise();
      managerWindow->activateWindow();
    });
  }
}

TDesktopWindows::~TDesktopWindows() { delete processing_; }

void TDesktopWindows::Show(bool guideFirstStart) {
  window_.show();
  window_.SelectArea(window_.StartArea());
  if (guideFirstStart && HasOnlyPlaceholderUplink(model_.Uplinks()))
    QTimer::singleShot(0, &window_, [this] { OpenAddLinkAssistant(&window_); });
}

void TDesktopWindows::SendDueJobs() {
  sendingDueJobs_ = true;
  try {
    ::SendDueJobs(
        model_,
        [](const std::u16string& line, bool sent) {
          if (!sent) UserNotifier().ShowError(line);
        },
        JobLockTimeout);
  } catch (const std::exception& e) {
    UserNotifier().ShowError(Utf8ToUtf16(e.what()));
  }
  sendingDueJobs_ = false;
}

TAddLinkAssistant* TDesktopWindows::OpenAddLinkAssistant(QWidget* parent) {
  auto* assistant = new TAddLinkAssistant(model_.Uplinks(), model_.Mailboxes(), model_.Settings(), parent);
  // The mailer's names are the program's placeholders until the user gave a name.
  const bool placeholderNames = model_.Mailer().Sysop == DefaultMailerSysop;
  const TTextGroup* first = model_.TextGroups().GroupAt(0);
  const bool ownOrigin = first && !first->Origins.empty() && first->Origins.front() != DefaultOrigin;
  assistant->SetPointTexts(placeholderNames ? QString() : QString::fromStdString(model_.Mailer().Name),
                           ownOrigin ? QString::fromStdU16String(first->Origins.front()) : QString());
  QObject::connect(assistant, &TAddLinkAssistant::LinkAdded, &window_, [this, assistant](TNetLink* link) {
    const std::string sysop = Utf16ToUtf8(link->Sysop);
    if (model_.Settings().Names.empty()) model_.Settings().Names.push_back(sysop);
    SetPointIdentity(model_, sysop, assistant->SystemName().toStdString(), assistant->Origin().toStdU16String());
    if (model_.Mailer().Sysop == DefaultMailerSysop) model_.Mailer().Sysop = sysop;
    QObject::connect(assistant, &TAddLinkAssistant::NextStepChosen, &window_,
                     [this, assistant, link](TNextStep step) { DoNextStep(step, *assistant, link); });
    LinkAdded(*link);
  });
  assistant->show();
  return assistant;
}

void TDesktopWindows::DoNextStep(TNextStep step, TAddLinkAssistant& assistant, const TNetLink* link) {
  switch (step) {
    case TNextStep::Poll: window_.Action(TMainCommand::AcPoll)->trigger(); break;
    case TNextStep::Subscribe: window_.Action(TMainCommand::AcShowEchoAreaMananger)->trigger(); break;
    case TNextStep::RequestAreaList: {
      // The uplink may have gone meanwhile; it is looked up, never followed.
      const int position = model_.Uplinks().IndexOfObject(link);
      TRequestResult result;
      if (position >= 0) {
        result = QueueRequests(model_.EchoAreas(), model_.Uplinks(), model_.Areas(),
                               {TRobotRequest{.Uplink = position, .List = true}});
        window_.SaveConfiguration();
        window_.RefreshMessageList();
      }
      assistant.ShowAreaListRequest(result.Status == TRequestStatus::Queued);
      break;
    }
  }
}

void TDesktopWindows::LinkAdded(TNetLink& link) {
  // The import and the export find uplinks by position from their threads:
  // the placeholder goes once they have ended.
  TImportWindow* import = window_.ImportWindow();
  TExportWindow* exporter = window_.ExportWindow();
  if (import->Running())
    QObject::connect(import, &TImportWindow::ImportFinished, &window_, [this, &link] { LinkAdded(link); },
                     Qt::SingleShotConnection);
  else if (exporter->Running())
    QObject::connect(exporter, &TExportWindow::ExportFinished, &window_, [this, &link] { LinkAdded(link); },
                     Qt::SingleShotConnection);
  else
    ReplacePlaceholderUplink(model_.Uplinks(), model_.Areas(), link);
  window_.SaveConfiguration();
  window_.UplinksChanged();
}

void TDesktopWindows::KillLink(TNetLink& link) {
  TKillLinkAssistant assistant(link, model_.Uplinks(), model_.Areas(), window_.AreaReleaseHooks(), settings_);
  QObject::connect(&assistant, &TKillLinkAssistant::LinkListEmptied, &window_,
                   [this] { OpenAddLinkAssistant(settings_); });
  if (assistant.exec() == QDialog::Accepted) window_.SaveConfiguration();
}
