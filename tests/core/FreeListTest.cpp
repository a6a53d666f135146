/*
 * Checks a per-thread list of freed blocks through its take, give and count calls. Blocks given
 * back stay listed between tests on the same thread, so expectations are relative to a count or
 * follow a drain.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/support/FreeList.h"

namespace {

struct tBlock {
  void* a;
  void* b;
};
// Same layout as tBlock, but a distinct type gives it a separate list.
struct tOther {
  void* a;
  void* b;
};

using tBlocks = tThreadFreeList<tBlock, 3>;
using tOthers = tThreadFreeList<tOther, 3>;

TEST(FreeList, AFreedBlockIsTakenAgainLastInFirstOut) {
  void* p = tBlocks::Take(sizeof(tBlock));
  void* q = tBlocks::Take(sizeof(tBlock));
  // With two blocks out, at most 1 of 3 can remain, so both gives fit.
  int32_t before = tBlocks::Count();
  tBlocks::Give(p, sizeof(tBlock));
  tBlocks::Give(q, sizeof(tBlock));
  EXPECT_EQ(tBlocks::Count(), before + 2);
  EXPECT_EQ(tBlocks::Take(sizeof(tBlock)), q);
  EXPECT_EQ(tBlocks::Take(sizeof(tBlock)), p);
  EXPECT_EQ(tBlocks::Count(), before);
  tBlocks::Give(p, sizeof(tBlock));
  tBlocks::Give(q, sizeof(tBlock));
}

TEST(FreeList, OtherSizesAndAFullListGoToTheHeap) {
  while (tOthers::Count() > 0) ::operator delete(tOthers::Take(sizeof(tOther)));
  void* big = tOthers::Take(2 * sizeof(tOther));
  tOthers::Give(big, 2 * sizeof(tOther));
  EXPECT_EQ(tOthers::Count(), 0);
  void* blocks[5];
  for (void*& p : blocks) p = tOthers::Take(sizeof(tOther));
  // All five are out before the first give: three fill the emptied list, two go to the heap.
  for (void* p : blocks) tOthers::Give(p, sizeof(tOther));
  EXPECT_EQ(tOthers::Count(), 3);
}

TEST(FreeList, EachThreadKeepsItsOwnList) {
  void* p = tBlocks::Take(sizeof(tBlock));
  tBlocks::Give(p, sizeof(tBlock));
  int32_t here = tBlocks::Count();
  int32_t there = -1;
  void* taken = nullptr;
  std::thread t([&] {
    there = tBlocks::Count();
    taken = tBlocks::Take(sizeof(tBlock));
    tBlocks::Give(taken, sizeof(tBlock));  // drained when the thread ends
  });
  t.join();
  EXPECT_EQ(there, 0);
  // p is still held in the first thread's list, so its address cannot be handed out here.
  EXPECT_NE(taken, p);
  EXPECT_EQ(tBlocks::Count(), here);
}

}  // namespace
