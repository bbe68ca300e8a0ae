#include "app/desktop/AutoProcesses.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include "ui/common/MainTexts.h"
#include "ui/msgbase/AreaRunWindow.h"

namespace {
constexpr TAreaRunWindow::TStarter ByProgram = TAreaRunWindow::TStarter::Program;
}  // namespace

void StartUpkeepAtStart(const std::vector<TArea*>& areas, TRunWhen optimize, TRunWhen maintain, QWidget* owner) {
  if (DueAtStart(optimize))
    TAreaRunWindow::StartOptimisation(areas, DueAtStart(maintain), false, owner, ByProgram);
  else if (DueAtStart(maintain))
    TAreaRunWindow::StartMaintenance(areas, owner, ByProgram);
}

void RunUpkeepAtEnd(const std::vector<TArea*>& areas, TRunWhen optimize, TRunWhen maintain, QWidget* owner) {
  if (DueAtEnd(optimize) || DueAtEnd(maintain) || TAreaRunWindow::AnyRunning())
    owner->setWindowTitle(MainText("Msg_WaitAutoProcesses"));
  if (DueAtEnd(optimize)) {
    TAreaRunWindow::StartOptimisation(areas, DueAtEnd(maintain), true, owner, ByProgram);
  } else if (DueAtEnd(maintain) && !TAreaRunWindow::AnyRunning()) {
    TAreaRunWindow::StartMaintenance(areas, owner, ByProgram);
  }
  WaitForUpkeep();
}

void WaitForUpkeep() {
  while (TAreaRunWindow::AnyRunning()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}
