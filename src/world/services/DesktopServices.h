// What the world asks of the desktop the program runs on, beyond its own windows: the pointer
// in screen pixels, the screen's mouse cursor, the system's metrics, the joysticks and the
// opening of a web address. The program installs the desktop on Qt (screens/Desktop.h); without
// one the pointer rests at (0, 0), metrics are 0, no joystick answers and no address opens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/ImageServices.h"
#include "core/services/Service.h"
#include "world/WorldParts.h"

// The screen cursor numbers: 0 the default, the platform's predefined shapes below 0, 1 the
// cursor setmousecursor made, 2 to 25 the program's cursors "turtle" to "melody".
inline constexpr int32_t kCustomScreenCursor = 1;
inline constexpr int32_t kFirstProgramCursor = 2;
inline constexpr int32_t kProgramCursorCount = 24;
// The names of the program's cursors, in the order of their screen cursor numbers.
extern const char* const kProgramCursorNames[kProgramCursorCount];
// What a control shows while the user moves it (the program's "hand") and resizes it (the
// platform's north-west to south-east size shape).
inline constexpr int32_t kMoveCursor = kFirstProgramCursor + 20;
inline constexpr int32_t kResizeCursor = -8;

// The joysticks the system's driver supports (numJoysticks).
inline constexpr int32_t kJoystickSlots = 16;

class tDesktopServices {
 public:
  virtual ~tDesktopServices() = default;
  // The pointer's position in screen pixels. Absent: (0, 0).
  virtual void PointerPos(int32_t& x, int32_t& y);
  // Moves the pointer. Absent: nothing.
  virtual void SetPointerPos(int32_t x, int32_t y);
  // A metric by the system's numbering (screen width 0, height 1 ...); 0 for an index it does
  // not know. Absent: 0.
  virtual int32_t SystemMetric(int32_t index);
  // The width and height of the text "X" in the system's fixed font. Absent: 0 and 0.
  virtual void FixedFontCharSize(int32_t& width, int32_t& height);
  // Installs the picture as screen cursor 1, replacing the one before; colour false asks for a
  // monochrome cursor. False when it cannot be made. Absent: false.
  virtual bool SetCustomCursor(const tPicturePixels& picture, bool colour);
  // The screens' cursor becomes that screen cursor; with 1 the pointer takes it at once.
  // Absent: nothing.
  virtual void SetScreenCursor(int32_t number);
  // The screen cursor set last, which a control's move or resize puts back. Absent: 0.
  virtual int32_t ScreenCursor();
  // The mouse buttons held at this moment: bit 0 left, 1 right, 2 middle. Absent: none.
  virtual uint8_t ButtonsDown();
  // The joystick ids (0-based) that answer a position query. Absent: none.
  virtual std::vector<int32_t> ActiveJoysticks();
  // Opens an http or https address in the desktop's browser; false when it could not.
  // Absent: false.
  virtual bool OpenUrl(const std::string& url);
};

inline constexpr tWorldServiceSlot<tDesktopServices, kPartDesktopServices> gDesktopServices{};
inline tDesktopServices& DesktopServices() { return gDesktopServices.Get(); }
