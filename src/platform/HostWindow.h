// The host of an embedded run on X11: a window of another program that the Logo main window
// becomes a child of, and the client messages between the two (docs/host-protocol.md). Every
// message is a ClientMessage of format 32 on an atom of its own:
//   _LOGO_CHILD_WINDOW            Logo window -> host window: [0] the Logo window
//   _LOGO_HOST_CLOSE              host -> Logo window: [0] 1 ask first, else close
//   _LOGO_HOST_PRINT_MAP          host -> Logo window: [0] 0
//   _LOGO_HOST_RELEASE_PRINT_MAP  host -> Logo window: [0] 0
//   _LOGO_HOST_ANSWER             Logo window -> reply window: [0] the request's atom,
//                                 [1] the answer, [2] the request's serial, [3] the Logo window
// A request carries in [1] the window that gets the answer (0: the Logo window's host) and in
// [2] a serial of the host's choosing, given back with the answer.
//
// GUI thread only, on Qt's own X connection; without one (offscreen, tests) nothing is sent,
// nothing arrives and no geometry is known.
#pragma once
#include <cstdint>
#include <string>

enum class tHostMessage : uint8_t { childWindow, close, printMap, releasePrintMap, answer };

// The atom's name of a message.
const char* HostMessageName(tHostMessage message);

// A request that reached a Logo window.
struct tHostRequest {
  tHostMessage message = tHostMessage::close;
  uint32_t wParam = 0;
  uint32_t replyTo = 0;  // 0: the host
  uint32_t serial = 0;
};

// What a Logo window hears of its host; GUI thread.
class tHostListener {
 public:
  virtual ~tHostListener() = default;
  // A request sent to the window the listener listens on.
  virtual void HostRequest(const tHostRequest& request) = 0;
  // The watched host window has a new size.
  virtual void HostResized(int width, int height) = 0;
};

// Whether the program talks to an X server.
bool HostWindowsAvailable();
// The inner size of the window; false when it is no window (or without X).
bool HostWindowSize(uint32_t window, int& width, int& height);
// Whether the window is the X screen's root window.
bool IsRootWindow(uint32_t window);
// Requests to window go to the listener, and the size changes of host from now on (0: none);
// nil listener: no more.
void ListenToHost(uint32_t window, uint32_t host, tHostListener* listener);
// Gives the window that size, without moving it or changing its stacking.
void ResizeHostWindow(uint32_t window, int width, int height);
// Sends the message to the window with its four data words; a window that has gone is no
// error.
void SendHostMessage(uint32_t to, tHostMessage message, uint32_t d0, uint32_t d1 = 0,
                     uint32_t d2 = 0, uint32_t d3 = 0);
// Answers the request of a Logo window (window) to the window the request names, else to host.
void SendHostAnswer(const tHostRequest& request, uint32_t answer, uint32_t window, uint32_t host);
// Gives the window the keyboard focus.
void FocusHostedWindow(uint32_t window);
// The window that has the keyboard focus (0: none or pointer root).
uint32_t FocusWindow();
// The window _NET_ACTIVE_WINDOW of the root names (0: none).
uint32_t ActiveTopLevelWindow();
// The child of the root that holds the window, the window itself when it is one (0: none).
uint32_t TopLevelOf(uint32_t window);
// Whether window is outer or one of its descendants.
bool IsWindowWithin(uint32_t window, uint32_t outer);
