#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A per-thread list of freed blocks of one class's size, for classes made and dropped at a high
// rate. Each thread keeps its own list, so no lock; the thread's end drains it and closes it, and
// a block freed after that (by a later thread-local destructor) goes straight back to the heap.
template <typename T, int32_t Limit>
struct tThreadFreeList {
  // A block for `size` bytes: a freed one when there is one.
  static void* Take(std::size_t size) {
    tState& c = state;
    if (size == sizeof(T) && c.head) {
      void* p = c.head;
      c.head = *static_cast<void**>(p);
      --c.count;
      return p;
    }
    return ::operator new(size);
  }

  // Keeps the block for reuse, or frees it when the list is full or closed.
  static void Give(void* p, std::size_t size) {
    tState& c = state;
    if (size == sizeof(T) && !c.closed && c.count < Limit) {
      if (!c.registered) {
        closer.touched = true;  // its end drains the list when the thread ends
        c.registered = true;
      }
      *static_cast<void**>(p) = c.head;
      c.head = p;
      ++c.count;
      return;
    }
    ::operator delete(p);
  }

  // Blocks kept by the calling thread.
  static int32_t Count() { return state.count; }

 private:
  // Trivially destructible, so it stays usable after the closer has drained and closed it.
  struct tState {
    void* head = nullptr;
    int32_t count = 0;
    bool registered = false;
    bool closed = false;
  };

  struct tCloser {
    bool touched = false;
    ~tCloser() {
      tState& c = state;
      while (c.head) {
        void* p = c.head;
        c.head = *static_cast<void**>(p);
        ::operator delete(p);
      }
      c.count = 0;
      c.closed = true;
    }
  };

  static_assert(sizeof(T) >= sizeof(void*), "a freed block holds the link to the next");

  static inline thread_local tState state;
  static inline thread_local tCloser closer;
};
