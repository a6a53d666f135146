// What one thread makes for GStreamer's streaming threads (a probe's or a signal's data) is
// handed to them through GStreamer's own locks, which ThreadSanitizer cannot see: it is
// published by a flag that every use reads first, and every use counts itself out at its end,
// so freeing it after reading the count comes after the last use.
#pragma once
#include <atomic>
#include <cstdint>

// Data of that kind: its flag and its count.
struct tStreamingData {
  std::atomic<bool> ready{false};
  std::atomic<uint64_t> uses{0};
  void Publish() { ready.store(true, std::memory_order_release); }
};

// A use's turn at such data, counted out at its end, however it ends.
class tStreamingTurn {
 public:
  tStreamingTurn(const std::atomic<bool>& published, std::atomic<uint64_t>& uses) : uses_(uses) {
    published.load(std::memory_order_acquire);
  }
  explicit tStreamingTurn(tStreamingData& data) : tStreamingTurn(data.ready, data.uses) {}
  ~tStreamingTurn() { uses_.fetch_add(1, std::memory_order_acq_rel); }
  tStreamingTurn(const tStreamingTurn&) = delete;
  tStreamingTurn& operator=(const tStreamingTurn&) = delete;

 private:
  std::atomic<uint64_t>& uses_;
};

// The destroy routine of such data given to GStreamer or GLib (T a tStreamingData): deleted
// after every use.
template <class T>
void DeleteAfterUses(void* data) {
  auto* t = static_cast<T*>(data);
  t->uses.load(std::memory_order_acquire);
  delete t;
}
