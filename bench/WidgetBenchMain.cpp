// The main of benchmarks with widgets (pages, turtles): a QApplication, offscreen unless a
// platform is asked for; the run ends at once, processes may still hold the world.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/processes/Processes.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QuickExitProgram(0);
}
