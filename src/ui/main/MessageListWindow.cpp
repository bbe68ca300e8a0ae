#include "ui/main/MessageListWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>

TMessageListWindow::TMessageListWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Harbinet"));
  setObjectName(QStringLiteral("MainForm"));
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
  QAction* quit = file->addAction(QStringLiteral("&Beenden"));
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);
  statusBar()->showMessage(QStringLiteral("Bereit"));
  resize(1000, 700);
}
