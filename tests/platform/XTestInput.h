// Real input through the X server's test extension: the pointer moves and buttons and keys go
// down and up as a user's would, so the program under test gets them from the X server with
// the server's own modifier state, grabs and pointer position, like any other input.
//
// Each call returns once the server has handled it (a round trip); the events then reach the
// program's own connection, which its event loop reads.
#pragma once
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>

namespace xtest {

inline constexpr uint32_t kShiftL = 0xffe1;
inline constexpr uint32_t kControlL = 0xffe3;
// Buttons as X numbers them.
inline constexpr uint8_t kLeft = 1, kMiddle = 2, kRight = 3;

class tXTestInput {
 public:
  tXTestInput() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (!c_ || xcb_connection_has_error(c_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    root_ = it.data->root;
    xcb_test_get_version_reply_t* v =
        xcb_test_get_version_reply(c_, xcb_test_get_version(c_, 2, 2), nullptr);
    ready_ = v != nullptr;
    std::free(v);
  }
  ~tXTestInput() {
    if (c_) xcb_disconnect(c_);
  }
  tXTestInput(const tXTestInput&) = delete;
  tXTestInput& operator=(const tXTestInput&) = delete;

  // Connected to a server that has the extension.
  bool Ready() const { return ready_; }

  // The pointer to a point of the root window.
  void MoveTo(int x, int y) {
    Fake(XCB_MOTION_NOTIFY, 0, int16_t(x), int16_t(y));
  }
  void Button(uint8_t button, bool down) {
    Fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, button, 0, 0);
  }
  // A key by its keysym; nothing when the keyboard has no key for it.
  void Key(uint32_t keysym, bool down) {
    if (const uint8_t code = KeyCode(keysym))
      Fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, 0, 0);
  }

 private:
  void Fake(uint8_t type, uint8_t detail, int16_t x, int16_t y) {
    if (!ready_) return;
    xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : 0,
                        x, y, 0);
    // A round trip: the server has handled the request before this returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  uint8_t KeyCode(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const uint8_t first = setup->min_keycode, last = setup->max_keycode;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, first, uint8_t(last - first + 1)), nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    const int count = xcb_get_keyboard_mapping_keysyms_length(map);
    uint8_t found = 0;
    for (int i = 0; i < count && !found; ++i)
      if (syms[i] == keysym) found = uint8_t(first + i / per);
    std::free(map);
    return found;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  bool ready_ = false;
};

}  // namespace xtest
