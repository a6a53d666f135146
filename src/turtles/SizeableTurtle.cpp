/*
 * Lets one picture float above a screen's background, to be dragged, stretched by eight handles,
 * stamped, copied or dropped. Making a selection first stamps the previous picture, then builds an
 * image and, in the GUI thread, registers the new picture as the floating one and as the receiver
 * of form keys. Mouse events go from hit test to dragged bounds to SetFrameBounds, which
 * recomputes scale and handles. Keys start a Logo process, because the final release must not
 * happen in the GUI thread. The registration carries one reference, given back by
 * EndFloatingPicture or, when the screen goes, by the process Detach starts.
 */
#include "turtles/SizeableTurtle.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "core/errors/Errors.h"
#include "core/processes/GuiCall.h"
#include "core/processes/Processes.h"
#include "core/values/LogoObject.h"
#include "platform/Canvas.h"
#include "screens/ScreenCursors.h"
#include "turtles/LogoClipboard.h"
#include "turtles/LogoImage.h"
#include "turtles/ScreenPictures.h"
#include "turtles/TurtlesLayer.h"

namespace {

using tAnimGuard = std::lock_guard<std::recursive_mutex>;

// Bounds are the inner rectangle enlarged by this on every side; the ring by one less.
constexpr int kFrame = 7;
// Both margins together, 14 pixels. Bounds of this size leave an inner rectangle of width and
// height 0, so smaller ones would turn it negative.
constexpr int kMinSide = 2 * kFrame;

// Cursors of the hit codes 0..9: the program's move cursors and the platform's sizing shapes.
constexpr int32_t kGripCursors[10] = {10, -8, -6, -6, -8, -7, -9, -7, -9, 22};

// QRect's two-corner constructor includes both corners, hence the -1: r and b are exclusive here,
// and Box(0, 0, 6, 6) is 6 pixels wide.
QRect Box(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

}  // namespace

// Squares of 6 pixels, lying outside the inner rectangle with a gap of one pixel; R and B are
// exclusive. With L = 0 and R = 100 the middle ones start at 0 + 94 / 2 = 47. The order is fixed:
// HitTest returns index + 1 as the grip code, and DraggedBounds must understand the same codes.
std::array<QRect, 8> HandleRects(int L, int T, int R, int B) {
  const int mx = L + (R - L - 6) / 2, my = T + (B - T - 6) / 2;
  return {Box(L - 7, T - 7, L - 1, T - 1), Box(R + 1, T - 7, R + 7, T - 1),
          Box(L - 7, B + 1, L - 1, B + 7), Box(R + 1, B + 1, R + 7, B + 7),
          Box(mx, B + 1, mx + 6, B + 7),   Box(R + 1, my, R + 7, my + 6),
          Box(mx, T - 7, mx + 6, T - 1),   Box(L - 7, my, L - 1, my + 6)};
}

// The mouse point is relative to the bounds' top left corner. While a right or bottom edge is
// dragged that corner stays, so dx counts from the press and is added to the size at the press:
// 100 wide, dx 10 and then 15 give 110 and 115. When the left or top edge or the body moves, the
// corner follows the mouse, so dx is just the newest step and is applied to the present bounds.
QRect DraggedBounds(uint8_t grip, int dx, int dy, const QRect& now, QSize atPress) {
  const int L = now.left(), T = now.top(), W = now.width(), H = now.height();
  const int W0 = atPress.width(), H0 = atPress.height();
  switch (grip) {
    case kGripTopLeft:
      return {L + dx, T + dy, W - dx, H - dy};
    case kGripTopRight:
      return {L, T + dy, W0 + dx, H - dy};
    case kGripBottomLeft:
      return {L + dx, T, W - dx, H0 + dy};
    case kGripBottomRight:
      return {L, T, W0 + dx, H0 + dy};
    case kGripBottomMiddle:
      return {L, T, W, H0 + dy};
    case kGripRightMiddle:
      return {L, T, W0 + dx, H};
    case kGripTopMiddle:
      return {L, T + dy, W, H - dy};
    case kGripLeftMiddle:
      return {L + dx, T, W - dx, H};
    case kGripBody:
      return {L + dx, T + dy, W, H};
    default:
      return now;
  }
}

// The range test keeps an unknown code from reading past the cursor table.
int32_t GripCursor(uint8_t grip) { return grip <= kGripBody ? kGripCursors[grip] : 0; }

tSizeableTurtle* FloatingPicture() { return TurtlesLayer().floating; }
void SetFloatingPicture(tSizeableTurtle* picture) { TurtlesLayer().floating = picture; }

// ---------------------------------------------------------------- the picture

tSizeableTurtle::tSizeableTurtle(const std::shared_ptr<tScreenLink>& screen, QPoint corner,
                                 tLogoImage* image)
    : tLogoTurtleParams(kFloatingPicture, 0, RealPoint{treal(corner.x()), treal(corner.y())},
                        true, image, screen, nullptr) {
  // The bounds are still the bare shape here. Enlarging them by 7 on each side makes the inner
  // rectangle equal to that shape: 100 wide gives bounds of 114 and an inner width of 100.
  const QRect shape = bounds;
  SetFrameBounds(shape.left() - kFrame, shape.top() - kFrame, shape.width() + kMinSide,
                 shape.height() + kMinSide);
}

tSizeableTurtle::~tSizeableTurtle() {
  // Off the screen before this part goes: the GUI thread paints sprites through PaintOn.
  LeaveScreen();
  // EndFloatingPicture and Detach have already cleared the registration; this covers a picture
  // released in another way, which would leave a dangling pointer.
  if (TurtlesLayer().floating == this) TurtlesLayer().floating = nullptr;
}

// May be called without a drag in progress. The flag ensures that one override cursor is taken off
// for the one MouseDown put on, since Qt keeps them on a stack.
void tSizeableTurtle::EndDrag() {
  if (cursorOverridden_) QApplication::restoreOverrideCursor();
  cursorOverridden_ = false;
  grip_ = kGripNone;
  leftDown_ = false;
}

// Has to follow every change of inner_, as hit testing and painting use the stored ring and
// handles. The ring is the 6 pixels around the inner rectangle, without that rectangle itself.
void tSizeableTurtle::ComputeHandles() {
  const int L = inner_.left(), T = inner_.top(), R = L + inner_.width(), B = T + inner_.height();
  ring_ = QRegion(Box(L - 6, T - 6, R + 6, B + 6)).subtracted(QRegion(inner_));
  handles_ = HandleRects(L, T, R, B);
}

// x and y are relative to the bounds, while ring and handles are in screen coordinates. Whatever
// is not on a handle counts as the body, including ring pixels between the handles, so the result
// is never kGripNone.
uint8_t tSizeableTurtle::HitTest(int32_t x, int32_t y) const {
  const QPoint p(bounds.left() + x, bounds.top() + y);
  if (!ring_.contains(p)) return kGripBody;
  for (size_t i = 0; i < handles_.size(); ++i)
    if (handles_[i].contains(p)) return uint8_t(i + 1);
  return kGripBody;
}

// From the mouse handlers this runs under the screen's link, canvas and sprite-list locks, taken
// in that order as everywhere; setting the bounds takes them again.
void tSizeableTurtle::SetFrameBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  width = std::max(width, kMinSide);
  height = std::max(height, kMinSide);
  inner_ = QRect(left + kFrame, top + kFrame, width - kMinSide, height - kMinSide);
  const QSize picture = graphic->GetFrameSize();
  // A picture without width or height keeps its scale: nothing to divide by.
  const treal sx = picture.width() > 0 ? treal(width - kMinSide) / picture.width() : 1;
  const treal sy = picture.height() > 0 ? treal(height - kMinSide) / picture.height() : 1;
  graphic->anchor = inner_.topLeft();
  SetScale(sx, sy);
  SetBoundsRect(QRect(left, top, width, height));
  ComputeHandles();
}

// Does nothing, so the bounds stay as SetFrameBounds made them, with the margin for ring and
// handles.
void tSizeableTurtle::UpdateBounds(bool) {}

// Draws the picture without its frame into the background at its present size; the floating
// picture itself stays. Locks are taken in the order link, canvas, animation, and code that needs
// several of them must keep to it. With the screen gone nothing is drawn.
void tSizeableTurtle::StampInner() {
  std::shared_ptr<tScreenLink> link = ScreenLink();
  if (!link) return;
  std::lock_guard<std::recursive_mutex> guard(link->lock);
  tgrScreen* screen = link->screen;
  if (!screen) return;
  {
    tCanvasLock lock(*screen);
    Canvas canvas(screen->Background());
    tAnimGuard anim(ShapeAnimationLock());
    graphic->Draw(canvas, inner_);
  }
  screen->PostUpdate(inner_);
}

// Reports failure as false instead of raising, for an image without pictures as well as for a
// clipboard error. Cutting depends on this answer to decide whether the picture may be discarded.
bool tSizeableTurtle::CopyToClipboard() {
  tLogoImage* image = graphic->Image();
  if (!image || image->PictureCount() == 0) return false;
  try {
    ::CopyImageToClipboard(image, 1);
  } catch (...) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- painting

void tSizeableTurtle::PaintOn(QPainter& painter) {
  auto* buffer = dynamic_cast<QImage*>(painter.device());
  // The drawing goes straight into the image behind the painter, so on a device that is not a
  // QImage nothing is painted.
  if (!buffer) return;
  Canvas canvas(*buffer);
  // The new canvas knows nothing of the painter's clip; it is handed over as its bounding
  // rectangle.
  if (painter.hasClipping()) canvas.SetClipRect(painter.clipBoundingRect().toAlignedRect());
  {
    tAnimGuard guard(ShapeAnimationLock());
    graphic->Draw(canvas, inner_);
  }
  // No frame while the body moves.
  if (grip_ == kGripBody && leftDown_) return;
  canvas.SetPen(qRgb(0, 0, 0), 1, PenStyle::Dot);
  canvas.SetPenMode(PenMode::CopyPen);
  canvas.SetBrush(qRgb(0, 0, 0), BrushStyle::Clear);
  canvas.Rectangle(inner_);
  canvas.SetBrush(qRgb(0, 0, 0), BrushStyle::Solid);
  for (int i : {0, 1, 2, 3, 6, 5, 7, 4}) {
    const QRect& h = handles_[size_t(i)];
    // QRect's right and bottom are the last pixels inside, whereas FillRect takes exclusive edges,
    // hence the + 1.
    canvas.FillRect(h.left(), h.top(), h.right() + 1, h.bottom() + 1);
  }
}

// ---------------------------------------------------------------- the mouse

void tSizeableTurtle::MouseDown(tgrScreen*, Qt::MouseButton button, QPoint p,
                                Qt::KeyboardModifiers keys) {
  if (button != Qt::LeftButton) return;
  leftDown_ = true;
  downX_ = p.x();
  downY_ = p.y();
  grip_ = HitTest(p.x(), p.y());
  // Ctrl with a press on the body leaves a copy at the present place before the drag begins.
  if (grip_ == kGripBody && (keys & Qt::ControlModifier)) StampInner();
  // Kept for the right and bottom grips, whose movement counts from the press.
  downSize_ = bounds.size();
  // A second press during a drag replaces the cursor instead of pushing another, so the single
  // restore in EndDrag is enough.
  if (!cursorOverridden_) QApplication::setOverrideCursor(ScreenCursor(GripCursor(grip_)));
  else QApplication::changeOverrideCursor(ScreenCursor(GripCursor(grip_)));
  cursorOverridden_ = true;
}

void tSizeableTurtle::MouseMove(tgrScreen*, QPoint p, Qt::KeyboardModifiers) {
  if (grip_ == kGripNone || !leftDown_) return;
  const QRect r = DraggedBounds(grip_, p.x() - downX_, p.y() - downY_, bounds, downSize_);
  SetFrameBounds(r.left(), r.top(), r.width(), r.height());
}

// Releasing any button ends a drag in progress, because EndDrag clears the grip and the
// left-button flag together.
void tSizeableTurtle::MouseUp(tgrScreen* sender, Qt::MouseButton button, QPoint,
                              Qt::KeyboardModifiers) {
  if (button == Qt::LeftButton) leftDown_ = false;
  if (grip_ == kGripNone) return;
  EndDrag();
  // The frame is not painted while the body moves, so the whole bounds, and one pixel around them,
  // are painted again now.
  if (sender) sender->PostUpdate(bounds.adjusted(-1, -1, 1, 1));
}

bool tSizeableTurtle::HandleCursor(const QPoint& p, int32_t& cursor) {
  cursor = GripCursor(HitTest(p.x(), p.y()));
  return true;
}


namespace {

// What a key asks of the floating picture.
enum class tKeyAction : uint8_t { kStamp, kDiscard, kCopy, kCut };

// Runs a key's action as a Logo process: the picture is a Logo value, which the GUI thread never
// frees. The picture the key was for may have ended by then; then nothing happens.
class tFloatingKeyProcess : public tLogoprocess {
 public:
  // Takes the creation number and not a pointer: the picture may be freed before the process runs,
  // and a newer one must not receive the old key.
  static void Start(tKeyAction action, uint32_t picture) {
    Launch(new tFloatingKeyProcess(action, picture));
  }

 protected:
  tFloatingKeyProcess(tKeyAction action, uint32_t picture)
      : tLogoprocess({.name = "@floatingpicture", .kind = ipEvent}),
        action_(action),
        picture_(picture) {}
  void Run() override {
    bool current = false;
    CallInGuiThread([&] {
      current = FloatingPicture() && FloatingPicture()->creationNumber == picture_;
    });
    if (!current) return;
    switch (action_) {
      case tKeyAction::kStamp:
        EndFloatingPicture(true);
        break;
      case tKeyAction::kDiscard:
        EndFloatingPicture(false);
        break;
      case tKeyAction::kCopy:
        CallInGuiThread([] {
          // Looked up again, since the picture may have ended between the check above and this
          // call.
          if (tSizeableTurtle* p = FloatingPicture()) p->CopyToClipboard();
        });
        break;
      case tKeyAction::kCut: {
        bool copied = false;
        CallInGuiThread([&] {
          if (tSizeableTurtle* p = FloatingPicture()) copied = p->CopyToClipboard();
        });
        // If the copy failed the picture stays afloat, so a cut does not lose it.
        if (copied) EndFloatingPicture(false);
        break;
      }
    }
  }

 private:
  tKeyAction action_;
  uint32_t picture_;  // the creation number of the picture the key was for
};

// Releases a picture whose screen went, on a process.
class tFloatingReleaseProcess : public tLogoprocess {
 public:
  static void Start(tSizeableTurtle* picture) { Launch(new tFloatingReleaseProcess(picture)); }

 protected:
  explicit tFloatingReleaseProcess(tSizeableTurtle* picture)
      : tLogoprocess({.name = "@floatingpicture", .kind = ipEvent}),
        picture_(picture) {}
  // Gives back the reference that the registration held. Detach leaves it untouched, so the
  // pointer is still valid when the process gets here.
  void Run() override { tlogoobject::Release(picture_); }

 private:
  tSizeableTurtle* picture_;
};

}  // namespace

// ---------------------------------------------------------------- the keys

bool tSizeableTurtle::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // Other modifier bits are dropped, above all the keypad one, which would otherwise keep the
  // keypad's Enter from counting as a plain key.
  const Qt::KeyboardModifiers m =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool plain = m == Qt::NoModifier, ctrl = m == Qt::ControlModifier;
  const bool shift = m == Qt::ShiftModifier;
  tKeyAction action;
  if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape))
    action = tKeyAction::kStamp;
  else if (plain && key == Qt::Key_Delete)
    action = tKeyAction::kDiscard;
  else if (ctrl && (key == Qt::Key_C || key == Qt::Key_Insert))
    action = tKeyAction::kCopy;
  else if ((ctrl && key == Qt::Key_X) || (shift && key == Qt::Key_Delete))
    action = tKeyAction::kCut;
  else
    return false;
  // The key counts as handled at once; the action itself happens later, on the process.
  tFloatingKeyProcess::Start(action, creationNumber);
  return true;
}

// ---------------------------------------------------------------- making and ending

void EndFloatingPicture(bool stamp) {
  tSizeableTurtle* picture = nullptr;
  // Reading and clearing the registration within one GUI call means two callers cannot both get
  // the picture and release it twice. Without a floating picture the function does nothing.
  CallInGuiThread([&] {
    picture = FloatingPicture();
    if (!picture) return;
    SetFloatingPicture(nullptr);
    SetFormKeyHook(nullptr);
    picture->EndDrag();
    if (stamp) picture->StampInner();
  });
  // Its end leaves the screen's sprites; the reference goes here, under the interpreter lock.
  if (picture) tlogoobject::Release(picture);
}

namespace {

// Makes the floating picture on the linked screen in the GUI thread.
void Float(const std::shared_ptr<tScreenLink>& link, QPoint corner, tLogoImage* image) {
  // Holds the image, which arrives unowned, until the turtle has it; if the screen has gone and
  // the error is raised, the image is released here.
  tRefHolder hold(image);
  CallInGuiThread([&] {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (!link->screen) RaiseCode(erInitPane);
    // This reference belongs to the registration. An earlier picture must have been ended before,
    // as its pointer would be overwritten and its reference lost.
    auto* picture = tlogoobject::AddRef(new tSizeableTurtle(link, corner, image));
    SetFloatingPicture(picture);
    SetFormKeyHook(picture);
  });
}

}  // namespace

void CreateSelection(tLogoScreenParams& params, const tIntRect& given) {
  // Stamped first, so that the old picture's pixels are part of the background the new selection
  // is cut from.
  EndFloatingPicture(true);
  tLogoImage* image = nullptr;
  tRect64 taken;
  {
    // The use ends with this block, before Float waits for the GUI thread.
    tScreenUse use(&params);
    if (!use.screen()) RaiseCode(erInitPane);
    tgrScreen& screen = *use.screen();
    const tRect64 r{given.left, given.top, given.right, given.bottom};
    image = TakeImage(screen, r, kTakeCorner);
    // The cut is exactly what was taken, erased to the background colour.
    tCanvasLock lock(screen);
    QImage& background = screen.Background();
    // Asks with the same rectangle and corner bit as TakeImage did, so the erased area matches the
    // taken one. The canvas lock is acquired only after the taking.
    if (TakePictureRect(r, kTakeCorner, background.width(), background.height(), taken)) {
      Canvas canvas(background);
      canvas.SetBrush(LogoColourToRgb(screen.BgColour()), BrushStyle::Solid);
      canvas.FillRect(int(taken.left), int(taken.top), int(taken.right), int(taken.bottom));
      screen.BitmapChanged();
    }
  }
  Float(params.Link(), QPoint(int(taken.left), int(taken.top)), image);
}

void CreateFileSelection(tLogoScreenParams& params, const std::string& name) {
  // The previous picture is ended before the name is looked up, so it is stamped even if loading
  // then fails.
  EndFloatingPicture(true);
  tRefHolder named(tLogoImage::CreateFromName(name, false, 1));
  tLogoPicture* first = static_cast<tLogoImage*>(named.get())->FirstPictureCopy();
  if (!first) RaiseCode(erEmptyImage);
  // A copy of its first picture, hot spot at its corner; the named image stays as it is.
  first->SetHotspot(QPoint(0, 0));
  Float(params.Link(), QPoint(0, 0), tLogoImage::CreateFromPicture(first));
}

void tSizeableTurtle::Detach() {
  tLogoTurtleParams::Detach();
  // Its screen goes: it is discarded, and released on a process.
  if (TurtlesLayer().floating != this) return;
  TurtlesLayer().floating = nullptr;
  if (FormKeyHook() == this) SetFormKeyHook(nullptr);
  EndDrag();
  tFloatingReleaseProcess::Start(this);
}

// The leading :: in these three methods selects the free functions; without it each method would
// call itself.
void tLogoScreenPictureServices::CreateSelection(tLogoScreenParams& params,
                                                 const tIntRect& rectangle) {
  ::CreateSelection(params, rectangle);
}
void tLogoScreenPictureServices::CreateFileSelection(tLogoScreenParams& params,
                                                     const std::string& name) {
  ::CreateFileSelection(params, name);
}
void tLogoScreenPictureServices::EndFloatingPicture(bool stamp) { ::EndFloatingPicture(stamp); }
