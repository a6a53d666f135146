// Sliders: the thumb's geometry and the value under the pointer, and the Logo slider on a real
// widget, offscreen, dragged by mouse events: one onChange per value passed, one onChanged on
// release, changes owed while a handler runs, a click off the thumb, a slider with no travel,
// and the painted thumb.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "controls/LogoSlider.h"
#include "media/lSlider.h"
#include "tests/platform/QtTestApp.h"
#include "tests/screens/ControlTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

TEST(SliderGeometry, ThumbAndValuesAlongTheGroove) {
  tSliderGeometry g;  // 150 long, thumb 18: h 9, b 6
  ASSERT_EQ(g.Half(), 9);
  ASSERT_EQ(g.Border(), 6);
  struct {
    int32_t low, high, position, left;
  } cases[] = {
      {0, 10, 0, 6}, {0, 10, 10, 135}, {0, 10, 5, 71}, {0, 0, 0, 6}, {-5, 5, 5, 135},
  };
  for (const auto& c : cases) {
    const QRect r = SliderThumbRect(g, c.low, c.high, c.position);
    EXPECT_EQ(r.left(), c.left) << c.low << ".." << c.high << " at " << c.position;
    EXPECT_EQ(r.width(), 10);
    EXPECT_EQ(r.top(), 2);
    EXPECT_EQ(r.height(), 18);
  }
  // Pixels 135 to 144 for the value 10.
  EXPECT_EQ(SliderThumbRect(g, 0, 10, 10).right(), 144);
  g.vertical = true;
  const QRect v = SliderThumbRect(g, 0, 10, 10);
  EXPECT_EQ(v, QRect(2, 135, 18, 10));

  g.vertical = false;
  int32_t value = -1;
  struct {
    int32_t p, value;
  } at[] = {{6, 0}, {0, 0}, {17, 1}, {130, 10}, {500, 10}, {-500, 0}};
  for (const auto& a : at) {
    ASSERT_TRUE(SliderPositionAt(g, 0, 10, a.p, value));
    EXPECT_EQ(value, a.value) << "p " << a.p;
  }
  // No range, or no travel (L = 2b + h): no value.
  EXPECT_FALSE(SliderPositionAt(g, 3, 3, 50, value));
  g.length = 21;
  EXPECT_FALSE(SliderPositionAt(g, 0, 10, 10, value));
  // The whole int32 range in 64 bits.
  g.length = 150;
  ASSERT_TRUE(SliderPositionAt(g, INT32_MIN, INT32_MAX, 150, value));
  EXPECT_EQ(value, INT32_MAX);
}

// The media player's drawn slider and the Logo slider share one geometry and one painting:
// at any size, thumb length, range and position the two give the same thumb and the same pixels.
TEST(SliderGeometry, TheDrawnSliderAndTheControlAreOne) {
  TestApplication();
  struct tCase {
    bool vertical;
    int32_t length, thumb, min, max, position;
  };
  const tCase cases[] = {
      {false, 150, 18, 0, 10, 0}, {false, 150, 18, 0, 10, 7},    {false, 150, 18, 0, 10, 10},
      {true, 150, 18, 0, 10, 4},  {false, 97, 11, 3, 1000, 640}, {true, 61, 26, -5, 5, -5},
      {false, 20, 18, 0, 10, 6},  {false, 150, 18, 4, 5, 5},
  };
  const QColor back(12, 34, 56);
  for (const tCase& c : cases) {
    const int32_t across = c.thumb + 5;
    TlSlider drawn(nullptr, back, c.vertical, c.max, c.min, 0, 0, c.vertical ? across : c.length,
                   c.vertical ? c.length : across);
    drawn.SetThumbLength(c.thumb);
    drawn.SetPosition(c.position);
    tSliderGeometry g;
    g.vertical = c.vertical;
    g.length = c.length;
    g.thumb = c.thumb;
    const QRect thumb = SliderThumbRect(g, c.min, c.max, c.position);
    const TlSlider::tEdges e = drawn.ThumbRect();
    EXPECT_EQ(QRect(QPoint(e.left, e.top), QPoint(e.right - 1, e.bottom - 1)), thumb)
        << c.length << " " << c.position;
    QImage control(drawn.size(), QImage::Format_RGB32);
    {
      QPainter painter(&control);
      painter.fillRect(control.rect(), back);
      PaintSliderGroove(painter, g);
      PaintSliderThumb(painter, thumb, drawn.palette().color(QPalette::Button));
    }
    const QImage shot = drawn.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), control.size());
    int differ = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) differ += shot.pixel(x, y) != control.pixel(x, y);
    EXPECT_EQ(differ, 0) << c.length << " x " << c.thumb << " at " << c.position;
  }
}

TEST(SliderGeometry, APageIsATenthOfTheRangeAndAtLeastOne) {
  EXPECT_EQ(SliderPage(0, 100), 10);
  EXPECT_EQ(SliderPage(0, 5), 1);
  EXPECT_EQ(SliderPage(3, 3), 1);
  EXPECT_EQ(SliderPage(INT32_MIN, INT32_MAX), 429496729);
}

TEST(SliderModel, TheLogoViewOfAReversedRange) {
  tSliderModel m;
  ASSERT_TRUE(m.Set(0, 10, 0));
  EXPECT_TRUE(m.reversed);
  EXPECT_EQ(m.Min(), 10);
  EXPECT_EQ(m.Max(), 0);
  // The inner position 10 - v: the left end is 10.
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.position, 10);
  m.SetInner(0);
  EXPECT_EQ(m.Position(), 10);
  EXPECT_FALSE(m.Set(10, 10, 0));
}

class LogoSliderTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    if (HasFatalFailure()) return;
    tInterpreterLockGuard lock;
    RegisterSliderClass();
  }
  void TearDown() override {
    WaitQuiet();
    ControlsTest::TearDown();
  }
  void WaitQuiet() {
    TQtGuiCalls::WaitUntil([this] {
      if (AllThreads().Count() != 0 || !gInterpreterLock.TryEnter()) return false;
      gInterpreterLock.Leave();
      for (tLogoSliderParams* p : sliders_)
        if (p->ChangeNotices().Busy()) return false;
      return AllThreads().Count() == 0;
    });
  }
  TLogoSlider* MakeSlider(const std::string& name, const std::string& more) {
    Ok("new \"slider [name " + name + " myPlace p1 " + more + "]");
    auto* params = dynamic_cast<tLogoSliderParams*>(ParamsOf(Obj(name)));
    if (!params) {
      ADD_FAILURE() << "no slider " << name;
      return nullptr;
    }
    sliders_.push_back(params);
    Ok("ask \"" + name + " [showme]");
    WaitQuiet();
    return params->Slider();
  }
  // The x of the thumb's centre for the value on a 150 x 23 slider from 0 to 10.
  static int XOf(int value) { return int(std::lround(6 + value * 12.9)) + 5; }
  // Where a drag holding the thumb 5 pixels in gives the value: the drag divides the travel
  // by the count of values (11), the placing by the steps (10).
  static int DragX(int value) { return int(std::lround(6 + value * 129 / 11.0)) + 5; }
  static void Press(QWidget* w, QPoint p) {
    Mouse(w, QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton);
  }
  static void Drag(QWidget* w, QPoint p) {
    Mouse(w, QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton);
  }
  static void Release(QWidget* w, QPoint p) {
    Mouse(w, QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton);
  }
  std::vector<tLogoSliderParams*> sliders_;
};

const char kNoting[] =
    "size [150 23] max 10 onChange [note (se \"change value_slider)] "
    "onChanged [note (se \"changed value_slider)]";

TEST_F(LogoSliderTest, ADragRunsOnChangePerValuePassedAndOnChangedOnRelease) {
  TLogoSlider* s = MakeSlider("s1", kNoting);
  ASSERT_NE(s, nullptr);
  Ok("ask \"s1 [setvalue_slider 3]");
  WaitNotes(2);
  WaitQuiet();
  controltest::Signals().Reset();
  Press(s, {XOf(3), 11});
  for (int v = 4; v <= 7; ++v) {
    Drag(s, {DragX(v), 11});
    WaitNotes(size_t(v - 3));
    WaitQuiet();
  }
  Release(s, {DragX(7), 11});
  WaitNotes(5);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"change 4", "change 5", "change 6", "change 7", "changed 7"}));
  EXPECT_EQ(Print("ask \"s1 [value_slider]"), "7");

  // Released where it started: no onChanged.
  controltest::Signals().Reset();
  Press(s, {XOf(7), 11});
  Release(s, {XOf(7), 11});
  WaitQuiet();
  EXPECT_TRUE(Notes().empty());
}

TEST_F(LogoSliderTest, AClickOffTheThumbCentresItThenItFollows) {
  TLogoSlider* s = MakeSlider("s1", kNoting);
  ASSERT_NE(s, nullptr);
  Press(s, {120, 11});
  WaitNotes(1);
  WaitQuiet();
  EXPECT_EQ(Print("ask \"s1 [value_slider]"), "9");
  Drag(s, {60, 11});
  WaitNotes(2);
  WaitQuiet();
  Release(s, {60, 11});
  WaitNotes(3);
  EXPECT_EQ(Notes(), (Strings{"change 9", "change 4", "changed 4"}));
}

TEST_F(LogoSliderTest, ChangesWhileAHandlerRunsFireOnceMoreThenOnChanged) {
  TLogoSlider* s = MakeSlider(
      "s1", "size [150 23] max 10 onChange [note value_slider waitflag 0] "
            "onChanged [note (se \"changed value_slider)]");
  ASSERT_NE(s, nullptr);
  Press(s, {XOf(0), 11});
  Drag(s, {DragX(1), 11});
  WaitNotes(1);
  for (int v = 2; v <= 4; ++v) Drag(s, {DragX(v), 11});
  Release(s, {DragX(4), 11});
  RaiseFlag(0);
  WaitNotes(3);
  WaitQuiet();
  EXPECT_EQ(Notes(), (Strings{"1", "4", "changed 4"}));
}

TEST_F(LogoSliderTest, ASliderWithoutTravelKeepsItsValue) {
  // L = 2b + h: 21 pixels for a thumb of 18.
  TLogoSlider* s = MakeSlider("s1", "size [21 23] max 10 onChange [note value_slider]");
  ASSERT_NE(s, nullptr);
  Press(s, {15, 11});
  Drag(s, {3, 11});
  Release(s, {3, 11});
  WaitQuiet();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(Print("ask \"s1 [value_slider]"), "0");
}

TEST_F(LogoSliderTest, ThePaintedThumbStandsWhereTheValuePutsIt) {
  TLogoSlider* s = MakeSlider("s1", "size [150 23] max 10 bgcolour_slider [10 200 30]");
  ASSERT_NE(s, nullptr);
  Ok("ask \"s1 [setvalue_slider 10]");
  WaitQuiet();
  QCoreApplication::processEvents();
  const QImage shot = s->grab().toImage();
  if (const char* dir = std::getenv("LOGO_SCREENSHOTS"))
    shot.save(QString::fromLocal8Bit(dir) + "/slider-at-10.png");
  const QRgb face = s->palette().color(QPalette::Button).rgb();
  const QRgb background = qRgb(10, 200, 30);
  // Inside the thumb (pixels 135 to 144) the face; before it the background above the groove.
  for (int x = 137; x <= 141; ++x) EXPECT_EQ(shot.pixel(x, 5), face) << x;
  EXPECT_EQ(shot.pixel(130, 3), background);
  EXPECT_EQ(shot.pixel(146, 5), background);
  // The groove's black line at a + 1 = 10.
  EXPECT_EQ(shot.pixel(60, 10), qRgb(0, 0, 0));
}

}  // namespace
