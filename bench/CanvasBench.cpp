// Width-1 lines into a page-sized bitmap: the turtle's most common drawing step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/Canvas.h"

namespace {

// The end points are worked out before the timed loop, so the cosines and rounding are not
// counted; each iteration then replays the same 100,000 lines.
void BM_CanvasThinLines(benchmark::State& state) {
  QImage img(796, 499, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  Canvas canvas(img);
  canvas.SetPen(qRgb(10, 20, 30), 1, PenStyle::Solid);
  constexpr int kLines = 100000;
  std::vector<QPoint> ends;
  ends.reserve(2 * kLines);
  for (int i = 0; i < kLines; ++i) {
    const double a = i * 0.7853981 * 0.37;
    // Starts fall at x 60 to 735 and y 60 to 438, so a reach of 50 any way stays inside the 796 x
    // 499 bitmap; i = 20 starts at (124, 362).
    const int x = 60 + (i * 37) % 676, y = 60 + (i * 53) % 379;
    ends.push_back(QPoint(x, y));
    ends.push_back(
        QPoint(x + int(std::lround(50 * std::cos(a))), y + int(std::lround(50 * std::sin(a)))));
  }
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i)
      canvas.Line(ends[2 * i].x(), ends[2 * i].y(), ends[2 * i + 1].x(), ends[2 * i + 1].y());
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CanvasThinLines)->Unit(benchmark::kMillisecond);

void BM_CanvasThinLinesXor(benchmark::State& state) {
  QImage img(796, 499, QImage::Format_RGB32);
  img.fill(0xFFFFFFFFu);
  Canvas canvas(img);
  canvas.SetPen(qRgb(10, 20, 30), 1, PenStyle::Dot);
  canvas.SetPenMode(PenMode::XorPen);
  constexpr int kLines = 100000;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      const int x = 60 + (i * 37) % 676, y = 60 + (i * 53) % 379;
      // Odd i ends at y + 50 and even i at y - 50, with a sideways shift of -50 to 50: i = 103
      // ends at x - 48, y + 50.
      canvas.Line(x, y, x + (i % 101) - 50, y + ((i & 1) ? 50 : -50));
    }
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CanvasThinLinesXor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
