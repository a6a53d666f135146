// The positioned graphic's state, creation, heading and motion with its range styles.
#include "turtles/LogoTurtle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/QtWindowControl.h"
#include "screens/LogoPane.h"
#include "turtles/LogoImage.h"
#include "turtles/PictureFormats.h"
#include "turtles/TurtlesLayer.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Environment.h"

namespace {

// The built-in turtle's image, shared by every turtle that has no shape of its own.
// The nearest page up the object's place chain.
tmultiobject* NearestPage(tmultiobject* object) {
  for (tmultiobject* o = object; o; o = o->place)
    if (o->IsPage()) return o;
  return nullptr;
}

// A range side clamped as ranges keep them.
treal Side(int32_t v) { return treal(std::clamp(v, -32000, 32000)); }

}  // namespace

tNameCode TurtleVarCode() {
  if (!TurtlesLayer().turtleCode) TurtlesLayer().turtleCode = InternName("@Turtle");
  return TurtlesLayer().turtleCode;
}

tLogoTurtleParams* TurtleParamsOf(tlogoobject* object) {
  tmultiobject* o = AsMultiObject(object);
  return o ? dynamic_cast<tLogoTurtleParams*>(o->GetVarOrNil(TurtleVarCode())) : nullptr;
}

tLogoTurtleParams* CurrentTurtleParams() {
  tLogoTurtleParams* t = TurtleParamsOf(CurrentThreadState().currentObject);
  if (!t) RaiseCode(erInitTurtle);
  return t;
}

// The guard is declared before the screen pointer, so it is initialised first and the pointer is
// read with the link locked. When the pointer is null the body raises, and the guard already built
// unlocks on the way out. The mutex is recursive, so a step holding one of these may call a method
// that builds another, as MoveSegment does through UpdateBounds.
tTurtleScreen::tTurtleScreen(const tLogoTurtleParams& t)
    : guard_(t.ScreenLink() ? std::unique_lock<std::recursive_mutex>(t.ScreenLink()->lock)
                            : std::unique_lock<std::recursive_mutex>()),
      screen_(t.ScreenLink() ? t.ScreenLink()->screen : nullptr) {
  if (!screen_) RaiseCode(erInitPane);
}

// ---------------------------------------------------------------- creation

tLogoTurtleParams* tLogoTurtleParams::CreateForNew(bool visible) {
  tmultiobject* object = AsMultiObject(CurrentThreadState().currentObject);
  tLogoScreenParams* page = object ? ScreenParamsOf(object->place) : nullptr;
  if (!page) RaiseCode(erInvalidPlace);
  std::shared_ptr<tScreenLink> link = page->Link();
  RealPoint pos, home;
  treal homeHeading = 0, heading = 0;
  bool hasHome = false;
  std::optional<tRefHolder> range;
  {
    // The rows are read under the link's lock because their coordinates are converted against the
    // live screen; the params are built after it is released. A given position wins over the home
    // state, and the home state over the origin, with single x and y rows laid over whichever
    // applies.
    std::unique_lock<std::recursive_mutex> guard(link->lock);
    tgrScreen* screen = link->screen;
    if (!screen) RaiseCode(erInvalidPlace);
    tRefHolder homeState(TakeRowFromInitList(kRowHomeState, true));
    if (homeState.get()) {
      PosAndHeading(homeState.get(), *screen, home, homeHeading);
      heading = homeHeading;
      hasHome = true;
    }
    tRefHolder givenHeading(TakeRowValue(kRowHeading));
    if (givenHeading.get()) {
      heading = AnyHeading(givenHeading.get());
      // Without a home state a given heading becomes the home heading too. With one it turns only
      // the start: a home heading of 90 and a given 45 start the turtle at 45, and ReturnHome
      // turns it back to 90.
      if (!hasHome) homeHeading = heading;
    }
    int32_t which = 0;
    tRefHolder given(TakeFirstRowValue({kRowAPos, kRowPos}, which));
    if (given.get()) {
      pos = AnyPos(given.get(), *screen, which == 2);
      tRefHolder x(TakeRowFromInitList(kRowTurtleXCor, true));
      tRefHolder y(TakeRowFromInitList(kRowTurtleYCor, true));
      if (x.get()) pos.x = AnyX(x.get(), *screen);
      if (y.get()) pos.y = AnyY(y.get(), *screen);
    } else if (hasHome) {
      pos = home;
      tRefHolder x(TakeRowFromInitList(kRowTurtleXCor, true));
      tRefHolder y(TakeRowFromInitList(kRowTurtleYCor, true));
      if (x.get()) pos.x = AnyX(x.get(), *screen);
      if (y.get()) pos.y = AnyY(y.get(), *screen);
    } else {
      pos = {treal(screen->OriginX()), treal(screen->OriginY())};
      tRefHolder x(TakeRowValue(kRowTurtleXCor));
      tRefHolder y(TakeRowValue(kRowTurtleYCor));
      if (x.get()) pos.x = AnyX(x.get(), *screen);
      if (y.get()) pos.y = AnyY(y.get(), *screen);
      // With neither coordinate given the turtle starts in the middle of the background bitmap,
      // while a single one leaves the other at the origin. The division is whole, so a width of
      // 801 gives 400.
      if (!x.get() && !y.get()) {
        screen->LockBitmap();
        pos = {treal(screen->Background().width() / 2), treal(screen->Background().height() / 2)};
        screen->UnlockBitmap();
      }
    }
    if (!hasHome) home = pos;
    range.emplace(TakeRowValue(kRowRange));
  }
  tRefHolder style(TakeRowValue(kRowRangeStyle));
  uint8_t rangeStyle = kRangeWrap;
  if (style.get() && !style.get()->IsEmpty())
    rangeStyle = uint8_t(EdgeModeFromText(style.get()->AsText()));
  auto* t = new tLogoTurtleParams();
  // One reference is held while Init runs, so that a throw can release the half-built params. The
  // kind and the animation page are set before Init because it reads both.
  tlogoobject::AddRef(t);
  try {
    t->kind = kTurtle;
    t->owner = object;
    t->object = object;
    t->rangeStyle = rangeStyle;
    t->animationPage = NearestPage(object);
    t->Init(pos, home, homeHeading, heading, range->get(), nullptr, link, visible);
  } catch (...) {
    tlogoobject::Release(t);
    throw;
  }
  return static_cast<tLogoTurtleParams*>(tlogoobject::Detach(t));
}

tLogoTurtleParams::tLogoTurtleParams(Kind aKind, treal aHeading, RealPoint pos, bool aVisible,
                                     tLogoImage* shape, const std::shared_ptr<tScreenLink>& screen,
                                     tlogoobject* anOwner) {
  // Init reads the kind to decide what is shown, so it is set first. Init's call of the virtual
  // SetShape runs this class's version here, even while a derived object is being built.
  kind = aKind;
  owner = anOwner;
  object = AsMultiObject(anOwner);
  Init(pos, pos, aHeading, aHeading, nullptr, shape, screen, aVisible);
}

void tLogoTurtleParams::Init(RealPoint pos, RealPoint home, treal aHomeHeading, treal aHeading,
                             tlogoobject* range, tLogoImage* shape,
                             const std::shared_ptr<tScreenLink>& screen, bool aVisible) {
  link_ = screen;
  position = pos;
  homePosition = home;
  visible = aVisible;
  graphic = std::make_unique<tLogoGraphic>();
  graphic->owner = this;
  graphic->page = const_cast<void*>(animationPage);
  graphic->anchor = QPoint(RoundHalfAwayInt(pos.x), RoundHalfAwayInt(pos.y));
  graphic->SetAnimation(true);
  homeHeading = NormalHeading(aHomeHeading);
  heading = NormalHeading(aHeading);
  // Headings turn clockwise from up and this angle counter-clockwise from the x axis: heading 0
  // gives π/2, 90 gives 0 and 180 gives -π/2.
  mathAngle = (90 - heading) * std::numbers::pi_v<treal> / 180;
  pen = tTurtlePen{};
  fillColour = 0;
  fillPattern = 0;
  SetPenMode(kPenDown);
  font = DefaultFontRec();
  if (range && !range->IsEmpty()) SetRange(range, false);
  // Only a floating picture can be shown from the start. The other kinds stay hidden, even with
  // visible set, until ApplyVisible or Show turns them on.
  shown = kind == kFloatingPicture && aVisible;
  if (shape)
    SetShape(shape);
  else
    SetShape(nullptr);
  {
    tTurtleScreen s(*this);
    s->AddSprite(this);
  }
  SetBoundsRect(ShapeBounds());
  sensitive = false;
}

void tLogoTurtleParams::LeaveScreen() {
  if (link_) {
    std::lock_guard<std::recursive_mutex> guard(link_->lock);
    if (tgrScreen* screen = link_->screen) screen->RemoveSprite(this);
  }
  // Off the list the GUI thread starts no move of it; one that runs ends.
  CancelTrackingInGuiThread();
}

tLogoTurtleParams::~tLogoTurtleParams() {
  LeaveScreen();
  // The graphic leaves the animation's plans as it goes.
  graphic.reset();
}

void tLogoTurtleParams::Detach() {
  // The screen is going and has left its link (whose lock it holds): every use of the screen
  // finds it gone from now on, so nothing is left to forget here.
}

void tLogoTurtleParams::ApplyVisible() {
  if (visible)
    Show();
  else
    Hide();
}

void tLogoTurtleParams::Show() { SetShown(true); }
void tLogoTurtleParams::Hide() { SetShown(false); }

void tLogoTurtleParams::SetShown(bool on) {
  if (!link_) return;
  tTurtleScreen s(*this);
  {
    tSpriteListLock lock(s->Sprites());
    shown = on;
  }
  s->PostUpdate(bounds);
}

// ---------------------------------------------------------------- heading and motion

void tLogoTurtleParams::SetHeading(treal h) {
  if (!std::isfinite(h)) RaiseMinMax(NewLogoReal(h), 0, 360);
  bool changed;
  {
    // The animation thread reads the heading and the frame when it steps a shape.
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    heading = NormalHeading(h);
    changed = graphic->UpdateForHeading(heading);
  }
  mathAngle = (90 - heading) * std::numbers::pi_v<treal> / 180;
  // Called once the animation lock is released, because SetBoundsRect takes the screen's lock.
  // MoveSegment takes the screen first and the animation lock inside it; holding them the other
  // way round here could deadlock.
  if (changed) UpdateBounds(true);
}

void tLogoTurtleParams::Forward(treal d) {
  if (!std::isfinite(d)) RaiseMinMax(NewLogoReal(d), INT32_MIN, INT32_MAX);
  // Right angles stay exact on any origin: a whole sine leaves the cosine at 0, a whole cosine
  // the sine.
  treal c = std::cos(mathAngle), s = std::sin(mathAngle);
  if (std::fabs(s) == 1) c = 0;
  if (std::fabs(c) == 1) s = 0;
  // Screen y grows downward, so the sine is subtracted: from (100, 100), heading 0 and a distance
  // of 50 give c = 0, s = 1 and the target (100, 50).
  const RealPoint target{position.x + d * c, position.y - d * s};
  if (!std::isfinite(target.x) || !std::isfinite(target.y))
    RaiseMinMax(NewLogoReal(d), INT32_MIN, INT32_MAX);
  // A bounce leaves the turtle facing along its travel. One that was backing up has to face the
  // other way, hence half a turn more.
  if (MoveTo(target) && d < 0) {
    SetHeading(heading + 180);
    UpdateBounds(true);
  }
}

bool tLogoTurtleParams::MoveTo(RealPoint p) { return MoveSegment(p, rangeStyle, true, true, penMode); }
bool tLogoTurtleParams::JumpTo(RealPoint p) { return MoveSegment(p, kRangeWindow, true, true, kPenUp); }
bool tLogoTurtleParams::PlaceAt(RealPoint p) { return MoveSegment(p, ClampStyle(), false, false, kPenUp); }

bool tLogoTurtleParams::MoveSegment(RealPoint p, uint8_t style, bool collide, bool events,
                                    uint8_t mode) {
  bool bounced = false;
  {
    tTurtleScreen s(*this);
    s->LockBitmap();
    // Unlocks the bitmap on a throw too. Being declared after s, it is destroyed before the link's
    // lock is let go.
    struct tUnlock {
      tgrScreen& screen;
      ~tUnlock() { screen.UnlockBitmap(); }
    } unlock{*s};
    // The pen is copied so that erasing can draw in the background colour without changing the
    // turtle's own pen. With the pen up, use stays null and the line gets no pen.
    tTurtlePen drawPen = pen;
    const tTurtlePen* use = nullptr;
    if (mode == kPenDown || mode == kPenReverse) {
      drawPen.reverse = mode == kPenReverse;
      use = &drawPen;
    } else if (mode == kPenErase) {
      drawPen.colour = s->BgColour();
      drawPen.reverse = false;
      use = &drawPen;
    }
    const tWrappedLine line = DrawWrappedLine(*s, position, p, use, style, Range());
    position = line.end;
    {
      std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
      graphic->anchor = QPoint(line.rounded.x, line.rounded.y);
    }
    if (style == kRangeBounce && !(line.end == line.turn)) {
      // position is already the end point, so TowardsPoint looks back at the turning point and
      // half a turn more gives the direction of travel. A turtle that turned at the right edge and
      // ended left of it at the same height gets 90 + 180 = 270, due west.
      SetHeading(TowardsPoint(line.turn) + 180);
      bounced = true;
    }
    UpdateBounds(bounced);
  }
  if (events && bounced && object && kind == kTurtle && BuiltinCodes().onBounce &&
      !bounceRunning_) {
    // Keeps a handler that moves its own turtle from starting onBounce inside itself. The catch
    // clears the flag too, or one failed handler would silence every later bounce.
    bounceRunning_ = true;
    try {
      RunEventAndWait(object, BuiltinCodes().onBounce);
    } catch (...) {
      bounceRunning_ = false;
      throw;
    }
    bounceRunning_ = false;
    if (LeftByObject()) return bounced;
  }
  if (collide) RunCollisions();
  LeftByObject();
  return bounced;
}

// A null object counts as ended for the turtle kind alone, since a text box or floating picture
// may be built without one.
bool tLogoTurtleParams::LeftByObject() {
  // The object ended while its handler ran (it forgot these params): the sprite leaves the
  // screen now, and nothing refers to the object any more.
  if (object || kind != kTurtle) return false;
  owner = nullptr;
  if (link_) {
    std::lock_guard<std::recursive_mutex> guard(link_->lock);
    if (tgrScreen* screen = link_->screen) screen->RemoveSprite(this);
  }
  return true;
}

// Both turtles must be sensitive, and the other one's OverlapTest judges against this one's
// bounds. The search stops at the first hit, so touching three turtles at once still runs this
// turtle's onCollide a single time, and theirs not at all.
void tLogoTurtleParams::RunCollisions() {
  if (!sensitive || !shown || kind != kTurtle || !object || collideRunning_ ||
      !BuiltinCodes().onCollide)
    return;
  bool hit = false;
  {
    tTurtleScreen s(*this);
    for (tScreenSprite* sprite : s->Sprites().UnlockedSprites()) {
      if (sprite == this || sprite->kind != kTurtle) continue;
      auto* other = dynamic_cast<tLogoTurtleParams*>(sprite);
      if (other && other->sensitive && other->OverlapTest(bounds)) {
        hit = true;
        break;
      }
    }
  }
  if (!hit) return;
  collideRunning_ = true;
  try {
    RunEventAndWait(object, BuiltinCodes().onCollide);
  } catch (...) {
    collideRunning_ = false;
    throw;
  }
  collideRunning_ = false;
}

void tLogoTurtleParams::ReturnHome() {
  if (kind != kTurtle) return;
  tRefHolder keep(this);  // a handler of the move may end the turtle
  SetHeading(homeHeading);
  MoveSegment(homePosition, rangeStyle, true, true, kPenUp);
  // The range style may end the move somewhere other than the stored home, and a handler may move
  // the turtle again. Wherever it stands now becomes its home.
  homePosition = position;
}

void tLogoTurtleParams::ReapplyRange() {
  // A screen resized by the GUI thread leaves its turtles where they are: only a Logo process
  // moves a turtle, and the next move starts from inside the range again.
  if (!OnProcessThread() || !gInterpreterLock.OwnedByCurrentThread()) return;
  // A fenced move to where the turtle already stands applies the range with no line, collision
  // test or event. Window style is left out, as it sets no limits to apply.
  if (rangeStyle != kRangeWindow) MoveSegment(position, kRangeFence, false, false, kPenUp);
}

void tLogoTurtleParams::SetRangeStyle(uint8_t style) {
  if (style == rangeStyle) return;
  rangeStyle = style;
  ReapplyRange();
}

void tLogoTurtleParams::SetRange(tlogoobject* value, bool reapply) {
  if (!value || value->IsEmpty()) {
    hasRange = false;
  } else {
    tIntRect r;
    {
      tTurtleScreen s(*this);
      r = s->RectFromList(value, 2);
    }
    // The rectangle's right and bottom are exclusive and the record's are inclusive: sides 0 and
    // 100 are kept as 0 and 99, and a right of 40000 is clamped to 32000 and kept as 31999. A
    // throw while the list is read leaves the old range in force.
    rangeRecord = {Side(r.left), Side(r.right) - 1, Side(r.top), Side(r.bottom) - 1};
    hasRange = true;
  }
  if (reapply) ReapplyRange();
}

void tLogoTurtleParams::SetShownRange(tlogoobject* value) {
  // Locked late on purpose: the list is read under the screen's lock, and the animation lock is
  // taken only after that one is released. It is dropped again before UpdateBounds, which needs
  // the screen once more.
  std::unique_lock<std::recursive_mutex> guard(ShapeAnimationLock(), std::defer_lock);
  if (!value || value->IsEmpty()) {
    guard.lock();
    graphic->clipToRange = false;
  } else {
    tIntRect r;
    {
      tTurtleScreen s(*this);
      r = s->RectFromList(value, 2);
    }
    const int32_t l = std::clamp(r.left, -32000, 32000), t = std::clamp(r.top, -32000, 32000);
    const int32_t ri = std::clamp(r.right, -32000, 32000), b = std::clamp(r.bottom, -32000, 32000);
    guard.lock();
    // A QRect made from two points includes both corners, so sides 0 and 100 go in as 0 and 99 and
    // give a width of 100.
    graphic->rangeRect = QRect(QPoint(l, t), QPoint(ri - 1, b - 1));
    graphic->clipToRange = true;
  }
  guard.unlock();
  UpdateBounds(false);
}

treal tLogoTurtleParams::TowardsPoint(RealPoint p) const {
  // b is positive upward, since screen y grows down. Offsets a, b of (10, 10), (10, -10), (-10,
  // -10) and (-10, 10) give 45, 135, 225 and 315. A b of 0 is handled apart to avoid dividing by
  // it, and the turtle's own position gives 0.
  const treal a = p.x - position.x, b = position.y - p.y;
  constexpr treal kDegrees = 180 / std::numbers::pi_v<treal>;
  if (b == 0) return a > 0 ? 90 : a < 0 ? 270 : 0;
  if (b > 0) return a >= 0 ? std::atan(a / b) * kDegrees : 360 - std::atan(-a / b) * kDegrees;
  return a >= 0 ? 180 - std::atan(-a / b) * kDegrees : std::atan(a / b) * kDegrees + 180;
}

RealPoint tLogoTurtleParams::PagePoint(treal x, treal y) {
  tTurtleScreen s(*this);
  // With the origin at (400, 300) the Logo point (10, 20) is the page pixel (410, 280);
  // LogoPosition undoes this.
  return {x + s->OriginX(), s->OriginY() - y};
}

treal tLogoTurtleParams::TowardsLogoPoint(treal x, treal y) { return TowardsPoint(PagePoint(x, y)); }

RealPoint tLogoTurtleParams::LogoPosition() {
  tTurtleScreen s(*this);
  return {position.x - s->OriginX(), s->OriginY() - position.y};
}

// ---------------------------------------------------------------- bounds

QRect tLogoTurtleParams::ShapeBounds() {
  const QPoint anchor = graphic->anchor;
  long double sx = 1, sy = 1;
  graphic->GetScale(sx, sy);
  if (graphic->VectorMode()) {
    // The shape's list turned by the heading in heading mode, else level.
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    const long double angle = graphic->HeadingMode() ? heading : 0;
    return graphic->VectorBounds(anchor, double(sx), double(sy), angle);
  }
  const QSize size = graphic->GetFrameSize();
  const QPoint hot = graphic->GetHotspot();
  if (sx != 1 || sy != 1) {
    // The hot spot scales with the frame, so it stays on the anchor. A 32 by 32 frame with hot
    // spot (16, 16), scale 1.5 and anchor (100, 100) gives 48 by 48 with its corner at (76, 76);
    // unscaled, the corner is (84, 84).
    const int w = RoundHalfAwayInt(size.width() * sx), h = RoundHalfAwayInt(size.height() * sy);
    return QRect(anchor.x() - RoundHalfAwayInt(hot.x() * sx),
                 anchor.y() - RoundHalfAwayInt(hot.y() * sy), w, h);
  }
  return QRect(anchor - hot, size);
}

void tLogoTurtleParams::UpdateBounds(bool stepPending) {
  const QRect r = ShapeBounds();
  if (stepPending) {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    graphic->SetStepPending(true);
  }
  SetBoundsRect(r);
}

void tLogoTurtleParams::SetBoundsRect(const QRect& r) {
  if (!link_) {
    bounds = r;
    return;
  }
  tTurtleScreen s(*this);
  QRect old;
  bool hover;
  {
    s->LockBitmap();
    tSpriteListLock lock(s->Sprites());
    old = bounds;
    bounds = r;
    // The sprite under the mouse may have changed: this one left it or came under it.
    hover = old != r && (s->HoveredSprite() == this || s->PointerIn(r));
    s->UnlockBitmap();
  }
  if (hover) s->PostUpdateHover();
  // A hidden sprite still has its bounds kept current, so Show knows what to repaint, but it asks
  // for no repaint here.
  if (!shown || old == r) return;
  QRect a = old, b = r;
  if (kind == kFloatingPicture) {
    a.adjust(-8, -8, 8, 8);
    b.adjust(-8, -8, 8, 8);
  }
  // Overlapping rectangles are repainted as one and separate ones as two: a turtle 32 pixels wide
  // that jumps 500 to the right repaints two small squares, not a strip 532 wide.
  if (a.intersects(b)) {
    s->PostUpdate(a.united(b));
  } else {
    s->PostUpdate(a);
    s->PostUpdate(b);
  }
}

void tLogoTurtleParams::SetScale(treal sx, treal sy) {
  long double ox = 1, oy = 1;
  graphic->GetScale(ox, oy);
  if (ox == sx && oy == sy) return;
  {
    std::lock_guard<std::recursive_mutex> guard(ShapeAnimationLock());
    graphic->SetScale(sx, sy);
  }
  UpdateBounds(false);
}

void tLogoTurtleParams::ShapeBoundsChanged(const QRect& r) {
  // The animation thread: the bounds are applied on the GUI thread, to the sprite only while
  // its screen still lists it.
  if (!QCoreApplication::instance() || !link_) return;
  // The posted job may run after the turtle or its screen has gone. The link tells whether the
  // screen is still there. self is only compared with the listed sprites, not followed, and the
  // creation number rules out a newer sprite that was given the same address.
  std::weak_ptr<tScreenLink> weak = link_;
  const uint32_t number = creationNumber;
  tScreenSprite* self = this;
  PostToGuiThread([weak, number, self, r] {
    std::shared_ptr<tScreenLink> link = weak.lock();
    if (!link) return;
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    tgrScreen* screen = link->screen;
    if (!screen) return;
    screen->LockBitmap();
    QRect old;
    bool found = false;
    {
      tSpriteListLock sprites(screen->Sprites());
      for (tScreenSprite* s : sprites.items)
        if (s == self && s->creationNumber == number) {
          old = s->bounds;
          s->bounds = r;
          found = s->shown;
          break;
        }
    }
    screen->UnlockBitmap();
    if (found) screen->PostUpdate(old.united(r));
  });
}

// ---------------------------------------------------------------- the events bridge

namespace {

tMouseInput SpriteInput(tgrScreen* sender, const QRect& bounds, Qt::MouseButton button, QPoint p,
                        Qt::KeyboardModifiers keys) {
  // p counts from the sprite's corner while mapToGlobal takes the screen widget's own coordinates:
  // with the corner at (100, 50), p = (5, 5) is mapped from (105, 55).
  return tQtWindowControl::MouseInput(button, sender->EventButtons(), keys, p,
                                      sender->mapToGlobal(p + bounds.topLeft()));
}

}  // namespace

void tLogoTurtleParams::MouseDown(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                                  Qt::KeyboardModifiers keys) {
  tMouseInput in = SpriteInput(sender, bounds, button, p, keys);
  if (sender->DoubleClickPress()) in.shift |= kDoubleClick;
  MouseDownEvent(in);
}

void tLogoTurtleParams::MouseUp(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                                Qt::KeyboardModifiers keys) {
  MouseUpEvent(SpriteInput(sender, bounds, button, p, keys));
}

void tLogoTurtleParams::MouseMove(tgrScreen* sender, QPoint p, Qt::KeyboardModifiers keys) {
  MouseMoveEvent(SpriteInput(sender, bounds, Qt::NoButton, p, keys));
}

void tLogoTurtleParams::Click(tgrScreen*) { ClickEvent(); }
void tLogoTurtleParams::MouseEnter(tgrScreen*) { MouseEnterEvent(); }
void tLogoTurtleParams::MouseLeave(tgrScreen*) { MouseLeaveEvent(); }

void tLogoTurtleParams::ControlToLogo(treal px, treal py, treal& x, treal& y) const {
  const tgrScreen* screen = link_ ? link_->screen : nullptr;
  const treal ox = screen ? screen->OriginX() : 0, oy = screen ? screen->OriginY() : 0;
  // With the corner at (84, 84) and the origin at (400, 300), px = py = 16 gives x = -300 and y =
  // 200.
  x = px + bounds.left() - ox;
  y = oy - (py + bounds.top());
}

void tLogoTurtleParams::LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const {
  const tgrScreen* screen = link_ ? link_->screen : nullptr;
  px = ClampedAdd(screen ? screen->LogoToScreenX(x) : RoundHalfAwayInt(x), -int64_t(bounds.left()));
  py = ClampedAdd(screen ? screen->LogoToScreenY(y) : RoundHalfAwayInt(y), -int64_t(bounds.top()));
}

void tLogoTurtleParams::LogoToScreen(treal x, treal y, int32_t& sx, int32_t& sy) const {
  const tLogoScreenParams* page = link_ ? link_->params : nullptr;
  if (page) {
    page->LogoToScreen(x, y, sx, sy);
    return;
  }
  tLogoGrObject::LogoToScreen(x, y, sx, sy);
}

tControlBounds tLogoTurtleParams::GetBounds() const {
  return {bounds.left(), bounds.top(), bounds.width(), bounds.height()};
}

// A move or resize by the mouse places the turtle on a Logo process, since the processes own
// its position. The done callback is aimed at the params: params that end before it runs clear
// it, and it places nothing.
class tPlaceByMouseProcess : public tLogoprocess {
 public:
  // GUI thread, under the params' wantedLock_.
  static void Start(tLogoTurtleParams* t) {
    // The callback carries a void pointer that Params casts back to tLogoGrObject first, so it
    // must be made from that same base. The params have several bases, and a void pointer taken
    // from another of them could hold a different address.
    tLogoGrObject* target = t;
    try {
      Launch(new tPlaceByMouseProcess(tDoneCallback{&Placed, target, t->object}));
    } catch (...) {
      // No thread: the bounds stay asked for until the next move asks again.
      t->placing_ = false;
    }
  }

 protected:
  explicit tPlaceByMouseProcess(tDoneCallback done)
      : tLogoprocess({.name = "@placeturtle", .kind = ipEvent, .done = done}) {}
  void Run() override {
    tLogoTurtleParams* t = nullptr;
    {
      std::lock_guard<std::recursive_mutex> guard(AllThreads().ListLock());
      const tDoneCallback done = DoneCallback();
      if (done.routine) t = Params(done.target);
    }
    if (!t) return;
    tControlBounds b;
    {
      std::lock_guard<std::mutex> guard(t->wantedLock_);
      if (!t->wantedPending_) return;
      b = t->wanted_;
      // Cleared before placing, so bounds asked for while PlaceBounds runs set it again and Placed
      // starts another process for them.
      t->wantedPending_ = false;
    }
    try {
      t->PlaceBounds(b);
    } catch (const eLogoException&) {
      // The screen went meanwhile: nothing to place.
    }
  }

 private:
  static tLogoTurtleParams* Params(void* target) {
    return static_cast<tLogoTurtleParams*>(static_cast<tLogoGrObject*>(target));
  }
  // GUI thread: the bounds asked while it ran get a process of their own.
  static void Placed(void* target, void*) {
    tLogoTurtleParams* t = Params(target);
    std::lock_guard<std::mutex> guard(t->wantedLock_);
    // Take requests A, B and C in turn: if the process has already taken A, C overwrites B while
    // it runs, and the process started here places C. B is skipped.
    t->placing_ = t->wantedPending_;
    if (t->placing_) Start(t);
  }
};

void tLogoTurtleParams::SetBounds(const tControlBounds& b) {
  std::lock_guard<std::mutex> guard(wantedLock_);
  wanted_ = b;
  wantedPending_ = true;
  if (placing_ || !object) return;
  // Set before Start, because Start clears it again when no process can be launched.
  placing_ = true;
  tPlaceByMouseProcess::Start(this);
}

void tLogoTurtleParams::PlaceBounds(const tControlBounds& b) {
  RealPoint target;
  if (graphic->VectorMode()) {
    const QPoint hot = graphic->GetHotspot();
    target = {treal(b.left) + hot.x(), treal(b.top) + hot.y()};
  } else {
    const QSize size = graphic->GetFrameSize();
    // An empty frame skips the scaling, which would divide by zero. A 32 by 32 frame asked to be
    // 64 by 48 gets scales of 2 and 1.5, and a hot spot of (16, 16) then puts the target 32 right
    // of and 24 below the asked corner.
    if ((b.width != bounds.width() || b.height != bounds.height()) && size.width() > 0 &&
        size.height() > 0)
      SetScale(treal(b.width) / size.width(), treal(b.height) / size.height());
    long double sx = 1, sy = 1;
    graphic->GetScale(sx, sy);
    const QPoint hot = graphic->GetHotspot();
    target = {treal(b.left) + RoundHalfAwayInt(sx * hot.x()),
              treal(b.top) + RoundHalfAwayInt(sy * hot.y())};
  }
  PlaceAt(target);
}

namespace {

// Runs f(screen) while the linked screen lives (GUI thread, or under the interpreter lock).
template <class F>
void OnLinkedScreen(const std::shared_ptr<tScreenLink>& link, F&& f) {
  if (!link) return;
  std::lock_guard<std::recursive_mutex> guard(link->lock);
  // A screen that has gone is passed over silently, unlike in tTurtleScreen, which raises.
  if (tgrScreen* screen = link->screen) f(*screen);
}

}  // namespace

void tLogoTurtleParams::CaptureMouse() {
  OnLinkedScreen(link_, [this](tgrScreen& s) { s.CaptureSprite(this); });
}

void tLogoTurtleParams::ReleaseMouse() {
  OnLinkedScreen(link_, [this](tgrScreen& s) { s.ReleaseSprite(this); });
}

void tLogoTurtleParams::AdjustClickPos() {
  int32_t x = 0, y = 0;
  ClickPos(x, y);
  const QPoint anchor = graphic->anchor;
  // Turns a click counted from the bounds' corner into one counted from the anchor: corner x 84,
  // anchor x 100 and a click at 20 give 20 + 84 - 100 = 4.
  SetClickPos(ClampedAdd(x, int64_t(bounds.left()) - anchor.x()),
              ClampedAdd(y, int64_t(bounds.top()) - anchor.y()));
}

void tLogoTurtleParams::BringToFront() {
  OnLinkedScreen(link_, [this](tgrScreen& s) { s.SpriteToFront(this); });
}

void tLogoTurtleParams::SendToBack() {
  OnLinkedScreen(link_, [this](tgrScreen& s) { s.SpriteToBack(this); });
}
