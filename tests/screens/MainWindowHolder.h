// The main Logo window made as at start-up, in a widget that holds it as the program's main
// form does: the window announces itself and the holder makes it fill its client area.
#pragma once
#include <QEvent>
#include <QWidget>

#include "platform/WindowMessages.h"
#include "screens/Lwindows.h"
#include "world/project/Startup.h"

class tHolder : public QWidget {
 public:
  QWidget* child = nullptr;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::Type(kChildWindowEvent)) return QWidget::event(e);
    child = static_cast<TChildWindowEvent*>(e)->child;
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
    return true;
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (child) child->setGeometry(rect());
  }
};

// A shown holder whose client area is a centring panel of 796 x 499 with its border (the caller
// frees it), and the main window in it; under the interpreter lock, with the window classes
// registered.
inline tSplitwindow* MakeHeldMainWindow(tHolder*& holder) {
  holder = new tHolder;
  holder->resize(798, 501);
  holder->show();
  CreateMainWindowObject(int64_t(holder->winId()));
  return MainLogoWindow();
}
