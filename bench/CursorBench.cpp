// A cursor made from a 64 x 48 picture with a mask, both kinds: the planes and the Qt cursor.
#include <benchmark/benchmark.h>


#include "platform/PictureCursor.h"

namespace {

QImage Picture() {
  QImage image(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
  return image;
}

QImage Mask() {
  QImage mask(64, 48, QImage::Format_Mono);
  mask.setColor(0, 0xFF000000u);
  mask.setColor(1, 0xFFFFFFFFu);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) mask.setPixel(x, y, (x + y) % 3 == 0 ? 1 : 0);
  return mask;
}

void BM_CursorFromPicture(benchmark::State& state) {
  const bool colour = state.range(0) != 0;
  const QImage image = Picture(), mask = Mask();
  for (auto _ : state) {
    QCursor cursor = CreateCursorFromImage(32, 24, image, mask, colour);
    benchmark::DoNotOptimize(cursor);
  }
}
BENCHMARK(BM_CursorFromPicture)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
