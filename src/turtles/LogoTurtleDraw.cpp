// What a turtle leaves on its page and how it is shown: pen modes, dots, circles, fills,
// labels, stamps and drawing lists at the turtle, the shape and its painting, and the overlap
// geometry behind collisions and the overlap commands.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "turtles/LogoPicture.h"
#include "turtles/LogoTurtle.h"
#include "turtles/PictureFormats.h"
#include "turtles/TextLines.h"
#include "world/prims/MainObj.h"

namespace {

// Corners well inside the int range, so the canvas's own arithmetic cannot overflow; the
// canvas clips everything to the bitmap anyway.
int Lim(int64_t v) { return int(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); }

// A setting's text as an integer, 0 when absent or not a number.
int32_t SettingNumber(const char* key) {
  // A missing setting, a value that is not a number and anything that is a word all give 0, so 0
  // is the default mode for the callers.
  tlogoobject* v = GetMainVar(key);
  if (!v || !v->IsNumber() || v->IsAnyWord()) return 0;
  return Clamp32(v->AsInteger());
}

// QRect::right() is left plus width minus 1, so the exclusive edges are built from the width. A
// rectangle at 10 of width 5 gives right 15, where QRect::right() would say 14.
tIntRect ToIntRect(const QRect& r) {
  return {r.left(), r.top(), ClampedAdd(r.left(), r.width()), ClampedAdd(r.top(), r.height())};
}

// A turtle holds the graphic's lock while the GUI thread may paint the shape.
using tAnimGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace

tDrawingPen tLogoTurtleParams::DrawingPen() const {
  return {pen.colour, pen.width, pen.pattern, fillColour, fillPattern};
}

// Lifting the pen leaves pen.reverse as it was, so the last mode that draws stays known while the
// pen is up.
void tLogoTurtleParams::SetPenMode(uint8_t mode) {
  penMode = mode;
  if (mode != kPenUp) pen.reverse = mode == kPenReverse;
}

// The fill colour follows the pen colour. A shape that is being recoloured takes the new colour
// too, and its bounds are updated once the guard has been released.
void tLogoTurtleParams::SetPenColour(tColour c) {
  pen.colour = c;
  fillColour = c;
  bool recoloured;
  {
    tAnimGuard guard(ShapeAnimationLock());
    recoloured = graphic->recolour;
    if (recoloured) graphic->newColour = c;
  }
  if (recoloured) UpdateBounds(false);
}

// The dot takes only the pen's colour: its width, pattern and mode play no part, because the
// canvas pen is set to width 1 and copy mode.
void tLogoTurtleParams::Dot(int32_t size) {
  tTurtleScreen s(*this);
  tClippedDraw step(*s, Range());
  Canvas& canvas = step.canvas();
  const int32_t x = RoundHalfAwayInt(position.x), y = RoundHalfAwayInt(position.y);
  canvas.SetPen(LogoColour(pen.colour), 1, PenStyle::InsideFrame);
  canvas.SetPenMode(PenMode::CopyPen);
  if (size <= 1) {
    // The smallest dot is a line from x to x + 1 on one row, reported as a box of one pixel.
    canvas.Line(Lim(x), Lim(y), Lim(int64_t(x) + 1), Lim(y));
    step.Changed({x, y, ClampedAdd(x, 1), ClampedAdd(y, 1)});
    return;
  }
  // An odd size puts its extra pixel to the right and below. Size 5 gives lo 2 and hi 3, so the
  // box runs from x - 2 to x + 3.
  const int32_t lo = size / 2, hi = size - lo;
  canvas.SetBrush(LogoColour(pen.colour), BrushStyle::Solid);
  const tIntRect r{ClampedAdd(x, -int64_t(lo)), ClampedAdd(y, -int64_t(lo)), ClampedAdd(x, hi),
                   ClampedAdd(y, hi)};
  // The ellipses of boxes of 2 and 3 pixels are their squares.
  if (size <= 3)
    canvas.FillRect(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom));
  else
    canvas.Ellipse(Lim(r.left), Lim(r.top), Lim(r.right), Lim(r.bottom));
  canvas.SetBrushStyle(BrushStyle::Solid);
  step.Changed(r);
}

void tLogoTurtleParams::DrawEllipse(bool filled, treal diameter) {
  const treal r = diameter / 2;
  // Half the diameter is tested before the screen is taken, so an infinite or undefined size
  // raises its error with nothing begun.
  if (!std::isfinite(r)) RaiseMinMax(NewLogoReal(diameter), INT32_MIN, INT32_MAX);
  tTurtleScreen s(*this);
  tClippedDraw step(*s, Range());
  Canvas& canvas = step.canvas();
  canvas.SetPen(LogoColour(pen.colour), std::clamp(pen.width, 1, kMaxDrawPenWidth),
                PenStyleFromPattern(pen.pattern));
  canvas.SetPenMode(PenMode::CopyPen);
  if (filled)
    canvas.SetBrush(LogoColour(fillColour), BrushStyleFromPattern(fillPattern));
  else
    canvas.SetBrushStyle(BrushStyle::Clear);
  // Each edge is rounded by itself, so the box can be a pixel wider or narrower than the diameter.
  // With halves going away from zero, diameter 5 at x 10 spans 8 to 13, but at x 0 it spans -3 to
  // 3.
  const tIntRect box{RoundHalfAwayInt(position.x - r), RoundHalfAwayInt(position.y - r),
                     RoundHalfAwayInt(position.x + r), RoundHalfAwayInt(position.y + r)};
  canvas.Ellipse(Lim(box.left), Lim(box.top), Lim(box.right), Lim(box.bottom));
  canvas.SetBrushStyle(BrushStyle::Solid);
  // The outline is centred on the box's edge and reaches outside it, so the changed area grows by
  // the pen's width.
  step.ChangedInflated(box, pen.width);
}

void tLogoTurtleParams::Fill() {
  int32_t mode = SettingNumber("fillmode");
  // An unknown fill mode counts as 0.
  if (mode < 0 || mode > 1) mode = 0;
  tTurtleScreen s(*this);
  s->LockBitmap();
  {
    // This inner block ends the canvas before the bitmap is reported as changed and unlocked.
    Canvas canvas(s->Background());
    if (const TurtleRange* r = Range()) canvas.SetClipRect(ExactRect(RangeClipRect(*r)));
    canvas.SetBrush(LogoColour(fillColour), BrushStyleFromPattern(fillPattern));
    const QPoint seed = graphic->anchor;
    // Mode 1 passes the pen colour as the border at which the flood stops, while mode 0 passes
    // only the seed point.
    if (mode == 1)
      canvas.FloodFillToBorder(seed.x(), seed.y(), LogoColour(pen.colour));
    else
      canvas.FloodFill(seed.x(), seed.y());
  }
  s->BitmapChanged();
  s->UnlockBitmap();
}

void tLogoTurtleParams::DrawLabel(const std::string& text, bool moveToEnd) {
  tIntPoint end;
  {
    tTurtleScreen s(*this);
    tClippedDraw step(*s, Range());
    Canvas& canvas = step.canvas();
    // The text is turned by the heading rounded to a tenth of a degree: 33.333 becomes 333, then
    // 33.3. Measuring and drawing must use the same angle, or the changed area would not fit the
    // text.
    treal angle = treal(RoundHalfAwayInt(heading * 10)) / 10;
    const tIntPoint anchor{graphic->anchor.x(), graphic->anchor.y()};
    tIntPoint measured = anchor;
    std::vector<tIntPoint> boxes;
    MeasureTextLines(canvas, measured, font, boxes, angle, text);
    // The anchor and every corner of the line boxes, each turned about the anchor.
    tIntRect changed{anchor.x, anchor.y, anchor.x, anchor.y};
    auto widen = [&](int32_t x, int32_t y) {
      const tLogoPoint turned = RotatePoint({x - anchor.x, y - anchor.y}, -angle);
      const int32_t px = ClampedAdd(anchor.x, turned.x), py = ClampedAdd(anchor.y, turned.y);
      changed.left = std::min(changed.left, px);
      changed.top = std::min(changed.top, py);
      changed.right = std::max(changed.right, px);
      changed.bottom = std::max(changed.bottom, py);
    };
    // The boxes come as pairs of opposite corners. All four corners are widened over, since after
    // turning any of them may be the outermost.
    for (size_t i = 0; i + 1 < boxes.size(); i += 2) {
      const tIntPoint a = boxes[i], b = boxes[i + 1];
      widen(a.x, a.y);
      widen(b.x, a.y);
      widen(a.x, b.y);
      widen(b.x, b.y);
    }
    end = anchor;
    DrawTextLines(canvas, end, font, angle, s->BgColour(), pen.colour, text);
    // The corners are points that belong to the area, while the right and bottom edges of a
    // changed rectangle are exclusive, hence the 1 added to each.
    step.Changed({changed.left, changed.top, ClampedAdd(changed.right, 1),
                  ClampedAdd(changed.bottom, 1)});
  }
  // The turtle moves with the pen up, after the drawing step and the screen of the block above
  // have been released.
  if (moveToEnd) MoveSegment({treal(end.x), treal(end.y)}, rangeStyle, true, true, kPenUp);
}

tlogoobject* tLogoTurtleParams::TextSize(const std::string& text) {
  tTextSizeInfo info;
  {
    tTurtleScreen s(*this);
    s->LockBitmap();
    Canvas canvas(s->Background());
    info = TextSizeInfo(canvas, text, font);
    s->UnlockBitmap();
  }
  // The list is built from its tail, so the result reads width, height, ascent, leading.
  tLogoList* list = tLogoList::CreateCell(NewLogoInt(info.leading), nullptr);
  list = tLogoList::CreateCell(NewLogoInt(info.ascent), list);
  list = tLogoList::CreateCell(NewLogoInt(info.height), list);
  return tLogoList::CreateCell(NewLogoInt(info.width), list);
}

void tLogoTurtleParams::Stamp() {
  tTurtleScreen s(*this);
  const bool vector = graphic->VectorMode();
  // A shape in picture mode that has no current picture leaves no stamp.
  if (!vector && !graphic->CurrentPicture()) return;
  // A vector shape is clipped to the range as drawing lists are; a picture is not.
  tClippedDraw step(*s, vector ? Range() : nullptr);
  QRect r;
  {
    tAnimGuard guard(ShapeAnimationLock());
    // The bounds are copied under the same lock that covers the drawing, so the area reported
    // below is the one that was drawn.
    r = bounds;
    graphic->Draw(step.canvas(), r);
  }
  if (vector)
    step.Changed(ToIntRect(r));
  else
    step.ChangedInflated(ToIntRect(r), s->PenWidth());
}

void tLogoTurtleParams::StampPicture(tlogoobject* value) {
  std::unique_ptr<tLogoPicture> picture(PictureFromValue(value, false));
  long double sx = 1, sy = 1;
  graphic->GetScale(sx, sy);
  QSize size = picture->Size();
  QPoint hot = picture->Hotspot();
  // The hotspot is scaled like the size, so it still falls on the anchor. Scales 2 and 0.5 turn a
  // 10 by 20 picture with hotspot (5, 10) into 20 by 10 with hotspot (10, 5).
  if (sx != 1 || sy != 1) {
    size = QSize(RoundHalfAwayInt(size.width() * sx), RoundHalfAwayInt(size.height() * sy));
    hot = QPoint(RoundHalfAwayInt(hot.x() * sx), RoundHalfAwayInt(hot.y() * sy));
  }
  const QRect r(graphic->anchor - hot, size);
  tTurtleScreen s(*this);
  tClippedDraw step(*s, nullptr);
  picture->Draw(step.canvas(), r);
  step.ChangedInflated(ToIntRect(r), s->PenWidth());
}

void tLogoTurtleParams::DrawList(tlogoobject* value) {
  tLogoList* list = tLogoList::Cast(value);
  if (!list) RaiseValue(erExpectList, value);
  // The holder keeps the evaluated list alive while it is compiled and painted.
  tRefHolder evaluated(EvaluateTemplate(list));
  const tDrawingPen start = DrawingPen();
  std::unique_ptr<tDrawingList> drawing(tDrawingList::CreateCompiled(
      evaluated.get(), font, &start, {1, 1}, heading, position));
  // An empty drawing returns before the screen is taken, so nothing is reported as changed.
  if (drawing->Empty()) return;
  tTurtleScreen s(*this);
  tClippedDraw step(*s, Range());
  const tIntRect b = drawing->Bounds();
  drawing->PaintClipped(step.canvas(), b);
  step.Changed(b);
}

// The position is rounded as in Dot, so this reads the very pixel that a dot of size 1 sets.
tColour tLogoTurtleParams::DotColour() {
  tTurtleScreen s(*this);
  return s->PixelColor(RoundHalfAwayInt(position.x), RoundHalfAwayInt(position.y));
}

void tLogoTurtleParams::SetShape(tlogoobject* value) {
  // The value is held for the whole call, as the shape it replaces may have been what kept it
  // alive.
  tRefHolder keep(value);
  {
    std::unique_ptr<tTurtleScreen> s;
    // A turtle without a link has no screen to take. Where there is one, the sprite list's lock is
    // declared after it and so is released first.
    if (link_) s = std::make_unique<tTurtleScreen>(*this);
    std::unique_ptr<tSpriteListLock> sprites;
    if (s) sprites = std::make_unique<tSpriteListLock>((*s)->Sprites());
    if (!value || (value->IsList() && value->IsEmpty())) {
      graphic->SetImage(DefaultTurtleImage());
    } else if (value->IsImage()) {
      graphic->SetImage(static_cast<tLogoImage*>(value));
    } else if (value->IsList()) {
      const tDrawingPen start = DrawingPen();
      graphic->SetDrawingLists(value, &start, &font, nullptr);
    } else {
      graphic->LoadFromFile(value->AsText());
    }
    tAnimGuard guard(ShapeAnimationLock());
    graphic->UpdateForHeading(heading);
  }
  // Only a picture is resized by the mouse.
  resizable.store(!graphic->VectorMode());
  UpdateBounds(true);
}

void tLogoTurtleParams::SetShapeColour(tlogoobject* value) {
  const bool off = !value || (value->IsList() && value->IsEmpty());
  // The colour is read before the lock and before any field changes, so a value that raises an
  // error here leaves the shape as it was.
  const tColour colour = off ? 0 : value->AsColour();
  {
    tAnimGuard guard(ShapeAnimationLock());
    graphic->oldColour = colour;
    graphic->recolour = !off;
    graphic->newColour = pen.colour;
  }
  UpdateBounds(false);
}

void tLogoTurtleParams::PaintOn(QPainter& painter) {
  // The composition buffer the screen paints on: the shape goes on through the canvas, so a
  // shown shape and its stamp have the same pixels.
  auto* buffer = dynamic_cast<QImage*>(painter.device());
  // A painter whose device is not a QImage paints nothing.
  if (!buffer) return;
  Canvas canvas(*buffer);
  if (painter.hasClipping()) canvas.SetClipRect(painter.clipBoundingRect().toAlignedRect());
  tAnimGuard guard(ShapeAnimationLock());
  graphic->Draw(canvas, bounds);
}

bool tLogoTurtleParams::HitShape(const QPoint& p) {
  tAnimGuard guard(ShapeAnimationLock());
  // The point is relative to the top left corner of the bounds, so that corner is added back
  // before the test.
  return graphic->HitTest(bounds, p + bounds.topLeft());
}

// ---------------------------------------------------------------- overlap

bool CirclesMeet(int32_t x1, int32_t y1, int32_t r1, int32_t x2, int32_t y2, int32_t r2) {
  // The differences and the sum of radii are widened to 64 bits before squaring. The 5 added to
  // the square lets near misses count: radii 3 and 4 meet at a squared distance of 53 but not at
  // 54.
  const int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2, r = int64_t(r1) + r2;
  return dx * dx + dy * dy < r * r + 5;
}

namespace {

struct tCircle {
  int32_t x, y, r;
};

// One or two circles whose common part stands for the ellipse inscribed in the rectangle
// (right and bottom exclusive); none when it has no half width or height.
int CirclesOf(const QRect& q, tCircle out[2]) {
  const int64_t left = q.left(), top = q.top(), right = left + q.width(),
                bottom = top + q.height();
  // Half the width and half the height, rounded up: a width of 5 gives 3.
  const int64_t b = (right - left + 1) / 2, d = (bottom - top + 1) / 2;
  if (b == 0 || d == 0) return 0;
  const int32_t cx = Clamp32(left + b), cy = Clamp32(top + d);
  // A circle through the ends of both axes has radius (b² + d²) / 2d when the ellipse is wide.
  // With b 4 and d 2, x is 10 and g is 5, so the two centres lie 5 below the top and 5 above the
  // bottom.
  const treal x = (treal(b) * b + treal(d) * d) / 2;
  if (b > d) {
    const int32_t g = RoundHalfAwayInt(x / d);
    out[0] = {cx, Clamp32(top + g), g};
    out[1] = {cx, Clamp32(bottom - g), g};
    return 2;
  }
  if (b == d) {
    out[0] = {cx, cy, Clamp32(b)};
    return 1;
  }
  const int32_t g = RoundHalfAwayInt(x / b);
  out[0] = {Clamp32(left + g), cy, g};
  out[1] = {Clamp32(right - g), cy, g};
  return 2;
}

}  // namespace

// Each ellipse is the common part of its circles, so one pair of circles that do not meet is
// enough to answer no.
bool EllipsesOverlap(const QRect& a, const QRect& b) {
  tCircle ca[2], cb[2];
  const int na = CirclesOf(a, ca), nb = CirclesOf(b, cb);
  if (na == 0 || nb == 0) return false;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (!CirclesMeet(ca[i].x, ca[i].y, ca[i].r, cb[j].x, cb[j].y, cb[j].r)) return false;
  return true;
}

bool tLogoTurtleParams::OverlapTest(const QRect& other) {
  // The cheap tests come first: a hidden turtle overlaps nothing, and separate rectangles need no
  // finer test. Any overlap mode but 0 accepts the rectangles alone.
  if (!shown || !bounds.intersects(other)) return false;
  if (SettingNumber("overlapmode") != 0) return true;
  return EllipsesOverlap(bounds, other);
}

bool tLogoTurtleParams::InsideTest(tlogoobject* value, bool inside) {
  tIntRect r;
  {
    tTurtleScreen s(*this);
    r = s->RectFromList(value, 2);
  }
  const int64_t left = bounds.left(), top = bounds.top(), right = left + bounds.width(),
                bottom = top + bounds.height();
  // With inside set, the answer is yes as soon as the two rectangles touch, even along an edge:
  // bounds ending at 10 meet a rectangle starting at 10. Without it, the answer is yes unless the
  // bounds lie wholly within the rectangle.
  if (inside) return !(right < r.left || r.right < left || bottom < r.top || r.bottom < top);
  return !(left >= r.left && right <= r.right && top >= r.top && bottom <= r.bottom);
}
