#include "lang/WindowCatalog.h"

#include <QCoreApplication>

#include "app/SettingsModel.h"
#include "areamgr/LinkUplinkSource.h"
#include "msgbase/compose/Compose.h"
#include "msgbase/model/HBMail.h"
#include "msgbase/model/Mail.h"
#include "msgbase/text/CharsetRegistry.h"
#include "nodelist/NodelistLookup.h"
#include "ui/areamgr/AddAreaAssistant.h"
#include "ui/areamgr/AddLinkAssistant.h"
#include "ui/areamgr/AreaDescRequest.h"
#include "ui/areamgr/AreaListRequest.h"
#include "ui/areamgr/AreaManagerWindow.h"
#include "ui/areamgr/Calibrator.h"
#include "ui/areamgr/ListTypeRequest.h"
#include "ui/areamgr/KillAreaAssistant.h"
#include "ui/areamgr/KillLinkAssistant.h"
#include "ui/areamgr/NetLinkProperties.h"
#include "ui/automation/FilterProperties.h"
#include "ui/common/SARForm.h"
#include "ui/contacts/AddressProperties.h"
#include "ui/mailer/DeviceTypeDialog.h"
#include "ui/editor/MessageEditor.h"
#include "ui/filereq/AreaCalibrator.h"
#include "ui/filereq/FileReqEditor.h"
#include "ui/mailer/MBProperties.h"
#include "ui/mailer/MailerProperties.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/AreaRunWindow.h"
#include "ui/msgbase/CopyMails.h"
#include "ui/msgbase/SearchAssistant.h"
#include "ui/msgbase/SrchMaskProperties.h"
#include "ui/msgbase/TextExportDialog.h"
#include "ui/msgbase/UUDecoder.h"
#include "ui/nodelist/ListProcessingWindow.h"
#include "ui/nodelist/NodelistLookupWindow.h"
#include "ui/msgbase/TextGroupPage.h"
#include "ui/settings/AutoSendProperties.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/tosser/ExportWindow.h"
#include "ui/tosser/HatchAssistant.h"
#include "ui/tosser/PackerProperties.h"

TWindowCatalog::TWindowCatalog() {
  TProfile profile{dir_.Path() / "config", dir_.Path() / "data", HARBINET_DATA_DIR};
  std::filesystem::create_directories(profile.ConfigDir);
  std::filesystem::create_directories(profile.DataDir);
  model_ = std::make_unique<TSettingsModel>(profile);
  model_->LoadSettings();
  charsets_ = std::make_unique<TCharsetRegistry>();
  TSettingsModel& m = *model_;
  if (m.Mailboxes().Count() == 0) m.Mailboxes().Emplace(u"Uplink");

  auto* main = new TMessageListWindow(m.Areas(), m.Uplinks(), m.TextGroups(), *charsets_, m.Registry(), m.Settings());
  windows_.push_back(main);
  windows_.push_back(TAreaProperties::ShowFor(*m.Areas().FindByName("NETMAIL"), m.Areas(), m.Uplinks(), m.TextGroups(),
                                              *charsets_));
  windows_.push_back(TAreaProperties::ShowForPrototype(m.Areas(), m.Uplinks(), m.TextGroups(), *charsets_));
  windows_.push_back(TNetLinkProperties::ShowFor(*m.Uplinks().Item(0), m.Uplinks(), m.Mailboxes()));
  windows_.push_back(new TAddLinkAssistant(m.Uplinks(), m.Mailboxes(), m.Settings()));
  windows_.push_back(new TKillLinkAssistant(*m.Uplinks().Item(0), m.Uplinks(), m.Areas(), {}));
  windows_.push_back(new TAddAreaAssistant(m.Areas(), m.Uplinks()));
  windows_.push_back(new TKillAreaAssistant({QStringLiteral("NETMAIL")}, m.Areas(), {}));
  windows_.push_back(TMBProperties::ShowFor(*m.Mailboxes().Item(0), m.Mailboxes()));
  windows_.push_back(TPackerProperties::ShowFor(*m.Packers().Item(0), m.Packers()));
  windows_.push_back(new TExportWindow);
  windows_.push_back(new TMailerWindow);
  windows_.push_back(TMailerProperties::ShowFor(m.Mailer()));
  // The caption comes from the opener (the mailer settings), in the user's language.
  windows_.push_back(new TDeviceTypeDlg(QStringLiteral("ttyS0"), {}));
  windows_.push_back(new TTextGroupPage(m.TextGroups(), [] { return std::u16string(u"Sysop"); }));
  // A new job, named as "Hin&zufügen" names it.
  TAutoSendJob job;
  job.Name = AutoSendWindowText("MSG_NewJob").toStdU16String();
  m.Jobs().AddJob(job);
  windows_.push_back(TAutoSendProperties::ShowFor(*m.Jobs().Item(0), {m.Jobs(), m.Areas(), m.Contacts()}));
  windows_.push_back(new TSettingsDialog({m.Settings(), m.Registry(), m.Uplinks(), m.Mailboxes(), m.Packers(),
                                          m.TextGroups(), m.Areas(), *charsets_, m.Profile(), m.Nodelists(),
                                          m.Pointlists(), m.ImportFilters(), m.ExportFilters(), m.Contacts().Groups,
                                          &m.Jobs(), &m.Contacts()},
                                         {}));
  TFilter filter;
  filter.Name = u"Spam";
  m.ImportFilters().AddFilter(filter);
  windows_.push_back(TFilterProperties::ShowFor(*m.ImportFilters().Item(0), m.ImportFilters(), {}));

  // The editor with a reply to a netmail, its quote and reply subject.
  THBMail asked;
  asked.TargetArea = TTargetArea{"NETMAIL", false};
  asked.FromName = u"Hans Mustermann";
  asked.OrigAddr = {2, 240, 77, 0};
  asked.ToName = u"Sysop";
  asked.DestAddr = m.Uplinks().Item(0)->SysopAddress;
  asked.Subject = u"Frage";
  asked.Lines = {u"Wie geht es?"};
  const std::unique_ptr<TMail> mail = asked.Build();
  const TLinkUplinkSource uplinks(m.Uplinks());
  TDraft reply = ComposeReply({*mail, QuoteSource(*mail, meLatin1)}, true, {m.Areas(), m.TextGroups(), uplinks}).Draft;
  editorContext_ = std::make_unique<TEditorContext>(
      TEditorContext{m.Areas(), m.Uplinks(), *charsets_, m.Registry(), m.Settings(), nullptr, {}});
  windows_.push_back(new TMessageEditor(*editorContext_, std::move(reply)));

  // The nodelist lookup over a reader without an index (it outlives the window).
  static TNodelistLookup noIndex;
  windows_.push_back(new TNodelistLookupWindow(noIndex));
  windows_.push_back(new TAreaManagerWindow(m.EchoAreas(), m.Uplinks(), m.Areas(), {}));
  windows_.push_back(new TAreaManagerWindow(m.FileAreas(), m.Uplinks(), m.Areas(), {}));

  // The caption comes from the opener (the area's mask editor), in the user's language.
  windows_.push_back(new TSrchMaskProperties(TSearchRequest{}, QStringLiteral("NETMAIL")));
  windows_.push_back(new TAreaRunWindow(TAreaRunWindow::TKind::Maintenance, {}, nullptr));
  windows_.push_back(new TAreaRunWindow(TAreaRunWindow::TKind::Optimisation, {}, nullptr));
  windows_.push_back(new TFileReqEditor({m.Mailboxes(), m.Settings(), {}}));
  windows_.push_back(new TAreaCalibrator({QStringLiteral("+------+")}, 0, QFont()));
  windows_.push_back(new THatchAss({m.Uplinks(), m.Mailboxes(), m.FileAreas(), m.Packers(), m.Settings(),
                                    dir_.Path()}));
  windows_.push_back(new TProcWin([] { return TListUpdateStepConfig{}; }));
  windows_.push_back(new TCopyMails(*m.Areas().FindByName("NETMAIL"), *m.Areas().FindByName("BAD"), {0}, true));
  windows_.push_back(new TSearchAssistent(m.Areas()));
  auto* findAndReplace = new TSARForm;
  findAndReplace->SetMode(TSARForm::TMode::Replace);
  windows_.push_back(findAndReplace);
  windows_.push_back(new TUUDecoder({}, QString()));
  windows_.push_back(new TAppendRequest);
  windows_.push_back(new TCalibrator({u"  FIDO.GER  German"}, m.Uplinks().Item(0), TAreaKind::Echo, true));
  windows_.push_back(new TLTypeReq);
  windows_.push_back(new TALReq(m.Uplinks(), meIBMPC));
  windows_.push_back(new TAreaDescReq(m.Uplinks()));
  m.Contacts().Book.AddFriend({u"Sysop", u"", {2, 240, 77, 0}, {}});
  windows_.push_back(TAddressProperties::ShowFor(m.Contacts().Book, *m.Contacts().Book.Item(0)));
}

TWindowCatalog::~TWindowCatalog() {
  for (QWidget* w : windows_) w->close();
  for (QWidget* w : windows_) delete w;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
