#include "ui/main/ScreenshotTour.h"

#include <QAction>
#include <QDir>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

#include "msgbase/storage/AreaList.h"
#include "ui/main/MessageListWindow.h"

namespace {
struct TShot {
  const char* File;
  std::function<void()> Prepare;
};

void Next(TMessageListWindow* window, QString directory, std::shared_ptr<std::vector<TShot>> shots, size_t i) {
  if (i == shots->size()) {
    window->close();
    return;
  }
  (*shots)[i].Prepare();
  QTimer::singleShot(400, window, [=] {
    window->grab().save(QDir(directory).filePath(QString::fromLatin1((*shots)[i].File)));
    Next(window, directory, shots, i + 1);
  });
}
}  // namespace

void RunScreenshotTour(TMessageListWindow& window, TAreaList& areas, const QString& directory) {
  QDir().mkpath(directory);
  TMessageListWindow* w = &window;
  auto select = [w, &areas](const char* name) { w->SelectArea(areas.FindByName(name)); };
  auto shots = std::make_shared<std::vector<TShot>>(std::vector<TShot>{
      {"main-netmail.png", [=] { select("NETMAIL"); }},
      {"main-list.png", [=] { select("FIDO.GER"); w->Action(TMainCommand::AcShowNextUnread)->trigger(); }},
      {"main-threads.png", [=] { w->Action(TMainCommand::MnShowTree)->trigger(); }},
      {"main-threads-cyrillic.png", [=] { select("RU.LINUX"); w->Action(TMainCommand::MnShowTree)->trigger(); }},
      {"main-reading-right.png",
       [=] {
         select("CZ.DEBIAN");
         w->Action(TMainCommand::MnShowList)->trigger();
         w->Action(TMainCommand::AcRight)->trigger();
       }},
      {"main-reading-styles.png",
       [=] {
         select("FIDO.GER");
         w->Action(TMainCommand::AcBottom)->trigger();
         w->GotoMessage(w->CurrentArea()->Count() - 1);
         w->Action(TMainCommand::AcToggleKludges)->setChecked(true);
         w->Action(TMainCommand::AcShowTextStyles)->setChecked(true);
         w->RedisplayMessage();
       }},
      {"main-compact.png",
       [=] {
         select("ENET.LONGSUBJECTS");
         auto* content = w->findChild<QSplitter*>(QStringLiteral("ContentSplitter"));
         int total = content->width();
         content->setSizes({total * 2 / 5, total - total * 2 / 5});
       }},
  });
  QTimer::singleShot(300, w, [=] { Next(w, directory, shots, 0); });
}
