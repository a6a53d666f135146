// Labels: 1000 labels of 20 characters at 30 degrees into a page-sized bitmap, and measuring.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Canvas.h"
#include "turtles/TextLines.h"

namespace {

LogoFontRec Arial() {
  LogoFontRec f;
  f.face = "Arial";
  f.size = 12;
  return f;
}

void BM_TurnedLabels(benchmark::State& state) {
  QImage image(796, 499, QImage::Format_RGB32);
  image.fill(0xFFFFFFFFu);
  Canvas canvas(image);
  const LogoFontRec font = Arial();
  const std::string text = "Twenty characters ab";
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // The strides scatter the labels while the modulo keeps each start point on the 796 x 499
      // image: i = 19 gives x = 703 % 700 = 3 and y = 1007 % 450 = 107.
      tIntPoint p{(i * 37) % 700, (i * 53) % 450};
      DrawTextLines(canvas, p, font, 30, 0xFFFFFF, 0x000000, text);
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  // Each iteration draws 1000 labels, so the reported rate counts labels, not batches.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TurnedLabels)->Unit(benchmark::kMillisecond);

void BM_MeasureTextLines(benchmark::State& state) {
  QImage image(796, 499, QImage::Format_RGB32);
  Canvas canvas(image);
  const LogoFontRec font = Arial();
  std::vector<tIntPoint> boxes;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // The last call's boxes go, but clear() keeps the vector's capacity, so its growth is not
      // paid for on every pass.
      boxes.clear();
      tIntPoint p{i % 700, 10};
      treal angle = 30;
      MeasureTextLines(canvas, p, font, boxes, angle, "Twenty characters ab");
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_MeasureTextLines)->Unit(benchmark::kMillisecond);

}  // namespace
