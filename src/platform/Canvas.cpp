// Pens, lines, boxes and shapes of the canvas. Width-1 lines, boxes, patterns and raster modes are
// our own code; curved and wide outlines are rasterised by QPainter without antialiasing into a
// coverage image, which our code then applies with the pen or brush and the raster mode.
#include "platform/Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

// Dash lengths of cosmetic pens: on, off, on, off, ...
struct DashPattern {
  // Number of used entries in len. The counts are even, so a period ends with a gap and the next
  // one starts lit again.
  int count;
  int len[6];
  int total;
};
// Each set of lengths sums to at most 24, the size of ThinLine's flag array; a longer period needs
// that array enlarged too.
constexpr DashPattern kDash{2, {18, 6}, 24};
constexpr DashPattern kDot{2, {3, 3}, 6};
constexpr DashPattern kDashDot{4, {9, 6, 3, 6}, 24};
constexpr DashPattern kDashDotDot{6, {9, 3, 3, 3, 3, 3}, 24};

// Null means an unbroken stroke, and the Clear style gets null as well, so callers must test for
// Clear themselves before drawing.
const DashPattern* PatternOf(PenStyle s) {
  switch (s) {
    case PenStyle::Dash:
      return &kDash;
    case PenStyle::Dot:
      return &kDot;
    case PenStyle::DashDot:
      return &kDashDot;
    case PenStyle::DashDotDot:
      return &kDashDotDot;
    default:
      return nullptr;
  }
}

// 8x8 hatch bitmaps by brush style; the top bit is the pixel at x mod 8 = 0.
constexpr uint8_t kHatch[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                          // solid (unused)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0, 0, 0, 0, 0, 0, 0, 0},                          // clear (unused)
};

// The pattern is anchored to the image's origin, not to the shape, so neighbouring fills join
// without a seam. Row 0 of the backward diagonal is 0x01, which lights x = 7, 15 and so on.
// Masking with 7 also works for negative coordinates.
inline bool HatchBit(BrushStyle s, int x, int y) {
  return (kHatch[int(s)][y & 7] >> (7 - (x & 7))) & 1;
}

// The image starts transparent and the translation lets path keep canvas coordinates; a covered
// pixel is one whose alpha is no longer 0. With fill set, pen is ignored.
QImage Coverage(const QPainterPath& path, const QRect& box, bool fill, const QPen& pen) {
  QImage cov(box.size(), QImage::Format_ARGB32_Premultiplied);
  cov.fill(0);
  QPainter p(&cov);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.translate(-box.left(), -box.top());
  if (fill)
    p.fillPath(path, Qt::white);
  else
    p.strokePath(path, pen);
  p.end();
  return cov;
}

// Union of filled paths as coverage of the box.
QImage Coverage(const std::vector<QPainterPath>& paths, const QRect& box) {
  // Overlapping paths merge in one image, so a pixel they share is applied once later. Applied
  // twice, a mode such as XorPen would undo itself there.
  QImage cov(box.size(), QImage::Format_ARGB32_Premultiplied);
  cov.fill(0);
  QPainter p(&cov);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.translate(-box.left(), -box.top());
  for (const QPainterPath& path : paths) p.fillPath(path, Qt::white);
  p.end();
  return cov;
}

// Cuts the segment p-q to the box (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(QPointF& p, QPointF& q, const QRectF& box) {
  // Points on the segment are p + t * (dx, dy). Sides being entered raise t0, sides being left
  // lower t1. From (-10,5) to (30,5) in a box 0..20 by 0..10, t0 becomes 0.25 and t1 0.75, which
  // leaves (0,5) to (20,5).
  const double dx = q.x() - p.x(), dy = q.y() - p.y();
  double t0 = 0, t1 = 1;
  const double pp[4] = {-dx, dx, -dy, dy};
  const double qq[4] = {p.x() - box.left(), box.right() - p.x(), p.y() - box.top(),
                        box.bottom() - p.y()};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is wholly beyond it or unaffected by it, and the division
    // below would be by zero.
    if (pp[i] == 0) {
      if (qq[i] < 0) return false;
      continue;
    }
    const double t = qq[i] / pp[i];
    if (pp[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Both new ends are measured from the old start, so it is kept before p is overwritten.
  const QPointF a = p;
  p = QPointF(a.x() + t0 * dx, a.y() + t0 * dy);
  q = QPointF(a.x() + t1 * dx, a.y() + t1 * dy);
  return true;
}

// Turns the centre line into an area to be filled, so wide strokes go through the same coverage
// step as filled paths.
QPainterPath WideStroke(const QPainterPath& centre, int width) {
  QPainterPathStroker st;
  st.setWidth(width);
  st.setCapStyle(Qt::RoundCap);
  st.setJoinStyle(Qt::RoundJoin);
  return st.createStroke(centre);
}

}  // namespace

// A number outside 0 to 6 gives a solid pen rather than an invalid enum value.
PenStyle PenStyleFromPattern(int pattern) {
  return pattern >= 0 && pattern <= 6 ? PenStyle(pattern) : PenStyle::Solid;
}

BrushStyle BrushStyleFromPattern(int pattern) {
  return pattern >= 0 && pattern <= 7 ? BrushStyle(pattern) : BrushStyle::Solid;
}

// Combines pen p with destination d bit by bit. The operators run over the alpha byte too, so it
// is set again at the end: XorPen of 0xFFFF0000 on 0xFFFFFFFF gives 0x0000FFFF, stored as
// 0xFF00FFFF. The same XOR once more restores 0xFFFFFFFF.
QRgb ApplyPenMode(PenMode mode, QRgb p, QRgb d) {
  QRgb r;
  switch (mode) {
    case PenMode::Black:
      r = 0;
      break;
    case PenMode::NotMergePen:
      r = ~(p | d);
      break;
    case PenMode::MaskNotPen:
      r = ~p & d;
      break;
    case PenMode::NotCopyPen:
      r = ~p;
      break;
    case PenMode::MaskPenNot:
      r = p & ~d;
      break;
    case PenMode::Not:
      r = ~d;
      break;
    case PenMode::XorPen:
      r = p ^ d;
      break;
    case PenMode::NotMaskPen:
      r = ~(p & d);
      break;
    case PenMode::MaskPen:
      r = p & d;
      break;
    case PenMode::NotXorPen:
      r = ~(p ^ d);
      break;
    case PenMode::Nop:
      r = d;
      break;
    case PenMode::MergeNotPen:
      r = ~p | d;
      break;
    case PenMode::MergePenNot:
      r = p | ~d;
      break;
    case PenMode::MergePen:
      r = p | d;
      break;
    case PenMode::White:
      r = 0xFFFFFF;
      break;
    case PenMode::CopyPen:
    default:
      r = p;
      break;
  }
  return r | 0xFF000000u;
}

// Keeps a pointer, so the image must outlive the canvas. The caller's own image is converted in
// place, because the drawing code reads and writes its scan lines as 32-bit QRgb values.
Canvas::Canvas(QImage& image) : image_(&image) {
  if (image_->format() != QImage::Format_RGB32)
    *image_ = image_->convertToFormat(QImage::Format_RGB32);
  clip_ = image_->rect();
}

void Canvas::SetPen(QRgb colour, int width, PenStyle style) {
  SetPenColour(colour);
  SetPenWidth(width);
  penStyle_ = style;
}

void Canvas::SetBrush(QRgb colour, BrushStyle style) {
  SetBrushColour(colour);
  brushStyle_ = style;
}

// The background colour fills the gaps of dashed thin lines and of hatches when opaque is set;
// otherwise those pixels stay as they were.
void Canvas::SetBackground(bool opaque, QRgb colour) {
  bkOpaque_ = opaque;
  bkColour_ = colour | 0xFF000000u;
}

// Cutting the clip to the image is what keeps the raw scan-line writes inside its memory, since
// the drawing loops test against the clip alone.
void Canvas::SetClipRect(const QRect& r) { clip_ = r.normalized().intersected(image_->rect()); }

void Canvas::ClearClip() { clip_ = image_->rect(); }

// Reading looks at the image bounds only; the clip does not hide pixels.
QRgb Canvas::Pixel(int x, int y, QRgb outside) const {
  if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return outside;
  return reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x] | 0xFF000000u;
}

tColour Canvas::PixelColour(int x, int y, tColour outside) const {
  if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return outside;
  return RgbToLogoColour(Pixel(x, y));
}

// Stores the colour directly, without the pen's raster mode, but still obeys the clip.
void Canvas::SetPixel(int x, int y, QRgb c) {
  if (!InClip(x, y)) return;
  reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = c | 0xFF000000u;
}

// ---- width-1 lines ----

void Canvas::MoveTo(int x, int y) {
  pos_ = QPoint(x, y);
  // A new figure starts its dashes afresh; LineTo leaves the phase alone so that they run on round
  // corners.
  patternPos_ = 0;
}

void Canvas::LineTo(int x, int y) {
  if (penStyle_ != PenStyle::Clear) {
    if (penWidth_ <= 1)
      ThinLine(pos_.x(), pos_.y(), x, y);
    else
      WidePath({pos_, QPoint(x, y)}, false);
  }
  // The position moves even when the Clear pen draws nothing, so a following LineTo starts in the
  // right place.
  pos_ = QPoint(x, y);
}

// Draws the start pixel but not the end pixel, so joined lines do not paint their common corner
// twice. (0,0) to (3,1) plots (0,0), (1,0) and (2,1). Equal ends plot nothing.
void Canvas::ThinLine(int x0, int y0, int x1, int y1) {
  const int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
  const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const int cl = clip_.left(), ct = clip_.top(), cr = clip_.right(), cb = clip_.bottom();
  uchar* bits = image_->bits();
  const qsizetype bpl = image_->bytesPerLine();
  const DashPattern* pat = PatternOf(penStyle_);
  const bool plain = penMode_ == PenMode::CopyPen && !pat;
  const QRgb pc = penColour_;
  // The pattern as one flag per pixel, so the loop only steps an index.
  bool on[24];
  // A pen without a pattern is a period of one lit pixel, so put needs no special case for it.
  int total = 1;
  on[0] = true;
  if (pat) {
    // Runs alternate between lit and gap: DashDot lights indexes 0 to 8 and 15 to 17 of its 24.
    total = 0;
    for (int i = 0; i < pat->count; ++i)
      for (int k = 0; k < pat->len[i]; ++k) on[total++] = (i & 1) == 0;
  }
  // The phase may stem from a style with a longer period, so it is reduced first: 20 left by Dash
  // becomes 2 for Dot.
  int ppos = pat ? patternPos_ % total : 0;
  const PenMode mode = penMode_;
  auto plainPut = [&](int x, int y) {
    if (x >= cl && x <= cr && y >= ct && y <= cb) reinterpret_cast<QRgb*>(bits + y * bpl)[x] = pc;
  };
  auto put = [&](int x, int y) {
    // The pattern advances before the clip test, so pixels outside the clip use up their share and
    // the dashes do not shift with the clip.
    const bool lit = on[ppos];
    if (++ppos == total) ppos = 0;
    if (!lit && !bkOpaque_) return;
    if (x < cl || x > cr || y < ct || y > cb) return;
    QRgb& d = reinterpret_cast<QRgb*>(bits + y * bpl)[x];
    d = ApplyPenMode(mode, lit ? pc : bkColour_, d);
  };
  // Bresenham over only the steps that can meet the clip, so a line reaching far outside costs
  // no more than its visible part. After i steps the minor axis has moved
  // k(i) = (2 dB i + dA - bias) div 2 dA, the closed form of the loop's error rule.
  const bool xMajor = dx >= dy;
  // A is the longer, stepping axis and B the shorter one, so one loop serves both orientations.
  const int64_t dA = xMajor ? dx : dy, dB = xMajor ? dy : dx;
  const int sA = xMajor ? sx : sy, sB = xMajor ? sy : sx;
  const int64_t a0 = xMajor ? x0 : y0, b0 = xMajor ? y0 : x0;
  const int64_t aLo = xMajor ? cl : ct, aHi = xMajor ? cr : cb;
  const int64_t bLo = xMajor ? ct : cl, bHi = xMajor ? cb : cr;
  const bool tieStep = sB < 0 && dB;  // ties step towards the minor axis's negative side
  const int64_t patStart = ppos;
  // Most lines lie wholly inside: they start at step 0 without the range arithmetic.
  const bool inside = std::min(x0, x1) >= cl && std::max(x0, x1) <= cr && std::min(y0, y1) >= ct &&
                      std::max(y0, y1) <= cb;
  auto walk = [&](auto plot) {
    int64_t i0 = 0, i1 = dA;  // the steps [i0, i1)
    int64_t k = 0, e = 2 * dB - dA;
    if (!inside) {
      // Steps at which the major axis is within the clip. From a0 = -100 rightwards with a clip of
      // 0 to 99, these are steps 100 to 199, limited by dA.
      if (sA > 0) {
        i0 = std::max(i0, aLo - a0);
        i1 = std::min(i1, aHi - a0 + 1);
      } else {
        i0 = std::max(i0, a0 - aHi);
        i1 = std::min(i1, a0 - aLo + 1);
      }
      // The same for the minor axis, counted in its own moves: from b0 = -5 downwards with a clip
      // of 0 to 9, moves 5 to 14 are inside.
      int64_t kLo = sB > 0 ? bLo - b0 : b0 - bHi, kHi = sB > 0 ? bHi - b0 : b0 - bLo;
      kHi = std::min(kHi, dB);
      if (kHi < 0 || kLo > dB) return;
      if (dB == 0) {
        if (kLo > 0) return;
      } else {
        using wide = __int128;
        // Turns the minor-axis moves back into major steps. The spare steps at both ends absorb
        // the rounding, and the plot functions used here still test the clip. The products can
        // pass 64 bits, hence the wide type.
        if (kLo > 0) i0 = std::max(i0, int64_t((wide(2) * dA * kLo - dA) / (wide(2) * dB)) - 2);
        i1 = std::min(i1, int64_t((wide(2) * dA * kHi + dA) / (wide(2) * dB)) + 3);
      }
      if (i0 >= i1) return;
      // Enters the loop at step i0 with the state it would have reached from 0. For (0,0) to (3,1)
      // at step 2, k = (4 + 3 - 1) / 6 = 1 and e = 2 - 3 + 4 - 6 = -3, as stepping gives.
      k = dB ? int64_t((__int128(2) * dB * i0 + dA - (tieStep ? 0 : 1)) / (2 * dA)) : 0;
      // |e| stays below 2 dA, but its terms here do not fit 64 bits.
      e = int64_t(__int128(2) * dB - dA + __int128(2) * dB * i0 - __int128(2) * dA * k);
    }
    int64_t a = a0 + sA * i0, b = b0 + sB * k;
    if (pat) ppos = int((patStart + i0) % total);
    // The orientation is a compile-time tag, so the loop does not test it for every pixel.
    auto steps = [&](auto major) {
      for (int64_t i = i0; i < i1; ++i) {
        if constexpr (decltype(major)::value)
          plot(int(a), int(b));
        else
          plot(int(b), int(a));
        // On a tie the direction decides: (0,0) to (2,1) plots (0,0) and (1,0), while (0,0) to
        // (2,-1) plots (0,0) and (1,-1).
        if (e > 0 || (e == 0 && tieStep)) {
          b += sB;
          e -= 2 * dA;
        }
        e += 2 * dB;
        a += sA;
      }
    };
    if (xMajor)
      steps(std::true_type());
    else
      steps(std::false_type());
  };
  // Has no clip test, so it may be used only when both ends lie inside the clip.
  auto plainInside = [&](int x, int y) { reinterpret_cast<QRgb*>(bits + y * bpl)[x] = pc; };
  if (plain && inside)
    walk(plainInside);
  else if (plain)
    walk(plainPut);
  else
    walk(put);
  // The phase moves by the full length, even if walk returned early because nothing was visible.
  patternPos_ = pat ? int((patStart + dA) % total) : 0;
}

void Canvas::Polyline(const std::vector<QPoint>& pts) {
  if (pts.empty()) return;
  MoveTo(pts[0].x(), pts[0].y());
  if (penStyle_ == PenStyle::Clear || pts.size() < 2) return;
  // A wide polyline is stroked as one path, so its joins are round and overlapping parts meet the
  // raster mode once. WidePath leaves pos_ alone, so it is set here.
  if (penWidth_ > 1) {
    WidePath(pts, false);
    pos_ = pts.back();
    return;
  }
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].x(), pts[i].y());
}

void Canvas::DrawLineWithEnd(int x0, int y0, int x1, int y1) {
  // The extra one-pixel segment paints the end that ThinLine leaves out: (0,0) to (3,0) plots x =
  // 0 to 2, then 3. Wide pens already cover the end with their round cap.
  if (penWidth_ <= 1)
    Polyline({QPoint(x0, y0), QPoint(x1, y1), QPoint(x1 + 1, y1)});
  else
    Polyline({QPoint(x0, y0), QPoint(x1, y1)});
}

// ---- wide pens, coverage ----

void Canvas::WidePath(const std::vector<QPoint>& pts, bool closed) {
  // Needs at least one point, as pts[0] is read. The path becomes one or more filled shapes, which
  // are merged into a single coverage and applied with the pen.
  const int w = penWidth_;
  bool dot = true, huge = false;
  constexpr int kFar = 1 << 22;  // beyond this the rasteriser's fixed point is not to be trusted
  for (const QPoint& p : pts) {
    dot = dot && p == pts[0];
    huge = huge || std::abs(int64_t(p.x())) > kFar || std::abs(int64_t(p.y())) > kFar;
  }
  std::vector<QPainterPath> shapes;
  // Without any length there is no direction to stroke, so a disc of the pen's diameter is drawn:
  // width 4 at (10,10) gives radius 2 around (10.5,10.5).
  if (dot) {
    QPainterPath d;
    d.addEllipse(QPointF(pts[0].x() + 0.5, pts[0].y() + 0.5), w / 2.0, w / 2.0);
    shapes.push_back(d);
  } else if (!huge) {
    // The added 0.5 runs the centre line through pixel centres.
    QPainterPath centre;
    centre.moveTo(pts[0].x() + 0.5, pts[0].y() + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) centre.lineTo(pts[i].x() + 0.5, pts[i].y() + 0.5);
    if (closed) centre.closeSubpath();
    shapes.push_back(WideStroke(centre, w));
  } else {
    // Far-reaching segments are cut to the clip widened by the pen first; round caps on each
    // piece stand for the round joins.
    const QRectF near = QRectF(clip_).adjusted(-w - 2, -w - 2, w + 2, w + 2);
    // A closed path has one more segment, from the last point back to the first, which the modulo
    // below supplies.
    const size_t n = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < n; ++i) {
      QPointF p(pts[i].x() + 0.5, pts[i].y() + 0.5);
      const QPoint& nq = pts[(i + 1) % pts.size()];
      QPointF q(nq.x() + 0.5, nq.y() + 0.5);
      // The margin is wider than the pen's radius, so a dropped segment could not reach the clip,
      // and the cap at a cut end stays outside it.
      if (!ClipSegment(p, q, near)) continue;
      QPainterPath seg;
      seg.moveTo(p);
      seg.lineTo(q);
      shapes.push_back(WideStroke(seg, w));
    }
  }
  QRectF bounds;
  for (QPainterPath& sh : shapes) {
    // A stroke's outline may overlap itself; the winding rule keeps such places filled instead of
    // leaving holes.
    sh.setFillRule(Qt::WindingFill);
    bounds = bounds.united(sh.boundingRect());
  }
  if (shapes.empty()) return;
  // Limiting the bounds to the clip before rounding keeps far coordinates out of the integer
  // rectangle and the coverage image no larger than the clip.
  const QRect box = bounds.intersected(QRectF(clip_).adjusted(-2, -2, 2, 2))
                        .toAlignedRect()
                        .adjusted(-1, -1, 1, 1)
                        .intersected(clip_);
  if (box.isEmpty()) return;
  ApplyCoverage(Coverage(shapes, box), box.topLeft(), false);
}

// at is the canvas position of the coverage's top left pixel. Any nonzero alpha counts as covered.
// The pen's raster mode applies to brush and background pixels as well.
void Canvas::ApplyCoverage(const QImage& cov, QPoint at, bool brush) {
  const QRect box = QRect(at, cov.size()).intersected(clip_);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const QRgb* c = reinterpret_cast<const QRgb*>(cov.constScanLine(y - at.y()));
    QRgb* d = reinterpret_cast<QRgb*>(image_->scanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) {
      if (!qAlpha(c[x - at.x()])) continue;
      if (!brush) {
        d[x] = ApplyPenMode(penMode_, penColour_, d[x]);
      } else if (brushStyle_ == BrushStyle::Solid) {
        d[x] = ApplyPenMode(penMode_, brushColour_, d[x]);
      } else if (brushStyle_ != BrushStyle::Clear) {
        if (HatchBit(brushStyle_, x, y))
          d[x] = ApplyPenMode(penMode_, brushColour_, d[x]);
        else if (bkOpaque_)
          d[x] = ApplyPenMode(penMode_, bkColour_, d[x]);
      }
    }
  }
}

// Covers x0 up to but not including x1, hence the clip's inclusive right edge plus one.
void Canvas::FillSpanBrush(int y, int x0, int x1) {
  if (brushStyle_ == BrushStyle::Clear || y < clip_.top() || y > clip_.bottom()) return;
  x0 = std::max(x0, clip_.left());
  x1 = std::min(x1, clip_.right() + 1);
  QRgb* d = reinterpret_cast<QRgb*>(image_->scanLine(y));
  for (int x = x0; x < x1; ++x) {
    if (brushStyle_ == BrushStyle::Solid || HatchBit(brushStyle_, x, y))
      d[x] = ApplyPenMode(penMode_, brushColour_, d[x]);
    else if (bkOpaque_)
      d[x] = ApplyPenMode(penMode_, bkColour_, d[x]);
  }
}

void Canvas::FillBoxBrush(int l, int t, int r, int b) {
  for (int y = std::max(t, clip_.top()); y < b && y <= clip_.bottom(); ++y) FillSpanBrush(y, l, r);
}

void Canvas::FillBoxPen(int l, int t, int r, int b) {
  // QRect corners are inclusive while r and b are not, so one is taken off.
  const QRect box = QRect(QPoint(l, t), QPoint(r - 1, b - 1)).intersected(clip_);
  for (int y = box.top(); y <= box.bottom(); ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(image_->scanLine(y));
    for (int x = box.left(); x <= box.right(); ++x) d[x] = ApplyPenMode(penMode_, penColour_, d[x]);
  }
}

// ---- boxes and shapes ----

void Canvas::FillRect(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  FillBoxBrush(l, t, r, b);
}

// Widens the box by w in 64 bits, because l - w or r + w may overflow an int. The clamp to 2^30
// then makes the values fit again before the clip is applied.
QRect Canvas::Around(int l, int t, int r, int b, int w) const {
  const auto lo = [](int64_t v, int64_t m) { return int(std::clamp<int64_t>(v, -m, m)); };
  constexpr int64_t kLim = int64_t(1) << 30;
  return QRect(QPoint(lo(int64_t(l) - w, kLim), lo(int64_t(t) - w, kLim)),
               QPoint(lo(int64_t(r) + w, kLim), lo(int64_t(b) + w, kLim)))
      .intersected(clip_);
}

// With a clip of 0 to 99 and a pen of width 1 the limits are -5 and 104, so a side at 100000
// becomes 104.
int Canvas::Near(int v, bool horizontal) const {
  // Moving a box side that lies far outside the clip to just outside it changes no pixel and
  // keeps the pen arithmetic in range.
  const int64_t m = int64_t(penWidth_) + 4;
  const int64_t lo = (horizontal ? clip_.left() : clip_.top()) - m;
  const int64_t hi = (horizontal ? clip_.right() : clip_.bottom()) + m;
  return int(std::clamp<int64_t>(v, lo, hi));
}

void Canvas::Rectangle(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return;
  l = Near(l, true);
  r = Near(r, true);
  t = Near(t, false);
  b = Near(b, false);
  if (l == r || t == b) return;  // wholly on one side, outside the clip
  // Without a pen the fill stops one pixel short at the right and bottom: 0,0,10,10 fills 0 to 8
  // both ways. A thin pen outlines 0 to 9 and the brush fills 1 to 8.
  if (penStyle_ == PenStyle::Clear) {
    FillBoxBrush(l, t, r - 1, b - 1);
    return;
  }
  const int w = penWidth_;
  if (w <= 1) {
    FillBoxBrush(l + 1, t + 1, r - 1, b - 1);
    if (r - l == 1 || b - t == 1) {
      // A box one pixel thin: one line, every pixel once.
      MoveTo(l, t);
      // ThinLine omits its end, so the end goes one pixel past the box along its long side: to (r,
      // t) for a flat box, to (l, b) for a narrow one.
      ThinLine(l, t, r - 1 + (b - t == 1 ? 1 : 0), b - 1 + (b - t == 1 ? 0 : 1));
      return;
    }
    // Each side leaves its last pixel to the next one, so every corner is drawn once, and the
    // dashes continue round the box.
    MoveTo(l, t);
    LineTo(r - 1, t);
    LineTo(r - 1, b - 1);
    LineTo(l, b - 1);
    LineTo(l, t);
    return;
  }
  // A centred pen straddles the edge pixels: sides 10 and 20 with width 4 give 8 and 21, so the
  // strips cover 8 to 11 and 17 to 20. An inside-frame pen keeps the box itself as its outer
  // limit.
  int ol = l, ot = t, orr = r, ob = b;  // outer box of the pen
  if (penStyle_ != PenStyle::InsideFrame) {
    const int h = w / 2;
    ol = l - h;
    ot = t - h;
    orr = r - 1 - h + w;
    ob = b - 1 - h + w;
  }
  const int il = ol + w, it = ot + w, ir = orr - w, ib = ob - w;
  // Opposite strips meet or overlap, so no interior is left and the pen fills the outer box once.
  if (il >= ir || it >= ib) {
    FillBoxPen(ol, ot, orr, ob);
    return;
  }
  FillBoxBrush(il, it, ir, ib);
  // Top and bottom take the full width and the sides only what lies between them. The strips must
  // not overlap, or the raster mode would act twice in the corners.
  FillBoxPen(ol, ot, orr, it);
  FillBoxPen(ol, ib, orr, ob);
  FillBoxPen(ol, it, il, ib);
  FillBoxPen(ir, it, orr, ib);
}

namespace {

// Centre line of an outline in the box: pixel centres for width 1 and centred wide pens, inset
// by half the width for inside-frame pens.
QRectF OutlineRect(int l, int t, int r, int b, int w, PenStyle s) {
  // For sides 0 and 10 and width 4 the centre line runs from 2 to 8, so the stroke spans exactly 0
  // to 10. The other case runs from 0.5 to 9.5, through the centres of the edge pixels.
  if (w > 1 && s == PenStyle::InsideFrame)
    return QRectF(l + w / 2.0, t + w / 2.0, double(r) - l - w, double(b) - t - w);
  return QRectF(l + 0.5, t + 0.5, double(r) - l - 1, double(b) - t - 1);
}

QPen CoveragePen(int w, PenStyle s) {
  QPen pen(Qt::white);
  // Width 0 is Qt's cosmetic pen, one pixel wide, so the dash lengths set below count in pixels.
  // Wider pens get no dashes.
  pen.setWidth(w <= 1 ? 0 : w);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  if (w <= 1) {
    if (const DashPattern* pat = PatternOf(s)) {
      QList<qreal> d;
      for (int i = 0; i < pat->count; ++i) d.append(pat->len[i]);
      pen.setDashPattern(d);
    }
  }
  return pen;
}

}  // namespace

void Canvas::Ellipse(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return;
  const int w = penStyle_ == PenStyle::Clear ? 0 : penWidth_;
  // Fill and outline share this box, so their coverages can be compared pixel by pixel below.
  const QRect box = Around(l, t, r, b, w);
  if (box.isEmpty()) return;
  QPainterPath inner;
  if (penStyle_ == PenStyle::Clear)
    inner.addEllipse(QRectF(l, t, double(r) - l - 1, double(b) - t - 1));
  else
    inner.addEllipse(QRectF(l, t, double(r) - l, double(b) - t));
  QImage fill = Coverage(inner, box, true, QPen());
  if (penStyle_ != PenStyle::Clear) {
    QPainterPath outline;
    outline.addEllipse(OutlineRect(l, t, r, b, w, penStyle_));
    QImage pen = Coverage(outline, box, false, CoveragePen(w, penStyle_));
    // Otherwise brush and pen would both act on the outline's pixels. A thin dashed pen is the
    // exception: the fill keeps its full area and shows in the gaps.
    if (w > 1 || !PatternOf(penStyle_)) {
      // The brush stops where the pen is.
      for (int y = 0; y < fill.height(); ++y) {
        QRgb* f = reinterpret_cast<QRgb*>(fill.scanLine(y));
        const QRgb* p = reinterpret_cast<const QRgb*>(pen.constScanLine(y));
        for (int x = 0; x < fill.width(); ++x)
          if (qAlpha(p[x])) f[x] = 0;
      }
    }
    ApplyCoverage(fill, box.topLeft(), true);
    ApplyCoverage(pen, box.topLeft(), false);
  } else {
    ApplyCoverage(fill, box.topLeft(), true);
  }
}

// Draws counter-clockwise from the ray through (x1,y1) to the ray through (x2,y2), both starting
// at the centre of the box.
void Canvas::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  if (penStyle_ == PenStyle::Clear) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return;
  const int w = penWidth_;
  const QRectF er = OutlineRect(l, t, r, b, w, penStyle_);
  const double cx = (double(l) + r) / 2.0, cy = (double(t) + b) / 2.0;
  // The lower limit avoids a division by zero in param when the box is one pixel thin.
  const double rx = std::max(er.width() / 2, 0.5), ry = std::max(er.height() / 2, 0.5);
  // Qt's arc angles are parametric; map each ray to the parameter of the point it meets.
  auto param = [&](int x, int y) {
    // y is negated because canvas y grows downwards. In a box of 100 by 50 the corner (100,0)
    // gives about 45 degrees, not its geometric 27.
    const double a = std::atan2(-(y - cy) / ry, (x - cx) / rx) * 180.0 / M_PI;
    return a < 0 ? a + 360.0 : a;
  };
  const double a1 = param(x1, y1), a2 = param(x2, y2);
  double sweep = a2 - a1;
  // Rays at 270 and 90 degrees give -180, which becomes 180; equal rays give the whole ellipse.
  if (sweep <= 0) sweep += 360.0;
  QPainterPath path;
  path.arcMoveTo(er, a1);
  path.arcTo(er, a1, sweep);
  const QRect box = Around(l, t, r, b, w);
  if (box.isEmpty()) return;
  ApplyCoverage(Coverage(path, box, false, CoveragePen(w, penStyle_)), box.topLeft(), false);
}

void Canvas::Polygon(const std::vector<QPoint>& pts) {
  if (pts.size() < 2) return;
  QPolygonF poly;
  for (const QPoint& p : pts) poly << QPointF(p);
  QPainterPath area;
  area.addPolygon(poly);
  area.closeSubpath();
  // Areas that a self-crossing outline encloses an even number of times stay unfilled.
  area.setFillRule(Qt::OddEvenFill);
  const int w = penStyle_ == PenStyle::Clear ? 0 : penWidth_;
  // The corners come in any int, so the box around them is widened in 64 bits (Around).
  int l = pts[0].x(), t = pts[0].y(), r = l, b = t;
  for (const QPoint& p : pts) {
    l = std::min(l, p.x());
    r = std::max(r, p.x());
    t = std::min(t, p.y());
    b = std::max(b, p.y());
  }
  const QRect box = Around(l, t, r, b, w + 1);
  if (!box.isEmpty() && brushStyle_ != BrushStyle::Clear)
    ApplyCoverage(Coverage(area, box, true, QPen()), box.topLeft(), true);
  // The outline comes after the fill, so the raster mode combines the pen with the brushed pixels.
  if (penStyle_ == PenStyle::Clear) return;
  if (penWidth_ <= 1) {
    MoveTo(pts[0].x(), pts[0].y());
    for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].x(), pts[i].y());
    // Back to the first corner: this draws the closing side and leaves pos_ there, as the wide
    // branch does by hand.
    LineTo(pts[0].x(), pts[0].y());
  } else {
    WidePath(pts, true);
    pos_ = pts[0];
  }
}
