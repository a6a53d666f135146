#include "tests/turtles/DrawingTestSupport.h"
namespace {
using drawingtest::tDrawingTest;
class DrawingCompiler : public tDrawingTest {};
TEST_F(DrawingCompiler, Smoke) {
  tDrawingList list;
  list.Compile(V("[fd 10]"), nullptr, DefaultFontRec());
  EXPECT_EQ(list.Count(), 5);
}
}  // namespace
