// The positioned graphic of a page: a turtle, a text box in display mode or a floating picture.
// It keeps position and home (page-bitmap pixels, 80-bit reals), heading, pen, fill, label font,
// range and range style, and its shape, and it is the sprite its screen paints and hit-tests.
//
// Threads: moves and drawing run on the Logo process that asks, under the interpreter lock;
// the segment and the bounds change under the screen's canvas lock, so the GUI thread never
// paints half a move. The GUI thread paints the shape (PaintOn) and routes the mouse. The
// shape-animation thread only steps the shape's frame; the new bounds reach the sprite on the
// GUI thread, which finds it in its live screen first.
//
// The params reach their screen through its link: a screen the GUI destroyed is noticed
// (erInitPane, 86) and never touched. Bounce and collide events run with no use of the screen
// held, since their handlers draw on it too.
#pragma once
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>

#include "core/prims/LogoListPrims.h"
#include "core/support/IntGeometry.h"
#include "screens/Screen.h"
#include "screens/ScreenTurtle.h"
#include "turtles/LogoGraphic.h"
#include "turtles/base/DrawingList.h"
#include "world/objects/Container.h"
#include "world/objects/GrObject.h"
#include "world/prims/LogoFont.h"

class tmultiobject;

// Pen modes.
enum tPenMode : uint8_t { kPenUp = 0, kPenDown = 1, kPenReverse = 2, kPenErase = 3 };

class tLogoTurtleParams : public tParamsObject, public tScreenSprite, public tShapeOwner {
 public:
  // A turtle being created (the current object is the new turtle): reads its creation
  // values; erInvalidPlace (91) when its place has no drawing screen.
  static tLogoTurtleParams* CreateForNew(bool visible);
  // A text box or floating picture on a screen; home is the start, style wrap, no range.
  tLogoTurtleParams(Kind kind, treal heading, RealPoint pos, bool visible, tLogoImage* shape,
                    const std::shared_ptr<tScreenLink>& screen, tlogoobject* owner);
  ~tLogoTurtleParams() override;

  // --- state ---
  treal heading = 0;
  treal mathAngle = 0;  // (90 - heading) in radians, counter-clockwise from the x axis
  tTurtlePen pen;
  tColour fillColour = 0;
  uint8_t fillPattern = 0;
  uint8_t penMode = kPenDown;
  LogoFontRec font;
  uint8_t rangeStyle = kRangeWrap;
  TurtleRange rangeRecord;
  bool hasRange = false;
  RealPoint position;
  RealPoint homePosition;
  treal homeHeading = 0;
  bool sensitive = false;
  std::unique_ptr<tLogoGraphic> graphic;
  const void* animationPage = nullptr;  // the page whose showing runs the shape's animation

  const std::shared_ptr<tScreenLink>& ScreenLink() const { return link_; }
  const TurtleRange* Range() const { return hasRange ? &rangeRecord : nullptr; }

  // --- heading and motion ---
  void SetHeading(treal h);
  void TurnLeft(treal a) { SetHeading(heading - a); }
  void TurnRight(treal a) { SetHeading(heading + a); }
  void Forward(treal d);
  // The current style, collisions and events, the current pen mode; answers bounced.
  bool MoveTo(RealPoint p);
  // Window style, pen up, collisions and events.
  bool JumpTo(RealPoint p);
  // ClampStyle, pen up, no collision test, no events.
  bool PlaceAt(RealPoint p);
  uint8_t ClampStyle() const { return rangeStyle == kRangeWindow ? kRangeWindow : kRangeFence; }
  // The one motion: the segment to p drawn with the style, the bounds, the hover notice, then
  // onBounce and onCollide (waited for, with no use of the screen held). Answers bounced.
  bool MoveSegment(RealPoint p, uint8_t style, bool collide, bool events, uint8_t mode);
  void ReturnHome() override;
  void ReapplyRange() override;
  void SetRangeStyle(uint8_t style);
  // An empty list clears the range; else a rectangle of Logo coordinates.
  void SetRange(tlogoobject* value, bool reapply);
  void SetShownRange(tlogoobject* value);
  treal TowardsPoint(RealPoint p) const;
  treal TowardsLogoPoint(treal x, treal y);
  // Logo coordinates of the position and back.
  RealPoint LogoPosition();
  RealPoint PagePoint(treal x, treal y);

  // --- pen, drawing, shape ---
  void SetPenMode(uint8_t mode);
  void SetPenColour(tColour c);  // also the fill colour and a recoloured shape's colour
  void Dot(int32_t size);
  void DrawEllipse(bool filled, treal diameter);
  void Fill();
  void DrawLabel(const std::string& text, bool moveToEnd);
  tlogoobject* TextSize(const std::string& text);
  void Stamp();
  void StampPicture(tlogoobject* value);
  void DrawList(tlogoobject* value);
  tColour DotColour();
  virtual void SetShape(tlogoobject* value);
  void SetShapeColour(tlogoobject* value);
  void SetScale(treal sx, treal sy);
  virtual void UpdateBounds(bool stepPending);
  using tLogoGrObject::SetBoundsRect;
  void SetBoundsRect(const QRect& r);
  void Show();
  void Hide();
  void SetShown(bool on);
  // Whether the shape (shown) overlaps the rectangle: rectangles under a non-zero
  // "overlapmode", else the circles standing for the inscribed ellipses.
  bool OverlapTest(const QRect& other);
  // inside?: touches or enters the rectangle; outside?: some part lies outside it.
  bool InsideTest(tlogoobject* value, bool inside);
  // The turtle's pen, fill and font as drawing lists start from them.
  tDrawingPen DrawingPen() const;

  // --- tScreenSprite ---
  void PaintOn(QPainter& painter) override;
  bool HitShape(const QPoint& p) override;
  void Detach() override;
  // --- tShapeOwner (the animation thread) ---
  long double Heading() const override { return heading; }
  void ShapeBoundsChanged(const QRect& bounds) override;
  // The mouse over the shape reaches the events bridge (GUI thread).
  void MouseDown(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                 Qt::KeyboardModifiers keys) override;
  void MouseUp(tgrScreen* sender, Qt::MouseButton button, QPoint p,
               Qt::KeyboardModifiers keys) override;
  void MouseMove(tgrScreen* sender, QPoint p, Qt::KeyboardModifiers keys) override;
  void Click(tgrScreen* sender) override;
  void MouseEnter(tgrScreen* sender) override;
  void MouseLeave(tgrScreen* sender) override;
  // --- tLogoGrObject ---
  void ApplyVisible() override;
  // Pixels relative to the bounds' top-left corner and Logo coordinates of the page.
  void ControlToLogo(treal px, treal py, treal& x, treal& y) const override;
  void LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const override;
  void LogoToScreen(treal x, treal y, int32_t& sx, int32_t& sy) const override;
  tControlBounds GetBounds() const override;
  // A move or resize by the mouse (GUI thread): the position belongs to the Logo processes, so
  // a short process places the shape at the bounds (PlaceBounds); bounds asked while it runs
  // wait for it, the last of them winning.
  void SetBounds(const tControlBounds& bounds) override;
  // Under the interpreter lock: a vector shape moves its hot spot to the bounds' corner, a
  // picture scales to their size first.
  void PlaceBounds(const tControlBounds& bounds);
  // The page's mouse goes to the shape until the move, resize or drag ends.
  void CaptureMouse() override;
  void ReleaseMouse() override;
  // The click relative to the hot spot.
  void AdjustClickPos() override;
  void BringToFront() override;
  void SendToBack() override;
  const char* ClassName() const override { return "tLogoTurtleParams"; }

 protected:
  // Takes the sprite off its screen; after it no paint of the screen is inside this sprite.
  // The most derived destructor calls it first, so no paint meets a half-destroyed sprite.
  void LeaveScreen();

 private:
  tLogoTurtleParams() = default;
  void Init(RealPoint pos, RealPoint home, treal homeHeading, treal heading, tlogoobject* range,
            tLogoImage* shape, const std::shared_ptr<tScreenLink>& screen, bool visible);
  // The bounds the shape has at the anchor now.
  QRect ShapeBounds();
  void RunCollisions();
  // After a handler ran: true when the object ended meanwhile (the sprite has left its screen).
  bool LeftByObject();

  std::shared_ptr<tScreenLink> link_;
  // onBounce and onCollide never start while this turtle's own handler of them runs.
  bool bounceRunning_ = false;
  bool collideRunning_ = false;
  // The bounds a move or resize by the mouse asks for, and whether its process runs. GUI
  // thread, and that process under wantedLock_.
  std::mutex wantedLock_;
  tControlBounds wanted_;
  bool wantedPending_ = false;
  bool placing_ = false;
  friend class tPlaceByMouseProcess;
};

// The params of the current object's "@Turtle"; erInitTurtle (78) without.
tLogoTurtleParams* CurrentTurtleParams();
// The params an object holds in "@Turtle", nil when none.
tLogoTurtleParams* TurtleParamsOf(tlogoobject* object);
tNameCode TurtleVarCode();

// The screen of the params for the scope of a step; erInitPane (86) when the GUI destroyed it.
class tTurtleScreen {
 public:
  explicit tTurtleScreen(const tLogoTurtleParams& t);
  tgrScreen& operator*() const { return *screen_; }
  tgrScreen* operator->() const { return screen_; }

 private:
  std::unique_lock<std::recursive_mutex> guard_;
  tgrScreen* screen_;
};

// dx² + dy² < (r1 + r2)² + 5, in 64-bit integers.
bool CirclesMeet(int32_t x1, int32_t y1, int32_t r1, int32_t x2, int32_t y2, int32_t r2);
// The overlap of two rectangles (right and bottom exclusive) by their inscribed ellipses.
bool EllipsesOverlap(const QRect& a, const QRect& b);
