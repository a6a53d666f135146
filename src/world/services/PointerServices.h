// What the controls' event bridge asks of the platform's mouse pointer on the GUI thread: the
// screen cursor by number, where the pointer is, moving it, and which buttons are held. The
// platform implements this one class (platform/QtPointer). Without it the cursor is the
// default one (number 0, settable numbers kept), the pointer stands at 0 0 and no button is
// held.
#pragma once
#include <cstdint>

#include "core/services/Service.h"

// Screen cursor numbers: 0 the default cursor, the negative ones the predefined shapes below
// (any other negative number shows the default), 1 the cursor a picture made (setmousecursor),
// 2 to 25 the program's cursors ("turtle" ... "melody", 22 the hand).
enum : int16_t {
  kCursorDefault = 0,
  kCursorNone = -1,
  kCursorCross = -3,
  kCursorIBeam = -4,
  kCursorSizeNESW = -6,
  kCursorSizeNS = -7,
  kCursorSizeNWSE = -8,
  kCursorSizeWE = -9,
  kCursorUpArrow = -10,
  kCursorHourGlass = -11,
  kCursorHSplit = -14,
  kCursorHelp = -20,
  kCursorHandPoint = -21,
  kCursorSizeAll = -22,
  kCursorPicture = 1,
  kCursorFirstProgram = 2,
  kCursorHand = 22,
  kCursorLastProgram = 25,
};

class tPointerServices {
 public:
  virtual ~tPointerServices() = default;

  // The screen cursor's number, and showing another one. Absent: the number set last, shown
  // nowhere.
  virtual int16_t ScreenCursor();
  virtual void SetScreenCursor(int16_t number);
  // The pointer in screen pixels, and moving it there. Absent: 0 0, nothing moves.
  virtual void CursorPos(int32_t& x, int32_t& y);
  virtual void SetCursorPos(int32_t x, int32_t y);
  // The mouse buttons held at this moment: bit 0 left, 1 right, 2 middle. Absent: none.
  virtual uint8_t ButtonsDown();

 private:
  int16_t cursor_ = kCursorDefault;
};

extern constinit tServiceSlot<tPointerServices> gPointerServices;
inline tPointerServices& PointerServices() { return gPointerServices.Get(); }
