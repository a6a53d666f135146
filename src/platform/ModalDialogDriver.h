// The one test hook of the modal dialogs: a routine called on the GUI thread once a dialog (a
// chooser form, the command picker, the position window, a pop-up menu) is shown and ready for
// input. Tests and logo-run's --dialog-keys drive or cancel every dialog through it; with none
// set a dialog waits for its user.
#pragma once
#include <functional>

class QDialog;
class QWidget;

void SetModalDialogDriver(std::function<void(QWidget*)> driver);
bool HaveModalDialogDriver();
// Calls the driver, when there is one, with the shown dialog.
void DriveModalDialog(QWidget* dialog);
// Has the driver, when there is one, called from inside the modal loop the widget is about
// to run (a pop-up menu's), once that loop runs and the widget shows.
void DriveOnceShown(QWidget* widget);
// Runs the dialog's modal loop; the driver is called from inside the loop once it runs.
int ExecDriven(QDialog& dialog);
// The program is closing (the host asked): every dialog, picker and pop-up menu open closes
// as cancelled, and each one shown from now on closes as soon as it shows.
void CloseModalDialogs();
