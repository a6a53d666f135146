// The drawing screen of a page or pane: a persistent RGB32 background that Logo processes
// draw into under the canvas lock, shown with the page's sprites on top.
//
// Threads: processes draw into the background (canvas lock) and change the sprite list
// (sprite-list lock); the GUI thread paints and routes the mouse. The canvas lock is always
// taken before the sprite-list lock. A process thread never touches the widget: invalidation
// is posted to the GUI thread, one pending region per screen.
//
// A screen and its params share a link (tScreenLink): either side may go first (the params
// when their page or pane ends, the screen when the GUI destroys its window), and the other
// learns it under the link's lock. Process code reaches the screen only through the link
// (tScreenUse), so the GUI cannot destroy a screen in the middle of a drawing step.
#pragma once
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/support/LogoTypes.h"
#include "screens/ScreenReaders.h"
#include "world/objects/Container.h"

class tlogoobject;
class QPainter;
class tgrScreen;
struct tScreenTools;
struct tToolGesture;

// Four reals in bitmap pixels, edges inclusive.
struct TurtleRange {
  treal left = 0;
  treal right = 0;
  treal top = 0;
  treal bottom = 0;
};

// A turtle's pen as the line drawer uses it: pattern 0..6 as Logo numbers pen patterns, the
// exclusive-or raster mode for pen mode reverse.
struct tTurtlePen {
  tColour colour = 0;
  int32_t width = 1;
  uint8_t pattern = 0;
  bool reverse = false;
};

// What the screen uses of a positioned graphic (turtle, text box in display mode, floating
// picture). The turtle class derives from it.
class tScreenSprite {
 public:
  enum Kind : uint8_t { kTurtle = 0, kTextBox = 1, kFloatingPicture = 2 };
  virtual ~tScreenSprite() = default;

  Kind kind = kTurtle;
  bool shown = true;
  bool enabled = true;
  bool tracking = false;  // a move, resize or drag of it by the mouse runs (CaptureSprite)
  QRect bounds;           // what it covers on the screen
  uint32_t creationNumber = 0;
  std::string hint;
  tlogoobject* owner = nullptr;  // not counted

  // Paints itself on the composition buffer (already clipped to the paint rectangle).
  virtual void PaintOn(QPainter& painter) {}
  // Whether the shape covers p (relative to the bounds' top-left); used for turtles.
  virtual bool HitShape(const QPoint& p) { return true; }
  // The screen is going away: forget it.
  virtual void Detach() {}
  // The screen's range changed.
  virtual void ReapplyRange() {}
  // Back to the home position (turtles; the others ignore it).
  virtual void ReturnHome() {}
  virtual void MouseDown(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                         Qt::KeyboardModifiers keys) {}
  virtual void MouseUp(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                       Qt::KeyboardModifiers keys) {}
  virtual void MouseMove(tgrScreen* sender, QPoint p, Qt::KeyboardModifiers keys) {}
  virtual void Click(tgrScreen* sender) {}
  virtual void MouseEnter(tgrScreen* sender) {}
  virtual void MouseLeave(tgrScreen* sender) {}
  // The screen cursor number it shows with the mouse over p (relative to the bounds); false
  // leaves the screen's own cursor (the floating picture shows its handles').
  virtual bool HandleCursor(const QPoint& p, int32_t& cursor) { return false; }
  // A key pressed while it is the form's key hook (GUI thread); true when it took the key.
  virtual bool KeyDown(int key, Qt::KeyboardModifiers modifiers) { return false; }
};

// The sprite that sees the main form's keys first (the floating picture), nil when none. GUI
// thread.
tScreenSprite* FormKeyHook();
void SetFormKeyHook(tScreenSprite* sprite);

// A list of sprite references with its own lock. Changes and GUI-thread walks take the
// lock; Logo processes read it without the lock while they hold the interpreter lock.
class TWeakThreadList {
 public:
  TWeakThreadList() = default;
  ~TWeakThreadList();
  TWeakThreadList(const TWeakThreadList&) = delete;
  TWeakThreadList& operator=(const TWeakThreadList&) = delete;

  void Add(tScreenSprite* item);     // duplicates are accepted
  void Remove(tScreenSprite* item);  // the first occurrence
  std::vector<tScreenSprite*>& LockList();
  void UnlockList();
  // Only on a Logo process thread; elsewhere an internal error.
  std::vector<tScreenSprite*>& UnlockedSprites();

 private:
  std::recursive_mutex lock_;
  std::vector<tScreenSprite*> items_;
};

// Holds a list lock for a scope.
class tSpriteListLock {
 public:
  explicit tSpriteListLock(TWeakThreadList& list) : list_(list), items(list.LockList()) {}
  ~tSpriteListLock() { list_.UnlockList(); }
  tSpriteListLock(const tSpriteListLock&) = delete;
  tSpriteListLock& operator=(const tSpriteListLock&) = delete;

 private:
  TWeakThreadList& list_;

 public:
  std::vector<tScreenSprite*>& items;
};

class tLogoScreenParams;

// What a screen and its params share. The lock is taken before the canvas lock; whoever holds
// it never waits for the GUI thread.
struct tScreenLink {
  std::recursive_mutex lock;
  tgrScreen* screen = nullptr;
  tLogoScreenParams* params = nullptr;
};

// A child control whose params have an owner object (FreeScreenObjects ends it).
class tLogoGrParamsHolder {
 public:
  virtual ~tLogoGrParamsHolder() = default;
  virtual tlogoobject* ParamsOwner() = 0;
};

// The widest background pen the drawing operations stroke with; a wider stored width is
// clamped at each use so widening and stroking stay bounded.
constexpr int32_t kMaxDrawPenWidth = 4096;

class tgrScreen : public QWidget, public tLogoGrParamsHolder {
  Q_OBJECT
 public:
  tgrScreen(QWidget* parent, bool visible, bool centred, std::shared_ptr<tScreenLink> link,
            int height, int width, int top, int left);
  ~tgrScreen() override;

  // --- coordinates ---
  int32_t LogoToScreenX(treal x) const;
  int32_t LogoToScreenY(treal y) const;
  treal ScreenToLogoX(treal x) const;
  treal ScreenToLogoY(treal y) const;
  void SetOrigin(int32_t x, int32_t y);
  int32_t OriginX() const { return originX_.load(); }
  int32_t OriginY() const { return originY_.load(); }
  TurtleRange Range();

  // --- canvas lock and invalidation ---
  void LockBitmap() { canvasLock_.lock(); }
  void UnlockBitmap() { canvasLock_.unlock(); }
  // Only between LockBitmap and UnlockBitmap.
  QImage& Background() { return background_; }
  // Normalised, widened by pen width div 2 + 3 on every side, invalidated without erasing.
  void InvalidateInflated(const tIntRect& r, int32_t penWidth);
  // The widened rectangle InvalidateInflated invalidates (clamped, never overflowing).
  static QRect InflatedRect(const tIntRect& r, int32_t penWidth);
  // The background changed as a whole: invalidates everything unless suppressed.
  void BitmapChanged();
  void SetChangeSuppressed(bool on) { changeSuppressed_ = on; }
  bool ChangeSuppressed() const { return changeSuppressed_; }
  // Any thread: asks the GUI thread to repaint r. Requests made before the GUI thread came to
  // the screen join its one pending region.
  void PostUpdate(const QRect& r);
  // Repaint requests made of this screen, and the requests of all screens that went to the
  // GUI thread's queue.
  int64_t UpdateRequests() const { return updateRequests_.load(); }
  static int64_t QueuedUpdateCount();

  // --- sprites ---
  TWeakThreadList& Sprites() { return sprites_; }
  void AddSprite(tScreenSprite* sprite);
  void RemoveSprite(tScreenSprite* sprite);
  // The top place is the last, below the floating picture when that is on top.
  void SpriteToFront(tScreenSprite* sprite);
  void SpriteToBack(tScreenSprite* sprite);
  // The turtles and text boxes into the order a word (to the bottom) or a list names, by
  // their objects' names: erExpectList (6), erBadStructure (10), erTurtleUnknown (71), the
  // order unchanged when it raises.
  void ReorderSprites(tlogoobject* order);
  // The turtles' and text boxes' objects as references of the level (SaveRef) in drawing
  // order, when that is not their creation order; false when it is.
  bool ZOrderNames(int32_t level, std::vector<std::string>& names);
  // Top first; hidden or disabled sprites are skipped.
  bool HitSprite(const QPoint& p, int& index, QPoint& relative);
  void SetHoverSprite(tScreenSprite* sprite);
  void UpdateHoverSprite();
  // Any thread: asks the GUI thread to update the hovered sprite (a sprite moved).
  void PostUpdateHover();
  tScreenSprite* HoveredSprite() const { return hovered_; }
  tScreenSprite* CapturedSprite() const { return captured_; }
  // The sprite takes the mouse, also with no button held, until it lets go: a move, resize or
  // drag of it runs. The screen grabs the mouse meanwhile while it is shown. GUI thread.
  void CaptureSprite(tScreenSprite* sprite);
  void ReleaseSprite(tScreenSprite* sprite);
  // Whether the pointer lies in r (screen pixels), as the screen last saw it. Any thread.
  bool PointerIn(const QRect& r) const;
  // The press being handled is the second of a double click; the buttons held by the mouse
  // event being handled. GUI thread.
  bool DoubleClickPress() const { return noClickOnRelease_; }
  Qt::MouseButtons EventButtons() const { return eventButtons_; }

  // --- placement and size ---
  void RecentreInParent();
  void SetBitmapSize(int w, int h);
  bool Centred() const { return centred_; }

  bool Ready() const { return ready_.load(); }
  // Ready makes the pending area (the whole window) paint.
  void SetReady(bool on);
  const std::shared_ptr<tScreenLink>& Link() const { return link_; }
  // tLogoGrParamsHolder: the page or pane this screen shows.
  tlogoobject* ParamsOwner() override;

  // --- background pen and colour ---
  tColour PenColour() const { return penColour_; }
  void SetPenColour(tColour c) { penColour_ = c; }
  int32_t PenWidth() const { return penWidth_; }
  void SetPenWidth(int32_t w) { penWidth_ = w; }
  uint8_t PenStyle() const { return penStyle_; }
  void SetPenStyle(uint8_t s) { penStyle_ = s; }
  tColour BgColour() const { return bgColour_; }
  // Only the colour; SetBgColour of the drawing operations also cleans.
  void SetBgColourValue(tColour c);
  tIntPoint FillPoint() const { return fillPoint_; }

  // --- drawing operations (one drawing step each) ---
  void DrawLine(const tIntRect& r);
  void DrawDots(tIntPoint p, int32_t count, int32_t radius);
  void FillRectangle(const tIntRect& r);
  void DrawRectangle(const tIntRect& r);
  void FillEllipse(const tIntRect& r);
  void DrawEllipse(const tIntRect& r);
  void DrawArc(const tIntRect& r, const tIntRect& points);
  void Fill(int32_t x, int32_t y);
  tColour PixelColor(int32_t x, int32_t y);
  tIntRect RectFromList(tlogoobject* v, int mode);
  // Fills the background with its colour; answers whether an "onClean" process started.
  bool Clean();
  void SetBgColour(tColour c);
  // On a Logo process thread holding no use of the screen: every sprite in list order returns
  // home.
  static void HomeAllSprites(const std::shared_ptr<tScreenLink>& link);
  // [buttons keys [x y]]: buttons 1 left, 2 right, 4 middle; keys 1 Ctrl, 2 Shift; the cursor
  // as a Logo point ([0 0] once the screen is gone). Any thread (the widget is read in the GUI
  // thread); a process calls it holding no tScreenUse.
  tlogoobject* MouseState();
  static tlogoobject* MouseState(const std::shared_ptr<tScreenLink>& link);

  // --- interactive tools (ScreenTools.cpp), GUI thread ---
  // Modes 1 to 8 start a tool at the cursor (a screen not shown ends it at once, cancelled);
  // 0 ends the active one. Answers the active gesture: a start while a tool is active
  // changes nothing and shares it.
  std::shared_ptr<tToolGesture> SelectTool(uint8_t mode);
  // The active tool ends with its end where it started, nothing drawn.
  void CancelTool();
  // One step of the spray at the cursor; its timer runs it while the spray is active.
  void SprayStep();
  bool SprayTimerActive() const;
  std::atomic<uint8_t> toolMode{0};  // read by any thread
  // The pen of the turtle line being drawn (ScreenTurtle.h); only drawing turtles write it.
  tTurtlePen drawingPen;

  // Paints of all screens since the last reset.
  static int64_t PaintCount();
  static void ResetPaintCount();
  // The one composition buffer of all screens.
  static const QImage& CompositionBuffer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The hovered sprite's own cursor, or the screen's again.
  void ShowSpriteCursor(tScreenSprite* sprite, QPoint relative);
  // While a tool is active the tool takes the mouse.
  void ToolMouse(QMouseEvent* event);
  void EndTool();
  // The rubber band or the freehand trail over the composed rectangle.
  void PaintToolOverlay(QImage& buffer, const QRect& rect);
  std::unique_ptr<tScreenTools> tools_;
  struct tDrawStep;
  int32_t DrawWidth() const;
  // The GUI thread takes the pending region; at most once per kMinPaintInterval.
  void FlushPendingUpdate();
  static constexpr std::chrono::milliseconds kMinPaintInterval{10};

  // Runs f with the params while they live, under the link's lock.
  template <class F>
  void WithParams(F&& f);

  std::recursive_mutex canvasLock_;
  QImage background_;
  TWeakThreadList sprites_;
  std::shared_ptr<tScreenLink> link_;
  bool centred_;
  std::atomic<bool> ready_{false};
  bool changeSuppressed_ = false;
  bool destroying_ = false;
  std::atomic<int32_t> originX_{0};
  std::atomic<int32_t> originY_{0};
  TurtleRange range_;
  tColour penColour_ = 0;
  int32_t penWidth_ = 1;
  uint8_t penStyle_ = 6;
  tColour bgColour_ = 0xFFFFFF;
  tIntPoint fillPoint_;
  // Where the mouse is over the screen; kPointerAway while it is elsewhere.
  void NotePointer(QPoint p) { pointer_ = (int64_t(p.x()) << 32) | uint32_t(p.y()); }
  static constexpr int64_t kPointerAway = INT64_MIN;
  std::atomic<int64_t> pointer_{kPointerAway};
  tScreenSprite* hovered_ = nullptr;
  tScreenSprite* captured_ = nullptr;
  // How many sprites that take part in reordering carry each name (upper case), kept as
  // sprites come and go while no object was renamed since it was counted; under the sprite-list
  // lock, on the lock holder's thread. It tells a reorder that its name is on no other sprite.
  std::unordered_map<std::string, int32_t> nameCounts_;
  uint64_t nameCountsRenames_ = UINT64_MAX;
  void CountSpriteName(const tScreenSprite* sprite, int32_t change);
  int32_t SpritesNamed(const std::string& upper);
  bool pressed_ = false;
  bool spriteCursor_ = false;  // the hovered sprite chose the cursor
  bool noClickOnRelease_ = false;  // the press of a double click: its release is no click
  Qt::MouseButtons eventButtons_;
  QPoint pressPoint_;
  std::mutex updateLock_;  // the pending region
  QRegion pendingUpdate_;
  bool updatePosted_ = false;
  std::atomic<int64_t> updateRequests_{0};
  std::chrono::steady_clock::time_point lastFlush_;  // GUI thread
};

// Holds a screen's canvas lock for a scope.
class tCanvasLock {
 public:
  explicit tCanvasLock(tgrScreen& s) : screen_(s) { screen_.LockBitmap(); }
  ~tCanvasLock() { screen_.UnlockBitmap(); }
  tCanvasLock(const tCanvasLock&) = delete;
  tCanvasLock& operator=(const tCanvasLock&) = delete;

 private:
  tgrScreen& screen_;
};

template <class F>
void tgrScreen::WithParams(F&& f) {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  if (tLogoScreenParams* params = link_->params) f(params);
}

// Destroys the owner objects of every sprite and of every child control whose params have
// one, one at a time; destroy(owner) must take the owner's sprite or control off the screen.
// Through the link, each owner is found under its lock and destroyed without it: a screen the
// GUI destroys meanwhile ends the walk.
void FreeScreenObjects(tgrScreen* screen, const std::function<void(tlogoobject*)>& destroy);
void FreeScreenObjects(const std::shared_ptr<tScreenLink>& link,
                       const std::function<void(tlogoobject*)>& destroy);

// On the GUI thread, while one lives: the screens destroyed belong to objects whose owner ends
// anyway (its params delete their window), so they do not ask for their pages' or panes' end.
class tScreensGoWithOwner {
 public:
  tScreensGoWithOwner();
  ~tScreensGoWithOwner();
  tScreensGoWithOwner(const tScreensGoWithOwner&) = delete;
  tScreensGoWithOwner& operator=(const tScreensGoWithOwner&) = delete;
};

// The graphic object of a page or pane: makes the screen and converts coordinates. A Logo value
// held in its object's "@screen" variable; its last reference ends the screen (in the GUI
// thread).
class tLogoScreenParams : public tLogoGrObject {
 public:
  // On any thread; the screen is made in the GUI thread, and with it the window control over
  // it (the screen routes its own mouse events to the bridge, those no sprite took).
  tLogoScreenParams(QWidget* parent, bool visible, bool centred, bool movable, tlogoobject* owner,
                    int height, int width, int top, int left);
  ~tLogoScreenParams() override;

  // The screen while it lives: on the GUI thread, or under tScreenUse.
  tgrScreen* Screen() const { return link_->screen; }
  const std::shared_ptr<tScreenLink>& Link() const { return link_; }
  tlogoobject* Owner() const { return owner_; }
  // The params no longer refer to the owner; an ending already asked for still finds it.
  void ForgetOwner() { owner_ = nullptr; }
  // The owner is ending (under the interpreter lock): nothing ends it again.
  void OwnerEnds();

  // Logo point to screen pixels and back, as the screen's origin says: on the GUI thread or
  // under the link's lock (the virtual ones take it themselves).
  QPoint LogoToControl(treal x, treal y) const;
  QPoint LogoToScreen(treal x, treal y) const;
  void ScreenToLogo(const QPoint& desktop, treal& lx, treal& ly) const;
  void ControlToLogo(treal x, treal y, treal& lx, treal& ly) const override;
  void LogoToControl(treal x, treal y, int32_t& px, int32_t& py) const override;
  // On the GUI thread.
  void LogoToScreen(treal x, treal y, int32_t& sx, int32_t& sy) const override;
  void ScreenToLogo(int32_t sx, int32_t sy, treal& x, treal& y) const override;

  // The GUI destroyed the screen while the owner still lived: the owner ends in a short Logo
  // process (the GUI thread never ends Logo objects).
  virtual void FreeOwner(tlogoobject* owner);
  // Starts the owner's "onClean" event; answers whether it started.
  virtual bool StartCleanEvent(tlogoobject* owner);

  // The visible flag applied to the screen (GUI thread); the screen hosts the controls made on
  // the page or pane.
  void ApplyVisible() override;
  void* ChildHostControl() override { return Screen(); }
  const char* ClassName() const override { return "tLogoScreenParams"; }

 private:
  std::shared_ptr<tScreenLink> link_;
  tlogoobject* owner_;
  uint64_t ownerSerial_ = 0;  // finds the owner for an ending asked for by the GUI
};

// The screen of a params object for the scope of a process's use: the link's lock is held, so
// the GUI cannot destroy the screen meanwhile. The screen is nil when the GUI already did.
// Never wait for the GUI thread while one is held.
class tScreenUse {
 public:
  explicit tScreenUse(tLogoScreenParams* params)
      : link_(params ? params->Link() : nullptr), guard_(Lock(link_)) {}
  tgrScreen* screen() const { return link_ ? link_->screen : nullptr; }

 private:
  static std::unique_lock<std::recursive_mutex> Lock(const std::shared_ptr<tScreenLink>& link) {
    return link ? std::unique_lock<std::recursive_mutex>(link->lock)
                : std::unique_lock<std::recursive_mutex>();
  }
  std::shared_ptr<tScreenLink> link_;
  std::unique_lock<std::recursive_mutex> guard_;
};
