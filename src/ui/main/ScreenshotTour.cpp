#include "ui/main/ScreenshotTour.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cstring>
#include <QListWidget>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "comm/TcpListener.h"
#include "core/LangFile.h"
#include "core/Language.h"
#include "mailer/MailerCall.h"
#include "msgbase/storage/AreaList.h"
#include "ui/common/MainTexts.h"
#include "ui/editor/MessageEditor.h"
#include "ui/editor/OpenEditors.h"
#include "ui/filereq/AreaCalibrator.h"
#include "ui/filereq/FileListModel.h"
#include "ui/filereq/FileReqEditor.h"
#include "ui/mailer/DeviceTypeDialog.h"
#include "ui/mailer/MailerWindow.h"
#include "ui/mailer/MBProperties.h"
#include "mailer/MBList.h"
#include "ui/automation/FilterProperties.h"
#include "ui/common/ConcurrentUpdater.h"
#include "ui/contacts/AddressProperties.h"
#include "ui/contacts/ContactsView.h"
#include "ui/main/MessageListPane.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/AreaRunWindow.h"
#include "ui/msgbase/SrchMaskProperties.h"
#include "ui/nodelist/ListProcessingWindow.h"
#include "ui/main/MainSearch.h"
#include "ui/main/MessageListWindow.h"
#include "ui/msgbase/SearchAssistant.h"
#include "ui/nodelist/NodelistLookupWindow.h"
#include "ui/tosser/ExportWindow.h"
#include "ui/tosser/HatchAssistant.h"
#include "areamgr/LinkList.h"
#include "msgbase/text/UUEncode.h"
#include "ui/areamgr/AreaDescRequest.h"
#include "ui/areamgr/AreaListRequest.h"
#include "ui/areamgr/Calibrator.h"
#include "ui/areamgr/ListTypeRequest.h"
#include "ui/msgbase/TextExportDialog.h"
#include "ui/msgbase/AreaProperties.h"
#include "ui/msgbase/UUDecoder.h"
#include "ui/settings/AutoSendProperties.h"
#include "ui/settings/SettingsPageList.h"

namespace {
struct TShot {
  QString File;
  std::function<QWidget*()> Prepare;  // brings the state about; returns the window to take
};

void Next(TMessageListWindow* window, QString directory, std::shared_ptr<std::vector<TShot>> shots, size_t i) {
  if (i == shots->size()) {
    window->close();
    return;
  }
  QPointer<QWidget> shown = (*shots)[i].Prepare();
  QTimer::singleShot(400, window, [=] {
    if (shown) shown->grab().save(QDir(directory).filePath((*shots)[i].File));
    Next(window, directory, shots, i + 1);
  });
}

// The user's way through an assistant: a field typed in, a button pressed.
void Enter(QWidget* window, const char* edit, const QString& text) {
  if (auto* line = window->findChild<QLineEdit*>(QString::fromLatin1(edit))) {
    line->setText(text);
    emit line->textEdited(text);
    emit line->editingFinished();
  }
}

void Press(QWidget* window, const char* button) {
  if (auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button))) b->click();
}

// The area calibration on the demo list's first heading, its name field marked.
QWidget* ShowAreaCalibrator(TMessageListWindow& main) {
  auto* editor = main.findChild<TFileReqEditor*>();
  if (!editor || editor->ListModel().rowCount() < 5) return nullptr;
  QStringList lines;
  for (int i = 0; i < 5; ++i) lines << editor->ListModel().LineText(i);
  auto* calibrator = new TAreaCalibrator(lines, 0, editor->findChild<QListView*>(QStringLiteral("FileList"))->font(), editor);
  calibrator->setAttribute(Qt::WA_DeleteOnClose);
  const int nameLine = static_cast<int>(lines[0].size() + lines[1].size()) + 2;
  calibrator->Mark(nameLine + 11, nameLine + 31);
  calibrator->show();
  return calibrator;
}

// A desktop notification as a notification service draws one: the
// program's icon beside the title in bold and the text. It closes itself
// with the window.
QWidget* ShowNotificationPicture(QWidget* window, const QString& title, const QString& text) {
  auto* picture = new QFrame(window, Qt::Window | Qt::FramelessWindowHint);
  picture->setAttribute(Qt::WA_DeleteOnClose);
  picture->setFrameShape(QFrame::Box);
  auto* layout = new QHBoxLayout(picture);
  auto* icon = new QLabel(picture);
  icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
  layout->addWidget(icon, 0, Qt::AlignTop);
  auto* words = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped()), picture);
  words->setWordWrap(true);
  layout->addWidget(words, 1);
  picture->resize(360, 90);
  picture->show();
  return picture;
}

// The file request editor over a demo system's file list with its areas
// found, three files marked. The list lies in a directory of the run's own.
QWidget* ShowFileReqEditor(TMessageListWindow& main) {
  auto* editor = main.findChild<TFileReqEditor*>();
  if (!editor) return nullptr;
  static QTemporaryDir directory;
  const QString list = directory.filePath(QStringLiteral("demo-bbs.lst"));
  std::string text;
  const char* const areas[][4] = {{"UTILS", "PKZ204G.EXE", "ARJ310.ZIP", "LHA213.EXE"},
                                  {"FIDO", "BINKD.ZIP", "IFCICO.ZIP", "NODELIST.Z42"},
                                  {"GAMES", "DOOM19S.ZIP", "NETHACK.ZIP", "TETRIS.ZIP"}};
  int n = 1;
  for (const auto& area : areas) {
    text += "\r\n+--------------------------------+\r\n| Area " + std::to_string(n++) + ":  " + area[0] +
            std::string(24 - std::strlen(area[0]), ' ') + "|\r\n+--------------------------------+\r\n";
    for (int i = 1; i < 4; ++i)
      text += std::string(area[i]) + std::string(14 - std::strlen(area[i]), ' ') + std::to_string(100000 * i + 4711) +
              "  12.05.98  " + area[0] + " file number " + std::to_string(i) + "\r\n";
  }
  std::ofstream(list.toStdString(), std::ios::binary) << text;
  TMailBox box;
  box.Name = u"Demo BBS";
  box.Address.SetAddress({2, 240, 5853, 0});
  box.Filelist = list.toStdString();
  box.AreaIndicator = u"| Area";
  box.AreaColumn = 12;
  box.AreaSize = 20;
  editor->SetMailBox(box);
  for (const char* name : {"NODELIST", "BINKD.ZIP", "TETRIS.ZIP"}) editor->AddRequestLine(QString::fromLatin1(name));
  editor->resize(1100, 600);
  editor->show();
  return editor;
}

// The mailer's sessions without a network: a point in a directory of its
// own calls, on 127.0.0.1, first a remote that answers nothing (the window
// while connected), then our own answering side as its hub (the window
// after a session with mail both ways), over BinkP and then over EMSI.
struct TMailerTour {
  static constexpr TFidoAddr Hub{2, 5020, 1042, 0}, Point{2, 5020, 1043, 0};
  QTemporaryDir dir;
  TQLTcpListener silent, hub, emsiHub;
  std::jthread silentThread, hubThread, emsiThread;

  // The site `name`, kept in its own directory under `area`.
  TMailerSetup Site(const char* name, TFidoAddr uplink, TFidoAddr own, const char* area = "binkp") const {
    const std::filesystem::path base = std::filesystem::path(dir.path().toStdString()) / area / name;
    TMailerSetup setup;
    setup.SystemName = name;
    setup.Sysop = "Demo Sysop";
    setup.Inbound = base / "in";
    setup.Outbound = base / "out";
    for (const auto& d : {setup.Inbound, setup.Outbound}) std::filesystem::create_directories(d);
    setup.Uplinks = {{u"Demo", u"Demo Sysop", uplink, own, "fidonet", "demo", true, ""}};
    return setup;
  }
  TPollTarget Target(const TQLTcpListener& listener, const char* group = "IBN") const {
    return {"Demo Hub", Hub, {}, "INA:127.0.0.1," + std::string(group) + ":" + std::to_string(listener.Port()), {}};
  }
  void CallSilent(TMailerWindow* mailer) {
    silent.Listen("127.0.0.1", 0);
    silentThread = std::jthread([this](std::stop_token stop) {
      TQLTCP device;
      if (silent.AcceptInto(device, std::chrono::seconds(10))) {
        while (!stop.stop_requested() && device.State() == TQLDeviceState::Connected)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    mailer->Poll(Site("Point", Hub, Point), {}, Target(silent));
  }
  // The hub answers with `protocol` on `listener` in `thread`; the point
  // has a packet for it, the hub a file for the point.
  void CallHub(TMailerWindow* mailer, TMailerProtocol protocol, TQLTcpListener& listener, std::jthread& thread) {
    const char* area = protocol == TMailerProtocol::Emsi ? "emsi" : "binkp";
    const TMailerSetup point = Site("Point", Hub, Point, area), remote = Site("Demo Hub", Point, Hub, area);
    std::ofstream(point.Outbound / "139c0412.out", std::ios::binary) << std::string(4000, 'p');
    const std::filesystem::path list = remote.Outbound / "nodelist.z42";
    std::ofstream(list, std::ios::binary) << std::string(120000, 'n');
    std::ofstream(remote.Outbound / "139c0413.flo", std::ios::binary) << "^" << list.string() << "\n";
    listener.Listen("127.0.0.1", 0);
    thread = std::jthread([&listener, remote, protocol] {
      TQLTCP device;
      TMailerCall answering(remote, {}, nullptr);
      if (listener.AcceptInto(device, std::chrono::seconds(10))) answering.Answer(device, {}, protocol);
    });
    mailer->Poll(point, {}, Target(listener, protocol == TMailerProtocol::Emsi ? "IFC" : "IBN"));
  }
  // A call to a port on which nobody listens: the window says why it failed.
  void CallNobody(TMailerWindow* mailer) {
    TQLTcpListener closed;
    closed.Listen("127.0.0.1", 0);
    const TPollTarget target = Target(closed);
    closed.Close();
    mailer->Poll(Site("Point", Hub, Point, "refused"), {}, target);
  }
};

}  // namespace

void RunScreenshotTour(const TTourWindows& windows, const QString& directory) {
  QDir().mkpath(directory);
  TMessageListWindow* w = &windows.Main;
  TAreaList* areas = &windows.Areas;
  auto select = [w, areas](const char* name) { w->SelectArea(areas->FindByName(name)); };
  auto mailerTour = std::make_shared<TMailerTour>();
  auto shots = std::make_shared<std::vector<TShot>>(std::vector<TShot>{
      {"main-netmail.png",
       [=] {
         select("NETMAIL");
         return w;
       }},
      {"main-list.png",
       [=] {
         select("FIDO.CHAT");
         w->Action(TMainCommand::AcShowNextUnread)->trigger();
         return w;
       }},
      {"main-threads.png",
       [=] {
         w->Action(TMainCommand::MnShowTree)->trigger();
         return w;
       }},
      {"main-threads-cyrillic.png",
       [=] {
         select("RU.LINUX");
         w->Action(TMainCommand::MnShowTree)->trigger();
         return w;
       }},
      {"main-reading-right.png",
       [=] {
         select("CZ.DEBIAN");
         w->Action(TMainCommand::MnShowList)->trigger();
         w->Action(TMainCommand::AcRight)->trigger();
         return w;
       }},
      {"main-reading-styles.png",
       [=] {
         w->resize(1280, 800);
         select("FIDO.CHAT");
         w->Action(TMainCommand::AcBottom)->trigger();
         w->GotoMessage(w->CurrentArea()->Count() - 1);
         w->Action(TMainCommand::AcShowTextStyles)->setChecked(true);
         w->RedisplayMessage();
         return w;
       }},
      // The message list's context menu on the row shown, with the keys of its commands.
      {"main-context-menu.png",
       [=]() -> QWidget* {
         QTreeView* list = w->MessageList();
         emit list->customContextMenuRequested(list->visualRect(list->currentIndex()).center());
         return list->findChild<QMenu*>(QStringLiteral("MnContext"));
       }},
      {QString(),
       [=]() -> QWidget* {
         if (auto* menu = w->MessageList()->findChild<QMenu*>(QStringLiteral("MnContext"))) menu->close();
         return nullptr;
       }},
      // "Next unread" at the end of an area: the status line's note.
      {"main-end-of-area.png",
       [=] {
         select("FIDO.CHAT");
         const QString note = MainText("Msg_NoMoreUnreadInArea");
         for (int i = 0; i < 1000 && w->StatusText() != note; ++i)
           w->Action(TMainCommand::AcShowNextUnread)->trigger();
         return w;
       }},
      // A delete with the note how to take it back; then it is taken back.
      {"main-delete-undo.png",
       [=] {
         w->Action(TMainCommand::AcDelete)->trigger();
         return w;
       }},
      {QString(),
       [=]() -> QWidget* {
         w->Action(TMainCommand::AcUndoDelete)->trigger();
         return nullptr;
       }},
      {"main-compact.png",
       [=] {
         select("ENET.LONGSUBJECTS");
         // The list beside the reading pane, narrower than a third of the window.
         w->Action(TMainCommand::AcRight)->trigger();
         auto* content = w->findChild<QSplitter*>(QStringLiteral("ContentSplitter"));
         int total = content->width();
         content->setSizes({total / 3, total - total / 3});
         return w;
       }},
      {"main-1024.png",
       [=] {
         // The plain reading of the first unread message, unlike the styled one before.
         w->Action(TMainCommand::AcToggleKludges)->setChecked(false);
         w->Action(TMainCommand::AcShowTextStyles)->setChecked(false);
         w->resize(1024, 640);
         select("FIDO.CHAT");
         w->Action(TMainCommand::AcBottom)->trigger();
         w->GotoMessage(0);
         w->Action(TMainCommand::AcShowNextUnread)->trigger();
         w->RedisplayMessage();
         return w;
       }},
      {"main-1024-right.png",
       [=] {
         w->Action(TMainCommand::AcRight)->trigger();
         return w;
       }},
      {"editor-reply.png",
       [=]() -> QWidget* {
         select("FIDO.CHAT");
         w->GotoMessage(w->CurrentArea()->Count() - 1);
         w->Action(TMainCommand::AcReply)->trigger();
         const std::vector<TMessageEditor*>& editors = w->Editors()->Editors();
         if (editors.empty()) return nullptr;
         // Without a window manager the editor opens at its smallest.
         editors.back()->resize(1000, 700);
         return editors.back();
       }},
      {QString(),
       [=]() -> QWidget* {
         w->Editors()->CloseAll();
         return nullptr;
       }},
      {"export.png",
       [=]() -> QWidget* {
         w->Action(TMainCommand::AcExport)->trigger();
         return w->ExportWindow();
       }},
      {"mailer-connected.png",
       [=]() -> QWidget* {
         w->ExportWindow()->hide();
         w->MailerWindow()->Updater().SetInterval(50);
         mailerTour->CallSilent(w->MailerWindow());
         return w->MailerWindow();
       }},
      {QString(),
       [=]() -> QWidget* {
         w->MailerWindow()->HangUp();
         mailerTour->silentThread.request_stop();
         return nullptr;
       }},
      {QString(),
       [=]() -> QWidget* {
         mailerTour->CallHub(w->MailerWindow(), TMailerProtocol::BinkP, mailerTour->hub, mailerTour->hubThread);
         return nullptr;
       }},
      {QString(), [] { return nullptr; }},
      {"mailer-session.png", [=]() -> QWidget* { return w->MailerWindow(); }},
      {QString(),
       [=]() -> QWidget* {
         mailerTour->CallHub(w->MailerWindow(), TMailerProtocol::Emsi, mailerTour->emsiHub, mailerTour->emsiThread);
         return nullptr;
       }},
      {QString(), [] { return nullptr; }},
      {"mailer-emsi.png", [=]() -> QWidget* { return w->MailerWindow(); }},
      {QString(),
       [=]() -> QWidget* {
         mailerTour->CallNobody(w->MailerWindow());
         return nullptr;
       }},
      {"mailer-refused.png", [=]() -> QWidget* { return w->MailerWindow(); }},
      {"nodelist-lookup.png",
       [=]() -> QWidget* {
         w->MailerWindow()->hide();
         w->Action(TMainCommand::AcShowNodelistSearch)->trigger();
         auto* lookup = w->findChild<TNodelistLookupWindow*>();
         if (!lookup) return nullptr;
         lookup->resize(1100, 600);
         lookup->SetCriteria({-1, -1, -1, -1, "bbs 12", "", "", ""});
         lookup->StartSearch();
         return lookup;
       }},
      {"main-outbound.png",
       [=] {
         if (auto* lookup = w->findChild<TNodelistLookupWindow*>()) lookup->close();
         auto* outbound = w->findChild<QWidget*>(QStringLiteral("OutboundView"));
         for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
           if (tabs->indexOf(outbound) >= 0) tabs->setCurrentWidget(outbound);
         return w;
       }},
      {"echo-area-manager.png",
       [=]() -> QWidget* {
         w->Action(TMainCommand::AcShowEchoAreaMananger)->trigger();
         auto* manager = w->findChild<QWidget*>(QStringLiteral("EchoAreaManager"));
         if (manager) manager->resize(900, 600);
         return manager;
       }},
      {QString(),
       [=]() -> QWidget* {
         if (auto* manager = w->findChild<QWidget*>(QStringLiteral("EchoAreaManager"))) manager->hide();
         return nullptr;
       }},
      {"display-mask.png",
       [=]() -> QWidget* {
         select("FIDO.CHAT");
         // What the filter button over the message list opens.
         if (auto* pane = w->findChild<TMessageListPane*>()) emit pane->FilterRequested();
         return w->findChild<TSrchMaskProperties*>();
       }},
      {"maintenance.png",
       [=]() -> QWidget* {
         if (auto* mask = w->findChild<TSrchMaskProperties*>()) mask->reject();
         return TAreaRunWindow::StartMaintenance({areas->FindByName("FIDO.CHAT"), areas->FindByName("RU.LINUX"),
                                                  areas->FindByName("CZ.DEBIAN")},
                                                 w);
       }},
      {QString(),
       [=]() -> QWidget* {
         // Running or ended, the window goes (a running one once its run has stopped).
         for (auto* run : w->findChildren<TAreaRunWindow*>()) run->close();
         return nullptr;
       }},
      {"area-cleanup.png",
       [=]() -> QWidget* {
         // The area's clean-up page with its deletion filter.
         select("FIDO.CHAT");
         w->Action(TMainCommand::AcAreaProperties)->trigger();
         auto* properties = w->findChild<TAreaProperties*>();
         if (auto* tabs = properties ? properties->findChild<QTabWidget*>() : nullptr)
           tabs->setCurrentIndex(tabs->count() - 1);
         return properties;
       }},
      {QString(),
       [=]() -> QWidget* {
         if (auto* properties = w->findChild<TAreaProperties*>()) properties->close();
         return nullptr;
       }},
      {"filereq-editor.png", [=]() -> QWidget* { return ShowFileReqEditor(*w); }},
      {"filereq-calibration.png", [=]() -> QWidget* { return ShowAreaCalibrator(*w); }},
      {QString(),
       [=]() -> QWidget* {
         if (auto* calibrator = w->findChild<TAreaCalibrator*>()) calibrator->close();
         if (auto* editor = w->findChild<TFileReqEditor*>()) editor->hide();
         return nullptr;
       }},
      {"list-processing.png",
       [=]() -> QWidget* {
         w->Action(TMainCommand::AcProcessLists)->trigger();
         return w->findChild<TProcWin*>();
       }},
      {QString(),
       [=]() -> QWidget* {
         if (auto* processing = w->findChild<TProcWin*>()) processing->hide();
         return nullptr;
       }},
      {QString(),
       [=]() -> QWidget* {
         w->Action(TMainCommand::AcSearchMsg)->trigger();
         TSearchAssistent& assistant = w->Search().Assistant();
         for (int i = 0; i < assistant.AreaList()->count(); ++i)
           assistant.AreaList()->item(i)->setCheckState(Qt::Checked);
         assistant.TextField(3)->setText(QStringLiteral("Demo point"));
         assistant.resize(900, 600);
         assistant.StartSearch();
         return nullptr;
       }},
      {"search-assistant.png", [=]() -> QWidget* { return &w->Search().Assistant(); }},
      {QString(),
       [=]() -> QWidget* {
         w->Search().Assistant().hide();
         return nullptr;
       }},
  });

  // The hatch assistant up to its parameters: entering the last page would hatch.
  const QString hatchFile = mailerTour->dir.filePath(QStringLiteral("demo.txt"));
  const std::vector<std::function<void(QWidget*)>> hatchSteps = {
      [=](QWidget*) { std::ofstream(hatchFile.toStdString()) << "A file to hatch\n"; },
      [=](QWidget* hatch) {
        Press(hatch, "BtnNext");
        Enter(hatch, "Filename", hatchFile);
      },
      [=](QWidget* hatch) { Press(hatch, "BtnNext"); },
      [=](QWidget* hatch) { Press(hatch, "BtnNext"); },
      [=](QWidget* hatch) { Press(hatch, "BtnNext"); },
  };
  for (size_t step = 0; step < hatchSteps.size(); ++step)
    shots->push_back({QStringLiteral("hatch-%1.png").arg(step + 1), [=]() -> QWidget* {
                        if (step == 0) w->Action(TMainCommand::AcHatch)->trigger();
                        auto* hatch = w->findChild<THatchAss*>();
                        if (hatch) hatchSteps[step](hatch);
                        return hatch;
                      }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      if (auto* hatch = w->findChild<THatchAss*>()) hatch->reject();
                      return nullptr;
                    }});

  // The device dialog as "Hinzufügen" on the mailer settings' devices page opens it.
  auto device = std::make_shared<QPointer<TDeviceTypeDlg>>();
  shots->push_back({QStringLiteral("mailer-device.png"), [=]() -> QWidget* {
                      *device = new TDeviceTypeDlg(QStringLiteral("Gerät hinzufügen"),
                                                   {"/dev/serial/by-id/usb-Modem_V34-if00", "/dev/ttyS0",
                                                    "/dev/ttyUSB0"},
                                                   w);
                      (*device)->setAttribute(Qt::WA_DeleteOnClose);
                      (*device)->SetDevice("/dev/serial/by-id/usb-Modem_V34-if00", "V34,V32b,V42b");
                      (*device)->show();
                      return *device;
                    }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      if (*device) (*device)->close();
                      return nullptr;
                    }});

  QDialog* settings = &windows.Settings;
  auto* pages = settings->findChild<TSettingsPageList*>();
  for (int page = 0; pages && page < pages->Count(); ++page)
    shots->push_back({QStringLiteral("settings-%1.png").arg(page + 1), [=] {
                        settings->resize(900, 600);
                        settings->show();
                        pages->SetCurrentIndex(page);
                        return settings;
                      }});

  // The first auto-send job's window on both pages, closed without taking anything.
  for (int page = 0; page < 2; ++page)
    shots->push_back({QStringLiteral("autosend-%1.png").arg(page + 1), [=]() -> QWidget* {
                        auto* job = settings->findChild<TAutoSendProperties*>();
                        auto* jobs = settings->findChild<QListWidget*>(QStringLiteral("JobsList"));
                        if (!job && jobs && jobs->count() > 0) {
                          jobs->setCurrentRow(0);
                          Press(settings, "JobsProperties");
                          job = settings->findChild<TAutoSendProperties*>();
                        }
                        if (!job) return nullptr;
                        job->findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(page);
                        return job;
                      }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      if (auto* job = settings->findChild<TAutoSendProperties*>()) job->close();
                      return nullptr;
                    }});

  // Up to the page before the report: entering that one would add the uplink.
  auto assistant = std::make_shared<QPointer<QDialog>>();
  auto open = windows.OpenAddLinkAssistant;
  const std::vector<std::function<void()>> steps = {
      [=] {
        settings->reject();
        *assistant = open();
      },
      [=] { Press(*assistant, "BtnNext"); },
      [=] {
        Enter(*assistant, "Uplinkaddress", QStringLiteral("2:240/1"));
        Press(*assistant, "BtnNext");
      },
      [=] { Press(*assistant, "BtnNext"); },
      [=] {
        Enter(*assistant, "Sysopaddress", QStringLiteral("2:240/1.42"));
        Press(*assistant, "BtnNext");
      },
      [=] { Press(*assistant, "BtnNext"); },
      [=] { Press(*assistant, "BtnNext"); },
  };
  for (size_t step = 0; step < steps.size(); ++step)
    shots->push_back({QStringLiteral("add-link-%1.png").arg(step + 1), [=] {
                        steps[step]();
                        return assistant->data();
                      }});
  shots->push_back({QString(), [=] {
                      if (*assistant) (*assistant)->reject();
                      return nullptr;
                    }});
  if (windows.TrayMenu && windows.TrayNotification) {
    const auto trayMenu = windows.TrayMenu;
    const auto notification = windows.TrayNotification;
    shots->push_back({QStringLiteral("tray-menu.png"), [=]() -> QWidget* {
                        QMenu* menu = trayMenu();
                        menu->popup(w->geometry().center());
                        return menu;
                      }});
    shots->push_back({QStringLiteral("tray-notification.png"), [=]() -> QWidget* {
                        trayMenu()->hide();
                        const auto [title, text] = notification();
                        return ShowNotificationPicture(w, title, text);
                      }});
  }
  // The windows that take messages out and area lists in, each shown on its own.
  auto demoLinks = std::make_shared<TLinkList>();
  {
    auto hub = std::make_unique<TNetLink>();
    hub->Name = u"Demo Hub";
    demoLinks->AddLink(std::move(hub));
  }
  QStringList encoded{QStringLiteral("demo.zip (uuencoded):"), QString()};
  for (const std::string& line : UUEncodeLines(std::string(200, 'x'), "demo.zip")) encoded << QString::fromStdString(line);
  const std::vector<std::u16string> demoList{u"Area list of 2:5020/1042:", u"",
                                             u"  FIDO.GER                              German chat",
                                             u"  FIDO.TEST                             Tests",
                                             u"  RU.LINUX                              Linux in Russian"};
  auto current = std::make_shared<QPointer<QWidget>>();
  const std::vector<std::pair<QString, std::function<QWidget*()>>> outputShots = {
      {QStringLiteral("uudecode.png"), [=]() -> QWidget* { return new TUUDecoder(encoded, QDir::tempPath(), w); }},
      {QStringLiteral("text-export.png"), [=]() -> QWidget* { return new TAppendRequest(w); }},
      {QStringLiteral("calibrator.png"),
       [=]() -> QWidget* { return new TCalibrator(demoList, demoLinks->Item(0), TAreaKind::Echo, true, w); }},
      {QStringLiteral("list-type.png"), [=]() -> QWidget* { return new TLTypeReq(w); }},
      {QStringLiteral("area-list-file.png"), [=]() -> QWidget* { return new TALReq(*demoLinks, meIBMPC, w); }},
      {QStringLiteral("new-area.png"), [=]() -> QWidget* { return new TAreaDescReq(*demoLinks, w); }},
  };
  for (const auto& [name, make] : outputShots)
    shots->push_back({name, [=]() -> QWidget* {
                        if (*current) delete current->data();
                        *current = make();
                        (*current)->show();
                        return current->data();
                      }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      if (*current) delete current->data();
                      return nullptr;
                    }});
  // A mailbox polled over TLS whose uplink has shown a new certificate.
  auto tlsBoxes = std::make_shared<TMBList>();
  shots->push_back({QStringLiteral("mailbox-tls.png"), [=]() -> QWidget* {
                      auto box = std::make_unique<TMailBox>();
                      box->Name = u"Demo Hub";
                      box->Flags = "INA:hub.example.org,IBN";
                      box->Tls = true;
                      box->TlsPinned = "3F:A2:19:C4:7E:05:D1:88:6B:92:E0:4A:13:7C:F5:2D:"
                                       "A8:61:0B:CE:39:74:D2:5F:86:1E:AB:40:C7:93:5E:08";
                      box->TlsOffered = "B7:0E:53:2A:9C:F1:64:D8:21:7F:A5:3B:E6:49:0C:92:"
                                        "5D:18:C3:7A:E4:06:B9:2F:81:D5:4C:6E:13:A0:F7:38";
                      TMailBox& shown = *box;
                      tlsBoxes->AddMailBox(std::move(box));
                      auto* window = TMBProperties::ShowFor(shown, *tlsBoxes, w);
                      if (auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl")))
                        tabs->setCurrentIndex(tabs->count() - 1);
                      return window;
                    }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      if (auto* window = w->findChild<TMBProperties*>()) window->close();
                      return nullptr;
                    }});
  // The address book: the contacts tab, a contact's properties, the editor's contacts menu.
  shots->push_back({QStringLiteral("main-contacts.png"), [=]() -> QWidget* {
                      TContactsView* contacts = w->ContactsView();
                      for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
                        if (tabs->indexOf(contacts) >= 0) tabs->setCurrentWidget(contacts);
                      contacts->setCurrentItem(contacts->topLevelItem(0));
                      return w;
                    }});
  shots->push_back({QStringLiteral("contact-properties.png"), [=]() -> QWidget* {
                      w->Action(TMainCommand::AcContactProperties)->trigger();
                      return w->findChild<TAddressProperties*>();
                    }});
  shots->push_back({QStringLiteral("editor-contacts.png"), [=]() -> QWidget* {
                      if (auto* properties = w->findChild<TAddressProperties*>()) properties->close();
                      select("NETMAIL");
                      w->Action(TMainCommand::AcNewMail)->trigger();
                      const std::vector<TMessageEditor*>& editors = w->Editors()->Editors();
                      if (editors.empty()) return nullptr;
                      editors.back()->resize(1000, 700);
                      QToolButton* button = editors.back()->ContactsButton();
                      button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
                      return button->menu();
                    }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      const std::vector<TMessageEditor*>& editors = w->Editors()->Editors();
                      if (!editors.empty()) editors.back()->ContactsButton()->menu()->hide();
                      w->Editors()->CloseAll();
                      return nullptr;
                    }});
  // A filter that files a list's mail into an area of its own, on its criteria page.
  auto demoFilters = std::make_shared<TFilterList>();
  shots->push_back({QStringLiteral("filter-properties.png"), [=]() -> QWidget* {
                      const auto language = CurrentLanguage();
                      const bool english = language && language->Path().filename() == "lang_English.ini";
                      TFilter filter;
                      filter.Name = english ? u"Point meeting mailing list" : u"Mailingliste Pointtreffen";
                      filter.ApplyOrig = filter.WholeOrig = filter.ApplySubj = true;
                      filter.Orig = u"Demo Hub";
                      filter.Subj = english ? u"Point meeting" : u"Pointtreffen";
                      filter.DoCopy = filter.DoKill = true;
                      filter.CopyArea = english ? u"POINTMEETING" : u"POINTTREFFEN";
                      filter.OrigReset = MailStatus::Unread;
                      demoFilters->AddFilter(filter);
                      TFilterChoices choices;
                      for (int i = 0; i < areas->Count(); ++i)
                        choices.Areas << QString::fromStdU16String(TAreaList::ListName(areas->Item(i)->Name()));
                      auto* window = TFilterProperties::ShowFor(*demoFilters->Item(0), *demoFilters, choices, {}, w);
                      if (auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl")))
                        tabs->setCurrentIndex(1);
                      return window;
                    }});
  shots->push_back({QString(), [=]() -> QWidget* {
                      if (auto* window = w->findChild<TFilterProperties*>()) window->close();
                      return nullptr;
                    }});
  QTimer::singleShot(300, w, [=] { Next(w, directory, shots, 0); });
}
