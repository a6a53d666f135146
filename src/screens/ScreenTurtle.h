// What a drawing screen offers the turtles that draw on it: one line segment drawn inside a
// range with its style (wrap, window, fence, bounce), clipped drawing steps for dots, labels,
// circles, drawing lists and stamps, and the readers of position and heading inputs (numbers
// or the word for "any").
//
// Positions are real bitmap pixels (x right, y down, the screen's origin applied) in 80-bit
// reals; only the drawing rounds them. Everything runs on the drawing turtle's process, which
// holds the interpreter lock; the background is touched only under the canvas lock.
#pragma once
#include <cstdint>
#include <optional>

#include "core/prims/LogoListPrims.h"
#include "core/support/IntGeometry.h"
#include "platform/Canvas.h"
#include "screens/Screen.h"

class tlogoobject;

enum tRangeStyle : uint8_t { kRangeWrap = 0, kRangeWindow = 1, kRangeFence = 2, kRangeBounce = 3 };

// A wrapped or bounced line draws at most this many pieces; the rest of a longer one is
// computed (the same end, the same last direction) without drawing.
constexpr int32_t kMaxLinePieces = 10000;

struct tWrappedLine {
  RealPoint end;       // with the style's changes applied
  tIntPoint rounded;   // end rounded half away from zero (saturated)
  RealPoint turn;      // bounce: the last turning point; else the end
};

// The segment S to E with the style inside the range (nil: the screen's own). Without a pen
// nothing is drawn and the end is computed the same way. Wrap on a range under 2 pixels wide
// or high, and bounce on one without width or height, end as fence does. A coordinate that is
// not finite raises erMinMax (26).
tWrappedLine DrawWrappedLine(tgrScreen& screen, RealPoint s, RealPoint e, const tTurtlePen* pen,
                             uint8_t style, const TurtleRange* range);
void SetDrawingPen(tgrScreen& screen, const tTurtlePen& pen);

// The clip rectangle of a range: its edges rounded, right and bottom exclusive.
tIntRect RangeClipRect(const TurtleRange& range);

// One clipped drawing step: the canvas locked, the whole-window invalidation suppressed and,
// with a range, the canvas clipped to it; on every exit the rectangle given by Changed (right
// and bottom exclusive) is invalidated exactly, then the rest is undone.
class tClippedDraw {
 public:
  tClippedDraw(tgrScreen& screen, const TurtleRange* range);
  ~tClippedDraw();
  tClippedDraw(const tClippedDraw&) = delete;
  tClippedDraw& operator=(const tClippedDraw&) = delete;

  Canvas& canvas() { return *canvas_; }
  tgrScreen& screen() { return screen_; }
  void Changed(const tIntRect& r) { changed_ = r; }
  // Widened by pen width div 2 + 3 as the screen's own drawing steps are.
  void ChangedInflated(const tIntRect& r, int32_t penWidth);

 private:
  tgrScreen& screen_;
  bool wasSuppressed_;
  std::optional<Canvas> canvas_;
  std::optional<tIntRect> changed_;
  int32_t inflate_ = -1;
};

// Exactly the rectangle (right and bottom exclusive), clamped so nothing overflows.
QRect ExactRect(const tIntRect& r);

// --- position and heading inputs ---

// The word for "any" (both random) or [x y] of numbers or "any" words; other forms raise
// erExpectList2 (13). With convert the numbers are Logo coordinates, else bitmap pixels.
// Random coordinates keep the margins of the "anypos" setting (10 pixels by default).
RealPoint AnyPos(tlogoobject* v, tgrScreen& screen, bool convert);
treal AnyX(tlogoobject* v, tgrScreen& screen);
treal AnyY(tlogoobject* v, tgrScreen& screen);
// nil: 0; "any": the "anyangle" setting's random heading (0..359); else the number.
treal AnyHeading(tlogoobject* v);
// "any", or [position heading]: erExpectList (6), erBadStructure (10) for other than two items;
// the heading normalised into [0, 360).
void PosAndHeading(tlogoobject* v, tgrScreen& screen, RealPoint& pos, treal& heading);
// h into [0, 360); a value that is not finite gives 0.
treal NormalHeading(treal h);
