/*
 * Shows a Logo page or pane as a widget: a background bitmap with sprites over it, composed in one
 * buffer that the screens share and then copied to the window. Drawing from a process thread
 * reaches the window by way of PostUpdate, which gathers regions, and FlushPendingUpdate, which
 * hands them to Qt for paintEvent. Mouse input goes to the sprite under the pointer or the one
 * that captured it, otherwise to the params object. Widget and params know each other through a
 * shared tScreenLink; each clears its own pointer there under the link's lock when it ends, so
 * either may go first.
 */
#include "screens/Screen.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/support/GuiCall.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "platform/QtWindowControl.h"
#include "screens/OwnerEnd.h"
#include "screens/ScreenCursors.h"
#include "screens/ScreenTools.h"
#include "screens/ScreensLayer.h"

// ---------------------------------------------------------------- sprite list

TWeakThreadList::~TWeakThreadList() {
  // Taking the lock once waits for a thread that is still inside the list, before the members are
  // destroyed.
  lock_.lock();
  lock_.unlock();
}

void TWeakThreadList::Add(tScreenSprite* item) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  items_.push_back(item);
}

void TWeakThreadList::Remove(tScreenSprite* item) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
}

// Returns with the lock held, so each call needs its UnlockList. The mutex is recursive, so a
// thread that holds the list may call methods that lock it again.
std::vector<tScreenSprite*>& TWeakThreadList::LockList() {
  lock_.lock();
  return items_;
}

void TWeakThreadList::UnlockList() { lock_.unlock(); }

// Takes no lock and hands out the live list, so it admits process threads alone and throws
// erInternCanvas on any other thread.
std::vector<tScreenSprite*>& TWeakThreadList::UnlockedSprites() {
  if (!OnProcessThread()) {
    eLogoException e =
        eLogoException::CreateMessage("internal error - weaklocklist in the basic thread", nullptr);
    e.code = erInternCanvas;
    throw e;
  }
  return items_;
}

// ---------------------------------------------------------------- shared state

namespace {

// Set on the GUI thread while params that end delete their screen: the child screens that go
// with it belong to objects their owner's end ends anyway.
thread_local int gParamsDeleteScreens = 0;

}  // namespace

// A counter and not a flag, so that nested scopes work: the screen destructor leaves owners alone
// until the outermost scope has closed.
tScreensGoWithOwner::tScreensGoWithOwner() { ++gParamsDeleteScreens; }
tScreensGoWithOwner::~tScreensGoWithOwner() { --gParamsDeleteScreens; }

namespace {

QImage& Buffer() {
  QImage& buffer = ScreensLayer().buffer;
  // Made at the first use. paintEvent replaces it with a larger one when a rectangle does not fit.
  if (buffer.isNull()) buffer = QImage(796, 499, QImage::Format_RGB32);
  return buffer;
}

// Windows colour (red in the low byte) to an RGB32 pixel.
QRgb ToRgb(tColour c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

int64_t tgrScreen::PaintCount() { return ScreensLayer().paintCount.load(); }
int64_t tgrScreen::QueuedUpdateCount() { return ScreensLayer().queuedUpdates.load(); }
void tgrScreen::ResetPaintCount() { ScreensLayer().paintCount = 0; }
const QImage& tgrScreen::CompositionBuffer() { return Buffer(); }

// ---------------------------------------------------------------- creation

tgrScreen::tgrScreen(QWidget* parent, bool visible, bool centred,
                     std::shared_ptr<tScreenLink> link, int height, int width, int top, int left)
    : QWidget(parent), link_(std::move(link)), centred_(centred) {
  link_->screen = this;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  const int w = std::max(width, 1), h = std::max(height, 1);
  background_ = QImage(w, h, QImage::Format_RGB32);
  background_.fill(ToRgb(bgColour_));
  originX_ = w / 2;
  originY_ = h / 2;
  // The limits are inclusive pixel positions: a screen 796 wide gets 0 to 795, with its origin at
  // 398.
  range_ = {0, static_cast<treal>(w - 1), 0, static_cast<treal>(h - 1)};
  setGeometry(left, top, w, h);
  setVisible(visible);
}

tgrScreen::~tgrScreen() {
  destroying_ = true;
  // A gesture's waiter learns the screen is gone; the undo copy forgets it.
  CancelTool();
  if (UndoBitmap().undoobject == this) UndoBitmap().clearundo();
  // No process is inside a use of the screen from here on.
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  // From here ScreenOfLink and the params find no screen, so calls still queued for the GUI thread
  // do nothing.
  link_->screen = nullptr;
  {
    tSpriteListLock sprites(sprites_);
    // From the topmost sprite down; each one is told that its screen is going, while the list is
    // locked.
    for (auto it = sprites.items.rbegin(); it != sprites.items.rend(); ++it) (*it)->Detach();
  }
  // Destroying the window also ends its page or pane object when that still exists.
  tLogoScreenParams* params = link_->params;
  // Without params no owner is known here. Inside a tScreensGoWithOwner scope the owner's end is
  // already running, and asking for it again would be one end too many.
  if (!params || gParamsDeleteScreens > 0) return;
  if (tlogoobject* owner = params->Owner()) {
    params->ForgetOwner();
    params->FreeOwner(owner);
  }
}

tlogoobject* tgrScreen::ParamsOwner() {
  // The params destructor clears link_->params under this same lock, so the pointer cannot go
  // between the test and the call.
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  return link_->params ? link_->params->Owner() : nullptr;
}

// ---------------------------------------------------------------- coordinates

int32_t tgrScreen::LogoToScreenX(treal x) const {
  // Rounds before adding the origin: with the origin at 398, x = 10.5 becomes 11 and then pixel
  // 409. The sum is clamped, so a far-off coordinate cannot wrap round to the other side.
  return ClampedAdd(RoundHalfAwayInt(x), originX_.load());
}

int32_t tgrScreen::LogoToScreenY(treal y) const {
  // Logo's y grows upward and the screen's downward, hence the minus: with the origin at 249, y =
  // 10.5 gives 249 - 11 = 238. Widening to 64 bits first lets even the lowest 32-bit value be
  // negated.
  return ClampedAdd(originY_.load(), -static_cast<int64_t>(RoundHalfAwayInt(y)));
}

// The inverse does no rounding, so a trip there and back returns the rounded coordinate: 10.5 goes
// to pixel 409 and comes back as 11.
treal tgrScreen::ScreenToLogoX(treal x) const { return x - originX_.load(); }
treal tgrScreen::ScreenToLogoY(treal y) const { return originY_.load() - y; }

void tgrScreen::SetOrigin(int32_t x, int32_t y) {
  originX_ = x;
  originY_ = y;
}

TurtleRange tgrScreen::Range() {
  tCanvasLock guard(*this);
  return range_;
}

// ---------------------------------------------------------------- invalidation

QRect tgrScreen::InflatedRect(const tIntRect& r, int32_t penWidth) {
  tIntRect n = r;
  NormaliseRect(n);
  const int64_t pen = std::clamp<int64_t>(penWidth, -kMaxDrawPenWidth, kMaxDrawPenWidth);
  // Half the pen's width plus a margin of 3 pixels on each side. For a rectangle from 10 to 20 and
  // a pen of 4, d is 5 and the result covers pixels 5 to 24: right and bottom are exclusive in
  // tIntRect but inclusive in QRect's corners, hence the - 1.
  const int64_t d = pen / 2 + 3;
  // Kept well inside the int range so QRect's width arithmetic cannot overflow.
  static constexpr int64_t kLimit = 1 << 29;
  auto lim = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kLimit, kLimit)); };
  return QRect(QPoint(lim(n.left - d), lim(n.top - d)),
               QPoint(lim(int64_t{n.right} + d - 1), lim(int64_t{n.bottom} + d - 1)));
}

namespace {

// On the GUI thread, where screens are made and destroyed: the screen of the link, if it is
// still there.
tgrScreen* ScreenOfLink(const std::weak_ptr<tScreenLink>& weak) {
  const std::shared_ptr<tScreenLink> link = weak.lock();
  if (!link) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(link->lock);
  return link->screen;
}

}  // namespace

void tgrScreen::InvalidateInflated(const tIntRect& r, int32_t penWidth) {
  PostUpdate(InflatedRect(r, penWidth));
}

void tgrScreen::PostUpdate(const QRect& r) {
  ++updateRequests_;
  // The widget's own thread may call update directly; any other thread must leave the region for a
  // queued call, since Qt widgets are not to be touched from outside the GUI thread.
  if (QThread::currentThread() == thread()) {
    update(r);
    return;
  }
  std::lock_guard<std::mutex> guard(updateLock_);
  pendingUpdate_ += r;
  // Many small pieces cost the paint more than their bounding rectangle does.
  if (pendingUpdate_.rectCount() > 16) pendingUpdate_ = pendingUpdate_.boundingRect();
  if (updatePosted_) return;
  // Stays set until FlushPendingUpdate takes the region, also while that waits for its timer, so
  // further requests join the region and queue nothing.
  updatePosted_ = true;
  ++ScreensLayer().queuedUpdates;
  // One queued call for everything asked until the GUI thread comes to it; it does nothing
  // when the screen is gone by then.
  PostToGuiThread([link = std::weak_ptr<tScreenLink>(link_)] {
    if (tgrScreen* screen = ScreenOfLink(link)) screen->FlushPendingUpdate();
  });
}

void tgrScreen::FlushPendingUpdate() {
  // A process drawing in a loop would have the window painted after every step, each paint
  // taking the canvas lock from under it: the pending region is painted at most once per
  // frame, and what comes meanwhile joins it.
  const auto now = std::chrono::steady_clock::now();
  const auto due = lastFlush_ + kMinPaintInterval;
  if (now < due) {
    // Rounded up so the timer does not aim before the due time: 3.2 ms left waits 4. A call that
    // comes early all the same finds now < due and waits again. With this as its context, the
    // timer is dropped when the screen is destroyed.
    const int wait = int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    QTimer::singleShot(wait, this, [this] { FlushPendingUpdate(); });
    return;
  }
  lastFlush_ = now;
  QRegion region;
  {
    std::lock_guard<std::mutex> guard(updateLock_);
    // Region and flag change under one lock: a request that comes before the swap is in this
    // region, and one that comes after it posts a new call.
    region.swap(pendingUpdate_);
    updatePosted_ = false;
  }
  update(region);
}

void tgrScreen::BitmapChanged() {
  // A rectangle larger than any screen stands for all of it, without reading the size from another
  // thread; Qt clips it to the widget.
  if (!changeSuppressed_) PostUpdate(QRect(0, 0, 1 << 29, 1 << 29));
}

void tgrScreen::SetReady(bool on) {
  ready_ = on;
  // paintEvent draws nothing while ready_ is false, so whatever was asked for in the meantime has
  // to be painted now.
  if (on) PostUpdate(QRect(0, 0, 1 << 29, 1 << 29));
}

// ---------------------------------------------------------------- sprites

void tgrScreen::AddSprite(tScreenSprite* sprite) {
  // The counter is shared by all screens, so the number tells a sprite from a later one made at
  // the same address; HomeAllSprites relies on that.
  sprite->creationNumber = ++ScreensLayer().spriteCounter;
  tSpriteListLock sprites(sprites_);
  // The list runs from back to front: paintEvent draws it in this order and HitSprite searches it
  // from the end, so a new sprite lies on top.
  sprites.items.push_back(sprite);
  CountSpriteName(sprite, 1);
}

void tgrScreen::RemoveSprite(tScreenSprite* sprite) {
  QRect b;
  {
    tSpriteListLock sprites(sprites_);
    b = sprite->bounds;
    auto it = std::find(sprites.items.begin(), sprites.items.end(), sprite);
    if (it != sprites.items.end()) {
      sprites.items.erase(it);
      CountSpriteName(sprite, -1);
    }
    // Both pointers are cleared under the list's lock, or the next mouse event would call a sprite
    // that has left the screen.
    if (captured_ == sprite) captured_ = nullptr;
    if (hovered_ == sprite) hovered_ = nullptr;
  }
  // QRect's right() and bottom() are inclusive, so 1 is added for tIntRect: a sprite 10 wide at 5
  // has right() 14 and is passed as 5 to 15, which repaints 2 to 17 with the margin.
  if (b.isValid()) InvalidateInflated({b.left(), b.top(), b.right() + 1, b.bottom() + 1}, 0);
}

void tgrScreen::SpriteToFront(tScreenSprite* sprite) {
  {
    tSpriteListLock sprites(sprites_);
    std::vector<tScreenSprite*>& items = sprites.items;
    auto it = std::find(items.begin(), items.end(), sprite);
    if (it == items.end()) return;
    items.erase(it);
    // The floating picture keeps the top place.
    auto top = items.end();
    // With A, B and the floating picture F in the list, bringing A to the front gives B, A, F. The
    // test comes after the erase, so back() is never the moved sprite itself.
    if (sprite->kind != tScreenSprite::kFloatingPicture && !items.empty() &&
        items.back()->kind == tScreenSprite::kFloatingPicture)
      --top;
    items.insert(top, sprite);
  }
  PostUpdate(sprite->bounds);
}

void tgrScreen::SpriteToBack(tScreenSprite* sprite) {
  {
    tSpriteListLock sprites(sprites_);
    auto it = std::find(sprites.items.begin(), sprites.items.end(), sprite);
    if (it == sprites.items.end()) return;
    sprites.items.erase(it);
    sprites.items.insert(sprites.items.begin(), sprite);
  }
  PostUpdate(sprite->bounds);
}

// The topmost match wins. Bounds are enough except for a turtle, whose shape must be hit too, so a
// click beside its figure falls through to what lies below. On false, index and relative stay as
// they were; the index holds good only while the caller keeps the list locked.
bool tgrScreen::HitSprite(const QPoint& p, int& index, QPoint& relative) {
  tSpriteListLock sprites(sprites_);
  for (int i = static_cast<int>(sprites.items.size()) - 1; i >= 0; --i) {
    tScreenSprite* s = sprites.items[i];
    if (!s->shown || !s->enabled || !s->bounds.contains(p)) continue;
    const QPoint rel = p - s->bounds.topLeft();
    if (s->kind == tScreenSprite::kTurtle && !s->HitShape(rel)) continue;
    index = i;
    relative = rel;
    return true;
  }
  return false;
}

void tgrScreen::SetHoverSprite(tScreenSprite* sprite) {
  tSpriteListLock sprites(sprites_);
  if (sprite == hovered_) return;
  // The old sprite hears of the leave before the new one hears of the enter, and hovered_ has
  // already changed by then. The same sprite again gives neither call.
  if (hovered_) hovered_->MouseLeave(this);
  hovered_ = sprite;
  if (sprite) sprite->MouseEnter(this);
}

void tgrScreen::UpdateHoverSprite() {
  // Held over both calls, which lock the list again, so that the index from HitSprite still fits
  // when it is used.
  tSpriteListLock sprites(sprites_);
  int index = 0;
  QPoint rel;
  const QPoint p = mapFromGlobal(QCursor::pos());
  SetHoverSprite(HitSprite(p, index, rel) ? sprites.items[index] : nullptr);
}

void tgrScreen::CaptureSprite(tScreenSprite* sprite) {
  tSpriteListLock sprites(sprites_);
  // A sprite that is not on this screen's list is refused, since RemoveSprite could not clear it
  // from captured_ later.
  if (std::find(sprites.items.begin(), sprites.items.end(), sprite) == sprites.items.end()) return;
  captured_ = sprite;
  // Tracking keeps the capture alive with no button down; without it the next move would drop it
  // in mouseMoveEvent.
  sprite->tracking = true;
  // Qt lets only a visible widget grab the mouse.
  if (isVisible()) grabMouse();
}

void tgrScreen::ReleaseSprite(tScreenSprite* sprite) {
  // The capture itself ends with the buttons' release or the next move without them.
  tSpriteListLock sprites(sprites_);
  sprite->tracking = false;
  if (captured_ == sprite && QWidget::mouseGrabber() == this) releaseMouse();
}

bool tgrScreen::PointerIn(const QRect& r) const {
  // One atomic load brings both coordinates, so x of one move is never paired with y of another.
  // The upper half is x and the lower half y; the cast back to int32_t restores y's sign, so a
  // lower half of 0xFFFFFFFF reads as -1.
  const int64_t at = pointer_.load(std::memory_order_relaxed);
  if (at == kPointerAway) return false;
  return r.contains(int32_t(at >> 32), int32_t(uint32_t(at)));
}

void tgrScreen::PostUpdateHover() {
  PostToGuiThread([link = std::weak_ptr<tScreenLink>(link_)] {
    if (tgrScreen* screen = ScreenOfLink(link)) screen->UpdateHoverSprite();
  });
}

void tgrScreen::HomeAllSprites(const std::shared_ptr<tScreenLink>& link) {
  // Each sprite goes home with no use of the screen held, since its bounce and collide
  // handlers may draw on it; one that left the list meanwhile (a handler ended it) is skipped.
  std::vector<std::pair<tScreenSprite*, uint32_t>> sprites;
  {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (!link->screen) return;
    // Must run on a process thread, because UnlockedSprites throws elsewhere. The creation numbers
    // are noted along with the pointers, as an address alone could by now belong to a new sprite.
    for (tScreenSprite* s : link->screen->sprites_.UnlockedSprites())
      sprites.push_back({s, s->creationNumber});
  }
  for (const auto& [sprite, number] : sprites) {
    bool listed = false;
    {
      std::lock_guard<std::recursive_mutex> guard(link->lock);
      if (tgrScreen* screen = link->screen)
        for (tScreenSprite* s : screen->sprites_.UnlockedSprites())
          if (s == sprite && s->creationNumber == number) listed = true;
    }
    if (listed) sprite->ReturnHome();
  }
}

void tgrScreen::SetBgColourValue(tColour c) {
  LockBitmap();
  // Keeps the three colour bytes and drops the top one: 0xFF123456 becomes 0x123456.
  bgColour_ = c & 0xFFFFFF;
  UnlockBitmap();
}

tlogoobject* tgrScreen::MouseState() { return MouseState(link_); }

// The result is a list of buttons, keys and a point. The first two are sums: left 1, right 2,
// middle 4, and Ctrl 1, Shift 2, so left and right together with Shift give 3 and 2. When the
// screen is gone the point is 0 0; with a screen but no params it stays in widget pixels.
tlogoobject* tgrScreen::MouseState(const std::shared_ptr<tScreenLink>& link) {
  int32_t buttons = 0, keys = 0;
  treal x = 0, y = 0;
  // All of it in the GUI thread, where the screen cannot go meanwhile.
  CallInGuiThread([&] {
    const Qt::MouseButtons b = QGuiApplication::mouseButtons();
    buttons = (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
              (b & Qt::MiddleButton ? 4 : 0);
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    keys = (m & Qt::ControlModifier ? 1 : 0) | (m & Qt::ShiftModifier ? 2 : 0);
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (tgrScreen* screen = link->screen) {
      const QPoint p = screen->mapFromGlobal(QCursor::pos());
      x = p.x();
      y = p.y();
      if (link->params) link->params->ControlToLogo(p.x(), p.y(), x, y);
    }
  });
  // The list is built from its end forward and in the calling thread; the GUI thread filled in
  // plain numbers only.
  tLogoList* pos = MakeRealPointList(x, y);
  tLogoList* tail = tLogoList::CreateCell(pos, nullptr);
  tail = tLogoList::CreateCell(NewLogoInt(keys), tail);
  return tLogoList::CreateCell(NewLogoInt(buttons), tail);
}

bool tgrScreen::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    std::string hint;
    {
      tSpriteListLock sprites(sprites_);
      // The text is copied under the lock, since the sprite may leave the list or change its hint
      // once the lock is released. An empty hint leaves the event to QWidget.
      if (hovered_) hint = hovered_->hint;
    }
    if (!hint.empty()) {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), ToUnicode(hint), this);
      return true;
    }
  }
  return QWidget::event(e);
}

void FreeScreenObjects(tgrScreen* screen, const std::function<void(tlogoobject*)>& destroy) {
  if (screen) FreeScreenObjects(std::shared_ptr<tScreenLink>(screen->Link()), destroy);
}

// Each round looks up one owner under the locks, releases them and then destroys it, because
// destroying it changes the list and may run code that needs those locks. The search then starts
// afresh, as iterators would no longer be valid.
void FreeScreenObjects(const std::shared_ptr<tScreenLink>& link,
                       const std::function<void(tlogoobject*)>& destroy) {
  if (!link) return;
  // An owner whose destruction left its sprite or control behind is not destroyed twice.
  std::vector<tlogoobject*> done;
  auto fresh = [&](tlogoobject* o) {
    return o && std::find(done.begin(), done.end(), o) == done.end();
  };
  // The sprites' owners, then the owners of the child controls.
  for (bool sprites : {true, false}) {
    for (;;) {
      tlogoobject* owner = nullptr;
      {
        std::lock_guard<std::recursive_mutex> guard(link->lock);
        tgrScreen* screen = link->screen;
        // Destroying an owner may take the screen with it; the link is held here and outlives it,
        // so this test ends the work.
        if (!screen) return;
        if (sprites) {
          tSpriteListLock list(screen->Sprites());
          for (tScreenSprite* s : list.items)
            if (fresh(s->owner)) {
              owner = s->owner;
              break;
            }
        } else {
          for (QObject* child : screen->children()) {
            auto* holder = dynamic_cast<tLogoGrParamsHolder*>(child);
            if (holder && fresh(holder->ParamsOwner())) {
              owner = holder->ParamsOwner();
              break;
            }
          }
        }
      }
      if (!owner) break;
      done.push_back(owner);
      destroy(owner);
    }
  }
}

// ---------------------------------------------------------------- placement and size

void tgrScreen::RecentreInParent() {
  if (!centred_ || !parentWidget()) return;
  // Inside the parent's frame: a page as large as the panel leaves its border showing.
  const QRect pc = parentWidget()->contentsRect();
  // Centres only what fits: a page 600 wide in a panel of 800 goes to 100, while one of 900 starts
  // at 0 so that its left edge can be reached.
  const int x = width() < pc.width() ? (pc.width() - width()) / 2 : 0;
  const int y = height() < pc.height() ? (pc.height() - height()) / 2 : 0;
  move(pc.left() + x, pc.top() + y);
}

void tgrScreen::SetBitmapSize(int w, int h) {
  // A QImage with a side of 0 is null and could not be painted on.
  w = std::max(w, 1);
  h = std::max(h, 1);
  {
    tCanvasLock guard(*this);
    if (background_.width() != w || background_.height() != h) {
      // The old picture keeps its place at the top left. New area gets the background colour, and
      // what lies beyond a smaller size is lost. The origin does not move.
      QImage grown(w, h, QImage::Format_RGB32);
      grown.fill(ToRgb(bgColour_));
      QPainter p(&grown);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, background_);
      p.end();
      background_ = std::move(grown);
    }
    // The new limits must be in place before the sprites are walked, since ReapplyRange is there
    // to fit them to these.
    range_.right = w - 1;
    range_.bottom = h - 1;
  }
  // A Logo process that moves its sprites takes the screen's link and canvas locks before the
  // list's: it walks a copy without the list's lock (sprites go only under the interpreter
  // lock, which it holds). Elsewhere the walk keeps the lock.
  if (OnProcessThread() && gInterpreterLock.OwnedByCurrentThread()) {
    std::vector<tScreenSprite*> sprites;
    {
      tSpriteListLock list(sprites_);
      sprites = list.items;
    }
    for (tScreenSprite* s : sprites) s->ReapplyRange();
    return;
  }
  tSpriteListLock sprites(sprites_);
  for (tScreenSprite* s : sprites.items) s->ReapplyRange();
}

void tgrScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (destroying_) return;
  SetBitmapSize(width(), height());
  RecentreInParent();
}

// ---------------------------------------------------------------- paint

void tgrScreen::paintEvent(QPaintEvent* event) {
  if (!ready_) return;
  // Held until the copy to the window is done, so no process changes the bitmap halfway through a
  // paint.
  tCanvasLock guard(*this);
  ++ScreensLayer().paintCount;
  const QRect rect = event->rect().intersected(QRect(QPoint(0, 0), size()));
  if (rect.isEmpty()) return;
  QImage& buffer = Buffer();
  if (rect.right() >= buffer.width() || rect.bottom() >= buffer.height()) {
    // Each side grows by itself and does not shrink: with a buffer of 796 by 499, a rectangle
    // whose right is 999 and bottom 400 gives 1000 by 499. The old contents need no copy, as each
    // paint fills its own rectangle.
    QImage grown(std::max(buffer.width(), rect.right() + 1),
                 std::max(buffer.height(), rect.bottom() + 1), QImage::Format_RGB32);
    buffer = std::move(grown);
  }
  {
    QPainter bp(&buffer);
    bp.setCompositionMode(QPainter::CompositionMode_Source);
    // Where the rectangle reaches past the bitmap, drawImage leaves the buffer as it was, possibly
    // with another screen's pixels; the fill covers that.
    bp.fillRect(rect, QColor(ToRgb(bgColour_)));
    bp.drawImage(rect.topLeft(), background_, rect);
    bp.setCompositionMode(QPainter::CompositionMode_SourceOver);
    bp.setClipRect(rect);
    tSpriteListLock sprites(sprites_);
    for (tScreenSprite* s : sprites.items)
      if (s->shown && s->bounds.intersects(rect)) s->PaintOn(bp);
  }
  // Drawn after the sprites so that the tool's marks lie over them.
  if (toolMode.load() != 0) PaintToolOverlay(buffer, rect);
  QPainter wp(this);
  wp.drawImage(rect.topLeft(), buffer, rect);
}

// ---------------------------------------------------------------- mouse

// The mouse handlers take the screen's locks in the order every other use takes them: the
// link's, the canvas lock, the sprite list's. A sprite's handler moves or stamps it, which
// takes the canvas lock again.
void tgrScreen::mousePressEvent(QMouseEvent* event) {
  std::lock_guard<std::recursive_mutex> link(link_->lock);
  eventButtons_ = event->buttons();
  if (toolMode.load() != 0) {
    ToolMouse(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  NotePointer(p);
  pressed_ = true;
  pressPoint_ = p;
  // Qt delivers a double click's second press here with its own event type. Of its two releases
  // only the first then counts as a click, and the page gets the second press marked with
  // kDoubleClick.
  noClickOnRelease_ = event->type() == QEvent::MouseButtonDblClick;
  if (toolMode.load() == 0) {
    tCanvasLock canvas(*this);
    tSpriteListLock sprites(sprites_);
    int index = 0;
    QPoint rel;
    bool tracking = false;
    WithParams([&](tLogoScreenParams* params) { tracking = params->Tracking(); });
    if (tScreenSprite* c = captured_; c && c->tracking) {
      // A move begun without a button (startMove) ends at the next button's release there.
      c->MouseDown(this, event->button(), p - c->bounds.topLeft(), event->modifiers());
      return;
    }
    // While the page itself is being moved, sprites are passed over and the press goes to the
    // params.
    if (!tracking && HitSprite(p, index, rel)) {
      captured_ = sprites.items[index];
      captured_->MouseDown(this, event->button(), rel, event->modifiers());
      return;
    }
  }
  // Reached with the canvas and list locks released again; only the link's lock is still held
  // while the page's handler is called.
  tMouseInput in = tQtWindowControl::MouseInput(*event);
  if (noClickOnRelease_) in.shift |= kDoubleClick;
  WithParams([&](tLogoScreenParams* params) { params->MouseDownEvent(in); });
}

void tgrScreen::mouseMoveEvent(QMouseEvent* event) {
  std::lock_guard<std::recursive_mutex> link(link_->lock);
  eventButtons_ = event->buttons();
  if (toolMode.load() != 0) {
    ToolMouse(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  NotePointer(p);
  tCanvasLock canvas(*this);
  tSpriteListLock sprites(sprites_);
  // Covers a release that did not arrive here: the first move with no button down ends the
  // capture, unless the sprite is tracking.
  if (captured_ && event->buttons() == Qt::NoButton && !captured_->tracking) captured_ = nullptr;
  if (captured_) {
    captured_->MouseMove(this, p - captured_->bounds.topLeft(), event->modifiers());
    return;
  }
  int index = 0;
  QPoint rel;
  bool tracking = false;
  WithParams([&](tLogoScreenParams* params) { tracking = params->Tracking(); });
  // A button held without a capture means that the press did not start on a sprite, so the page
  // keeps getting the moves even when they pass over one.
  if (tracking || event->buttons() != Qt::NoButton || !HitSprite(p, index, rel)) {
    SetHoverSprite(nullptr);
    ShowSpriteCursor(nullptr, rel);
    WithParams([&](tLogoScreenParams* params) {
      params->MouseMoveEvent(tQtWindowControl::MouseInput(*event));
    });
    return;
  }
  SetHoverSprite(sprites.items[index]);
  ShowSpriteCursor(sprites.items[index], rel);
  sprites.items[index]->MouseMove(this, rel, event->modifiers());
}

void tgrScreen::ShowSpriteCursor(tScreenSprite* sprite, QPoint relative) {
  int32_t cursor = 0;
  if (sprite && sprite->HandleCursor(relative, cursor)) {
    setCursor(ScreenCursor(cursor));
    // Remembers that the cursor was set for a sprite, so that unsetCursor runs once after leaving
    // it and otherwise leaves the widget's cursor alone.
    spriteCursor_ = true;
  } else if (spriteCursor_) {
    unsetCursor();
    spriteCursor_ = false;
  }
}

tScreenSprite* FormKeyHook() { return ScreensLayer().formKeyHook; }
void SetFormKeyHook(tScreenSprite* sprite) { ScreensLayer().formKeyHook = sprite; }

void tgrScreen::mouseReleaseEvent(QMouseEvent* event) {
  std::lock_guard<std::recursive_mutex> link(link_->lock);
  eventButtons_ = event->buttons();
  if (toolMode.load() != 0) {
    ToolMouse(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  NotePointer(p);
  // A click needs a press that began on this screen and a release inside it; dragging out and
  // letting go is none.
  const bool click = pressed_ && rect().contains(p);
  pressed_ = false;
  tCanvasLock canvas(*this);
  tSpriteListLock sprites(sprites_);
  if (tScreenSprite* c = captured_) {
    // The click first, as on a control: the release that ends a move is no click.
    int index = 0;
    QPoint rel;
    // The captured sprite must also be the topmost one at the point of release, so pressing one
    // sprite and letting go over another clicks neither.
    if (click && event->button() == Qt::LeftButton && !noClickOnRelease_ &&
        HitSprite(p, index, rel) && sprites.items[index] == c)
      c->Click(this);
    noClickOnRelease_ = false;
    c->MouseUp(this, event->button(), p - c->bounds.topLeft(), event->modifiers());
    // With two buttons down, the first release keeps the capture and the last one ends it. The
    // handlers above may have changed captured_, hence the comparison with c.
    if (event->buttons() == Qt::NoButton && !c->tracking && captured_ == c) captured_ = nullptr;
    return;
  }
  // The click first: the release that ends a move is no click.
  const bool pageClick = click && event->button() == Qt::LeftButton && !noClickOnRelease_;
  noClickOnRelease_ = false;
  WithParams([&](tLogoScreenParams* params) {
    if (pageClick) params->ClickEvent();
    params->MouseUpEvent(tQtWindowControl::MouseInput(*event));
  });
}

void tgrScreen::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  NotePointer(event->position().toPoint());
  WithParams([](tLogoScreenParams* params) { params->MouseEnterEvent(); });
  // Forgetting the old sprite first makes the one under the pointer get a new MouseEnter, even if
  // it was still noted as hovered.
  SetHoverSprite(nullptr);
  UpdateHoverSprite();
}

void tgrScreen::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // From now on PointerIn answers false for every rectangle.
  pointer_ = kPointerAway;
  WithParams([](tLogoScreenParams* params) { params->MouseLeaveEvent(); });
  SetHoverSprite(nullptr);
}

// ---------------------------------------------------------------- params

tLogoScreenParams::tLogoScreenParams(QWidget* parent, bool aVisible, bool centred, bool aMovable,
                                     tlogoobject* owner, int height, int width, int top, int left)
    : tLogoGrObject(nullptr, aVisible, AsMultiObject(owner)),
      link_(std::make_shared<tScreenLink>()),
      owner_(owner) {
  movable = aMovable;
  // The link must exist and name the params before the widget is made, because the widget's
  // constructor stores itself in it.
  link_->params = this;
  // The widget is made, and lives, in the GUI thread.
  CallInGuiThread([&] {
    auto* screen = new tgrScreen(parent, aVisible, centred, link_, height, width, top, left);
    control = new tQtWindowControl(screen, tQtWindowControl::kTrackingEnds);
    control->SetBridge(this);
  });
  // Comes last, so an exception while the widget is being made leaves no serial behind for an
  // object whose destructor will not run.
  ownerSerial_ = RegisterOwnerEnd(owner);
}

tLogoScreenParams::~tLogoScreenParams() {
  // Must come first: with the serial withdrawn, nothing that happens to the screen from here on
  // can start a second end of the owner.
  OwnerEnds();
  std::shared_ptr<tScreenLink> link = link_;
  {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    // Events still arriving in the GUI thread find no params from here on, though the widget lives
    // a little longer.
    link->params = nullptr;
  }
  // The screen goes in the GUI thread; one the GUI destroyed meanwhile is not destroyed twice.
  try {
    // The lambda holds the link itself, not this. Exceptions are swallowed, since one that leaves
    // a destructor ends the program.
    CallInGuiThread([link] {
      tgrScreen* screen;
      {
        std::lock_guard<std::recursive_mutex> guard(link->lock);
        screen = link->screen;
      }
      tScreensGoWithOwner going;
      // The link's lock is released before the delete, as the screen's destructor takes it itself;
      // with a screen already gone this deletes null, which does nothing.
      delete screen;
    });
  } catch (...) {
  }
}

void tLogoScreenParams::OwnerEnds() {
  // Calling this twice does no harm: the serial is 0 the second time, and WithdrawOwnerEnd ignores
  // 0.
  owner_ = nullptr;
  WithdrawOwnerEnd(ownerSerial_);
  ownerSerial_ = 0;
}

void tLogoScreenParams::FreeOwner(tlogoobject*) {
  // Goes by the serial and leaves the pointer unused, so an owner that ended in the meantime is
  // simply not found.
  StartOwnerEnd(ownerSerial_, "@freescreen");
}

bool tLogoScreenParams::StartCleanEvent(tlogoobject* owner) {
  // With no onClean code RunEvent is not called and the answer is false.
  return BuiltinCodes().onClean && RunEvent(owner, BuiltinCodes().onClean, tDoneCallback{});
}

void tLogoScreenParams::ApplyVisible() {
  // Copied here, so the GUI thread works with the value and the link and does not touch this
  // object.
  const bool shown = visible;
  CallInGuiThread([link = link_, shown] {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (link->screen) link->screen->setVisible(shown);
  });
}

// Takes no lock itself; the overload with px and py holds the link's lock around it. Without a
// screen it gives 0, 0.
QPoint tLogoScreenParams::LogoToControl(treal x, treal y) const {
  tgrScreen* screen = Screen();
  if (!screen) return {};
  return {screen->LogoToScreenX(x), screen->LogoToScreenY(y)};
}

void tLogoScreenParams::ControlToLogo(treal x, treal y, treal& lx, treal& ly) const {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  tgrScreen* screen = Screen();
  // Without a screen the coordinates pass through unchanged.
  lx = screen ? screen->ScreenToLogoX(x) : x;
  ly = screen ? screen->ScreenToLogoY(y) : y;
}

void tLogoScreenParams::LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const {
  // One hold covers both the test and the conversion, so the screen cannot go between them.
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  if (!Screen()) return RoundedPixels(x, y, px, py);
  const QPoint p = LogoToControl(x, y);
  px = p.x();
  py = p.y();
}

QPoint tLogoScreenParams::LogoToScreen(treal x, treal y) const {
  const QPoint p = LogoToControl(x, y);
  tgrScreen* screen = Screen();
  return screen ? screen->mapToGlobal(p) : p;
}

void tLogoScreenParams::LogoToScreen(treal x, treal y, int32_t& sx, int32_t& sy) const {
  const QPoint p = LogoToScreen(x, y);
  sx = p.x();
  sy = p.y();
}

void tLogoScreenParams::ScreenToLogo(const QPoint& desktop, treal& lx, treal& ly) const {
  tgrScreen* screen = Screen();
  // Without a screen the desktop point passes through both steps unchanged.
  const QPoint p = screen ? screen->mapFromGlobal(desktop) : desktop;
  ControlToLogo(p.x(), p.y(), lx, ly);
}

void tLogoScreenParams::ScreenToLogo(int32_t sx, int32_t sy, treal& x, treal& y) const {
  ScreenToLogo(QPoint(sx, sy), x, y);
}
