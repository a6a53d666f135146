/*
 * Makes the white bitmap and counts its creation lock.
 */
#include "platform/LockedBitmap.h"

tLockedBitmap::tLockedBitmap(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
  image_.fill(0xFFFFFFFFu);
  canvas_ = std::make_unique<Canvas>(image_);
  lock_.lock();
  locked_ = 1;
}

tLockedBitmap::~tLockedBitmap() {
  while (locked_ > 0) Unlock();
}

// Must run on the creating thread, which holds the mutex.
void tLockedBitmap::Unlock() {
  if (locked_ == 0) return;
  --locked_;
  lock_.unlock();
}
