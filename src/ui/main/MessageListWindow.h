#pragma once
// The program's main window. Closing it ends the program; the start and stop
// sequence around it lives in the desktop program.
#include <QMainWindow>

class TMessageListWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit TMessageListWindow(QWidget* parent = nullptr);
};
