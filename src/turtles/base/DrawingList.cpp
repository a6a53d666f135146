// The drawing list's data and its compiler: one pass over the Logo list with a work stack of
// its own (sub-lists nest without recursion), emitting items as the settings they need and
// the strokes between them come.
#include "turtles/base/DrawingList.h"

#include <algorithm>
#include <cmath>

#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "world/prims/Environment.h"

namespace {

// Command codes of the drawing-command table.
enum tDrawingCommand : int32_t {
  dcPenUp = 0,
  dcPenDown = 1,
  dcPolygon = 2,
  dcPenColour = 4,
  dcFillColour = 5,
  dcFillPattern = 6,
  dcPenWidth = 7,
  dcPenPattern = 8,
  dcCircle = 9,
  dcEllipse = 10,
  dcFilledCircle = 11,
  dcFilledEllipse = 12,
  dcDot = 13,
  dcPoint = 14,
  dcSetPos = 15,
  dcSetHeading = 16,
  dcOutline = 17,
  dcSpline = 18,
  dcVectors = 19,
  dcFont = 20,
  dcLabel = 21,
  dcLabel2 = 22,
  dcForward = 23,
  dcBack = 24,
  dcRight = 25,
  dcLeft = 26,
  dcRepeat = 27,
};
// Walk compares codes with this and with dcForward, so the order of the codes matters: forward,
// back, right, left and repeat must stay above it.
constexpr int32_t kLastNumberModeCommand = dcLabel2;
// Markers share the field of the repeat counts; they are negative because Repeat enters a list
// only with a count of at least 1.
constexpr int64_t kPolygonMarker = -1;
constexpr int64_t kSplineMarker = -2;

treal Abs(treal v) { return v < 0 ? -v : v; }

}  // namespace

// One compilation: the state of the pen walking through the list and the items it emits.
class tDrawingCompiler {
 public:
  // Without a pen the defaults of the fields stand: colours 0, width 1, styles 0. They are still
  // emitted, as the pending flags start true.
  tDrawingCompiler(const tDrawingPen* pen, const LogoFontRec& font) : font_(font) {
    if (pen) {
      penColour_ = pen->colour;
      penWidth_ = pen->width;
      penStyle_ = pen->style;
      fillColour_ = pen->fillColour;
      fillStyle_ = pen->fillStyle;
    }
    // One place more than AddPoint fills, for the point that closes a full polygon.
    path_.reserve(kMaxPathPoints + 1);
  }

  void Run(tLogoList* list) {
    try {
      Walk(list);
      Flush();
    } catch (eLogoException& e) {
      // command_ is 0 while a number or a wrong element is read, and then the error keeps its own
      // word.
      if (command_) e.SetErrorWord(command_);
      throw;
    }
  }

  tDrawingList::tCompiled out;

 private:
  enum tMode { cmNeither, cmTurtle, cmNumber };
  // A list being read: where to go on after it, how often to read it again (or the mode it
  // ends), and its start.
  struct tFrame {
    tLogoList* continuation;
    // Passes left including the current one, or kPolygonMarker or kSplineMarker for a list read
    // once.
    int64_t count;
    tLogoList* start;
  };

  void Walk(tLogoList* list) {
    cursor_ = list;
    // An exhausted cursor is not yet the end: while frames are left, EndOfList repeats the list or
    // goes back to the one around it.
    while (!stack_.empty() || More()) {
      command_ = 0;
      if (!More()) {
        EndOfList();
        continue;
      }
      tlogoobject* element = Next();
      if (!element->IsWord()) RaiseValue(erExpectWord, element);
      if (element->IsNumber()) {
        // The first number in command place or turtle command fixes the mode for the whole
        // drawing, sub-lists included; the two cannot be mixed.
        if (mode_ == cmTurtle) RaiseValue(erDrawingMissingComm, element);
        mode_ = cmNumber;
        Number(element);
        continue;
      }
      const tNameCode name = element->NameCode();
      int32_t code = DrawingCommandCode(name);
      // Gives a turtle command in number mode the same error as an unknown word.
      if (mode_ == cmNumber && code > kLastNumberModeCommand) code = -1;
      if (code < 0) throw eLogoException::CreateValueText(erDrawingComm, element->AsText());
      command_ = name;
      // Set before the command runs, so the list of a repeat is already read in turtle mode.
      if (code >= dcForward) mode_ = cmTurtle;
      Command(code);
    }
  }

  bool More() const { return cursor_ && cursor_->first; }
  tlogoobject* Next() {
    tlogoobject* v = cursor_->first;
    cursor_ = cursor_->rest;
    return v;
  }
  // The command's input; the error when the command ends its list.
  tlogoobject* Input(errorConst missing) {
    // Only the current list is searched: in [repeat 2 [forward] 10] the 10 does not serve as
    // forward's input.
    if (!More()) RaiseCode(missing);
    return Next();
  }
  static tLogoList* ListInput(tlogoobject* v) {
    tLogoList* list = tLogoList::Cast(v);
    if (!list) RaiseValue(erExpectList, v);
    return list;
  }

  // The cursor must already stand behind the list, as it becomes the place where reading goes on
  // afterwards.
  void Enter(tLogoList* list, int64_t count) {
    stack_.push_back({cursor_, count, list});
    cursor_ = list;
    CountPass();
  }
  // Called at the end of a sub-list. With a count of 2 the first call lowers it to 1 and starts
  // the list again; the second removes the frame and goes on behind the list.
  void EndOfList() {
    tFrame& frame = stack_.back();
    if (frame.count >= 2) {
      --frame.count;
      cursor_ = frame.start;
      CountPass();
      return;
    }
    // Copied out because pop_back ends the life of the frame that the reference names.
    const int64_t marker = frame.count;
    cursor_ = frame.continuation;
    stack_.pop_back();
    if (marker == kPolygonMarker) {
      // Flushed while polygon_ is still set, or the figure would come out as an open path. The
      // flag is cleared here too, as Flush leaves it alone when the path is empty.
      Flush();
      polygon_ = false;
    } else if (marker == kSplineMarker) {
      Flush();
      spline_ = false;
    }
  }
  // Bounds the reading itself, since repeats of an empty list emit nothing that Emit could count.
  // Three nested repeats of 2 count 2 + 4 + 8 = 14 passes.
  void CountPass() {
    if (++passes_ > kMaxDrawingWork) RaiseTooMuch();
  }
  [[noreturn]] static void RaiseTooMuch() {
    throw eLogoException::CreateValue(erNumTooBig, NewLogoInt(int32_t(kMaxDrawingWork)));
  }

  void Repeat(int64_t count, tLogoList* list) {
    // Larger counts are cut to the limit without an error; 0 or less skips the list, which the
    // caller has already taken.
    count = std::min<int64_t>(count, kMaxDrawingRepeat);
    if (count >= 1) Enter(list, count);
  }

  // A number in number mode: a repeat count before a list, else a move, and a turn when a
  // number follows.
  void Number(tlogoobject* number) {
    // Only looked at, not taken: a word here is the next command and stays for Walk. [10 90 20]
    // moves 10, turns 90 and moves 20.
    tlogoobject* after = More() ? cursor_->first : nullptr;
    if (after && after->IsList()) {
      Next();
      Repeat(number->AsInteger(), static_cast<tLogoList*>(after));
      return;
    }
    Forward(number->AsReal());
    if (!after) return;
    if (after->IsNumber()) {
      Next();
      heading_ += after->AsReal();
    } else if (!after->IsWord()) {
      RaiseValue(erExpectNumber, after);
    }
  }

  void Command(int32_t code) {
    switch (code) {
      case dcPenUp:
        PenUp();
        break;
      case dcPenDown:
        PenDown();
        break;
      case dcPolygon:
      case dcSpline: {
        tLogoList* list = ListInput(Input(erDrawingMissingList));
        bool& mode = code == dcPolygon ? polygon_ : spline_;
        // A polygon inside a polygon, or a spline inside a spline, is read as a plain list, so
        // only the outer one ends the mode.
        int64_t marker = 1;
        if (!mode) {
          // Emits the strokes so far under the old mode. It comes before the flag is set because
          // Flush also clears polygon_.
          Flush();
          marker = code == dcPolygon ? kPolygonMarker : kSplineMarker;
          mode = true;
        }
        Enter(list, marker);
        break;
      }
      case dcPenColour:
        // The pen colour sets the fill colour as well, so a different fill colour has to follow it
        // in the list.
        penColour_ = fillColour_ = Input(erDrawingMissingColor)->AsColour();
        pendingColour_ = pendingFill_ = true;
        break;
      case dcFillColour:
        fillColour_ = Input(erDrawingMissingColor)->AsColour();
        pendingFill_ = true;
        break;
      case dcFillPattern:
        fillStyle_ = uint8_t(Input(erDrawingMissingFP)->AsIntegerInRange(0, 7));
        pendingFill_ = true;
        break;
      case dcPenWidth:
        penWidth_ = Input(erDrawingMissingNumber)->AsIntegerInRange(0, INT32_MAX);
        pendingWidth_ = true;
        break;
      case dcPenPattern:
        penStyle_ = uint8_t(Input(erDrawingMissingPP)->AsIntegerInRange(0, 6));
        pendingStyle_ = true;
        break;
      case dcCircle:
      case dcFilledCircle: {
        const treal d = Input(erDrawingMissingNumber)->AsReal();
        AddArc(code == dcFilledCircle, 0, 360, d, d);
        break;
      }
      case dcEllipse:
      case dcFilledEllipse:
        Ellipse(code == dcFilledEllipse, Input(erDrawingMissingNumber2));
        break;
      case dcDot:
        Dot(penWidth_);
        break;
      case dcPoint:
        Dot(Input(erDrawingMissingNumber)->AsInteger());
        break;
      case dcSetPos: {
        tlogoobject* v = Input(erDrawingMissingNumber);
        tLogoList* list = tLogoList::Cast(v);
        if (!list || ListCount(list) != 2) RaiseValue(erExpectList2, v);
        const treal x = list->first->AsReal(), y = list->rest->first->AsReal();
        BeforeMove();
        // Positions are absolute, from the drawing's origin with y up, while points have y down:
        // [30 40] becomes (30, -40).
        AddPoint(x, -y);
        break;
      }
      case dcSetHeading:
        heading_ = Input(erDrawingMissingNumber)->AsReal();
        break;
      case dcOutline:
      case dcVectors:
        Vectors(code == dcOutline, ListInput(Input(erDrawingMissingPoints)));
        break;
      case dcFont:
        font_ = FontFromValue(ListInput(Input(erDrawingMissingFont)), font_);
        // Only Label emits the font, so a font change does not break a path.
        pendingFont_ = true;
        break;
      case dcLabel:
      case dcLabel2:
        Label(code == dcLabel ? dkLabel : dkLabel2, Input(erDrawingMissingText));
        break;
      case dcForward:
      case dcBack: {
        const treal d = Input(erDrawingMissingNumber)->AsReal();
        Forward(code == dcForward ? d : -d);
        break;
      }
      case dcRight:
      case dcLeft: {
        const treal a = Input(erDrawingMissingNumber)->AsReal();
        heading_ += code == dcRight ? a : -a;
        break;
      }
      case dcRepeat: {
        // Taken in a statement of its own, so that the count is surely read before the list.
        const int32_t count = Input(erDrawingMissingNumber)->AsInteger();
        Repeat(count, ListInput(Input(erDrawingMissingList)));
        break;
      }
      default:
        break;
    }
  }

  // --- the pen ---

  void PenUp() {
    penDown_ = false;
    if (!polygon_) Flush();
  }
  void PenDown() {
    if (penDown_) return;
    penDown_ = true;
    if (!polygon_) Flush();
  }

  // A setting changed since the last stroke ends the path, so the next stroke starts here.
  void BeforeMove() {
    const bool settingPending = pendingColour_ || pendingFill_ || pendingWidth_ || pendingStyle_;
    // AddPoint flushes the old path when a setting is pending, so the present position must go in
    // first. After forward 10, a new colour and forward 10, the second path starts at (0, -10);
    // without this it would hold only its end point and lose the line.
    if (path_.empty() || (!polygon_ && penDown_ && settingPending)) AddPoint(x_, y_);
  }
  void Forward(treal d) {
    BeforeMove();
    treal s, c;
    Heading(s, c);
    // Heading 0 points up, where y falls: forward 10 from the origin ends at (0, -10), with
    // heading 90 at (10, 0).
    AddPoint(x_ + d * s, y_ - d * c);
  }
  // Forward moves turn unsnapped, as the points are rounded to 1/100 anyway.
  void Heading(treal& s, treal& c) const {
    constexpr treal kRadPerDegree = 0.017453292519943295769236907684886127134L;
    s = std::sin(heading_ * kRadPerDegree);
    c = std::cos(heading_ * kRadPerDegree);
  }
  // A vector in Logo orientation (y up) turned by the heading into drawing coordinates.
  RealPoint Turned(treal vx, treal vy) const {
    treal s, c;
    SnappedSinCos(heading_, s, c);
    // For example, (0, 10) with heading 90 gives s = 1 and c = 0, so (10, 0): straight ahead has
    // become right.
    return {vx * c + vy * s, vx * s - vy * c};
  }

  void AddPoint(treal x, treal y) {
    // The turtle moves even when no point is recorded, and keeps the exact position so that
    // rounding does not add up: two moves of 0.004 reach 0.008, recorded as 0.01.
    x_ = x;
    y_ = y;
    if (!polygon_ && !penDown_) return;
    // In a polygon settings go out only before its first point, as the Flush in EmitPending would
    // end the figure halfway. A later change waits for the next drawing.
    if (!polygon_ || path_.empty()) EmitPending();
    const RealPoint p = RoundedToHundredths({x, y});
    if (!path_.empty() && path_.back() == p) return;
    // Points beyond the limit are dropped without an error, though the turtle goes on.
    if (path_.size() < size_t(kMaxPathPoints)) path_.push_back(p);
  }

  void Flush() {
    if (path_.empty()) return;
    // The first point is repeated at the end: a triangle of three points is stored with four.
    if (polygon_ && !(path_.front() == path_.back())) path_.push_back(path_.front());
    if (spline_) {
      SmoothPoints(path_, smooth_);
      EmitPoints(polygon_ ? dkPolygon : dkPath, smooth_);
    } else {
      EmitPoints(polygon_ ? dkPolygon : dkPath, path_);
    }
    // An emitted polygon ends the polygon mode, while spline_ stays set until its list ends.
    polygon_ = false;
    path_.clear();
  }

  // Each branch flushes before it emits, so strokes already drawn keep the settings they were
  // drawn with.
  void EmitPending() {
    if (pendingColour_) EmitColour();
    if (pendingFill_) {
      Flush();
      Emit({dkFill, fillStyle_, int32_t(fillColour_)});
      pendingFill_ = false;
    }
    if (pendingWidth_) {
      Flush();
      Emit({dkPenWidth, 0, penWidth_});
      pendingWidth_ = false;
    }
    if (pendingStyle_) {
      Flush();
      Emit({dkPenStyle, penStyle_, 0});
      pendingStyle_ = false;
    }
  }
  void EmitColour() {
    Flush();
    Emit({dkPenColour, 0, int32_t(penColour_)});
    pendingColour_ = false;
  }

  // --- items ---

  void Emit(tDrawingList::tRecord record, size_t points = 0) {
    // An item costs 1 plus its points, checked before it is stored; a path of 50 points costs 51.
    work_ += 1 + int64_t(points);
    if (work_ > kMaxDrawingWork) RaiseTooMuch();
    out.items.push_back(record);
  }
  void EmitPoints(uint8_t kind, const points_array& points, uint32_t figure = 0) {
    // The record refers to its points by start and count, so the start is read before they are
    // appended.
    tDrawingList::tRecord record{kind, 0, 0, uint32_t(out.points.size()), uint32_t(points.size()),
                                 figure};
    Emit(record, points.size());
    out.points.insert(out.points.end(), points.begin(), points.end());
  }
  uint32_t AddFigure(treal x, treal y, treal halfWidth, treal halfHeight, treal heading) {
    out.figures.push_back({x, y, halfWidth, halfHeight, heading});
    return uint32_t(out.figures.size() - 1);
  }

  // Ignored inside a polygon, which the Flush would end. A dot needs only the colour and is drawn
  // with the pen up too; its whole diameter goes into the figure's halfWidth.
  void Dot(treal diameter) {
    if (polygon_) return;
    Flush();
    if (pendingColour_) EmitColour();
    Emit({dkDot, 0, 0, 0, 0, AddFigure(x_, y_, diameter, 0, 0)});
  }

  // Labels are also left out of polygons and drawn whatever the pen. Pen width and style stay
  // pending, and the path is empty after Flush, so the settings can be emitted directly.
  void Label(uint8_t kind, tlogoobject* text) {
    if (polygon_) return;
    Flush();
    if (pendingColour_) EmitColour();
    if (pendingFill_) {
      Emit({dkFill, fillStyle_, int32_t(fillColour_)});
      pendingFill_ = false;
    }
    if (pendingFont_) {
      out.fonts.push_back(font_);
      Emit({dkFont, 0, int32_t(out.fonts.size() - 1)});
      pendingFont_ = false;
    }
    out.texts.push_back(text->DisplayText(false));
    Emit({kind, 0, int32_t(out.texts.size() - 1), 0, 0, AddFigure(x_, y_, 0, 0, heading_)});
  }

  // "outline" (points from the start) and "drawvectors" (each from the one before).
  void Vectors(bool fromStart, tLogoList* list) {
    const bool wasDown = penDown_;
    const treal x0 = x_, y0 = y_;
    PenUp();
    // Set directly so that points are recorded even if the pen was up. Without BeforeMove, a path
    // outside a polygon starts at the first listed point, not at the turtle.
    penDown_ = true;
    for (tLogoList* c = list; c && c->first; c = c->rest) {
      tLogoList* item = tLogoList::Cast(c->first);
      // An empty list lifts the pen between strokes: outline with [[0 0] [10 0] [] [0 5] [10 5]]
      // gives two separate lines.
      if (item && item->IsEmpty()) {
        PenUp();
        penDown_ = true;
        continue;
      }
      if (!item || ListCount(item) != 2 || !item->first->IsNumber() ||
          !item->rest->first->IsNumber())
        RaiseValue(erDrawingWrongPoints, c->first);
      const RealPoint d = Turned(item->first->AsReal(), item->rest->first->AsReal());
      if (fromStart)
        AddPoint(x0 + d.x, y0 + d.y);
      else
        AddPoint(x_ + d.x, y_ + d.y);
    }
    // Ends the last stroke before the turtle goes back to where it started.
    PenUp();
    x_ = x0;
    y_ = y0;
    if (wasDown) PenDown();
  }

  void Ellipse(bool filled, tlogoobject* input) {
    tLogoList* list = ListInput(input);
    const int32_t n = ListCount(list);
    if (n != 2 && n != 4) RaiseValue(erBadStructure, list);
    // The input is width, height and optionally start and end; with two numbers the defaults make
    // a whole turn.
    treal v[4] = {0, 0, 0, 360};
    tLogoList* c = list;
    for (int32_t i = 0; i < n; ++i, c = c->rest) v[i] = c->first->AsReal();
    AddArc(filled, v[2], v[3], v[0], v[1]);
  }

  // Start and end in degrees clockwise from straight ahead, start within 0..360 and end
  // after it by at most a turn; a whole turn is 0..360. Closed forms of repeated adding, so
  // far angles cannot stall the compiler.
  static bool NormaliseArc(treal& start, treal& end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return false;
    if (start < 0) {
      // An arc from -90 to 90 becomes 270 to 450: both ends shift by the same turns, so the sweep
      // stays 180.
      const treal turns = std::ceil(-start / 360);
      start += turns * 360;
      end += turns * 360;
    } else if (start > 360) {
      const treal turns = std::ceil((start - 360) / 360);
      start -= turns * 360;
      end -= turns * 360;
    }
    // An end not after the start moves on by whole turns: 90 to 30 becomes 90 to 390, and 90 to 90
    // becomes a whole turn.
    if (end <= start) end += (std::floor((start - end) / 360) + 1) * 360;
    // Cuts the sweep to at most a turn: for 0 to 800, ceil(440 / 360) = 2 turns go, leaving 0 to
    // 80.
    if (end > start + 360) end -= std::ceil((end - start - 360) / 360) * 360;
    if (end - start == 360) {
      // Exact values, which AddArc compares to recognise a whole turn.
      start = 0;
      end = 360;
    }
    return true;
  }

  void AddArc(bool filled, treal start, treal end, treal w, treal h) {
    // The arc is a figure of its own: what was being drawn is emitted first, and an open polygon
    // ends here.
    Flush();
    EmitPending();
    const bool wasDown = penDown_;
    const treal cx = x_, cy = y_;
    // AddPoint records nothing with the pen up, so it is put down for the arc and restored below.
    penDown_ = true;
    polygon_ = filled;
    const treal p = penWidth_;
    // The radius shrinks with the pen so that the stroke's outer edge stays put: for width 100 it
    // is 50 with pen 1 and 48 with pen 5, both reaching 50.5. Abs covers negative sizes and pens
    // wider than the figure.
    const treal rx = Abs((w - p + 1) / 2), ry = Abs((h - p + 1) / 2);
    const treal l = 1.5L * (rx + ry) - std::sqrt(rx * ry);
    // Degrees between points, finer for larger figures: a circle with both radii 200 has l = 600 -
    // 200 = 400 and a step of 3, about 120 chords.
    const treal step = l > 0 ? std::clamp<treal>(1200 / l, 1, 12) : 1;
    if (NormaliseArc(start, end) && std::isfinite(rx) && std::isfinite(ry)) {
      const bool full = start == 0 && end == 360;
      const bool sector = filled && !full;
      constexpr treal kRadPerDegree = 0.017453292519943295769236907684886127134L;
      const treal last = end * kRadPerDegree, stepRad = step * kRadPerDegree;
      auto at = [&](treal theta) {
        // The angle 0 is straight ahead and grows clockwise. AddPoint moves x_ and y_, so each
        // point is measured from the saved centre.
        const RealPoint d = Turned(rx * std::sin(theta), ry * std::cos(theta));
        AddPoint(cx + d.x, cy + d.y);
      };
      // A filled part of a turn starts and ends at the centre, which makes it a slice.
      if (sector) AddPoint(cx, cy);
      treal theta = start * kRadPerDegree, used = theta;
      for (; theta <= last; theta += stepRad) at(used = theta);
      // The steps seldom land on the end: 0 to 100 by 12 stops at 96, and this adds 100.
      if (last > used) at(last);
      if (sector) AddPoint(cx, cy);
      if (full && !path_.empty()) {
        if (filled && !(path_.front() == path_.back())) path_.push_back(path_.front());
        // A whole turn keeps its outline points and also a figure with the half sizes as asked,
        // not reduced by the pen.
        EmitPoints(filled ? dkFilledEllipse : dkEllipse, path_,
                   AddFigure(cx, cy, Abs(w / 2), Abs(h / 2), heading_));
        // Cleared rather than flushed, as the points have just been emitted.
        path_.clear();
      } else {
        Flush();
      }
    } else {
      path_.clear();
    }
    penDown_ = wasDown;
    polygon_ = false;
    // The turtle ends where it began, at the centre.
    x_ = cx;
    y_ = cy;
  }

  // Pen and brush.
  tColour penColour_ = 0;
  int32_t penWidth_ = 1;
  uint8_t penStyle_ = 0;
  tColour fillColour_ = 0;
  uint8_t fillStyle_ = 0;
  LogoFontRec font_;
  // Each setting is emitted before the first drawing that needs it.
  bool pendingColour_ = true, pendingFill_ = true, pendingWidth_ = true, pendingStyle_ = true;
  bool pendingFont_ = true;
  // The turtle: position (not rounded) and heading (never normalised).
  treal x_ = 0, y_ = 0, heading_ = 0;
  bool penDown_ = true;
  bool polygon_ = false, spline_ = false;
  tMode mode_ = cmNeither;
  tNameCode command_ = 0;

  points_array path_, smooth_;
  std::vector<tFrame> stack_;
  // The cursor and the frames hold no references; the list must stay alive until Run returns.
  tLogoList* cursor_ = nullptr;
  int64_t passes_ = 0, work_ = 0;
};

// =============================================================================================

tDrawingList::tDrawingList() = default;

tDrawingList::~tDrawingList() { Clear(); }

// Compiles outside the lock and takes over the result only when it is complete, so a raised error
// leaves the earlier drawing and source as they were.
void tDrawingList::Compile(tlogoobject* list, const tDrawingPen* pen, const LogoFontRec& font) {
  tLogoList* cells = tLogoList::Cast(list);
  if (!cells) RaiseValue(erExpectList, list);
  tDrawingCompiler compiler(pen, font);
  compiler.Run(cells);
  std::lock_guard<std::recursive_mutex> guard(lock_);
  compiled_ = std::move(compiler.out);
  compiled_.items.shrink_to_fit();
  compiled_.points.shrink_to_fit();
  SetRef(source_, list);
  // The stored transform belongs to the previous items and must be made again.
  transformValid_ = false;
}

int32_t tDrawingList::Count() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return int32_t(compiled_.items.size());
}

DrawingItem tDrawingList::GetItem(int32_t i) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const auto& items = compiled_.items;
  if (items.empty()) throw eLogoException::CreateValue(erInternDrawingIndex, NewLogoInt(i));
  // An index out of range gives the first item; only a drawing without items raises.
  const tRecord& r = items[i >= 0 && size_t(i) < items.size() ? size_t(i) : 0];
  DrawingItem item;
  item.kind = r.kind;
  // The item gets a copy of its points, so it stays usable after the lock is released; a count of
  // 0 leaves it without any.
  item.points.assign(compiled_.points.begin() + r.first,
                     compiled_.points.begin() + r.first + r.count);
  switch (r.kind) {
    case dkPenColour:
      item.colour = tColour(r.value);
      break;
    case dkFill:
      item.colour = tColour(r.value);
      item.fillStyle = r.style;
      break;
    case dkPenWidth:
      item.width = r.value;
      break;
    case dkPenStyle:
      item.penStyle = r.style;
      break;
    case dkFont:
      item.font = compiled_.fonts[size_t(r.value)];
      break;
    case dkEllipse:
    case dkFilledEllipse:
    case dkDot:
    case dkLabel:
    case dkLabel2: {
      const tFigure& f = compiled_.figures[r.figure];
      item.x = f.x;
      item.y = f.y;
      item.heading = f.heading;
      if (r.kind == dkDot) {
        // Dots store the diameter in this field, not half of it.
        item.diameter = f.halfWidth;
      } else if (r.kind == dkLabel || r.kind == dkLabel2) {
        item.text = compiled_.texts[size_t(r.value)];
      } else {
        item.halfWidth = f.halfWidth;
        item.halfHeight = f.halfHeight;
      }
      break;
    }
    default:
      break;
  }
  return item;
}

void tDrawingList::Clear() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  compiled_ = tCompiled();
  transformed_ = tTransformedDrawing();
  // An empty transform matches an empty drawing, so there is nothing to make again.
  transformValid_ = true;
  SetRef(source_, static_cast<tlogoobject*>(nullptr));
}

// =============================================================================================

void CompileDrawingStrokes(tlogoobject* drawing, tNameCode primitive,
                           std::vector<tDrawingStroke>& strokes) {
  tDrawingList list;
  try {
    list.Compile(drawing, nullptr, DefaultFontRec());
  } catch (eLogoException& e) {
    // The error names the calling primitive instead of the drawing command that failed.
    e.SetErrorWord(primitive);
    throw;
  }
  // Cleared only after compiling succeeds, so on an error the caller's strokes are untouched.
  strokes.clear();
  for (int32_t i = 0, n = list.Count(); i < n; ++i) {
    DrawingItem item = list.GetItem(i);
    uint8_t kind = item.kind;
    // Whole ellipses carry their outline as points and pass as ordinary strokes; settings, dots
    // and labels are skipped below.
    if (kind == dkEllipse) kind = dkPath;
    if (kind == dkFilledEllipse) kind = dkPolygon;
    if (kind != dkPath && kind != dkPolygon) continue;
    strokes.push_back({kind, std::move(item.points)});
  }
}
