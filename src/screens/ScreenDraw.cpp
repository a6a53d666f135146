// The background-pen drawing operations of a screen. Each shape is one drawing step: canvas
// lock, whole-window invalidation suppressed, only the widened shape rectangle invalidated.
#include <algorithm>
#include <cstdlib>

#include "core/support/LogoRandom.h"
#include "platform/Canvas.h"
#include "screens/Screen.h"
#include "screens/ScreenTools.h"

// Values from 6 up share the last case, so a byte outside the known styles still selects a usable
// pen.
PenStyle FromWindowsPenStyle(uint8_t s) {
  switch (s) {
    case 0:
      return PenStyle::Solid;
    case 1:
      return PenStyle::Dash;
    case 2:
      return PenStyle::Dot;
    case 3:
      return PenStyle::DashDot;
    case 4:
      return PenStyle::DashDotDot;
    case 5:
      return PenStyle::Clear;
    default:
      return PenStyle::InsideFrame;
  }
}

namespace {

// Shape corners well inside the int range, so the canvas's own arithmetic cannot overflow;
// the canvas clips everything to the bitmap anyway.
int Lim(int32_t v) { return std::clamp<int32_t>(v, -(1 << 28), 1 << 28); }

}  // namespace

// Canvas lock and suppression for one drawing step; the invalidation runs on every exit.
struct tgrScreen::tDrawStep {
  tDrawStep(tgrScreen* s, const tIntRect& r) : screen(s), rect(r), canvas(s->background_) {
    screen->LockBitmap();
    // Stays set until the destructor clears it, so a drawing step must not outlive its one shape.
    screen->changeSuppressed_ = true;
    canvas.SetPen(LogoColourToRgb(screen->penColour_), screen->DrawWidth(),
                  FromWindowsPenStyle(screen->penStyle_));
    canvas.SetPenMode(PenMode::CopyPen);
    canvas.SetBrush(LogoColourToRgb(screen->bgColour_), BrushStyle::Solid);
  }
  // The invalidation comes first, while the lock is still held and suppression still on. The pen
  // width goes with the rectangle because a wide stroke is centred on the outline and spills
  // outside it.
  ~tDrawStep() {
    screen->InvalidateInflated(rect, screen->DrawWidth());
    screen->changeSuppressed_ = false;
    screen->UnlockBitmap();
  }
  tgrScreen* screen;
  tIntRect rect;
  Canvas canvas;
};

// A negative width becomes 0. Widths 0 and 1 both count as thin in DrawLine and DrawDots.
int32_t tgrScreen::DrawWidth() const { return std::clamp(penWidth_, 0, kMaxDrawPenWidth); }

void tgrScreen::DrawLine(const tIntRect& r) {
  tDrawStep step(this, r);
  const int l = Lim(r.left), t = Lim(r.top), ri = Lim(r.right), b = Lim(r.bottom);
  // A thin line gets one more step to the right of its end: (0,0) to (10,5) goes on to (11,5), and
  // a line whose ends coincide still has a segment to draw. The added 1 cannot overflow, as Lim
  // keeps ri at or below 2^28.
  if (DrawWidth() <= 1)
    step.canvas.Polyline({QPoint(l, t), QPoint(ri, b), QPoint(ri + 1, b)});
  else
    step.canvas.Polyline({QPoint(l, t), QPoint(ri, b)});
}

// Scatters count dots evenly over a disc around p by drawing offsets from the enclosing square and
// rejecting those outside the circle. A count of zero or less draws nothing but still invalidates
// the rectangle.
void tgrScreen::DrawDots(tIntPoint p, int32_t count, int32_t radius) {
  // Widened before taking the absolute value, since that of INT32_MIN does not fit in 32 bits.
  const int64_t r = std::llabs(static_cast<int64_t>(radius));
  tDrawStep step(
      this, {ClampedAdd(p.x, -r), ClampedAdd(p.y, -r), ClampedAdd(p.x, r), ClampedAdd(p.y, r)});
  // Offsets beyond the bitmap's reach only miss it; keep the draw within 32 bits.
  const int64_t span = std::min<int64_t>(2 * r + 1, 0xFFFFFFFFLL);
  const bool thin = DrawWidth() <= 1;
  for (int32_t i = 0; i < count; ++i) {
    int64_t dx = 0, dy = 0;
    // With radius 0 the dots land on p itself and no random numbers are used up.
    if (r > 0) {
      // For r = 2 the span is 5 and each offset runs from -2 to 2: (1,1) gives 2 and is kept,
      // (2,2) gives 8, more than 4, and is drawn again. At r = 2^31 the two squares can add up to
      // 2^63, which only the unsigned sum holds.
      do {
        dx = static_cast<int64_t>(LogoRandomBelow(static_cast<uint32_t>(span))) - r;
        dy = static_cast<int64_t>(LogoRandomBelow(static_cast<uint32_t>(span))) - r;
      } while (static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy) >
               static_cast<uint64_t>(r * r));
    }
    const int x = Lim(ClampedAdd(p.x, dx)), y = Lim(ClampedAdd(p.y, dy));
    // A thin pen needs a segment one pixel long to leave a mark. For a wider pen a zero-length
    // line is enough, the stroke's own width making the dot.
    if (thin)
      step.canvas.Line(x, y, x + 1, y);
    else
      step.canvas.Polyline({QPoint(x, y), QPoint(x, y)});
  }
}

void tgrScreen::FillRectangle(const tIntRect& r) {
  tDrawStep step(this, r);
  // Replaces the background-coloured brush set by the step; the outline is drawn with the step's
  // pen, so border and inside have the same colour.
  step.canvas.SetBrush(LogoColourToRgb(penColour_), BrushStyle::Solid);
  step.canvas.Rectangle(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom));
}

void tgrScreen::DrawRectangle(const tIntRect& r) {
  tDrawStep step(this, r);
  // Only the outline is drawn; what the rectangle encloses stays visible.
  step.canvas.SetBrushStyle(BrushStyle::Clear);
  step.canvas.Rectangle(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom));
}

void tgrScreen::FillEllipse(const tIntRect& r) {
  tDrawStep step(this, r);
  step.canvas.SetBrush(LogoColourToRgb(penColour_), BrushStyle::Solid);
  step.canvas.Ellipse(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom));
}

void tgrScreen::DrawEllipse(const tIntRect& r) {
  tDrawStep step(this, r);
  step.canvas.SetBrushStyle(BrushStyle::Clear);
  step.canvas.Ellipse(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom));
}

// Here points is not a rectangle but two points, (left, top) and (right, bottom), passed on after
// the bounds of the ellipse. Only r is invalidated, since the arc lies on the ellipse inside it.
void tgrScreen::DrawArc(const tIntRect& r, const tIntRect& points) {
  tDrawStep step(this, r);
  step.canvas.SetBrushStyle(BrushStyle::Clear);
  step.canvas.Arc(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom), Lim(points.left),
                  Lim(points.top), Lim(points.right), Lim(points.bottom));
}

// Does not use tDrawStep: how far the colour spreads is unknown beforehand, so there is no shape
// rectangle to invalidate and the change is reported through BitmapChanged.
void tgrScreen::Fill(int32_t x, int32_t y) {
  fillPoint_ = {x, y};
  LockBitmap();
  {
    // The inner block ends the canvas before the change is reported and the lock released.
    Canvas canvas(background_);
    canvas.SetBrush(LogoColourToRgb(penColour_), BrushStyle::Solid);
    canvas.FloodFill(x, y);
  }
  BitmapChanged();
  UnlockBitmap();
}

tColour tgrScreen::PixelColor(int32_t x, int32_t y) {
  LockBitmap();
  tColour c = bgColour_;
  // Points outside the bitmap read as the background colour. The size test and the read share one
  // hold of the lock.
  if (x >= 0 && y >= 0 && x < background_.width() && y < background_.height())
    c = RgbToLogoColour(background_.pixel(x, y));
  UnlockBitmap();
  return c;
}

tIntRect tgrScreen::RectFromList(tlogoobject* v, int mode) {
  tRectFrame frame{originX_.load(), originY_.load(), 0, 0};
  LockBitmap();
  frame.width = background_.width();
  frame.height = background_.height();
  UnlockBitmap();
  // Parsing waits until the lock is released: it raises on a malformed list, and an exception
  // between LockBitmap and UnlockBitmap would leave the bitmap locked.
  return ::RectFromList(v, mode, frame);
}

bool tgrScreen::Clean() {
  LockBitmap();
  background_.fill(LogoColourToRgb(bgColour_));
  BitmapChanged();
  UnlockBitmap();
  bool started = false;
  // The clean event is started only after the bitmap is unlocked; without an owner the result
  // stays false.
  WithParams([&](tLogoScreenParams* params) {
    if (tlogoobject* owner = params->Owner()) started = params->StartCleanEvent(owner);
  });
  return started;
}

void tgrScreen::SetBgColour(tColour c) {
  // Every RGB32 pixel is shown solid: the nearest solid colour is the colour itself. The
  // bitmap's lock, as the painting reads it.
  SetBgColourValue(c);
  // Must follow the colour change, because Clean fills the bitmap with the current background
  // colour.
  Clean();
}
