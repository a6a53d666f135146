// The headless runner behind logo-run: a world without windows, Logo text run in one process,
// printed text on standard output and errors on standard error.
#pragma once
#include <string>

struct tRunnerOptions {
  std::string source;      // Logo text: definitions and statements
  double timeoutSeconds = 0;  // 0: no limit
};

// The set-up of a headless run: the English dictionary and the name codes, the value classes'
// tables, the calling thread's state as the thread that stands in for the GUI thread (it
// serves the GUI call queue whenever it waits) and the process unit. False when there is no
// English dictionary. Call once per program; the fuzz targets share it.
bool PrepareHeadlessRun();

// Runs the source and waits until every process has ended. Answers the exit status: 0, 1 when
// an error reached the top, 124 when the time ran out. Call once per program.
int RunLogoSource(const tRunnerOptions& options);

// Reads the source's definitions and runs its statements on the calling process, then the
// procedure named startup if there is one. Errors are reported as they come and do not stop
// the lines after them.
void LoadSourceIntoWorld(const std::string& text);
