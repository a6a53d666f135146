// Bitmaps made and drawn on Logo process threads: the bitmap's canvas is locked by the thread
// that makes it and stays locked until the bitmap is destroyed (or unlocked once), so no other
// thread draws on it meanwhile. Also the system's window animation switch, which X11 has not:
// it reads as off and setting it does nothing.
#pragma once
#include <QImage>
#include <memory>
#include <mutex>

#include "platform/Canvas.h"

class tLockedBitmap {
 public:
  // An RGB32 bitmap filled white, its canvas locked by the calling thread.
  tLockedBitmap(int width, int height);
  // Unlocks as often as it is still locked, then frees the bitmap.
  ~tLockedBitmap();
  tLockedBitmap(const tLockedBitmap&) = delete;
  tLockedBitmap& operator=(const tLockedBitmap&) = delete;

  // The lock taken at creation, once.
  void Unlock();
  // Another thread's lock of the canvas, for as long as it draws.
  std::recursive_mutex& CanvasLock() { return lock_; }
  QImage& Image() { return image_; }
  Canvas& CanvasOf() { return *canvas_; }

 private:
  QImage image_;
  std::unique_ptr<Canvas> canvas_;
  std::recursive_mutex lock_;
  int locked_ = 0;
};

inline bool GetWindowAnimation() { return false; }
inline void SetWindowAnimation(bool) {}
