// Prints the id of the X server's first root window, a window that is always alive: the
// hosted-mode tests hand it to the program as the host's window.
#include <xcb/xcb.h>

#include <cstdio>

int main() {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (!connection || xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "x11-root-window: no X server\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return 1;
  std::printf("0x%x\n", unsigned(it.data->root));
  xcb_disconnect(connection);
  return 0;
}
