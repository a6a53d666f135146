/*
 * Keeps one driver routine in the platform layer's state and calls it with a dialog from inside
 * that dialog's modal loop. ExecDriven arms a zero timer through DriveOnceShown before exec()
 * blocks, and the timer hands the visible widget to DriveModalDialog. CloseModalDialogs takes the
 * same path with a driver that cancels.
 */
#include "platform/ModalDialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "platform/PlatformLayer.h"

void SetModalDialogDriver(std::function<void(QWidget*)> driver) {
  PlatformLayer().dialogDriver = std::move(driver);
}

bool HaveModalDialogDriver() { return bool(PlatformLayer().dialogDriver); }

void DriveModalDialog(QWidget* dialog) {
  // A copy: the driver may replace itself while it runs.
  if (auto driver = PlatformLayer().dialogDriver) driver(dialog);
}

void DriveOnceShown(QWidget* widget) {
  if (!PlatformLayer().dialogDriver) return;
  QPointer<QWidget> guard(widget);
  // The timer fires only once an event loop runs, here the modal loop entered next; the guard
  // turns null if the widget is deleted first.
  QTimer::singleShot(0, widget, [guard] {
    if (guard && guard->isVisible()) DriveModalDialog(guard);
  });
}

int ExecDriven(QDialog& dialog) {
  DriveOnceShown(&dialog);
  return dialog.exec();
}

namespace {

// Cancelled whatever buttons it has: a message box of OK alone ignores Esc.
void CloseAsCancelled(QWidget* widget) {
  auto* dialog = qobject_cast<QDialog*>(widget);
  if (dialog && dialog->isModal())
    dialog->done(QDialog::Rejected);
  else
    widget->close();
}

}  // namespace

void CloseModalDialogs() {
  // Installed before the open dialogs are closed, so one shown in consequence of a close is
  // cancelled too.
  SetModalDialogDriver(&CloseAsCancelled);
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && qobject_cast<QDialog*>(widget)) CloseAsCancelled(widget);
}
