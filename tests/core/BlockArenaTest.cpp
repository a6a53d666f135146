#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "core/support/BlockArena.h"

namespace {

// Sizes no value class uses, so each test sees its own lists.
using tArena = tBlockArena<40>;
using tForeignArena = tBlockArena<56>;
using tChunkArena = tBlockArena<1000>;

TEST(BlockArena, BlocksAreDistinctAlignedAndTakenAgain) {
  std::vector<void*> blocks;
  std::set<uintptr_t> seen;
  for (int i = 0; i < 5000; ++i) {
    void* p = tArena::TakeLocal();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u);
    EXPECT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(p)).second);
    // The whole block is the caller's.
    std::fill_n(static_cast<char*>(p), 40, char(i));
    blocks.push_back(p);
  }
  for (void* p : blocks) tArena::GiveLocal(p);
  // Given-back blocks serve again before fresh memory does; under AddressSanitizer only after
  // the quarantine has let them go.
  const int32_t chunks = tArena::ChunkCount();
  std::vector<void*> again;
  for (int i = 0; i < 5000; ++i) again.push_back(tArena::TakeLocal());
  if (tArena::kQuarantine == 0) {
    EXPECT_EQ(tArena::ChunkCount(), chunks);
    for (void* p : again) EXPECT_EQ(seen.count(reinterpret_cast<uintptr_t>(p)), 1u);
  } else {
    int reused = 0;
    for (void* p : again) reused += int(seen.count(reinterpret_cast<uintptr_t>(p)));
    EXPECT_GE(reused, 5000 - tArena::kQuarantine);
  }
  for (void* p : again) tArena::GiveLocal(p);
}

TEST(BlockArena, ChunksComeOnlyAsTheyFill) {
  const int32_t before = tChunkArena::ChunkCount();
  const int perChunk = int((tChunkArena::kChunkBytes - 16) / 1000);
  std::vector<void*> blocks;
  for (int i = 0; i < 3 * perChunk; ++i) blocks.push_back(tChunkArena::TakeLocal());
  EXPECT_LE(tChunkArena::ChunkCount() - before, 3);
  EXPECT_GE(tChunkArena::ChunkCount() - before, 2);
  for (void* p : blocks) tChunkArena::GiveLocal(p);
}

// Blocks another thread gives back (a value that ends at the program's end, in a test's main
// thread) wait on the return list until a process thread runs dry and takes them over.
TEST(BlockArena, ForeignReturnsAreTakenOverWhenTheFreeListIsDry) {
  std::vector<void*> mine;
  for (int i = 0; i < 100; ++i) mine.push_back(tForeignArena::TakeLocal());
  std::thread other([&] {
    for (void* p : mine) tForeignArena::GiveForeign(p);
    // A foreign thread's own blocks are heap blocks; they may join the lists too.
    tForeignArena::GiveForeign(tForeignArena::TakeForeign());
  });
  other.join();
  const int32_t chunks = tForeignArena::ChunkCount();
  std::set<void*> given(mine.begin(), mine.end());
  std::vector<void*> taken;
  int fromMine = 0;
  for (int i = 0; i < 101; ++i) {
    void* p = tForeignArena::TakeLocal();
    fromMine += int(given.count(p));
    taken.push_back(p);
  }
  EXPECT_EQ(fromMine, 100);
  EXPECT_EQ(tForeignArena::ChunkCount(), chunks);
  for (void* p : taken) tForeignArena::GiveLocal(p);
}

#ifdef LOGO_ARENA_POISON
// Under AddressSanitizer a block not in use is poisoned, so a use after its end faults.
TEST(BlockArena, BlocksNotInUseArePoisoned) {
  void* p = tArena::TakeLocal();
  EXPECT_FALSE(__asan_address_is_poisoned(p));
  EXPECT_FALSE(__asan_address_is_poisoned(static_cast<char*>(p) + 39));
  tArena::GiveLocal(p);
  EXPECT_TRUE(__asan_address_is_poisoned(p));
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(p) + 39));
  void* q = tForeignArena::TakeLocal();
  tForeignArena::GiveForeign(q);
  EXPECT_TRUE(__asan_address_is_poisoned(q));
}

TEST(BlockArenaDeathTest, AUseAfterTheEndIsReported) {
  auto* p = static_cast<volatile char*>(tArena::TakeLocal());
  tArena::GiveLocal(const_cast<char*>(p));
  EXPECT_DEATH(p[8] = 1, "use-after-poison");
}
#endif

}  // namespace
