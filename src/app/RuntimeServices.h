// What the program lends the start-up and the world: the text channel of "@main", fatal
// messages, the archive and project readers, bye, and the stand-ins of the window layer.
#pragma once
#include <string>

class Icommander;

// Printed text to the main form and standard output, errors to standard error and the form.
Icommander* RuntimeCommander();

// Shows the message (a dialog, and standard error) and halts.
[[noreturn]] void FatalStartupMessage(const std::string& text);

// Unit initialisation before any form: processes, evaluator, paths, the archive's directory.
void InitProgramUnits();

// The readers the two start-up steps call (archive entries, the project's language).
void InstallStartupServices();
// After the world is made: bye, the project unit's hooks, the version and the main window.
void InstallWorldServices();

// The main window object's preferred client size; false while no window layer gives one.
bool MainWindowPreferredSize(int& width, int& height);

// Whether message dialogs are shown (false: they go to standard error, answered by default).
extern bool gRuntimeDialogs;
