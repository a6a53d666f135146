// The Qt half of the drawing list: the transform into integer items with bounds and hot spot,
// painting on canvases, the hit test and the pictures rendered from drawing lists.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/errors/Errors.h"
#include "core/prims/LogoListPrims.h"
#include "core/values/LogoWord.h"
#include "platform/Canvas.h"
#include "turtles/DrawingListPicture.h"
#include "turtles/TextLines.h"
#include "turtles/base/DrawingList.h"

namespace {

// The extremes of what the items paint, in 64 bits so far corners cannot wrap.
struct tExtent {
  // While this is false the four sides mean nothing; readers must test it first, as `finish` does.
  bool any = false;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  void Add(int64_t x, int64_t y) {
    // The first point sets all four sides. Starting from the zeros instead would stretch the box
    // to (0, 0) even for a drawing that lies far from it.
    if (!any) {
      left = right = x;
      top = bottom = y;
      any = true;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // Adds a box by its centre and half sizes, through its two opposite corners: (10, 10, 3, 2)
  // widens the extent to 7..13 by 8..12.
  void Add(int64_t x, int64_t y, int64_t rx, int64_t ry) {
    Add(x - rx, y - ry);
    Add(x + rx, y + ry);
  }
};

// A whole number of degrees that is a multiple of 90.
bool RightAngle(treal t) { return std::isfinite(t) && std::fmod(t, 90) == 0; }

// Counts whole quarter turns and tells whether the count is odd: 90 and -90 give true, 180 and 360
// give false. The caller asks only after RightAngle has accepted the angle.
bool OddQuarter(treal t) {
  const treal quarters = std::trunc(std::trunc(t) / 90);
  return std::isfinite(quarters) && std::fmod(quarters, 2) != 0;
}

}  // namespace

// =============================================================================================
// Transform.

void tDrawingList::Transform(RealPoint origin, RealPoint scale, treal angle) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The same origin, angle and scale give the same result, so the work is skipped. The key says
  // nothing about the compiled items, so whatever changes those must also clear transformValid_.
  if (transformValid_ && key_.origin == origin && key_.angle == angle && key_.scale == scale)
    return;
  key_ = {origin, angle, scale};
  transformValid_ = false;
  const treal sx = scale.x, sy = scale.y;
  const bool scaling = sx != 1 || sy != 1;
  treal sinA = 0, cosA = 1;
  if (angle != 0) SnappedSinCos(angle, sinA, cosA);
  // Scales first, then turns, then moves by the origin, and rounds once at the end so errors do
  // not add up. With scale (2, 1), sine 1, cosine 0 and origin (5, 5), the point (10, 0) becomes
  // (20, 0), then (0, 20), then (5, 25).
  auto place = [&](RealPoint p) -> tIntPoint {
    treal x = p.x, y = p.y;
    if (scaling) {
      x *= sx;
      y *= sy;
    }
    if (angle != 0) {
      // The turned x waits in its own variable because the next line still needs the old x.
      const treal turnedX = x * cosA - y * sinA;
      y = x * sinA + y * cosA;
      x = turnedX;
    }
    return {RoundHalfAwayInt(origin.x + x), RoundHalfAwayInt(origin.y + y)};
  };

  // The last transform's arrays are reused, so a shape turning on a page allocates nothing.
  tTransformedDrawing out = std::move(transformed_);
  // Each compiled item gets one output item at the same index. Assigning fresh items also clears
  // fields left over from the last transform, which a kind that doesn't set them would otherwise
  // carry along.
  out.items.assign(compiled_.items.size(), intDrawingItem());
  out.points.clear();
  out.texts = compiled_.texts;
  out.fonts = compiled_.fonts;
  tExtent extent;
  // How far paint may reach beyond a point. The value 1 is what the pen width case computes for a
  // pen of width 1, so it suits items that come before any width item.
  int64_t margin = 1;
  LogoFontRec labelFont = DefaultFontRec();
  // Labels are measured on one small bitmap per transform.
  std::unique_ptr<QImage> measureImage;
  // Declared after the image it draws on, so it is destroyed before that image.
  std::unique_ptr<Canvas> measure;

  // Places the record's points and drops neighbours that round to the same pixel, so item.count
  // can be smaller than r.count: (3, 4), (3, 4), (5, 4) keeps two points. Both the hit test and
  // the painter read the points through first and count.
  auto addPath = [&](intDrawingItem& item, const tRecord& r) {
    item.first = uint32_t(out.points.size());
    for (uint32_t i = 0; i < r.count; ++i) {
      const tIntPoint p = place(compiled_.points[r.first + i]);
      // The size test limits the comparison to this item's own points. Without it, a path starting
      // where the previous item ended would lose its first point.
      if (out.points.size() > item.first && out.points.back() == p) continue;
      out.points.push_back(p);
      extent.Add(p.x, p.y, margin, margin);
    }
    item.count = uint32_t(out.points.size() - item.first);
  };

  // Publishes the results and hands the arrays back to transformed_. It runs on success and on
  // failure alike, because the arrays were moved out at the start and would otherwise be lost.
  auto finish = [&] {
    empty_ = compiled_.items.empty();
    transformValid_ = true;
    if (!extent.any) {
      size_ = hotSpot_ = {};
      out.bounds = out.margin = {};
    } else {
      // The extremes are themselves painted pixels, so a side needs the extra 1: left -3 and right
      // 3 make a width of 7.
      size_ = {Clamp32(extent.right - extent.left + 1), Clamp32(extent.bottom - extent.top + 1)};
      // The origin's place inside the picture, measured from its top left corner: origin 0 with
      // left -3 gives 3.
      hotSpot_ = {RoundHalfAwayInt(origin.x - extent.left), RoundHalfAwayInt(origin.y - extent.top)};
      // The hit test's outer rectangle, 4 pixels wider on each side to match the largest value of
      // HitTolerance. Right and bottom are exclusive, hence 5: an extreme of 3 gives 8 here and 4
      // in the bounds.
      out.margin = {Clamp32(extent.left - 4), Clamp32(extent.top - 4), Clamp32(extent.right + 5),
                    Clamp32(extent.bottom + 5)};
      out.bounds = {Clamp32(extent.left), Clamp32(extent.top), Clamp32(extent.right + 1),
                    Clamp32(extent.bottom + 1)};
    }
    transformed_ = std::move(out);
  };

  try {
    for (size_t n = 0; n < compiled_.items.size(); ++n) {
      const tRecord& r = compiled_.items[n];
      intDrawingItem& item = out.items[n];
      item.kind = r.kind;
      switch (r.kind) {
        case dkEllipse:
        case dkFilledEllipse: {
          const tFigure& f = compiled_.figures[r.figure];
          int32_t k = RoundHalfAwayInt(sx * f.halfWidth), j = RoundHalfAwayInt(sy * f.halfHeight);
          const treal turn = f.heading + angle;
          // An ellipse item holds only a centre and two upright half sizes, so a tilted one is
          // replaced by the outline points its record carries. The test uses the rounded sizes:
          // 10.2 by 9.8 becomes 10 by 10, a circle, which needs no outline at any angle.
          if (k != j && !RightAngle(turn)) {
            item.kind = r.kind == dkFilledEllipse ? dkPolygon : dkPath;
            addPath(item, r);
            break;
          }
          // An odd number of quarter turns exchanges the half sizes: 40 by 10 turned by 90 becomes
          // 10 by 40, while 180 leaves it alone.
          if (k != j && OddQuarter(turn)) std::swap(k, j);
          const tIntPoint c = place({f.x, f.y});
          item.x = c.x;
          item.y = c.y;
          item.k = k;
          item.j = j;
          extent.Add(c.x, c.y, int64_t(k) + margin, int64_t(j) + margin);
          break;
        }
        case dkPolygon:
        case dkPath:
          addPath(item, r);
          break;
        case dkPenWidth: {
          int32_t w = r.value;
          // A pen has one width, so it follows the smaller factor: width 4 at scale (3, 0.5)
          // becomes 2. The next line keeps at least 1, also when the product rounds to zero or is
          // negative.
          if (scaling) w = RoundHalfAwayInt(w * std::min(sx, sy));
          w = std::max(w, 1);
          item.value = w;
          // Applies only to the items after this one, so the list must be walked in order. Width 4
          // gives a margin of 3.
          margin = w / 2 + 1;
          break;
        }
        case dkPenColour:
          item.value = r.value;
          break;
        case dkFill:
          item.value = r.value;
          item.fillStyle = r.style;
          break;
        case dkPenStyle:
          item.penStyle = r.style;
          break;
        case dkDot: {
          const tFigure& f = compiled_.figures[r.figure];
          const tIntPoint c = place({f.x, f.y});
          // For a dot, halfWidth is used as the whole diameter, since the painter and the hit test
          // both halve item.k. Only the horizontal scale counts, so a dot stays round.
          const int32_t e = RoundHalfAwayInt(f.halfWidth * sx);
          item.x = c.x;
          item.y = c.y;
          item.k = e;
          // Rounded up, so that an odd diameter is covered on its longer side: 5 gives 3.
          const int64_t half = (int64_t(e) + 1) / 2;
          extent.Add(c.x, c.y, half, half);
          break;
        }
        case dkFont:
          item.value = r.value;
          labelFont = compiled_.fonts[size_t(r.value)];
          break;
        case dkLabel:
        case dkLabel2: {
          const tFigure& f = compiled_.figures[r.figure];
          const tIntPoint anchor = place({f.x, f.y});
          // Both label kinds leave as dkLabel, the one kind that the painter and the hit test
          // handle.
          item.kind = dkLabel;
          item.x = anchor.x;
          item.y = anchor.y;
          item.value = r.value;
          // Rounded to a tenth of a degree, so 12.34 becomes 12.3. Measuring, painting and hit
          // testing all use this stored angle and therefore agree.
          item.angle = treal(RoundHalfAwayInt((f.heading + angle) * 10)) / 10;
          if (!measure) {
            measureImage = std::make_unique<QImage>(100, 100, QImage::Format_RGB32);
            measure = std::make_unique<Canvas>(*measureImage);
          }
          std::vector<tIntPoint> boxes;
          tIntPoint at = anchor;
          MeasureTextLines(*measure, at, labelFont, boxes, item.angle, compiled_.texts[size_t(r.value)]);
          // The boxes are stored as pairs of corners, top left then bottom right, and are not
          // turned. For a label, first and count therefore refer to box corners and not to an
          // outline.
          item.first = uint32_t(out.points.size());
          item.count = uint32_t(boxes.size());
          out.points.insert(out.points.end(), boxes.begin(), boxes.end());
          // The anchor counts even if the text yields no boxes.
          extent.Add(anchor.x, anchor.y);
          treal s = 0, c = 1;
          if (item.angle != 0) SnappedSinCos(item.angle, s, c);
          // Turns all four corners of each box about the anchor, since after a turn any of them
          // can be the outermost. With sine 1 and cosine 0, a corner 10 to the right of the anchor
          // lands 10 below it.
          for (size_t b = 0; b + 1 < boxes.size(); b += 2) {
            const int64_t xs[2] = {boxes[b].x, boxes[b + 1].x};
            const int64_t ys[2] = {boxes[b].y, boxes[b + 1].y};
            for (int64_t x : xs)
              for (int64_t y : ys) {
                const treal ox = treal(x - anchor.x), oy = treal(y - anchor.y);
                extent.Add(anchor.x + int64_t(RoundHalfAwayInt(ox * c - oy * s)),
                           anchor.y + int64_t(RoundHalfAwayInt(ox * s + oy * c)));
              }
          }
          break;
        }
        default:
          break;
      }
    }
  } catch (...) {
    // Items placed before the failure stay usable with matching bounds, and the error still
    // reaches the caller. The key now counts as valid, so a repeated call with the same values
    // returns at once.
    finish();
    throw;
  }
  finish();
}

// This and the getters below answer from the last Transform, not from the compiled list. Separate
// calls lock separately, so another thread may transform between them; CopyTransformed takes a
// consistent set under one lock.
bool tDrawingList::Empty() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return empty_;
}
tIntPoint tDrawingList::Size() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return size_;
}
tIntPoint tDrawingList::HotSpot() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return hotSpot_;
}
tIntRect tDrawingList::Bounds() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return transformed_.bounds;
}
tIntRect tDrawingList::MarginRect() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return transformed_.margin;
}
tTransformedDrawing tDrawingList::Transformed() {
  tTransformedDrawing copy;
  CopyTransformed(copy);
  return copy;
}

// Assigns into the caller's arrays so their memory can be reused, and lets painting and hit
// testing run after the lock is released. A field added to tTransformedDrawing must be added here
// too.
void tDrawingList::CopyTransformed(tTransformedDrawing& copy) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  copy.items = transformed_.items;
  copy.points = transformed_.points;
  copy.texts = transformed_.texts;
  copy.fonts = transformed_.fonts;
  copy.bounds = transformed_.bounds;
  copy.margin = transformed_.margin;
}

namespace {

// Each thread paints and hit-tests from a copy of its own, whose arrays stay allocated from one
// shape to the next.
tTransformedDrawing& ScratchCopy() {
  // The next paint or hit test on the same thread overwrites this copy, so a reference to it must
  // not be kept beyond the current call.
  thread_local tTransformedDrawing copy;
  return copy;
}

}  // namespace

tDrawingList* tDrawingList::CreateCompiled(tlogoobject* list, const LogoFontRec& font,
                                           const tDrawingPen* pen, RealPoint scale, treal angle,
                                           RealPoint origin) {
  // The caller owns the returned pointer. Until the release, the holder frees the drawing if
  // compiling or transforming throws.
  auto drawing = std::make_unique<tDrawingList>();
  drawing->Compile(list, pen, font);
  drawing->Transform(origin, scale, angle);
  return drawing.release();
}

// =============================================================================================
// Painting.

namespace {

// Paints transformed items moved by (-dx, -dy) on the image and, when given, black on the mask.
class tDrawingPainter {
 public:
  tDrawingPainter(Canvas& image, Canvas* mask, const tTransformedDrawing& drawing, int64_t dx,
                  int64_t dy)
      : image_(image), mask_(mask), drawing_(drawing), dx_(dx), dy_(dy) {}

  void Paint() {
    // Gives both canvases a known start, whatever was painted on them before.
    Each([](Canvas& c) {
      c.SetPenStyle(PenStyle::InsideFrame);
      c.SetPenMode(PenMode::CopyPen);
    });
    if (mask_) {
      // The mask's colours are set once here; colour items later change only the image, so the
      // mask stays black wherever something is drawn.
      mask_->SetPenColour(QRgb(0));
      mask_->SetBrushColour(QRgb(0));
    }
    // Order matters: pen, fill and font items change the state used by the shapes after them.
    for (const intDrawingItem& item : drawing_.items) Item(item);
    // Paths and outline ellipses leave the brush clear, so it is made solid again for whoever uses
    // the canvas next.
    Each([](Canvas& c) { c.SetBrushStyle(BrushStyle::Solid); });
  }

 private:
  template <typename F>
  void Each(F&& f) {
    f(image_);
    if (mask_) f(*mask_);
  }
  // Subtracts in 64 bits and then clamps, so a far coordinate stops at the limit instead of
  // wrapping to the other side.
  int X(int64_t x) const { return Clamp32(x - dx_); }
  int Y(int64_t y) const { return Clamp32(y - dy_); }
  // The item's points moved, in an array each thread keeps for its paints.
  const std::vector<QPoint>& Points(const intDrawingItem& item) const {
    // The returned reference holds only until the next call on this thread; each case draws with
    // it before another item is handled.
    thread_local std::vector<QPoint> pts;
    pts.clear();
    for (uint32_t i = 0; i < item.count; ++i) {
      const tIntPoint& p = drawing_.points[item.first + i];
      pts.emplace_back(X(p.x), Y(p.y));
    }
    return pts;
  }
  // Called before every filled shape, because outlines and dots in between replace the brush. The
  // mask takes the same style as the image.
  void FillBrush() {
    image_.SetBrush(LogoColour(fillColour_), fillStyle_);
    if (mask_) mask_->SetBrush(QRgb(0), fillStyle_);
  }
  void Box(const intDrawingItem& item, int64_t l, int64_t t, int64_t r, int64_t b) {
    Each([&](Canvas& c) { c.Ellipse(X(item.x + l), Y(item.y + t), X(item.x + r), Y(item.y + b)); });
  }

  void Item(const intDrawingItem& item) {
    switch (item.kind) {
      case dkPolygon: {
        FillBrush();
        const std::vector<QPoint>& pts = Points(item);
        Each([&](Canvas& c) { c.Polygon(pts); });
        break;
      }
      case dkPath: {
        const std::vector<QPoint>& pts = Points(item);
        Each([&](Canvas& c) {
          c.SetBrushStyle(BrushStyle::Clear);
          c.Polyline(pts);
        });
        break;
      }
      case dkPenColour:
        // Left off the mask on purpose, which must stay black.
        image_.SetPenColour(LogoColour(tColour(item.value)));
        break;
      case dkFill:
        // Only remembered here; FillBrush applies it when a filled shape comes.
        fillColour_ = tColour(item.value);
        fillStyle_ = BrushStyleFromPattern(item.fillStyle);
        break;
      case dkPenWidth:
        // Goes to the mask as well, so that it covers the same pixels as the image.
        Each([&](Canvas& c) { c.SetPenWidth(item.value); });
        break;
      case dkPenStyle:
        Each([&](Canvas& c) { c.SetPenStyle(PenStyleFromPattern(item.penStyle)); });
        break;
      case dkEllipse:
        Each([](Canvas& c) { c.SetBrushStyle(BrushStyle::Clear); });
        Box(item, -int64_t(item.k), -int64_t(item.j), item.k, item.j);
        break;
      case dkFilledEllipse:
        FillBrush();
        Box(item, -int64_t(item.k), -int64_t(item.j), item.k, item.j);
        break;
      case dkDot:
        Dot(item);
        break;
      case dkFont:
        labelFont_ = drawing_.fonts[size_t(item.value)];
        break;
      case dkLabel: {
        const std::string& text = drawing_.texts[size_t(item.value)];
        tIntPoint at{X(item.x), Y(item.y)};
        DrawTextLines(image_, at, labelFont_, item.angle, fillColour_,
                      RgbToLogoColour(image_.PenColour()), text);
        if (mask_) {
          // Set again so the mask's text starts at the same point, whatever the first call did
          // with `at`.
          at = {X(item.x), Y(item.y)};
          DrawTextLines(*mask_, at, labelFont_, item.angle, 0, 0, text);
        }
        break;
      }
      default:
        break;
    }
  }

  // A dot of one pixel is a line of one pixel; larger ones are discs in the pen colour.
  void Dot(const intDrawingItem& item) {
    const int64_t e = item.k;
    Each([&](Canvas& c) {
      // The pen's style and width are put back after the dot, for the lines that follow. The brush
      // is not, since each shape sets its own before drawing.
      const PenStyle style = c.GetPenStyle();
      const int width = c.PenWidth();
      c.SetPenStyle(PenStyle::InsideFrame);
      c.SetPenWidth(1);
      if (e == 1) {
        c.Line(X(item.x), Y(item.y), X(int64_t(item.x) + 1), Y(item.y));
      } else {
        // The half is rounded down on the left and the rest goes to the right, so the full
        // diameter is kept: 5 runs from -2 to +3.
        const int64_t h = e / 2;
        c.SetBrush(c.PenColour(), BrushStyle::Solid);
        c.Ellipse(X(item.x - h), Y(item.y - h), X(item.x + e - h), Y(item.y + e - h));
      }
      c.SetPenStyle(style);
      c.SetPenWidth(width);
    });
  }

  Canvas& image_;
  Canvas* mask_;
  const tTransformedDrawing& drawing_;
  const int64_t dx_, dy_;
  tColour fillColour_ = 0xFFFFFF;
  BrushStyle fillStyle_ = BrushStyle::Solid;
  LogoFontRec labelFont_ = DefaultFontRec();
};

}  // namespace

void tDrawingList::PaintClipped(Canvas& canvas, const tIntRect& rect) {
  tTransformedDrawing& drawing = ScratchCopy();
  CopyTransformed(drawing);
  // The shift that puts the bounds' top left corner on the rectangle's: bounds.left -3 and
  // rect.left 10 give dx -13, and X(-3) is 10. Only the rectangle's left and top are used; the
  // drawing is not stretched to fit.
  const int64_t dx = int64_t(drawing.bounds.left) - rect.left;
  const int64_t dy = int64_t(drawing.bounds.top) - rect.top;
  const QRect before = canvas.ClipRect();
  const int64_t width = int64_t(drawing.bounds.right) - drawing.bounds.left;
  const int64_t height = int64_t(drawing.bounds.bottom) - drawing.bounds.top;
  // QRect's corner points are inclusive, hence the -1.
  const QRect placed(QPoint(rect.left, rect.top),
                     QPoint(Clamp32(rect.left + width - 1), Clamp32(rect.top + height - 1)));
  // Intersecting with the earlier clip keeps the paint inside the area the caller had already
  // allowed.
  canvas.SetClipRect(placed.intersected(before));
  tDrawingPainter(canvas, nullptr, drawing, dx, dy).Paint();
  canvas.SetClipRect(before);
}

// Sets no clip of its own. The mask should be white beforehand, because only black is painted on
// it.
void tDrawingList::PaintWithMask(Canvas& image, Canvas& mask, const tIntRect& rect) {
  tTransformedDrawing& drawing = ScratchCopy();
  CopyTransformed(drawing);
  const int64_t dx = int64_t(drawing.bounds.left) - rect.left;
  const int64_t dy = int64_t(drawing.bounds.top) - rect.top;
  tDrawingPainter(image, &mask, drawing, dx, dy).Paint();
}

// =============================================================================================
// Hit test.

namespace {

// Small things are easier to hit: a size up to 3 gets 4 pixels of tolerance, anything larger gets
// 1.
int32_t HitTolerance(int64_t n) { return n > 3 ? 1 : 4; }

treal Distance(treal x1, treal y1, treal x2, treal y2) { return std::hypot(x2 - x1, y2 - y1); }

// Within tolerance t plus half the pen of the segment (of length l > 0).
bool NearSegment(treal px, treal py, const tIntPoint& a, const tIntPoint& b, treal l, treal t,
                 int32_t w) {
  const treal reach = t + treal(w) / 2;
  const treal x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  // The distance from the endless line through a and b, as a cross product divided by the length.
  // For (0, 0) to (10, 0) and the point (5, 3) it is 30 / 10 = 3.
  const treal across = std::fabs((px - x1) * (y1 - y2) - (py - y1) * (x1 - x2)) / l;
  if (across > reach) return false;
  // Limits the hit to the segment's ends. On the line, d pixels past an end, the two distances
  // exceed the length by 2d, so the point may lie up to `reach` beyond.
  return Distance(px, py, x1, y1) + Distance(px, py, x2, y2) - l <= 2 * reach;
}

bool HitsPath(const tTransformedDrawing& d, const intDrawingItem& item, tIntPoint p, int32_t w) {
  for (uint32_t i = 1; i < item.count; ++i) {
    const tIntPoint& a = d.points[item.first + i - 1];
    const tIntPoint& b = d.points[item.first + i];
    const treal l = Distance(a.x, a.y, b.x, b.y);
    // The length test prevents a division by zero in NearSegment.
    if (l > 0 && NearSegment(p.x, p.y, a, b, l, HitTolerance(w), w)) return true;
  }
  return false;
}

bool HitsPolygon(const tTransformedDrawing& d, const intDrawingItem& item, tIntPoint p,
                 int32_t w) {
  // Edges run only between stored neighbours, so the closing edge counts only when the points end
  // where they began.
  for (uint32_t i = 1; i < item.count; ++i) {
    const tIntPoint& a = d.points[item.first + i - 1];
    const tIntPoint& b = d.points[item.first + i];
    const treal l = Distance(a.x, a.y, b.x, b.y);
    // The tolerance depends on edge length plus pen: with pen 1, an edge of length 2 gets 4 pixels
    // and one of length 10 gets 1.
    if (l > 0 && NearSegment(p.x, p.y, a, b, l, HitTolerance(int64_t(l) + w - 1), w)) return true;
  }
  // Crossings of a ray to the left; a vertex on the ray counts once where the edges go on
  // in the same direction.
  const int64_t px = p.x, py = p.y;
  int64_t crossings = 0, lastDirection = 0;
  for (uint32_t i = 1; i < item.count; ++i) {
    const int64_t x1 = d.points[item.first + i - 1].x, y1 = d.points[item.first + i - 1].y;
    const int64_t x2 = d.points[item.first + i].x, y2 = d.points[item.first + i].y;
    const int64_t dy = y1 - y2, dx = x1 - x2;
    // The ray runs to the left, so an end that lies on it but right of the point cannot count.
    if ((py == y1 && px < x1) || (py == y2 && px < x2)) continue;
    if (py == y2) {
      // An edge ending on the ray counts and leaves its direction for the next edge. A level edge
      // does neither, so the direction from before it is kept.
      if (dy != 0) {
        ++crossings;
        lastDirection = dy;
      }
    } else if (py != y1) {
      if (dy != 0 && (py > y1) != (py > y2)) {
        // Where the edge meets the ray's height. For (0, 0) to (10, 10) and the point (8, 4), xi
        // is 4; 8 lies to its right, so the edge counts. The equality below admits vertical edges,
        // which have no room between x1 and x2.
        const treal xi = treal(x1) + treal(py - y1) * treal(dx) / treal(dy);
        const bool between = (xi > x1 && xi < x2) || (xi < x1 && xi > x2);
        if (px > xi && (treal(x1) == xi || between)) ++crossings;
      }
    } else if (i > 1 && (lastDirection >= 0) != (dy >= 0)) {
      ++crossings;
    }
  }
  return crossings % 2 == 1;
}

bool HitsEllipse(const intDrawingItem& item, tIntPoint p) {
  const treal k = item.k, j = item.j;
  treal f1x = item.x, f1y = item.y, f2x = item.x, f2y = item.y, major;
  if (j < k) {
    // Finds the foci, from which the distances to any point on the ellipse add up to the longer
    // axis. Half sizes 5 and 4 put them 3 from the centre, with a sum of 10.
    const treal c = std::sqrt(k * k - j * j);
    f1x -= c;
    f2x += c;
    major = 2 * k;
  } else {
    const treal c = std::sqrt(j * j - k * k);
    f1y -= c;
    f2y += c;
    major = 2 * j;
  }
  const treal s = Distance(p.x, p.y, f1x, f1y) + Distance(p.x, p.y, f2x, f2y) - major;
  // An outline is hit from both sides, and the pen width is not considered. The limit applies to
  // the sum of two distances: with half sizes 5 and 4, (7, 0) gives 4 + 10 - 10 = 4 and just hits.
  if (item.kind == dkEllipse) return std::fabs(s) <= 4;
  // Inside a filled ellipse the sum is below the axis, so s is negative and hits.
  return s <= HitTolerance(int64_t(major));
}

bool HitsLabel(const tTransformedDrawing& d, const intDrawingItem& item, tIntPoint p) {
  treal s = 0, c = 1;
  if (item.angle != 0) SnappedSinCos(item.angle, s, c);
  const treal ox = treal(int64_t(p.x) - item.x), oy = treal(int64_t(p.y) - item.y);
  // Turns the point back about the label's anchor, the reverse of the turn in Transform, so it can
  // be compared with the upright boxes.
  const int64_t x = int64_t(item.x) + RoundHalfAwayInt(c * ox + s * oy);
  const int64_t y = int64_t(item.y) + RoundHalfAwayInt(c * oy - s * ox);
  for (uint32_t b = 0; b + 1 < item.count; b += 2) {
    const tIntPoint& tl = d.points[item.first + b];
    const tIntPoint& br = d.points[item.first + b + 1];
    if (x >= tl.x && x < br.x && y >= tl.y && y < br.y) return true;
  }
  return false;
}

}  // namespace

bool tDrawingList::HitTest(tIntPoint point) {
  tTransformedDrawing& d = ScratchCopy();
  CopyTransformed(d);
  // A cheap refusal before any item is examined.
  if (point.x < d.margin.left || point.x >= d.margin.right || point.y < d.margin.top ||
      point.y >= d.margin.bottom)
    return false;
  // Matches the pen in force before the first width item; later ones replace it, so the items must
  // be walked in list order.
  int32_t w = 1;
  for (const intDrawingItem& item : d.items) {
    bool hit = false;
    switch (item.kind) {
      case dkPenWidth:
        w = item.value;
        break;
      case dkPath:
        hit = HitsPath(d, item, point, w);
        break;
      case dkPolygon:
        hit = HitsPolygon(d, item, point, w);
        break;
      case dkEllipse:
      case dkFilledEllipse:
        hit = HitsEllipse(item, point);
        break;
      case dkDot: {
        const treal e = item.k;
        // Within the radius plus a tolerance taken from the diameter: 10 gives 5 + 1 = 6 pixels
        // from the centre.
        hit = Distance(point.x, point.y, item.x, item.y) <= HitTolerance(item.k) + e / 2;
        break;
      }
      case dkLabel:
        hit = HitsLabel(d, item, point);
        break;
      default:
        break;
    }
    if (hit) return true;
  }
  return false;
}

// =============================================================================================
// Pictures.

bool RenderDrawing(tlogoobject* value, bool evaluate, bool crop, tRenderedDrawing& out) {
  tLogoList* list = tLogoList::Cast(value);
  if (!list) RaiseValue(erExpectList, value);
  // Holds the evaluated list until the function returns, because `drawing` only borrows it.
  tRefHolder evaluated(evaluate ? EvaluateTemplate(list) : nullptr);
  tlogoobject* drawing = evaluate ? evaluated.get() : value;
  std::unique_ptr<tDrawingList> compiled(tDrawingList::CreateCompiled(
      drawing, DefaultFontRec(), nullptr, {1, 1}, 0, {0, 0}));
  // Returns before `out` is touched, so the caller's old pictures remain.
  if (compiled->Empty()) return false;
  const tIntPoint size = compiled->Size();
  // Cropping removes one pixel on every side: 7 by 7 becomes 5 by 5. The maximum with 0 below
  // keeps a tiny drawing from getting a negative size.
  const int32_t shrink = crop ? 2 : 0;
  const int64_t width = std::max<int64_t>(0, int64_t(size.x) - shrink);
  const int64_t height = std::max<int64_t>(0, int64_t(size.y) - shrink);
  // Tested before the images are made, so an oversized drawing costs no pixel memory.
  if (width > kMaxDrawingPictureSide || height > kMaxDrawingPictureSide ||
      width * height > kMaxDrawingPictureArea)
    throw eLogoException::CreateValueNumbers(erMinMax, NewLogoInt(Clamp32(std::max(width, height))),
                                             0, kMaxDrawingPictureSide);
  out.image = QImage(int(width), int(height), QImage::Format_RGB32);
  out.image.fill(Qt::black);
  out.mask = QImage(int(width), int(height), QImage::Format_RGB32);
  // White marks untouched pixels; PaintWithMask blackens those that the drawing covers.
  out.mask.fill(Qt::white);
  out.hotSpot = compiled->HotSpot();
  Canvas image(out.image), mask(out.mask);
  // Starting at -1 pushes the outermost row and column off the picture, matching the two pixels
  // taken from each side length.
  const int32_t corner = crop ? -1 : 0;
  compiled->PaintWithMask(image, mask, {corner, corner, 0, 0});
  return true;
}
