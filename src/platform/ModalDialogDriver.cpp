#include "platform/ModalDialogDriver.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace {
std::function<void(QWidget*)> gDriver;
}

void SetModalDialogDriver(std::function<void(QWidget*)> driver) { gDriver = std::move(driver); }

bool HaveModalDialogDriver() { return bool(gDriver); }

void DriveModalDialog(QWidget* dialog) {
  // A copy: the driver may replace itself while it runs.
  if (auto driver = gDriver) driver(dialog);
}

void DriveOnceShown(QWidget* widget) {
  if (!gDriver) return;
  QPointer<QWidget> guard(widget);
  QTimer::singleShot(0, widget, [guard] {
    if (guard && guard->isVisible()) DriveModalDialog(guard);
  });
}

int ExecDriven(QDialog& dialog) {
  DriveOnceShown(&dialog);
  return dialog.exec();
}
