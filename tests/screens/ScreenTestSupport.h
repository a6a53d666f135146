// A QApplication for the screen tests, made once.
#pragma once
#include <QApplication>

inline QApplication* TestApp() {
  static int argc = 1;
  static char name[] = "screens_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}
