// Vector shapes: a 100-point drawing list turned through a whole turn in 36,000 headings, each
// transformed and painted into a page-sized composition buffer as a page paints its turtle
// (also with a filled triangle, and each half alone); and the compilation of such a list.
#include <benchmark/benchmark.h>

#include <QImage>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoList.h"
#include "platform/Canvas.h"
#include "turtles/base/DrawingList.h"
#include "world/prims/Environment.h"

namespace {

constexpr int kTurns = 36000;
// 99 steps of a circle: a ring of 100 points. The filled shape adds a triangle inside.
constexpr const char* kShape = "[setpencolour 4 repeat 99 [fd 1.5 rt 3.6]]";
constexpr const char* kFilledShape =
    "[setpencolour 4 repeat 99 [fd 1.5 rt 3.6] setfillcolour 2 polygon [fd 10 rt 120 fd 10]]";

struct tDrawingWorld {
  tDrawingWorld() {
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
    RegisterDrawingCommands();
  }
};

tlogoobject* Shape(const char* text = kShape) {
  static tDrawingWorld world;
  return tLogoList::CreateFromText(text, false)->first;
}

void Turned(benchmark::State& state, const char* shape) {
  tDrawingList list;
  list.Compile(Shape(shape), nullptr, DefaultFontRec());
  QImage buffer(796, 499, QImage::Format_RGB32);
  buffer.fill(Qt::white);
  Canvas canvas(buffer);
  for (auto _ : state) {
    for (int i = 0; i < kTurns; ++i) {
      list.Transform({398, 249}, {1, 1}, treal(i) / 100);
      list.PaintClipped(canvas, list.Bounds());
    }
    benchmark::DoNotOptimize(buffer.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTurns);
}
void BM_VectorShapeTurned(benchmark::State& state) { Turned(state, kShape); }
BENCHMARK(BM_VectorShapeTurned)->Unit(benchmark::kMillisecond);
void BM_FilledVectorShapeTurned(benchmark::State& state) { Turned(state, kFilledShape); }
BENCHMARK(BM_FilledVectorShapeTurned)->Unit(benchmark::kMillisecond);

// The two halves alone: the transform, and the paint of one transformed list.
void BM_VectorShapeTransformOnly(benchmark::State& state) {
  tDrawingList list;
  list.Compile(Shape(), nullptr, DefaultFontRec());
  for (auto _ : state) {
    for (int i = 0; i < kTurns; ++i) list.Transform({398, 249}, {1, 1}, treal(i) / 100);
    benchmark::DoNotOptimize(list.Bounds());
  }
  state.SetItemsProcessed(state.iterations() * kTurns);
}
BENCHMARK(BM_VectorShapeTransformOnly)->Unit(benchmark::kMillisecond);

void BM_VectorShapePaintOnly(benchmark::State& state) {
  tDrawingList list;
  list.Compile(Shape(), nullptr, DefaultFontRec());
  list.Transform({398, 249}, {1, 1}, 30);
  QImage buffer(796, 499, QImage::Format_RGB32);
  buffer.fill(Qt::white);
  Canvas canvas(buffer);
  for (auto _ : state) {
    for (int i = 0; i < kTurns; ++i) list.PaintClipped(canvas, list.Bounds());
    benchmark::DoNotOptimize(buffer.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kTurns);
}
BENCHMARK(BM_VectorShapePaintOnly)->Unit(benchmark::kMillisecond);

void BM_VectorShapeCompiled(benchmark::State& state) {
  tlogoobject* shape = Shape();
  for (auto _ : state) {
    tDrawingList list;
    list.Compile(shape, nullptr, DefaultFontRec());
    benchmark::DoNotOptimize(list.Count());
  }
}
BENCHMARK(BM_VectorShapeCompiled)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
