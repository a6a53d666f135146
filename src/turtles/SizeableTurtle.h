// The floating picture: a picture cut out of a page's background (createselection) or loaded
// (createfileselection) that floats over the page inside a dotted frame with eight grab
// handles. The user moves it by its body, scales it by a handle, leaves a stamp with Ctrl at
// the press, and ends it with keys: Enter or Esc stamp it, Delete discards it, Ctrl+C or
// Ctrl+Insert copy it, Ctrl+X or Shift+Delete cut it.
//
// Threads: there is at most one, in one process-wide reference. It is made, moved and ended on
// the GUI thread; processes reach it through the GUI call queue (and so hold the interpreter
// lock meanwhile). The keys' stamp, discard, copy and cut run as a short Logo process, so the
// GUI thread never frees the picture (a Logo value) on its own. Its screen's end discards it.
#pragma once
#include <QKeyEvent>
#include <QRect>
#include <QRegion>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "turtles/LogoTurtle.h"

// Hit codes of the frame: the eight handles, then 9 for the body and the band between them.
enum tGrip : uint8_t {
  kGripNone = 0,
  kGripTopLeft = 1,
  kGripTopRight = 2,
  kGripBottomLeft = 3,
  kGripBottomRight = 4,
  kGripBottomMiddle = 5,
  kGripRightMiddle = 6,
  kGripTopMiddle = 7,
  kGripLeftMiddle = 8,
  kGripBody = 9,
};

// The handles of the inner rectangle (L, T, R, B; right and bottom exclusive) in hit-code
// order, each 6 x 6 pixels one pixel away from it.
std::array<QRect, 8> HandleRects(int L, int T, int R, int B);
// The bounds after a drag by (dx, dy) with the grip: the sides that follow the pointer move
// from the current bounds, the sides that stay keep the size at the press.
QRect DraggedBounds(uint8_t grip, int dx, int dy, const QRect& now, QSize atPress);
// The screen cursor number of a hit code.
int32_t GripCursor(uint8_t grip);

class tSizeableTurtle : public tLogoTurtleParams {
 public:
  // On the GUI thread: shown on the screen at the corner (page pixels), heading 0.
  tSizeableTurtle(const std::shared_ptr<tScreenLink>& screen, QPoint corner, tLogoImage* image);
  ~tSizeableTurtle() override;

  // Relative to the bounds' top-left corner.
  uint8_t HitTest(int32_t x, int32_t y) const;
  // The shape's image to the clipboard; false when anything fails.
  bool CopyToClipboard();
  // Left, top, width and height of the outer frame; each side at least 14.
  void SetFrameBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // The picture into its screen's background where it is drawn now.
  void StampInner();
  // GUI thread: a drag in progress ends and the application's cursor is its own again.
  void EndDrag();

  QRect Inner() const { return inner_; }
  const std::array<QRect, 8>& Handles() const { return handles_; }
  uint8_t Grip() const { return grip_; }

  // --- tScreenSprite ---
  void PaintOn(QPainter& painter) override;
  bool HitShape(const QPoint&) override { return true; }
  void MouseDown(tgrScreen* sender, Qt::MouseButton button, QPoint p,
                 Qt::KeyboardModifiers keys) override;
  void MouseUp(tgrScreen* sender, Qt::MouseButton button, QPoint p,
               Qt::KeyboardModifiers keys) override;
  void MouseMove(tgrScreen* sender, QPoint p, Qt::KeyboardModifiers keys) override;
  void Click(tgrScreen*) override {}
  void MouseEnter(tgrScreen*) override {}
  void MouseLeave(tgrScreen*) override {}
  bool HandleCursor(const QPoint& p, int32_t& cursor) override;
  bool KeyDown(int key, Qt::KeyboardModifiers modifiers) override;
  void Detach() override;
  // The frame keeps its bounds whatever the picture's scale.
  void UpdateBounds(bool stepPending) override;
  const char* ClassName() const override { return "tSizeableTurtle"; }

 private:
  void ComputeHandles();

  QRect inner_;
  QRegion ring_;
  std::array<QRect, 8> handles_;
  int32_t downX_ = 0, downY_ = 0;
  uint8_t grip_ = kGripNone;
  bool leftDown_ = false;  // the left button held since a press on the picture
  QSize downSize_;
  bool cursorOverridden_ = false;
};

// The one floating picture, nil when none. GUI thread, or a process in a GUI call.
tSizeableTurtle* FloatingPicture();
void SetFloatingPicture(tSizeableTurtle* picture);

// On the calling process. The rectangle (page pixels, sorted and widened) cut out of the
// screen's background: an earlier floating picture is stamped first, the cut is erased to the
// background colour, and its picture floats at the rectangle's corner.
void CreateSelection(tLogoScreenParams& params, const tIntRect& rectangle);
// The first picture of the named image floats at the top-left corner, hot spot (0, 0);
// erEmptyImage (17) for an image without pictures.
void CreateFileSelection(tLogoScreenParams& params, const std::string& name);
// On the calling process: the floating picture, when there is one, is stamped into its screen
// (or not) and ends.
void EndFloatingPicture(bool stamp);
