// The program's wiring: the one place the program installs the services of the world, the
// platform and itself (the text channel of "@main", fatal messages, the archive's entries, bye)
// into the core and the world.
#pragma once
#include <string>

class Icommander;

// Printed text to the main form and standard output, errors to standard error and the form.
Icommander* RuntimeCommander();
// Whether an error has reached the top of a process (through that commander) in this run.
bool RuntimeErrorShown();

// Shows the message (a dialog, and standard error) and halts.
[[noreturn]] void FatalStartupMessage(const std::string& text);

// Installs every service of the program's wiring: the program's services and commander, what
// logo-run's window mode shares (InstallWindowedServices), the media engines, the Qt clipboard,
// the voice menus and, unless RuntimeDialogs() is off, the Qt dialogs. First thing after the GUI
// thread is set up.
void InstallRuntimeServices();

// Unit initialisation before any form: processes, paths, the archive's directory.
void InitProgramUnits();

// The main window object's preferred client size: what its pages needed after the last load;
// false before one.
bool MainWindowPreferredSize(int& width, int& height);

// Whether message dialogs are shown (false: they go to standard error, answered by default).
// Set before InstallRuntimeServices.
bool RuntimeDialogs();
void SetRuntimeDialogs(bool shown);

class TexeMain;
// The main form while it lives (TexeMain::Instance), nil before and after.
TexeMain*& RuntimeMainForm();
