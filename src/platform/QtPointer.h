// The Qt mouse pointer for the world (tPointerServices): the screen cursor by number, shown as
// the application's override cursor, the pointer's position and the buttons held. One table
// turns the numbers into Qt shapes; numbers 1 to 25 may be given cursors of their own (the
// picture cursor, the program's cursors), which then stand in for the shapes. GUI thread.
#pragma once
#include <QCursor>
#include <cstdint>

#include "world/services/PointerServices.h"

// The cursor a screen cursor number shows; an unknown number shows the default.
QCursor ScreenCursorOf(int16_t number);
// Numbers 1 to 25 only: from now on the number shows this cursor.
void SetScreenCursorImage(int16_t number, const QCursor& cursor);

class tQtPointer final : public tPointerServices {
 public:
  int16_t ScreenCursor() override { return number_; }
  // 0 takes the override cursor away; any other number shows its cursor over every window.
  void SetScreenCursor(int16_t number) override;
  void CursorPos(int32_t& x, int32_t& y) override;
  void SetCursorPos(int32_t x, int32_t y) override;
  uint8_t ButtonsDown() override;

 private:
  int16_t number_ = kCursorDefault;
  bool overriding_ = false;
};

// The program's one pointer service (never destroyed).
tQtPointer& QtPointer();
