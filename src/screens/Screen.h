// The drawing screen of a page or pane: a persistent RGB32 background that Logo processes
// draw into under the canvas lock, shown with the page's sprites on top.
//
// Threads: processes draw into the background (canvas lock) and change the sprite list
// (sprite-list lock); the GUI thread paints and routes the mouse. The canvas lock is always
// taken before the sprite-list lock. A process thread never touches the widget: invalidation
// is posted to the GUI thread as a queued call.
#pragma once
#include <QImage>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"
#include "screens/ScreenReaders.h"

class tlogoobject;
class QPainter;
class tgrScreen;

// Four reals in bitmap pixels, edges inclusive.
struct TurtleRange {
  treal left = 0;
  treal right = 0;
  treal top = 0;
  treal bottom = 0;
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
  bool tracking = false;  // a move or resize by mouse is in progress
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
};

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

// The widest background pen the drawing operations stroke with; a wider stored width is
// clamped at each use so widening and stroking stay bounded.
constexpr int32_t kMaxDrawPenWidth = 4096;

class tgrScreen : public QWidget {
  Q_OBJECT
 public:
  tgrScreen(QWidget* parent, bool visible, bool centred, tLogoScreenParams* params, int height,
            int width, int top, int left);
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
  // Any thread: asks the GUI thread to repaint r.
  void PostUpdate(const QRect& r);

  // --- sprites ---
  TWeakThreadList& Sprites() { return sprites_; }
  void AddSprite(tScreenSprite* sprite);
  void RemoveSprite(tScreenSprite* sprite);
  void SpriteToFront(tScreenSprite* sprite);
  void SpriteToBack(tScreenSprite* sprite);
  // Top first; hidden or disabled sprites are skipped.
  bool HitSprite(const QPoint& p, int& index, QPoint& relative);
  void SetHoverSprite(tScreenSprite* sprite);
  void UpdateHoverSprite();
  // Any thread: asks the GUI thread to update the hovered sprite (a sprite moved).
  void PostUpdateHover();
  tScreenSprite* HoveredSprite() const { return hovered_; }
  tScreenSprite* CapturedSprite() const { return captured_; }

  // --- placement and size ---
  void RecentreInParent();
  void SetBitmapSize(int w, int h);
  bool Centred() const { return centred_; }

  bool Ready() const { return ready_.load(); }
  // Ready makes the pending area (the whole window) paint.
  void SetReady(bool on);
  tLogoScreenParams* Params() const { return params_; }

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
  // On a Logo process thread: every sprite in list order returns home.
  void HomeAllSprites();
  // [buttons keys [x y]]: buttons 1 left, 2 right, 4 middle; keys 1 Ctrl, 2 Shift; the cursor
  // as a Logo point. Any thread (the widget is read in the GUI thread).
  tlogoobject* MouseState();

  std::atomic<uint8_t> toolMode{0};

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
  bool event(QEvent* event) override;

 private:
  struct tDrawStep;
  int32_t DrawWidth() const;

  std::recursive_mutex canvasLock_;
  QImage background_;
  TWeakThreadList sprites_;
  tLogoScreenParams* params_;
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
  tScreenSprite* hovered_ = nullptr;
  tScreenSprite* captured_ = nullptr;
  bool pressed_ = false;
  QPoint pressPoint_;
};

// Destroys the owner objects of every sprite and of every child control whose params have
// one, one at a time; destroy(owner) must take the owner's sprite or control off the screen.
class tLogoGrParamsHolder {
 public:
  virtual ~tLogoGrParamsHolder() = default;
  virtual tlogoobject* ParamsOwner() = 0;
};
void FreeScreenObjects(tgrScreen* screen, void (*destroy)(tlogoobject* owner));

// The graphic object of a page or pane: makes the screen and converts coordinates.
class tLogoScreenParams {
 public:
  tLogoScreenParams(QWidget* parent, bool visible, bool centred, bool movable, tlogoobject* owner,
                    int height, int width, int top, int left);
  virtual ~tLogoScreenParams();

  tgrScreen* Control() const { return screen_; }
  void DetachControl() { screen_ = nullptr; }
  tlogoobject* Owner() const { return owner_; }
  void ForgetOwner() { owner_ = nullptr; }

  bool visible;
  bool movable;
  bool resizable = true;
  bool tracking = false;

  // Logo point to screen pixels and back.
  QPoint LogoToControl(treal x, treal y) const;
  void ControlToLogo(treal x, treal y, treal& lx, treal& ly) const;
  QPoint LogoToScreen(treal x, treal y) const;
  void ScreenToLogo(const QPoint& desktop, treal& lx, treal& ly) const;

  // The page or pane object a destroyed screen still referred to ends (the page layer's params;
  // the base ends nothing).
  virtual void FreeOwner(tlogoobject*) {}
  // Starts the owner's "onClean" event; answers whether it started. Base: none starts.
  virtual bool StartCleanEvent(tlogoobject*) { return false; }

  // Mouse events of the page or pane itself (no sprite took them).
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseDown(Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers keys) {}
  virtual void MouseUp(Qt::MouseButton button, QPoint p, Qt::KeyboardModifiers keys) {}
  virtual void MouseMove(QPoint p, Qt::KeyboardModifiers keys) {}
  virtual void Click() {}

 private:
  tgrScreen* screen_ = nullptr;
  tlogoobject* owner_;
};
