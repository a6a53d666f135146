// Blocks of one size for the values made and dropped at a high rate (list cells, numbers,
// words), carved from chunks of 64 KiB: a value costs its own bytes, with no heap header and no
// heap call. A block given back waits in a free list for the next value of its size; chunks are
// never handed back (a program that once held a million values tends to hold them again).
//
// Two ways in and out, by thread:
// - Logo process threads use TakeLocal and GiveLocal. These touch plain global lists and rely
//   on the interpreter lock, as the value counts do.
// - Every other thread uses TakeForeign, which is a heap block, and GiveForeign, which puts the
//   block on a lock-free list of returns. A process thread whose free list runs dry takes that
//   whole list over. Any block of the size may join the free list, whatever its origin.
//
// Under AddressSanitizer every block not in use is poisoned, and a given-back block spends a
// while in a quarantine before it can be taken again, so a use after the end still faults.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LOGO_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOGO_ARENA_POISON 1
#endif
#endif
#ifdef LOGO_ARENA_POISON
#include <sanitizer/asan_interface.h>
// Whether p is the start of a block of the sanitizer's heap (its allocator interface).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
#endif

// Marks memory that no value may touch now, and memory handed out again (no-ops without
// AddressSanitizer).
inline void PoisonBlock([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef LOGO_ARENA_POISON
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void UnpoisonBlock([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef LOGO_ARENA_POISON
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

template <std::size_t kSize>
class tBlockArena {
  static_assert(kSize % alignof(void*) == 0 && kSize >= sizeof(void*),
                "a free block holds the link to the next");

 public:
  static constexpr std::size_t kChunkBytes = 64 * 1024;
#ifdef LOGO_ARENA_POISON
  // Blocks given back before one of them can be taken again.
  static constexpr int32_t kQuarantine = 4096;
#else
  static constexpr int32_t kQuarantine = 0;
#endif

  // A block for a Logo process thread: a freed one, else the next of the chunk in use.
  [[gnu::always_inline]] static void* TakeLocal() {
    void* p = free_;
    if (p) [[likely]] {
      Unpoison(p);
      free_ = *static_cast<void**>(p);
      return p;
    }
    char* const fresh = next_;
    if (end_ - fresh >= static_cast<std::ptrdiff_t>(kSize) &&
        !returned_.load(std::memory_order_relaxed)) [[likely]] {
      next_ = fresh + kSize;
      Unpoison(fresh);
      return fresh;
    }
    return TakeFresh();
  }

  // Gives back a block on a Logo process thread.
  [[gnu::always_inline]] static void GiveLocal(void* p) {
#ifdef LOGO_ARENA_POISON
    if (ToTheHeap(p)) return;
    Quarantine(p);
#else
    Push(p);
#endif
  }

  // A block for any other thread.
  static void* TakeForeign() { return ::operator new(kSize); }

  // Gives back a block on any other thread.
  static void GiveForeign(void* p) {
#ifdef LOGO_ARENA_POISON
    if (ToTheHeap(p)) return;
#endif
    void* head = returned_.load(std::memory_order_relaxed);
    do {
      Unpoison(p);
      *static_cast<void**>(p) = head;
      Poison(p);
    } while (!returned_.compare_exchange_weak(head, p, std::memory_order_release,
                                              std::memory_order_relaxed));
  }

  // Chunks taken from the heap so far.
  static int32_t ChunkCount() { return chunkCount_; }

 private:
  // Chunks begin with the link to the previous one, so every chunk stays reachable.
  static constexpr std::size_t kChunkHeader = 16;

  static void Poison(void* p, std::size_t n = kSize) { PoisonBlock(p, n); }
  static void Unpoison(void* p) { UnpoisonBlock(p, kSize); }

  static void Push(void* p) {
    Unpoison(p);
    *static_cast<void**>(p) = free_;
    Poison(p);
    free_ = p;
  }

#ifdef LOGO_ARENA_POISON
  // Under AddressSanitizer a heap block goes back to the heap, whose own checks then watch it:
  // the leak checker would not follow the link of a poisoned heap block in a list.
  static bool ToTheHeap(void* p) {
    if (!__sanitizer_get_ownership(p)) return false;
    ::operator delete(p);
    return true;
  }

  // A ring of the latest blocks given back, oldest first; the oldest leaves for the free list.
  static void Quarantine(void* p) {
    Poison(p);
    if (quarantined_ < kQuarantine) {
      quarantine_[(quarantineAt_ + quarantined_) % kQuarantine] = p;
      ++quarantined_;
      return;
    }
    Push(quarantine_[quarantineAt_]);
    quarantine_[quarantineAt_] = p;
    quarantineAt_ = (quarantineAt_ + 1) % kQuarantine;
  }
  static inline constinit void* quarantine_[kQuarantine] = {};
  static inline constinit int32_t quarantineAt_ = 0;  // the oldest
  static inline constinit int32_t quarantined_ = 0;
#endif

  [[gnu::noinline]] static void* TakeFresh() {
    // Blocks other threads gave back come first.
    if (returned_.load(std::memory_order_relaxed)) {
      free_ = returned_.exchange(nullptr, std::memory_order_acquire);
      if (free_) return TakeLocal();
    }
    if (end_ - next_ < static_cast<std::ptrdiff_t>(kSize)) NewChunk();
    void* p = next_;
    next_ += kSize;
    Unpoison(p);
    return p;
  }

  static void NewChunk() {
    auto* chunk = static_cast<char*>(::operator new(kChunkBytes));
    *reinterpret_cast<void**>(chunk) = chunks_;
    chunks_ = chunk;
    ++chunkCount_;
    next_ = chunk + kChunkHeader;
    end_ = chunk + kChunkHeader + (kChunkBytes - kChunkHeader) / kSize * kSize;
    Poison(next_, static_cast<std::size_t>(end_ - next_));
  }

  static inline constinit void* free_ = nullptr;
  static inline constinit char* next_ = nullptr;
  static inline constinit char* end_ = nullptr;
  static inline constinit void* chunks_ = nullptr;
  static inline constinit int32_t chunkCount_ = 0;
  static inline constinit std::atomic<void*> returned_{nullptr};
};
