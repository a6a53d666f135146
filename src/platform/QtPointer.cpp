/*
 * Turns screen cursor numbers into Qt cursors and keeps at most one override cursor of its own on
 * Qt's stack. SetScreenCursor asks ScreenCursorOf, which looks first for a cursor given through
 * SetScreenCursorImage, then in the fixed shape table, and uses the switch for numbers outside 1
 * to 25. The given cursors sit in one table without a lock. A cursor given later changes what the
 * next lookup returns, not the cursor already on the screen.
 */
#include "platform/QtPointer.h"

#include <QGuiApplication>
#include <array>
#include <optional>

namespace {

// Stand-ins for the program's cursors 2 to 25 ("turtle" ... "melody") until it gives its own.
constexpr std::array<Qt::CursorShape, kCursorLastProgram - kCursorFirstProgram + 1>
    kProgramShapes = {
        Qt::ArrowCursor,         // turtle
        Qt::ArrowCursor,         // pane
        Qt::PointingHandCursor,  // button
        Qt::IBeamCursor,         // text
        Qt::ArrowCursor,         // wave
        Qt::ArrowCursor,         // midi
        Qt::ArrowCursor,         // video
        Qt::SizeHorCursor,       // hslide
        Qt::SizeVerCursor,       // vslide
        Qt::CrossCursor,         // select
        Qt::CrossCursor,         // fill
        Qt::CrossCursor,         // pencil
        Qt::CrossCursor,         // line
        Qt::CrossCursor,         // rectangle
        Qt::CrossCursor,         // rectanglefilled
        Qt::CrossCursor,         // ellipse
        Qt::CrossCursor,         // ellipsefilled
        Qt::CrossCursor,         // spray
        Qt::CrossCursor,         // erase
        Qt::PointingHandCursor,  // web
        Qt::OpenHandCursor,      // hand
        Qt::PointingHandCursor,  // weblink
        Qt::CrossCursor,         // colorpicker
        Qt::ArrowCursor,         // melody
};

Qt::CursorShape PredefinedShape(int16_t number) {
  switch (number) {
    case kCursorNone:
      return Qt::BlankCursor;
    case kCursorCross:
      return Qt::CrossCursor;
    case kCursorIBeam:
      return Qt::IBeamCursor;
    case kCursorSizeNESW:
      return Qt::SizeBDiagCursor;
    case kCursorSizeNS:
      return Qt::SizeVerCursor;
    case kCursorSizeNWSE:
      return Qt::SizeFDiagCursor;
    case kCursorSizeWE:
      return Qt::SizeHorCursor;
    case kCursorUpArrow:
      return Qt::UpArrowCursor;
    case kCursorHourGlass:
      return Qt::WaitCursor;
    case kCursorHSplit:
      return Qt::SplitHCursor;
    case kCursorHelp:
      return Qt::WhatsThisCursor;
    case kCursorHandPoint:
      return Qt::PointingHandCursor;
    case kCursorSizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// The cursors given to numbers 1 to 25.
std::array<std::optional<QCursor>, kCursorLastProgram + 1>& GivenCursors() {
  // Allocated once and left alive, so no QCursor is destroyed during static destruction, when the
  // application object may be gone.
  static auto* given = new std::array<std::optional<QCursor>, kCursorLastProgram + 1>;
  return *given;
}

}  // namespace

QCursor ScreenCursorOf(int16_t number) {
  if (number >= kCursorPicture && number <= kCursorLastProgram) {
    // The number is the index itself, so slot 0 stays unused; an empty slot falls through to the
    // shapes below.
    if (const std::optional<QCursor>& c = GivenCursors()[size_t(number)]) return *c;
    // The shape table begins at number 2: number 4 reads entry 2, the pointing hand.
    if (number >= kCursorFirstProgram) return QCursor(kProgramShapes[size_t(number - 2)]);
    return QCursor(Qt::ArrowCursor);
  }
  return QCursor(PredefinedShape(number));
}

void SetScreenCursorImage(int16_t number, const QCursor& cursor) {
  if (number < kCursorPicture || number > kCursorLastProgram) return;
  GivenCursors()[size_t(number)] = cursor;
}

void tQtPointer::SetScreenCursor(int16_t number) {
  number_ = number;
  if (number == kCursorDefault) {
    // Qt's override stack is shared by the whole application, so a restore without a push of our
    // own could take away somebody else's cursor.
    if (overriding_) QGuiApplication::restoreOverrideCursor();
    overriding_ = false;
    return;
  }
  // Changing replaces the top entry where setting would push another. Numbers 4, 5 and 0 in turn
  // give one push, one change and one restore.
  if (overriding_)
    QGuiApplication::changeOverrideCursor(ScreenCursorOf(number));
  else
    QGuiApplication::setOverrideCursor(ScreenCursorOf(number));
  overriding_ = true;
}

void tQtPointer::CursorPos(int32_t& x, int32_t& y) {
  const QPoint p = QCursor::pos();
  x = p.x();
  y = p.y();
}

void tQtPointer::SetCursorPos(int32_t x, int32_t y) { QCursor::setPos(x, y); }

uint8_t tQtPointer::ButtonsDown() {
  const Qt::MouseButtons held = QGuiApplication::mouseButtons();
  // One bit for each button, so left and middle held together give 1 + 4 = 5.
  return uint8_t((held & Qt::LeftButton ? 1 : 0) | (held & Qt::RightButton ? 2 : 0) |
                 (held & Qt::MiddleButton ? 4 : 0));
}

tQtPointer& QtPointer() {
  static auto* pointer = new tQtPointer;
  return *pointer;
}
