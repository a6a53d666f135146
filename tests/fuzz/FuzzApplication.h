// The fuzz targets that draw text: one application for the whole run. A text is measured first,
// so the fonts' caches and the thread storage they live in exist before the application's end
// is registered; at exit that end then comes first and frees the caches, rather than finding
// their storage gone and leaving them behind as leaks.
#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <cstdlib>

inline void MakeFuzzApplication(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication* app = nullptr;
  app = new QGuiApplication(*argc, *argv);
  (void)QFontMetricsF(QFont()).horizontalAdvance(QStringLiteral("Logo"));
  std::atexit([] { delete app; });
}
