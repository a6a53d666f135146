// A QApplication for the screen tests, made once.
#pragma once
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline QApplication* TestApp() {
  static int argc = 1;
  static char name[] = "screens_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// A synthetic mouse event at p (widget coordinates), delivered at once.
inline void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, keys);
  QCoreApplication::sendEvent(w, &e);
}
