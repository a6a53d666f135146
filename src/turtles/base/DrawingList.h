// A drawing list: a Logo list of drawing commands (pen and fill settings, moves, turns,
// polygons, splines, circles, ellipses, dots and labels) compiled once into items in real
// coordinates, then scaled, turned and moved into integer items with bounds and a hot spot,
// which are painted and hit-tested. Turtles draw such lists, vector shapes are made of them,
// pictures are rendered from them, and topoints, tovectors and glide read their points.
//
// Drawing coordinates grow downwards; headings are degrees, 0 up, clockwise. Compiling is plain
// C++ (this half of the unit is all logo-run needs); transforming, painting, hit tests and
// pictures are the Qt half (DrawingListPaint.cpp), since labels need fonts and painting a canvas.
//
// Threads: Compile runs on a Logo process under the interpreter lock and takes the list's lock
// only to put its result in; Transform holds the lock throughout; painting and hit tests copy
// the transformed items under the lock and work on the copy, so a Logo process may transform
// while the GUI thread paints. Clear and the destructor release the source list: call them
// where Logo values may be touched (under the interpreter lock).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/prims/LogoListPrims.h"
#include "core/support/IntGeometry.h"
#include "world/prims/LogoFont.h"

class Canvas;
class tlogoobject;

using points_array = std::vector<RealPoint>;
using intpoints_array = std::vector<tIntPoint>;

// Item kinds.
enum tDrawingKind : uint8_t {
  dkPolygon = 2,  // closed, filled with the current fill; the first point repeated at the end
  dkPath = 3,     // open polyline
  dkPenColour = 4,
  dkFill = 5,
  dkPenWidth = 7,
  dkPenStyle = 8,
  dkEllipse = 10,  // outline; its points approximate it
  dkFilledEllipse = 12,
  dkDot = 13,
  dkFont = 20,
  dkLabel = 21,
  dkLabel2 = 22,  // written by "label2"; a label like 21 after compiling
};

// The compiler's limits: a path keeps at most kMaxPathPoints points; a compilation that
// passes through lists more than kMaxDrawingWork times, or makes more than kMaxDrawingWork
// items and points together, stops with erNumTooBig (43), so a list of nested repeats cannot
// hang the program or exhaust its memory.
constexpr int32_t kMaxPathPoints = 9999;
constexpr int64_t kMaxDrawingWork = 1000000;
constexpr int32_t kMaxDrawingRepeat = 10000;

// The pen and brush whose settings start a compilation (a turtle's); styles are pen patterns
// 0..6 and fill patterns 0..7 as Logo numbers them.
struct tDrawingPen {
  tColour colour = 0;
  int32_t width = 1;
  uint8_t style = 0;  // inside-frame solid
  tColour fillColour = 0;
  uint8_t fillStyle = 0;  // solid
};

// A copy of one compiled item (GetItem); which fields count depends on the kind.
struct DrawingItem {
  points_array points;  // 2, 3, 10, 12
  std::string text;     // 21, 22
  uint8_t kind = 0;
  tColour colour = 0;      // 4, 5
  uint8_t fillStyle = 0;   // 5
  int32_t width = 0;       // 7
  uint8_t penStyle = 0;    // 8
  treal x = 0, y = 0;      // centre (10, 12, 13), anchor (21, 22)
  treal halfWidth = 0;     // 10, 12
  treal halfHeight = 0;    // 10, 12
  treal diameter = 0;      // 13
  treal heading = 0;       // 10, 12, 21, 22
  LogoFontRec font;        // 20
};

// One transformed item; its points (paths, or the unturned line boxes of a label: top-left
// and bottom-right corner per line) are a run of the transformed point store.
struct intDrawingItem {
  uint8_t kind = 0;
  uint8_t penStyle = 0;   // 8
  uint8_t fillStyle = 0;  // 5
  int32_t value = 0;      // colour (4, 5), width (7, at least 1), font (20) or text (21) index
  uint32_t first = 0, count = 0;
  int32_t x = 0, y = 0;  // centre (10, 12, 13), anchor (21)
  int32_t k = 0, j = 0;  // half width and height (10, 12); diameter in k (13)
  treal angle = 0;       // 21: a multiple of 0.1 degree
};

// What painting and hit tests work on: a copy taken under the list's lock.
struct tTransformedDrawing {
  std::vector<intDrawingItem> items;
  intpoints_array points;
  std::vector<std::string> texts;
  std::vector<LogoFontRec> fonts;
  tIntRect bounds;  // left, top, right + 1, bottom + 1
  tIntRect margin;  // bounds widened by 4 to the left and top, 5 to the right and bottom
};

class tDrawingList {
 public:
  tDrawingList();
  ~tDrawingList();
  tDrawingList(const tDrawingList&) = delete;
  tDrawingList& operator=(const tDrawingList&) = delete;

  // A new list, compiled and transformed (erExpectList and the compiler's errors pass on).
  static tDrawingList* CreateCompiled(tlogoobject* list, const LogoFontRec& font,
                                      const tDrawingPen* pen, RealPoint scale, treal angle,
                                      RealPoint origin);

  // Compiles the list into the items, starting from the pen (nil: black, width 1, solid) and
  // the font; the caller holds the list meanwhile. erExpectList (6) for another value. On an
  // error the items, the source and the transform stay as they were.
  void Compile(tlogoobject* list, const tDrawingPen* pen, const LogoFontRec& font);
  // A copy of item i; past the end item 0; erInternDrawingIndex (69) when there are none.
  DrawingItem GetItem(int32_t i);
  int32_t Count();
  // Frees the items and releases the source.
  void Clear();
  tlogoobject* GetSource() const { return source_; }
  void Lock() { lock_.lock(); }
  void Unlock() { lock_.unlock(); }

  // Scales, turns (degrees, clockwise) and moves the items into integer items; nothing is done
  // while the key (origin, angle, scale) stays what it was and the items have not changed.
  void Transform(RealPoint origin, RealPoint scale, treal angle);
  // After Transform.
  bool Empty();
  tIntPoint Size();
  tIntPoint HotSpot();  // the origin relative to the bounds' top-left corner
  tIntRect Bounds();
  tIntRect MarginRect();
  tTransformedDrawing Transformed();
  // The same into the given arrays, which keep their room.
  void CopyTransformed(tTransformedDrawing& copy);

  // Paints so that the bounds' top-left corner lands on the rectangle's, clipped to the
  // bounds placed there (the canvas's own clip is kept as well and restored afterwards).
  void PaintClipped(Canvas& canvas, const tIntRect& rect);
  // As PaintClipped without the clip, each item also painted black on the mask.
  void PaintWithMask(Canvas& image, Canvas& mask, const tIntRect& rect);
  // Whether the point (page pixels, as the transform's output) hits what is drawn.
  bool HitTest(tIntPoint point);

 private:
  friend class tDrawingCompiler;
  friend class tDrawingTransformer;

  // A compact record per item: a run of the point store and, for figures and labels, an index
  // into the figure store; a nested list of dots or paths costs no allocation per item.
  struct tRecord {
    uint8_t kind = 0;
    uint8_t style = 0;   // fill style (5), pen style (8)
    int32_t value = 0;   // colour (4, 5), width (7), font (20) or text (21, 22) index
    uint32_t first = 0, count = 0;
    uint32_t figure = 0;
  };
  struct tFigure {
    treal x = 0, y = 0;
    treal halfWidth = 0, halfHeight = 0;  // the diameter of a dot in halfWidth
    treal heading = 0;
  };
  struct tCompiled {
    std::vector<tRecord> items;
    points_array points;
    std::vector<tFigure> figures;
    std::vector<std::string> texts;
    std::vector<LogoFontRec> fonts;
  };
  struct tKey {
    RealPoint origin;
    treal angle = 0;
    RealPoint scale{1, 1};
  };

  std::recursive_mutex lock_;
  tCompiled compiled_;
  tTransformedDrawing transformed_;
  tlogoobject* source_ = nullptr;  // one reference
  tKey key_;
  bool empty_ = true;
  tIntPoint size_;
  tIntPoint hotSpot_;
  bool transformValid_ = true;
};

// Compiles a drawing list as topoints, tovectors and glide read it: its lines and polygons in
// order, full ellipses as their outlines (kind 10 as 3, 12 as 2). Errors without a command of
// the list name the primitive.
void CompileDrawingStrokes(tlogoobject* drawing, tNameCode primitive,
                           std::vector<tDrawingStroke>& strokes);
