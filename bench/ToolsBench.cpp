// The undo copy, the spray and the floating picture on a shown 796 x 499 screen (offscreen
// unless QT_QPA_PLATFORM says otherwise): one undo (the copy and the background swap places)
// with and without the repaint it asks for, one spray step at the largest width with its
// repaint, and one drag step of a 400 x 300 floating picture with its repaint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <cstdlib>

#include "screens/Screen.h"
#include "screens/ScreenTools.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoPicture.h"
#include "turtles/SizeableTurtle.h"

namespace {

struct tBenchParams : tLogoScreenParams {
  tBenchParams(int w, int h, QWidget* parent)
      : tLogoScreenParams(parent, true, false, false, nullptr, h, w, 0, 0) {}
};

struct tToolsWorld {
  QWidget panel;
  tBenchParams params{796, 499, &panel};
  tgrScreen* screen = params.Screen();
  tToolsWorld() {
    panel.resize(796, 499);
    panel.show();
    screen->SetReady(true);
    screen->FillEllipse({100, 100, 600, 400});
    QCoreApplication::processEvents();
  }
};

tToolsWorld& World() {
  static int argc = 1;
  static char name[] = "tools_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  static tToolsWorld* world = new tToolsWorld;
  return *world;
}

void BM_DoUndo(benchmark::State& state) {
  tToolsWorld& world = World();
  UndoBitmap().saveforundo(world.screen);
  world.screen->FillRectangle({0, 0, 300, 200});
  for (auto _ : state) UndoBitmap().doUndo();
  UndoBitmap().clearundo();
}
BENCHMARK(BM_DoUndo)->Unit(benchmark::kMicrosecond);

void BM_DoUndoWithRepaint(benchmark::State& state) {
  tToolsWorld& world = World();
  UndoBitmap().saveforundo(world.screen);
  world.screen->FillRectangle({0, 0, 300, 200});
  for (auto _ : state) {
    UndoBitmap().doUndo();
    world.screen->repaint();
  }
  UndoBitmap().clearundo();
}
BENCHMARK(BM_DoUndoWithRepaint)->Unit(benchmark::kMicrosecond);

void BM_SprayStepLargest(benchmark::State& state) {
  tToolsWorld& world = World();
  world.screen->SetPenWidth(1 << 20);
  QCursor::setPos(world.screen->mapToGlobal(QPoint(398, 249)));
  world.screen->SelectTool(kToolSpray);
  for (auto _ : state) {
    world.screen->SprayStep();
    world.screen->repaint();
  }
  world.screen->CancelTool();
  state.SetItemsProcessed(state.iterations() * kMaxSprayRadius * kMaxSprayRadius / 4);
}
BENCHMARK(BM_SprayStepLargest)->Unit(benchmark::kMillisecond);

void BM_FloatingPictureDragStep(benchmark::State& state) {
  tToolsWorld& world = World();
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(qRgb(0, 200, 0));
  tLogoImage* shape =
      tLogoImage::CreateFromPicture(tLogoPicture::FromImages(image, 0, {0, 0}, QImage()));
  auto* picture =
      tlogoobject::AddRef(new tSizeableTurtle(world.params.Link(), QPoint(100, 100), shape));
  // A press on the body, then moves back and forth by 5 pixels.
  const QPoint body = picture->Inner().center() - picture->bounds.topLeft();
  picture->MouseDown(world.screen, Qt::LeftButton, body, Qt::NoModifier);
  int step = 0;
  for (auto _ : state) {
    const int d = (step++ & 1) ? -5 : 5;
    picture->MouseMove(world.screen, body + QPoint(d, d), Qt::NoModifier);
    QCoreApplication::processEvents();
    world.screen->repaint();
  }
  picture->MouseUp(world.screen, Qt::LeftButton, body, Qt::NoModifier);
  tlogoobject::Release(picture);
}
BENCHMARK(BM_FloatingPictureDragStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  World();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
