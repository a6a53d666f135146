// The media player's graphs on GStreamer, sound into a null sink: a file opened (discovered,
// built, paused at its first picture) and closed again, 100 times each for the 2.5 s wave and
// the 320 x 240 Theora video of the player's fixtures; no pipeline may be left afterwards.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "media/player/GraphObject.h"
#include "tests/media/player/PlayerFixtures.h"

namespace {

std::string gFolder;

void OpenAndClose(benchmark::State& state, const char* name) {
  TVideoPanel panel(nullptr);
  panel.resize(320, 240);
  const std::string path = gFolder + "/" + name;
  for (auto _ : state) {
    auto graph = std::make_unique<TGraphObject>(path, &panel);
    benchmark::DoNotOptimize(graph->GetDuration());
  }
  if (tMediaGraph::LiveCount() != 0) state.SkipWithError("a pipeline was left");
}

void BM_OpenWave(benchmark::State& state) { OpenAndClose(state, playerfixtures::kWave); }
BENCHMARK(BM_OpenWave)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_OpenVideo(benchmark::State& state) { OpenAndClose(state, playerfixtures::kVideo320); }
BENCHMARK(BM_OpenVideo)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("LOGO_MEDIA_NULL_SINK", "1", 1);
  QApplication app(argc, argv);
  gFolder = LOGO_PLAYER_FIXTURES_DIR;
  std::filesystem::create_directories(gFolder);
  std::string failed;
  if (!playerfixtures::WritePlayerFixtures(gFolder, failed)) {
    fprintf(stderr, "player_bench: cannot write %s\n", failed.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
