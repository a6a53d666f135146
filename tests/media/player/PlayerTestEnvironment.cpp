// The player tests' environment, set before any test: sound into a null sink, and one plugin
// registry in the build tree shared by every test run, so no run scans the plugins again.
// After the last test, no GStreamer or GLib pool thread is left ending.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// The threads of this process the kernel still has, ending ones included.
int LiveThreads() {
  int n = 0;
  if (GDir* dir = g_dir_open("/proc/self/task", 0, nullptr)) {
    while (g_dir_read_name(dir)) ++n;
    g_dir_close(dir);
  }
  return n;
}

// Ends GStreamer's task threads and GLib's idle pool threads and waits until none is still
// ending: the leak checker stops every thread at the program's end, and its tracer does not
// survive a thread that goes under it.
class tGStreamerThreadsEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!gst_is_initialized()) return;
    // A pipeline the editing services never let go of keeps its tasks running, and the
    // cleanup would wait for them for ever: five seconds, then the program ends without it.
    std::packaged_task<void()> cleanup([] { gst_task_cleanup_all(); });
    std::future<void> cleaned = cleanup.get_future();
    std::thread(std::move(cleanup)).detach();
    if (cleaned.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return;
    g_thread_pool_set_max_unused_threads(0);
    g_thread_pool_stop_unused_threads();
    // Settled: the same count for a fifth of a second; ten seconds at most.
    int last = LiveThreads(), steady = 0;
    for (int waited = 0; waited < 10000 && steady < 200; waited += 10) {
      g_usleep(10000);
      const int now = LiveThreads();
      steady = now == last ? steady + 10 : 0;
      last = now;
    }
  }
};

struct tPlayerTestEnvironment {
  tPlayerTestEnvironment() {
    setenv("LOGO_MEDIA_NULL_SINK", "1", 1);
    setenv("GST_REGISTRY", LOGO_GST_REGISTRY, 0);
    ::testing::AddGlobalTestEnvironment(new tGStreamerThreadsEnd);
  }
};

const tPlayerTestEnvironment gEnvironment;

}  // namespace
