/*
 * Checks that a new tLockedBitmap keeps its canvas lock held by the creating thread until the
 * first Unlock, while that thread can already draw, and that a second Unlock changes nothing.
 */
#include "platform/LockedBitmap.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Tried from a second thread, because try_lock on the owning thread would not tell whether others
// are kept out. The join comes before got is read.
bool OtherThreadGetsTheLock(tLockedBitmap& bitmap) {
  bool got = false;
  std::thread other([&] {
    got = bitmap.CanvasLock().try_lock();
    if (got) bitmap.CanvasLock().unlock();
  });
  other.join();
  return got;
}

}  // namespace

TEST(LockedBitmap, ItsCanvasIsTheMakersUntilUnlocked) {
  tLockedBitmap bitmap(4, 3);
  EXPECT_EQ(bitmap.Image().size(), QSize(4, 3));
  EXPECT_FALSE(OtherThreadGetsTheLock(bitmap));
  bitmap.CanvasOf().SetPixel(1, 1, qRgb(255, 0, 0));  // the maker draws meanwhile
  EXPECT_EQ(bitmap.Image().pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
  bitmap.Unlock();
  EXPECT_TRUE(OtherThreadGetsTheLock(bitmap));
  bitmap.Unlock();  // once only
  EXPECT_TRUE(OtherThreadGetsTheLock(bitmap));
}
