// x11-test-host SCENARIO RUNTIME PROJECT: a host program as a browser plug-in would be one. It
// makes an X11 window, runs the runtime hosted in it (RUNTIME WINDOW PROJECT) with its standard
// output read here, and talks to the Logo window over the host protocol's client messages
// (docs/host-protocol.md). Every wait is for an event, bounded; the status is 0 when the
// scenario went as it must, 1 with a line on standard error otherwise.
//
// Scenarios:
//   print       a 100 x 50 host: the announcement, the picture in shared memory (size, record,
//               a pixel of the page), a second picture refused, the release removes it, close
//   refit       a host without size (1 x 1) announced only after it is given 120 x 80
//   loading     an ask-first close while the project loads: refused, the window stays, the
//               load is stopped, so the next ask-first close goes through
//   resize      the project's page is larger: the form, and with it the host, grows
//   foreground  the host is the active window: the Logo window takes the keyboard focus
//   message     a close while a message box waits for its user (queued, or shown): the close
//               answers at once, the box goes unanswered, the procedure goes no further and
//               the runtime ends
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "x11-test-host: %s\n", what.c_str());
  std::exit(1);
}

class tHost {
 public:
  ~tHost() {
    if (child_ > 0 && !exited_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (c_) xcb_disconnect(c_);
  }

  void Connect() {
    c_ = xcb_connect(nullptr, nullptr);
    if (!c_ || xcb_connection_has_error(c_)) Fail("no X server");
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    for (const char* name : {"_LOGO_CHILD_WINDOW", "_LOGO_HOST_CLOSE", "_LOGO_HOST_PRINT_MAP",
                             "_LOGO_HOST_RELEASE_PRINT_MAP", "_LOGO_HOST_ANSWER",
                             "_NET_ACTIVE_WINDOW"}) {
      xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
          c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
      if (!r) Fail(std::string("no atom ") + name);
      atoms_[name] = r->atom;
      free(r);
    }
  }

  // The host's window, mapped, its size changes reported here.
  void MakeWindow(uint16_t width, uint16_t height) {
    window_ = xcb_generate_id(c_);
    const uint32_t values[] = {screen_->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen_->root, 10, 10, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, window_);
    xcb_flush(c_);
    width_ = width;
    height_ = height;
  }

  void StartRuntime(const std::string& runtime, const std::string& project) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) Fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char id[32];
    std::snprintf(id, sizeof id, "0x%x", unsigned(window_));
    std::vector<std::string> args = {runtime, id, project};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&child_, runtime.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      Fail("cannot start " + runtime);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    out_ = pipeFds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }

  // Serves X events and the runtime's output until ready() or the bound; false at the bound.
  bool WaitUntil(const std::function<bool()>& ready, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Pump();
      if (ready()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {out_, POLLIN, 0}};
      // The slice also lets the child's exit be seen, which no descriptor reports.
      poll(fds, out_ >= 0 ? 2 : 1, int(std::min<long>(left.count(), 50)));
    }
  }
  void Expect(const std::function<bool()>& ready, const std::string& what, int seconds = 20) {
    if (!WaitUntil(ready, seconds)) Fail("waited in vain for " + what + "; output: " + output_);
  }

  // Sends a request to the Logo window and waits for its answer.
  uint32_t Ask(const char* request, uint32_t wParam) {
    const uint32_t serial = ++serial_;
    char buffer[32] = {};
    auto* m = reinterpret_cast<xcb_client_message_event_t*>(buffer);
    m->response_type = XCB_CLIENT_MESSAGE;
    m->format = 32;
    m->window = logo_;
    m->type = atoms_[request];
    m->data.data32[0] = wParam;
    m->data.data32[1] = window_;
    m->data.data32[2] = serial;
    xcb_send_event(c_, 0, logo_, XCB_EVENT_MASK_NO_EVENT, buffer);
    xcb_flush(c_);
    Expect([&] { return answers_.count(serial) > 0; }, std::string("the answer to ") + request);
    if (answerTypes_[serial] != atoms_[request]) Fail(std::string("answer of another request to ") + request);
    return answers_[serial];
  }
  // Asks until the answer is the one expected, or the bound.
  bool AskUntil(const char* request, uint32_t wParam, uint32_t expected) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (Ask(request, wParam) == expected) return true;
      int tick = 0;
      WaitUntil([&] { return ++tick > 2; }, 1);
    }
    return false;
  }

  bool Exited() const { return exited_; }
  int ExitStatus() {
    Expect([&] { return exited_; }, "the runtime's end");
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }

  bool ChildOfHostExists() {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window_), nullptr);
    const bool any = tree && xcb_query_tree_children_length(tree) > 0;
    free(tree);
    return any;
  }
  bool WindowExists(xcb_window_t w) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    free(a);
    return a != nullptr;
  }
  void ResizeTo(uint16_t width, uint16_t height) {
    const uint32_t size[] = {width, height};
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(c_);
  }
  // The host becomes the active window, with the keyboard focus.
  void Activate() {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, screen_->root, atoms_["_NET_ACTIVE_WINDOW"],
                        XCB_ATOM_WINDOW, 32, 1, &window_);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    xcb_flush(c_);
  }
  xcb_window_t Focus() {
    xcb_get_input_focus_reply_t* f =
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    const xcb_window_t focus = f ? f->focus : 0;
    free(f);
    return focus;
  }

  bool Printed(const std::string& line) const {
    return output_.find(line + "\n") != std::string::npos;
  }

  xcb_window_t logo_ = 0;  // the announced Logo window
  int announcements_ = 0;
  uint16_t width_ = 0, height_ = 0;

 private:
  void Pump() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      const uint8_t kind = e->response_type & 0x7F;
      if (kind == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type == atoms_["_LOGO_CHILD_WINDOW"]) {
          logo_ = m->data.data32[0];
          ++announcements_;
        } else if (m->type == atoms_["_LOGO_HOST_ANSWER"]) {
          answerTypes_[m->data.data32[2]] = m->data.data32[0];
          answers_[m->data.data32[2]] = m->data.data32[1];
        }
      } else if (kind == XCB_CONFIGURE_NOTIFY) {
        auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        if (n->window == window_) {
          width_ = n->width;
          height_ = n->height;
        }
      }
      free(e);
    }
    if (xcb_connection_has_error(c_)) Fail("the X connection broke");
    char buffer[4096];
    ssize_t n = 0;
    while (out_ >= 0 && (n = read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, size_t(n));
    if (n == 0 && out_ >= 0) {
      close(out_);
      out_ = -1;
    }
    if (!exited_ && child_ > 0 && waitpid(child_, &status_, WNOHANG) == child_) exited_ = true;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t window_ = 0;
  std::map<std::string, xcb_atom_t> atoms_;
  std::map<uint32_t, uint32_t> answers_, answerTypes_;
  uint32_t serial_ = 0;
  pid_t child_ = -1;
  int out_ = -1;
  std::string output_;
  bool exited_ = false;
  int status_ = 0;
};

// The published picture of a token: its size, record and the pixel at (x, y) as 0xRRGGBB.
struct tPicture {
  uint64_t size = 0;
  int32_t type = -1, width = 0, height = 0, widthBytes = 0;
  uint16_t planes = 0, bits = 0;
  uint32_t pointer = 1;
  mode_t mode = 0;
  uid_t owner = 0;
  std::vector<uint8_t> bytes;

  uint32_t Pixel(int x, int y) const {
    const size_t at = 24 + size_t(y) * size_t(widthBytes) + size_t(x) * 4;
    if (at + 3 > bytes.size()) Fail("pixel outside the picture");
    return uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 1]) << 8 | bytes[at];
  }
};

std::string MapName(uint32_t token) { return "/LogoPrintMap" + std::to_string(token); }

tPicture ReadPicture(uint32_t token) {
  const int fd = shm_open(MapName(token).c_str(), O_RDONLY, 0);
  if (fd < 0) Fail("no shared memory " + MapName(token));
  struct stat st {};
  fstat(fd, &st);
  tPicture p;
  p.size = uint64_t(st.st_size);
  p.mode = st.st_mode & 0777;
  p.owner = st.st_uid;
  if (p.size < 24) Fail("a picture shorter than its record");
  void* view = mmap(nullptr, p.size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (view == MAP_FAILED) Fail("cannot map the picture");
  p.bytes.assign(static_cast<uint8_t*>(view), static_cast<uint8_t*>(view) + p.size);
  munmap(view, p.size);
  std::memcpy(&p.type, &p.bytes[0], 4);
  std::memcpy(&p.width, &p.bytes[4], 4);
  std::memcpy(&p.height, &p.bytes[8], 4);
  std::memcpy(&p.widthBytes, &p.bytes[12], 4);
  std::memcpy(&p.planes, &p.bytes[16], 2);
  std::memcpy(&p.bits, &p.bytes[18], 2);
  std::memcpy(&p.pointer, &p.bytes[20], 4);
  return p;
}

void CheckPicture(const tPicture& p, int width, int height) {
  const uint64_t expected = 24 + uint64_t(4 * width) * uint64_t(height);
  if (p.size != expected)
    Fail("picture of " + std::to_string(p.size) + " bytes, not " + std::to_string(expected));
  if (p.type != 0 || p.width != width || p.height != height || p.widthBytes != 4 * width ||
      p.planes != 1 || p.bits != 32 || p.pointer != 0)
    Fail("the picture's record is " + std::to_string(p.type) + " " + std::to_string(p.width) +
         " " + std::to_string(p.height) + " " + std::to_string(p.widthBytes) + " " +
         std::to_string(p.planes) + " " + std::to_string(p.bits));
  if (p.mode != 0600 || p.owner != getuid()) Fail("the picture is not the user's own");
}

// The page colour of the test projects, [40 90 160].
constexpr uint32_t kPageColour = 0x285AA0;

// Once announced and the project ready, the picture of a window of that size is published,
// with the page in its middle; its token.
uint32_t CheckPublished(tHost& host, int width, int height) {
  host.Expect([&] { return host.logo_ != 0; }, "the announcement");
  host.Expect([&] { return host.Printed("ready"); }, "the project");
  const uint32_t token = host.Ask("_LOGO_HOST_PRINT_MAP", 0);
  if (token == 0) Fail("no picture");
  const tPicture picture = ReadPicture(token);
  CheckPicture(picture, width, height);
  if (picture.Pixel(width / 2, height / 2) != kPageColour)
    Fail("the page's pixel is not the page's colour");
  return token;
}

void Close(tHost& host) {
  if (host.Ask("_LOGO_HOST_CLOSE", 0) != 0) Fail("a close was refused");
  const int status = host.ExitStatus();
  if (status != 0) Fail("the runtime ended with " + std::to_string(status));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: x11-test-host SCENARIO RUNTIME PROJECT\n");
    return 2;
  }
  const std::string scenario = argv[1], runtime = argv[2], project = argv[3];
  tHost host;
  host.Connect();
  if (scenario == "print") {
    host.MakeWindow(100, 50);
    host.StartRuntime(runtime, project);
    const uint32_t token = CheckPublished(host, 100, 50);
    if (host.Ask("_LOGO_HOST_PRINT_MAP", 0) != 0) Fail("a second picture while one is published");
    if (host.Ask("_LOGO_HOST_RELEASE_PRINT_MAP", 0) != 0) Fail("the release answered");
    const int fd = shm_open(MapName(token).c_str(), O_RDONLY, 0);
    if (fd >= 0 || errno != ENOENT) Fail("the released picture is still there");
    const uint32_t again = host.Ask("_LOGO_HOST_PRINT_MAP", 0);
    if (again == 0) Fail("no picture after the release");
    // The end of the program removes what is still published.
    Close(host);
    if (shm_open(MapName(again).c_str(), O_RDONLY, 0) >= 0) Fail("a picture outlived the run");
  } else if (scenario == "refit") {
    host.MakeWindow(1, 1);
    host.StartRuntime(runtime, project);
    host.Expect([&] { return host.ChildOfHostExists(); }, "the embedded window");
    if (host.announcements_ != 0) Fail("announced before the host had a size");
    host.ResizeTo(120, 80);
    CheckPublished(host, 120, 80);
    if (host.announcements_ != 1) Fail("announced more than once");
    Close(host);
  } else if (scenario == "loading") {
    host.MakeWindow(100, 50);
    host.StartRuntime(runtime, project);
    host.Expect([&] { return host.logo_ != 0; }, "the announcement");
    host.Expect([&] { return host.Printed("loading"); }, "the project's loading");
    if (host.Ask("_LOGO_HOST_CLOSE", 1) != 1) Fail("an ask-first close during the load closed");
    if (!host.WindowExists(host.logo_)) Fail("the window went");
    // The load was stopped: it ends, the project counts as loaded, the next one closes.
    if (!host.AskUntil("_LOGO_HOST_CLOSE", 1, 0)) Fail("the stopped load never ended");
    const int status = host.ExitStatus();
    if (status != 0) Fail("the runtime ended with " + std::to_string(status));
    if (host.Printed("loaded")) Fail("the load went on");
  } else if (scenario == "resize") {
    host.MakeWindow(100, 50);
    host.StartRuntime(runtime, project);
    host.Expect([&] { return host.width_ == 200 + 2 && host.height_ == 100 + 2; },
                "the host's window in the page's size");
    host.Expect([&] { return host.Printed("ready"); }, "the project");
    Close(host);
  } else if (scenario == "foreground") {
    host.MakeWindow(100, 50);
    host.Activate();
    host.StartRuntime(runtime, project);
    host.Expect([&] { return host.logo_ != 0; }, "the announcement");
    host.Expect([&] { return host.Focus() == host.logo_; }, "the focus in the Logo window");
    Close(host);
  } else if (scenario == "message-queued" || scenario == "message-shown") {
    host.MakeWindow(100, 50);
    host.StartRuntime(runtime, project);
    host.Expect([&] { return host.logo_ != 0; }, "the announcement");
    host.Expect([&] { return host.Printed("ready"); }, "the project");
    // At once the box is still on its way to the GUI thread; a second later it shows.
    if (scenario == "message-shown") {
      int tick = 0;
      host.WaitUntil([&] { return ++tick > 20; }, 1);
    }
    // Nothing waits for the box: the answer comes well inside the bound a close gives the
    // processes (5 s).
    const auto asked = std::chrono::steady_clock::now();
    if (host.Ask("_LOGO_HOST_CLOSE", 0) != 0) Fail("a close was refused");
    if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(3))
      Fail("the close waited for the message box");
    host.Expect([&] { return host.Exited(); }, "the runtime's end", 3);
    if (host.Printed("answered")) Fail("the procedure went on after the close");
  } else {
    Fail("no scenario " + scenario);
  }
  return 0;
}
