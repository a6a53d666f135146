/*
 * Lets a window of this program live inside a host window of another one under X11, talking
 * through client messages. Outgoing messages are built and sent by SendHostMessage; incoming ones
 * reach a native event filter, which looks up the window registered by ListenToHost and calls its
 * listener. The other functions ask the X server about sizes, focus and the window tree. Without
 * XCB at build time, stubs take their place, and without an X11 connection at run time the
 * functions do nothing or answer false or 0.
 */
#include "platform/HostWindow.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#if __has_include(<xcb/xcb.h>) && defined(LOGO_HAVE_XCB)
#include <xcb/xcb.h>
#define LOGO_HOST_XCB 1
#endif

namespace {

// Indexed by the value of tHostMessage, so the order must follow that enum; kMessageCount also
// sizes the atom cache.
constexpr const char* kMessageNames[] = {"_LOGO_CHILD_WINDOW", "_LOGO_HOST_CLOSE",
                                         "_LOGO_HOST_PRINT_MAP", "_LOGO_HOST_RELEASE_PRINT_MAP",
                                         "_LOGO_HOST_ANSWER"};
constexpr int kMessageCount = 5;

}  // namespace

const char* HostMessageName(tHostMessage message) { return kMessageNames[int(message)]; }

#ifdef LOGO_HOST_XCB

namespace {

// Null before the application object exists or when Qt runs on another platform than X11, so
// callers test it first.
xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The 0 asks the server to create the atom if it does not exist yet. This waits for a reply, which
// xcb leaves to the caller to free.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

// Each atom is asked for once and then cached; a failed request leaves XCB_ATOM_NONE and is tried
// again on the next call.
xcb_atom_t MessageAtom(xcb_connection_t* c, tHostMessage message) {
  static xcb_atom_t atoms[kMessageCount] = {};
  xcb_atom_t& atom = atoms[int(message)];
  if (atom == XCB_ATOM_NONE) atom = InternAtom(c, kMessageNames[int(message)]);
  return atom;
}

struct tListening {
  uint32_t host = 0;
  tHostListener* listener = nullptr;
};

// The windows listened on, by window; their hosts' size changes too.
class tHostFilter : public QAbstractNativeEventFilter {
 public:
  std::unordered_map<uint32_t, tListening> windows;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || windows.empty()) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client with SendEvent, as host messages are: 161
    // (0x80 + 33) becomes 33, XCB_CLIENT_MESSAGE.
    const uint8_t kind = event->response_type & 0x7F;
    if (kind == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
      auto it = windows.find(m->window);
      // Only format 32 means that the data holds 32-bit words.
      if (it == windows.end() || m->format != 32) return false;
      xcb_connection_t* c = Connection();
      for (tHostMessage request : {tHostMessage::close, tHostMessage::printMap,
                                   tHostMessage::releasePrintMap}) {
        if (m->type != MessageAtom(c, request)) continue;
        tHostRequest r;
        r.message = request;
        r.wParam = m->data.data32[0];
        r.replyTo = m->data.data32[1];
        r.serial = m->data.data32[2];
        // The listener may call ListenToHost and erase this very entry, so `it` must not be used
        // after the call. Returning true keeps the message from Qt.
        it->second.listener->HostRequest(r);
        return true;
      }
      return false;
    }
    if (kind == XCB_CONFIGURE_NOTIFY) {
      auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      // The event of the host's own window, not one of a child's it reports as well.
      if (n->event != n->window) return false;
      for (auto& [window, listening] : windows)
        if (listening.host && listening.host == n->window) {
          // Leaving the loop at once matters here too: the listener may change the map, which
          // could invalidate the iteration.
          listening.listener->HostResized(n->width, n->height);
          break;
        }
    }
    return false;
  }
};

// Installed on first use, once the application object exists; null before that.
tHostFilter* Filter() {
  static tHostFilter* filter = nullptr;
  if (!filter && qGuiApp) {
    filter = new tHostFilter;  // never destroyed: Qt keeps it to the application's end
    qGuiApp->installNativeEventFilter(filter);
  }
  return filter;
}

xcb_window_t RootOf(xcb_connection_t* c, uint32_t window) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
  const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
  free(tree);
  return root;
}

// Both parent and root come back as XCB_WINDOW_NONE when the window no longer exists. The root
// window itself has no parent but does report a root.
xcb_window_t ParentOf(xcb_connection_t* c, uint32_t window, xcb_window_t& root) {
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
  const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
  root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
  free(tree);
  return parent;
}

}  // namespace

bool HostWindowsAvailable() { return Connection() != nullptr; }

// On failure width and height keep their old values.
bool HostWindowSize(uint32_t window, int& width, int& height) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return false;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!g) return false;
  width = g->width;
  height = g->height;
  free(g);
  return true;
}

// The tree query names the root of the window's screen, and only a root window is its own root.
bool IsRootWindow(uint32_t window) {
  xcb_connection_t* c = Connection();
  return c && window && RootOf(c, window) == window;
}

// A null listener ends the listening. The pointer is kept without ownership, so the listener must
// be deregistered before it is destroyed.
void ListenToHost(uint32_t window, uint32_t host, tHostListener* listener) {
  xcb_connection_t* c = Connection();
  tHostFilter* filter = Filter();
  if (!c || !filter || !window) return;
  if (!listener) {
    filter->windows.erase(window);
    return;
  }
  // Replaces an earlier entry for the window. With host 0 the listener still gets requests, but no
  // size changes.
  filter->windows[window] = {host, listener};
  if (!host) return;
  // The host's size changes reach this program too, beside what it already asked to hear.
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, host), nullptr);
  if (!a) return;
  // Setting the mask replaces everything this client selected on the window before, so the old
  // bits are carried over.
  const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  free(a);
  xcb_change_window_attributes(c, host, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

void ResizeHostWindow(uint32_t window, int width, int height) {
  xcb_connection_t* c = Connection();
  // X does not accept windows with a side of 0.
  if (!c || !window || width < 1 || height < 1) return;
  const uint32_t size[] = {uint32_t(width), uint32_t(height)};
  // The values must stand in the order of the mask bits, width before height.
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(c);
}

// Waits for the server to process the message, as the check below needs a round trip. The fifth
// data word stays 0.
void SendHostMessage(uint32_t to, tHostMessage message, uint32_t d0, uint32_t d1, uint32_t d2,
                     uint32_t d3) {
  xcb_connection_t* c = Connection();
  if (!c || !to) return;
  // The buffer of an event is 32 bytes, whatever the event's own size.
  char buffer[32] = {};
  auto* m = reinterpret_cast<xcb_client_message_event_t*>(buffer);
  m->response_type = XCB_CLIENT_MESSAGE;
  m->format = 32;
  m->window = to;
  m->type = MessageAtom(c, message);
  m->data.data32[0] = d0;
  m->data.data32[1] = d1;
  m->data.data32[2] = d2;
  m->data.data32[3] = d3;
  // With no event mask it goes to the program that made the window; one that has gone meanwhile
  // answers an error, which is dropped here.
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_send_event_checked(c, 0, to, XCB_EVENT_MASK_NO_EVENT, buffer));
  free(error);
}

// The answer carries the atom of the request, the result, the request's serial and the window, so
// the receiver can match it to its question. A request with serial 7 and replyTo 0 is answered to
// `host` with 7 in the third word.
void SendHostAnswer(const tHostRequest& request, uint32_t answer, uint32_t window,
                    uint32_t host) {
  xcb_connection_t* c = Connection();
  if (!c) return;
  SendHostMessage(request.replyTo ? request.replyTo : host, tHostMessage::answer,
                  MessageAtom(c, request.message), answer, request.serial, window);
  xcb_flush(c);
}

void FocusHostedWindow(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return;
  // If the window later becomes unviewable, the focus falls back to its parent.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
  xcb_flush(c);
}

uint32_t FocusWindow() {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const uint32_t focus = f ? f->focus : 0;
  free(f);
  // The focus can also be "none" (already 0) or "pointer root", neither of which is a window; both
  // answer 0.
  return focus == XCB_INPUT_FOCUS_POINTER_ROOT ? 0 : focus;
}

uint32_t ActiveTopLevelWindow() {
  xcb_connection_t* c = Connection();
  if (!c) return 0;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return 0;
  static xcb_atom_t active = XCB_ATOM_NONE;
  if (active == XCB_ATOM_NONE) active = InternAtom(c, "_NET_ACTIVE_WINDOW");
  // Reads one 32-bit unit from the root of the first screen. If the property is not set, the reply
  // has format 0 and the answer stays 0.
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      c, xcb_get_property(c, 0, screen->root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
  uint32_t window = 0;
  if (p && p->format == 32 && xcb_get_property_value_length(p) >= 4)
    std::memcpy(&window, xcb_get_property_value(p), 4);
  free(p);
  return window;
}

// Climbs until the parent is the root: for 30 inside 20 inside 10 inside the root it answers 10.
// Under a window manager that reparents, that is its frame rather than the program's own window.
// The root itself gives 0.
uint32_t TopLevelOf(uint32_t window) {
  xcb_connection_t* c = Connection();
  if (!c || !window) return 0;
  // Trees are shallow; the bound only keeps a window that vanishes meanwhile from looping.
  for (int depth = 0; depth < 256; ++depth) {
    xcb_window_t root = XCB_WINDOW_NONE;
    const xcb_window_t parent = ParentOf(c, window, root);
    if (parent == XCB_WINDOW_NONE) return 0;
    if (parent == root) return window;
    window = parent;
  }
  return 0;
}

// A window counts as within itself. The climb ends after the root, whose parent is
// XCB_WINDOW_NONE, so any existing window is also within its root.
bool IsWindowWithin(uint32_t window, uint32_t outer) {
  xcb_connection_t* c = Connection();
  if (!c || !window || !outer) return false;
  for (int depth = 0; depth < 256 && window != XCB_WINDOW_NONE; ++depth) {
    if (window == outer) return true;
    xcb_window_t root = XCB_WINDOW_NONE;
    window = ParentOf(c, window, root);
  }
  return false;
}

#else

// Callers need no conditional code of their own: HostWindowsAvailable answers false, and the rest
// report failure or do nothing.
bool HostWindowsAvailable() { return false; }
bool HostWindowSize(uint32_t, int&, int&) { return false; }
bool IsRootWindow(uint32_t) { return false; }
void ListenToHost(uint32_t, uint32_t, tHostListener*) {}
void ResizeHostWindow(uint32_t, int, int) {}
void SendHostMessage(uint32_t, tHostMessage, uint32_t, uint32_t, uint32_t, uint32_t) {}
void SendHostAnswer(const tHostRequest&, uint32_t, uint32_t, uint32_t) {}
void FocusHostedWindow(uint32_t) {}
uint32_t FocusWindow() { return 0; }
uint32_t ActiveTopLevelWindow() { return 0; }
uint32_t TopLevelOf(uint32_t) { return 0; }
bool IsWindowWithin(uint32_t, uint32_t) { return false; }

#endif
