// Background drawing from Logo on a page: 100,000 bgline of a repeat on a 796 x 499 page, run
// by a Logo process while the GUI thread serves its event loop as in the program. Reports the
// time and the repaint requests: those the drawing made, those that reached the GUI thread's
// queue (one pending region per screen), and the paints.
// Background pictures on the same page: an 8 x 8 picture tiled over it, and the whole page
// taken as a picture whose background colour is transparent.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <string>

#include "bench/PageBenchSupport.h"

#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/services/ImageServices.h"
#include "screens/LogoPaneServices.h"
#include "tests/screens/PageTestSupport.h"
#include "turtles/LogoImageServices.h"
#include "turtles/ScreenPictures.h"
#include "world/project/Startup.h"
#include "world/services/WorldModel.h"

namespace {

// The world as the program starts it, with a window holding page p1.
struct tPagesWorld {
  QWidget panel;
  tlogopage* page = nullptr;

  tPagesWorld() {
    LoadLogoLanguage("english", false);
    gWorldServices.Install(&WorldModel());
    InstallWindowServices(&PaneWindowServices());
    gImageServices.Install(&LogoImageServices());
    ScreenPictureServicesSlot().Install(&LogoScreenPictureServices());
    InitProcesses();
    RegisterGuiThread();
    InitLogoUnits();
    page = benchpage::MakePageOnPanel(panel, 900, 600);
  }
};

tPagesWorld& World() {
  static tPagesWorld* world = new tPagesWorld;  // kept to the end: processes may still read it
  return *world;
}

void BM_PageBgLines(benchmark::State& state) {
  tPagesWorld& world = World();
  tgrScreen* screen = pagetest::ScreenOf(world.page);
  int64_t requests = 0, queued = 0, paints = 0;
  for (auto _ : state) {
    const int64_t requestsBefore = screen->UpdateRequests();
    const int64_t queuedBefore = tgrScreen::QueuedUpdateCount();
    const int64_t paintsBefore = tgrScreen::PaintCount();
    benchpage::RunOnPage(world.page, "repeat 100000 [bgline [10 10 300 200]]");
    requests += screen->UpdateRequests() - requestsBefore;
    queued += tgrScreen::QueuedUpdateCount() - queuedBefore;
    paints += tgrScreen::PaintCount() - paintsBefore;
  }
  const double runs = double(state.iterations());
  state.counters["requests"] = double(requests) / runs;
  state.counters["queued"] = double(queued) / runs;
  state.counters["paints"] = double(paints) / runs;
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PageBgLines)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Runs Logo text on this thread, as the page's own process would.
void RunOnPage(const std::string& text) {
  tInterpreterLockGuard lock;
  RunText(text);
}

// A page with lines of several colours over its white background.
void DrawSomeBackground() {
  RunOnPage(
      "ask \"p1 [cleanbgpicture repeat 200 [setbgLineColour (list random 256 random 256 "
      "random 256) bgline (list random 796 random 499 random 796 random 499)]]");
}

void BM_TilePicture8x8(benchmark::State& state) {
  World();
  DrawSomeBackground();
  RunOnPage("make \"imode 1 make \"tile ask \"p1 [takepicture [[0 0] [8 -8]]]");
  for (auto _ : state) RunOnPage("ask \"p1 [putpicture :tile [style tile]]");
  QCoreApplication::processEvents();
}
BENCHMARK(BM_TilePicture8x8)->Unit(benchmark::kMillisecond);

void BM_TakePictureTransparent(benchmark::State& state) {
  World();
  DrawSomeBackground();
  RunOnPage("make \"imode 0");
  for (auto _ : state) RunOnPage("make \"taken ask \"p1 [takepicture []]");
  RunOnPage("make \"taken []");
  QCoreApplication::processEvents();
}
BENCHMARK(BM_TakePictureTransparent)->Unit(benchmark::kMillisecond);

}  // namespace
