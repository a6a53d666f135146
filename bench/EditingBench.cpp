// The media editing on GStreamer Editing Services: a 10 s timeline of 320 x 240 (two clips at 25
// frames a second with a crossfade, a title and a black-and-white effect, stereo sound)
// exported to MPEG-4 in MP4, to DV in AVI and to a WAV, kept to one core (--all-cores lets it
// spread), and the grabber's copy of the current picture of a playing video and of a paused
// timeline. Each export reports how many times faster than real time it ran (realtime_x); run
// it with --benchmark_repetitions=5 for medians. It runs as a program without windows does: no
// GUI thread is registered, the exports end by themselves and their notices are served here.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "media/ElementCatalogue.h"
#include "media/player/GraphObject.h"
#include "media/player/Timeline.h"
#include "tests/media/player/EditingTestSupport.h"

namespace {

std::string gFolder;
constexpr tMediaTime kSecond = kMediaTimeUnitsPerSecond;

bool WriteClip(const std::string& path, const char* pattern, int tone) {
  // 5.5 s of a moving test picture with a tone, Motion JPEG and PCM.
  return editingtest::Launch(
      std::string("videotestsrc pattern=") + pattern +
      " num-buffers=138 ! video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc ! avimux "
      "name=m ! filesink location=\"" + path + "\" audiotestsrc freq=" + std::to_string(tone) +
      " num-buffers=138 samplesperbuffer=1764 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! m.");
}

std::unique_ptr<tTimeline> TenSeconds(const tElementCatalogue& catalogue) {
  auto timeline = std::make_unique<tTimeline>(CustomVideoFormat(320, 240, 25));
  timeline->AddLayer();
  timeline->AddClip(1, gFolder + "/a.avi", 0, 55 * kSecond / 10);
  tTimelineElement& second =
      timeline->AddClip(1, gFolder + "/b.avi", 45 * kSecond / 10, 55 * kSecond / 10);
  timeline->SetTransition(1, 5 * kSecond, catalogue.Transition("Fade"));
  timeline->AddTitle(0, 0, 2 * kSecond, "Logo", &catalogue.Text("Text block in the centre"),
                     catalogue.titleFont);
  timeline->AddEffect(second, catalogue.Effect("Black and white"));
  return timeline;
}

// Serves Qt's events until done; false after the bound. It sleeps between its looks: a wait
// that spun would take the one core from the export it waits for.
bool Wait(const std::function<bool()>& done, int boundMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::msleep(2);
  }
  return true;
}

// The timeline exported into the kind's file, once per iteration; realtime_x is the timeline's
// 10 s over the time the export took.
void BM_ExportTenSeconds(benchmark::State& state, uint8_t kind, const char* file) {
  const tElementCatalogue catalogue;
  auto timeline = TenSeconds(catalogue);
  tOutputSettings settings;
  settings.outputKind = kind;
  settings.video = VideoPreset(1).format;
  settings.audio = AudioPreset(4).format;
  const std::string out = gFolder + "/" + file;
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    TGraphObject exporter(*timeline, out, settings);
    exporter.Play(kStopAtEnd);
    if (!Wait([&] {
          exporter.ServeNotices();
          return exporter.ExportCompleted() || !exporter.ExportError().empty();
        }, 120000) ||
        !exporter.ExportError().empty()) {
      state.SkipWithError(("the export failed: " + exporter.ExportError()).c_str());
      break;
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(s);
    seconds += s;
  }
  if (state.iterations() > 0 && seconds > 0)
    state.counters["realtime_x"] = 10.0 * double(state.iterations()) / seconds;
}
BENCHMARK_CAPTURE(BM_ExportTenSeconds, Mp4, 2, "out.mp4")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ExportTenSeconds, DvAvi, 3, "out-dv.avi")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_ExportTenSeconds, Wav, 7, "out.wav")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CapturePlayingVideo(benchmark::State& state) {
  TVideoPanel panel(nullptr);
  panel.resize(320, 240);
  TGraphObject graph(gFolder + "/a.avi", &panel, false, true);
  graph.Play(kStopAtEnd);
  for (auto _ : state) {
    const QImage frame = graph.CaptureFrameBitmap();
    benchmark::DoNotOptimize(frame.constBits());
    if (frame.isNull()) state.SkipWithError("no picture");
  }
  graph.Pause();
}
BENCHMARK(BM_CapturePlayingVideo)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_CapturePlayingVideoAsBlock(benchmark::State& state) {
  TVideoPanel panel(nullptr);
  panel.resize(320, 240);
  TGraphObject graph(gFolder + "/a.avi", &panel, false, true);
  graph.Play(kStopAtEnd);
  tFrameBlock block;
  for (auto _ : state) {
    graph.CaptureFrameDIB(block);
    if (block.bytes.empty()) state.SkipWithError("no picture");
  }
  graph.Pause();
}
BENCHMARK(BM_CapturePlayingVideoAsBlock)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_CapturePausedTimeline(benchmark::State& state) {
  const tElementCatalogue catalogue;
  auto timeline = TenSeconds(catalogue);
  TVideoPanel panel(nullptr);
  panel.resize(320, 240);
  TGraphObject graph(*timeline, &panel, false, true);
  graph.SetPosition(3 * kSecond);
  for (auto _ : state) {
    const QImage frame = graph.CaptureFrameBitmap();
    if (frame.isNull()) state.SkipWithError("no picture");
  }
}
BENCHMARK(BM_CapturePausedTimeline)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setenv("LOGO_MEDIA_NULL_SINK", "1", 1);
  bool allCores = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--all-cores") == 0) allCores = true;
  if (!allCores) {
    // One core for the process and every thread it starts.
    cpu_set_t one;
    CPU_ZERO(&one);
    cpu_set_t now;
    sched_getaffinity(0, sizeof now, &now);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &now)) {
        CPU_SET(c, &one);
        break;
      }
    sched_setaffinity(0, sizeof one, &one);
  }
  QApplication app(argc, argv);
  gFolder = LOGO_EDITING_BENCH_DIR;
  std::filesystem::create_directories(gFolder);
  if (!InitMediaEditing() || !WriteClip(gFolder + "/a.avi", "smpte", 440) ||
      !WriteClip(gFolder + "/b.avi", "ball", 660)) {
    fprintf(stderr, "editing_bench: cannot write its clips\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
