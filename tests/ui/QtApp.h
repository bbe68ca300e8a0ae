#pragma once
// The one QApplication of the UI test program, created on first use. Widgets
// need it; a test that builds widgets calls TestApp() first.
#include <QApplication>
#include <cstdlib>

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}
