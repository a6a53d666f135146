// The turtle drawing services of a screen: range-aware lines, clipped drawing steps and the
// readers of position and heading inputs.
#include "screens/ScreenTurtle.h"

#include <algorithm>
#include <cmath>

#include "core/errors/Errors.h"
#include "core/support/LogoRandom.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "screens/ScreenReaders.h"
#include "world/prims/MainObj.h"

namespace {

// Corner coordinates beyond this many pixels only miss the bitmap; a segment reaching further
// is cut in reals first, so rounding never bends it.
constexpr treal kFar = 1 << 24;

constexpr int kLeft = 1, kRight = 16, kTop = 256, kBottom = 4096;

// Points on an edge count as inside. At most one bit is set per axis, and top is the smaller y, as
// in bitmap coordinates.
int Outcode(const RealPoint& p, const TurtleRange& r) {
  int code = 0;
  if (p.x < r.left)
    code |= kLeft;
  else if (p.x > r.right)
    code |= kRight;
  if (p.y < r.top)
    code |= kTop;
  else if (p.y > r.bottom)
    code |= kBottom;
  return code;
}

RealPoint Clamped(RealPoint p, const TurtleRange& r) {
  if (p.x < r.left) p.x = r.left;
  if (p.x > r.right) p.x = r.right;
  if (p.y < r.top) p.y = r.top;
  if (p.y > r.bottom) p.y = r.bottom;
  return p;
}

// Where S to E (S inside, E outside) leaves the range: moved along the segment onto the edge
// of the first outcode bit, until inside. Each pass puts one coordinate on an edge, so four
// passes settle it; the clamp only absorbs a last rounding step.
RealPoint ExitPoint(const RealPoint& s, const RealPoint& e, const TurtleRange& r) {
  RealPoint c = e;
  for (int pass = 0; pass < 4; ++pass) {
    const int code = Outcode(c, r);
    if (code == 0) return c;
    if (code & (kLeft | kRight)) {
      const treal edge = code & kLeft ? r.left : r.right;
      // The other coordinate is computed before c.x is overwritten. S is inside and c beyond the
      // edge, so the divisor is not 0. With the right edge at 100, S (0, 0) and E (200, 100) leave
      // at (100, 50).
      c.y = c.y + (s.y - c.y) * (edge - c.x) / (s.x - c.x);
      c.x = edge;
    } else {
      const treal edge = code & kTop ? r.top : r.bottom;
      c.x = c.x + (s.x - c.x) * (edge - c.y) / (s.y - c.y);
      c.y = edge;
    }
  }
  return Clamped(c, r);
}

// Corners run clockwise on the screen from the top left; the mask lets k + 1 go from the last back
// to the first.
RealPoint Corner(const TurtleRange& r, int k) {
  switch (k & 3) {
    case 0:
      return {r.left, r.top};
    case 1:
      return {r.right, r.top};
    case 2:
      return {r.right, r.bottom};
    default:
      return {r.left, r.bottom};
  }
}

// Exact comparison works because ExitPoint assigns the edge values themselves. -1 means the point
// is on no corner.
int CornerOf(const RealPoint& c, const TurtleRange& r) {
  for (int k = 0; k < 4; ++k)
    if (Corner(r, k) == c) return k;
  return -1;
}

// v brought into [lo, hi] as the wrap's pieces would, each moving it by the period.
treal WrapInto(treal v, treal lo, treal hi, treal period) {
  // With lo = 0, hi = 100 and period = 99, 250 goes to 52, the same as taking off 99 twice. A
  // remainder of 0 stays on hi, since the stepwise wrap stops as soon as the value is inside.
  if (v > hi) {
    const treal m = std::fmod(v - hi, period);
    return m == 0 ? hi : hi - period + m;
  }
  if (v < lo) {
    const treal m = std::fmod(lo - v, period);
    return m == 0 ? lo : lo + period - m;
  }
  return v;
}

// v mirrored at lo and hi until inside; dir flips with every mirror.
treal FoldInto(treal v, treal lo, treal hi, int& dir) {
  const treal span = hi - lo, period = 2 * span;
  // With lo = 0 and hi = 100, 130 folds to 70 and flips dir, while 250 folds to 50 after two
  // mirrors and leaves dir as it was. fmod keeps the sign of its first argument, hence the
  // correction for negative values.
  treal m = std::fmod(v - lo, period);
  if (m < 0) m += period;
  if (m > span) {
    dir = -dir;
    m = period - m;
  }
  return lo + m;
}

// Zero counts as positive, so the result can be used as a direction that flips.
int Sign(treal v) { return v < 0 ? -1 : 1; }

// S to E cut to the box in reals (Liang-Barsky); false when nothing of it is inside.
bool CutToBox(RealPoint& s, RealPoint& e, treal l, treal t, treal r, treal b) {
  // The kept part of the segment runs from t0 to t1. Each edge it enters through (p < 0) raises t0
  // and each edge it leaves through lowers t1. From (-10, 5) to (10, 5) with the left edge at 0,
  // t0 becomes 0.5 and S moves to (0, 5).
  treal t0 = 0, t1 = 1;
  const treal dx = e.x - s.x, dy = e.y - s.y;
  auto edge = [&](treal p, treal q) {
    // A segment parallel to this edge is either wholly on its inner side or wholly out.
    if (p == 0) return q >= 0;
    const treal u = q / p;
    if (p < 0) {
      if (u > t1) return false;
      t0 = std::max(t0, u);
    } else {
      if (u < t0) return false;
      t1 = std::min(t1, u);
    }
    return true;
  };
  if (!edge(-dx, s.x - l) || !edge(dx, r - s.x) || !edge(-dy, s.y - t) || !edge(dy, b - s.y))
    return false;
  const RealPoint start = s;
  if (t1 < 1) e = {start.x + t1 * dx, start.y + t1 * dy};
  if (t0 > 0) s = {start.x + t0 * dx, start.y + t0 * dy};
  return true;
}

// Draws the straight pieces of one turtle move and counts them; DrawWrappedLine uses the count to
// end its loops.
struct tLineDrawer {
  tgrScreen& screen;
  const TurtleRange* clip;  // the given range, nil when none
  bool draw;
  int32_t pieces = 0;

  // One straight piece, in its own clipped drawing step.
  void Piece(RealPoint s, RealPoint e) {
    // Counted even when nothing is drawn, so a move with the pen up ends at the same point as one
    // with it down.
    ++pieces;
    if (!draw || pieces > kMaxLinePieces) return;
    const tTurtlePen& pen = screen.drawingPen;
    const int32_t width = std::clamp(pen.width, 1, kMaxDrawPenWidth);
    // Opened before the bitmap's size is read, because the step holds the bitmap lock.
    tClippedDraw step(screen, clip);
    // A segment that reaches far off the bitmap is cut where it leaves a box well around it.
    const treal margin = 2 * treal(width) + 16;
    const QImage& bitmap = screen.Background();
    const treal l = -margin, t = -margin, r = bitmap.width() + margin,
                b = bitmap.height() + margin;
    const bool far = std::fabs(s.x) > kFar || std::fabs(s.y) > kFar || std::fabs(e.x) > kFar ||
                     std::fabs(e.y) > kFar;
    // Returning here leaves the step without a changed rectangle, so nothing is reported for it.
    if (far && !CutToBox(s, e, l, t, r, b)) return;
    Canvas& canvas = step.canvas();
    canvas.SetPen(LogoColour(pen.colour), width, PenStyleFromPattern(pen.pattern));
    canvas.SetPenMode(pen.reverse ? PenMode::XorPen : PenMode::CopyPen);
    canvas.SetBrushStyle(BrushStyle::Clear);
    const int32_t x1 = RoundHalfAwayInt(s.x), y1 = RoundHalfAwayInt(s.y);
    const int32_t x2 = RoundHalfAwayInt(e.x), y2 = RoundHalfAwayInt(e.y);
    // The thin plain pen gets an extra leg one pixel to the right, which gives a move of no length
    // something to draw. The changed rectangle below allows for that pixel.
    if (width == 1 && !pen.reverse)
      canvas.Polyline({QPoint(x1, y1), QPoint(x2, y2), QPoint(x2 + 1, y2)});
    else
      canvas.Polyline({QPoint(x1, y1), QPoint(x2, y2)});
    const int32_t x2e = ClampedAdd(x2, 1);
    step.ChangedInflated({std::min(x1, x2e), std::min(y1, y2), std::max(x1, x2e), std::max(y1, y2)},
                         width);
    canvas.SetBrushStyle(BrushStyle::Solid);
  }
};

// NaN compares false with every edge and would pass Outcode as inside, so it has to be stopped
// before the range styles run.
void CheckFinite(const RealPoint& p) {
  for (treal v : {p.x, p.y})
    if (!std::isfinite(v)) RaiseMinMax(NewLogoReal(v), INT32_MIN, INT32_MAX);
}

}  // namespace

// The range includes its right and bottom edges, while the rectangle ends one past them: a right
// edge of 99.4 rounds to 99 and gives 100.
tIntRect RangeClipRect(const TurtleRange& r) {
  return {RoundHalfAwayInt(r.left), RoundHalfAwayInt(r.top),
          ClampedAdd(RoundHalfAwayInt(r.right), 1), ClampedAdd(RoundHalfAwayInt(r.bottom), 1)};
}

// QRect's second corner is the last pixel inside, hence the - 1: left 0 and right 100 make a width
// of 100. Coordinates are limited to 2^29 either way so that QRect's int width cannot overflow.
QRect ExactRect(const tIntRect& r) {
  static constexpr int64_t kLimit = 1 << 29;
  auto lim = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kLimit, kLimit)); };
  tIntRect n = r;
  NormaliseRect(n);
  return QRect(QPoint(lim(n.left), lim(n.top)),
               QPoint(lim(int64_t{n.right} - 1), lim(int64_t{n.bottom} - 1)));
}

// Takes the bitmap lock for the lifetime of the step and remembers the earlier suppression flag,
// so a step inside another restores what it found.
tClippedDraw::tClippedDraw(tgrScreen& screen, const TurtleRange* range) : screen_(screen) {
  screen_.LockBitmap();
  wasSuppressed_ = screen_.ChangeSuppressed();
  screen_.SetChangeSuppressed(true);
  canvas_.emplace(screen_.Background());
  if (range) canvas_->SetClipRect(ExactRect(RangeClipRect(*range)));
}

// Only records the rectangle; the destructor reports it once the drawing is finished.
void tClippedDraw::ChangedInflated(const tIntRect& r, int32_t penWidth) {
  changed_ = r;
  inflate_ = penWidth;
}

// The changes are reported while the bitmap is still locked, and the canvas is destroyed before
// the unlock because it paints on that bitmap. A negative inflate_ posts the rectangle as it
// stands.
tClippedDraw::~tClippedDraw() {
  if (changed_) {
    if (inflate_ >= 0)
      screen_.InvalidateInflated(*changed_, inflate_);
    else
      screen_.PostUpdate(ExactRect(*changed_));
  }
  canvas_.reset();
  screen_.SetChangeSuppressed(wasSuppressed_);
  screen_.UnlockBitmap();
}

void SetDrawingPen(tgrScreen& screen, const tTurtlePen& pen) { screen.drawingPen = pen; }

// Moves from s to e under the range style, drawing each piece if a pen is given, and answers the
// final position, its rounded pixel and the turning point. That point is the last bounce, or the
// end itself when there was none. Without a range the screen's own range governs the path but the
// drawing is not clipped to it.
tWrappedLine DrawWrappedLine(tgrScreen& screen, RealPoint s, RealPoint e, const tTurtlePen* pen,
                             uint8_t style, const TurtleRange* range) {
  CheckFinite(s);
  CheckFinite(e);
  const TurtleRange r = range ? *range : screen.Range();
  if (pen) SetDrawingPen(screen, *pen);
  tLineDrawer line{screen, range, pen != nullptr};
  const treal w = r.right - r.left, h = r.bottom - r.top;
  // Narrow ranges, where the loops would make no progress, end as fence does.
  if ((style == kRangeWrap && (w < 2 || h < 2)) || (style == kRangeBounce && (w <= 0 || h <= 0)))
    style = kRangeFence;
  // ExitPoint needs a start inside the range; only the window style does without it.
  if (style != kRangeWindow) s = Clamped(s, r);
  RealPoint turn = e;
  switch (style) {
    case kRangeWindow:
      line.Piece(s, e);
      break;
    case kRangeFence:
      // Each coordinate is clamped on its own, so the line changes direction: in a range from 0 to
      // 100, a move from (0, 0) to (200, 50) ends at (100, 50), not at (100, 25).
      e = Clamped(e, r);
      turn = e;
      line.Piece(s, e);
      break;
    case kRangeWrap:
      for (;;) {
        if (Outcode(e, r) == 0) {
          line.Piece(s, e);
          break;
        }
        // Very long moves stop drawing here, and the end is brought inside in one calculation with
        // the period the loop uses.
        if (line.pieces >= kMaxLinePieces) {
          e.x = WrapInto(e.x, r.left, r.right, w - 1);
          e.y = WrapInto(e.y, r.top, r.bottom, h - 1);
          break;
        }
        RealPoint c = ExitPoint(s, e, r);
        line.Piece(s, c);
        // Tested before the edges, since a corner lies on two of them. The line goes on from the
        // next corner clockwise, and the end shifts by the same distance.
        if (const int k = CornerOf(c, r); k >= 0) {
          const RealPoint next = Corner(r, k + 1);
          e = {e.x + (next.x - c.x), e.y + (next.y - c.y)};
          c = next;
        } else if (c.x == r.left) {
          // The end shifts by w - 1 while the line restarts on the opposite edge: with edges 0 and
          // 100, an end at x = -20 becomes 79 and the next piece starts at 100.
          e.x += w - 1;
          c.x = r.right;
        } else if (c.y == r.top) {
          e.y += h - 1;
          c.y = r.bottom;
        } else if (c.x == r.right) {
          e.x -= w - 1;
          c.x = r.left;
        } else {
          e.y -= h - 1;
          c.y = r.top;
        }
        s = c;
      }
      turn = e;
      break;
    case kRangeBounce:
      for (;;) {
        if (Outcode(e, r) == 0) {
          line.Piece(s, e);
          break;
        }
        if (line.pieces >= kMaxLinePieces) {
          // The rest folded at once; the turning point stands one step back along the last
          // leg, so the heading follows it as after the last real turn.
          const treal dx = e.x - s.x, dy = e.y - s.y, len = std::hypot(dx, dy);
          int dirX = Sign(dx), dirY = Sign(dy);
          e.x = FoldInto(e.x, r.left, r.right, dirX);
          e.y = FoldInto(e.y, r.top, r.bottom, dirY);
          if (len > 0) turn = {e.x - dirX * std::fabs(dx) / len, e.y - dirY * std::fabs(dy) / len};
          break;
        }
        const RealPoint c = ExitPoint(s, e, r);
        line.Piece(s, c);
        // The end is mirrored at the edge that was hit: with the right edge at 100, 130 becomes
        // 70. The two axes are tested separately, so a hit in a corner mirrors both.
        if (c.x == r.left)
          e.x = 2 * r.left - e.x;
        else if (c.x == r.right)
          e.x = 2 * r.right - e.x;
        if (c.y == r.top)
          e.y = 2 * r.top - e.y;
        else if (c.y == r.bottom)
          e.y = 2 * r.bottom - e.y;
        s = c;
        if (!(c == turn)) turn = c;
      }
      break;
    default:
      turn = e;
      break;
  }
  if (style == kRangeWindow) turn = e;
  return {e, {RoundHalfAwayInt(e.x), RoundHalfAwayInt(e.y)}, turn};
}

// ---------------------------------------------------------------- inputs

namespace {

// The margins of random positions from "anypos": a number for both, [x y] each.
void AnyMargins(int32_t& mx, int32_t& my) {
  // 10 stays in force for a margin whose setting is absent or not a number.
  mx = my = 10;
  tlogoobject* setting = GetMainVar("anypos");
  auto take = [](tlogoobject* v, int32_t& m) {
    if (v && v->IsNumber() && !v->IsAnyWord()) m = Clamp32(v->AsInteger());
  };
  if (setting && setting->IsNumber()) {
    take(setting, mx);
    take(setting, my);
  } else if (tLogoList* list = tLogoList::Cast(setting); list && ListCount(list) == 2) {
    take(list->first, mx);
    take(list->rest->first, my);
  }
}

treal RandomCoordinate(int32_t side, int32_t margin) {
  // Side 400 with margin 10 leaves 380 positions, 10 to 389. When the margins overlap the middle
  // is taken: side 15 with margin 10 gives 7.
  int64_t span = int64_t(side) - 2 * int64_t(margin);
  int64_t m = margin;
  if (span < 0) {
    m = side / 2;
    span = 0;
  }
  const int64_t offset = span > 0 ? LogoRandomBelow(uint32_t(std::min<int64_t>(span, UINT32_MAX))) : 0;
  return treal(m + offset);
}

int32_t BitmapSide(tgrScreen& screen, bool width) {
  // The lock covers only the reading of the size; the random number is drawn after it is released.
  screen.LockBitmap();
  const int32_t side = width ? screen.Background().width() : screen.Background().height();
  screen.UnlockBitmap();
  return side;
}

treal RandomX(tgrScreen& screen) {
  int32_t mx, my;
  AnyMargins(mx, my);
  return RandomCoordinate(BitmapSide(screen, true), mx);
}

treal RandomY(tgrScreen& screen) {
  int32_t mx, my;
  AnyMargins(mx, my);
  return RandomCoordinate(BitmapSide(screen, false), my);
}

}  // namespace

// Without convert the numbers are taken as they are. With it they are Logo coordinates, counted
// from the origin with y upwards: origin (200, 150) and [30 40] give (230, 110). A word in either
// place picks that coordinate at random, already in pixels, so the origin is not applied to it.
RealPoint AnyPos(tlogoobject* v, tgrScreen& screen, bool convert) {
  if (v && v->IsAnyWord()) return {RandomX(screen), RandomY(screen)};
  tLogoList* list = tLogoList::Cast(v);
  if (!list || ListCount(list) != 2) RaiseValue(erExpectList2, v);
  tlogoobject* xs = list->first;
  tlogoobject* ys = list->rest->first;
  RealPoint p;
  if (xs->IsAnyWord())
    p.x = RandomX(screen);
  else
    p.x = convert ? xs->AsReal() + screen.OriginX() : xs->AsReal();
  if (ys->IsAnyWord())
    p.y = RandomY(screen);
  else
    p.y = convert ? screen.OriginY() - ys->AsReal() : ys->AsReal();
  return p;
}

treal AnyX(tlogoobject* v, tgrScreen& screen) {
  if (v && v->IsAnyWord()) return RandomX(screen);
  if (!v) RaiseCode(erExpectNumber);
  return v->AsReal() + screen.OriginX();
}

treal AnyY(tlogoobject* v, tgrScreen& screen) {
  if (v && v->IsAnyWord()) return RandomY(screen);
  if (!v) RaiseCode(erExpectNumber);
  return screen.OriginY() - v->AsReal();
}

// Nil counts as heading 0. A word gives a random whole number of degrees, 0 to 359 unless
// "anyangle" sets other bounds.
treal AnyHeading(tlogoobject* v) {
  if (!v) return 0;
  if (v->IsAnyWord()) return RandomFromSetting("anyangle", 0, 359);
  return v->AsReal();
}

treal NormalHeading(treal h) {
  if (!std::isfinite(h)) return 0;
  if (h >= 360 || h < 0) {
    // 725 becomes 5 and -30 becomes 330. Adding 360 to a tiny negative remainder can round to 360
    // itself, which the last test turns into 0.
    h = std::fmod(h, treal(360));
    if (h < 0) h += 360;
    if (h >= 360) h -= 360;
  }
  return h;
}

void PosAndHeading(tlogoobject* v, tgrScreen& screen, RealPoint& pos, treal& heading) {
  if (v && v->IsAnyWord()) {
    pos = {RandomX(screen), RandomY(screen)};
    heading = RandomFromSetting("anyangle", 0, 359);
    return;
  }
  tLogoList* list = tLogoList::Cast(v);
  if (!list) RaiseValue(erExpectList, v);
  if (ListCount(list) != 2) RaiseValue(erBadStructure, v);
  // The position is kept in p until the heading has been read, so an error in either item leaves
  // both outputs unchanged.
  const RealPoint p = AnyPos(list->first, screen, true);
  heading = NormalHeading(AnyHeading(list->rest->first));
  pos = p;
}
