// logo-run's clicks in window mode (--click): a press and release of the left button where a
// user would make them, delivered to the native window under the pointer as the window system
// delivers mouse events, so the widgets and their Logo events see what a user's click makes.
//   NAME        the middle of the named control (a button, a switch, a pane ...)
//   NAME=VALUE  a slider's thumb pressed and dragged until the slider shows the value
//   X,Y         a point of the current page, in the page's coordinates (those of setpos)
#pragma once
#include <cstdint>
#include <string>

struct tWindowClick {
  std::string text;  // as given, for messages
  std::string name;  // empty for a point
  bool atPoint = false;
  double x = 0, y = 0;
  bool toValue = false;
  int32_t value = 0;
};

// False with why for a text that is none of the three forms.
bool ParseWindowClick(const std::string& text, tWindowClick& click, std::string& why);

// On a Logo process: finds what the click aims at and makes it on the GUI thread, then waits
// until what it started or woke has ended. False with why when there is nothing to click
// there. Called with the interpreter lock; it may return without it, left to a process that
// waits for a tool's gesture (which the next click reaches): EndWindowClicks takes it back.
bool MakeWindowClick(const tWindowClick& click, std::string& why);
// After the clicks: the interpreter lock again, once a gesture that holds it has ended.
void EndWindowClicks();
