// The messages between the program's main form and the Logo windows, as Qt events numbered
// after the original's window messages.
#pragma once
#include <QEvent>
#include <QWidget>

// A Logo window announces itself to the widget that holds it, which makes it fill its client
// area and focuses it (sent, so the window has its size once the announcement returns).
constexpr int kChildWindowEvent = QEvent::User + 104;

class TChildWindowEvent : public QEvent {
 public:
  explicit TChildWindowEvent(QWidget* aChild)
      : QEvent(QEvent::Type(kChildWindowEvent)), child(aChild) {}
  QWidget* child;
};
