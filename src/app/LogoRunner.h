// The headless runner behind logo-run: a world without windows, Logo text run in one process,
// printed text on standard output and errors on standard error.
#pragma once
#include <string>

struct tRunnerOptions {
  std::string source;      // Logo text: definitions and statements
  double timeoutSeconds = 0;  // 0: no limit
};

// Runs the source and waits until every process has ended. Answers the exit status: 0, 1 when
// an error reached the top, 124 when the time ran out. Call once per program.
int RunLogoSource(const tRunnerOptions& options);

// Reads the source's definitions and runs its statements on the calling process, then the
// procedure named startup if there is one. Errors are reported as they come and do not stop
// the lines after them.
void LoadSourceIntoWorld(const std::string& text);
