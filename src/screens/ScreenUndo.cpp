// The one undo copy: a screen's background saved by saveforundo, swapped back by undodrawing.
#include <QPainter>

#include "core/errors/Errors.h"
#include "core/processes/GuiCall.h"
#include "screens/Screen.h"
#include "screens/ScreenTools.h"
#include "screens/ScreensLayer.h"

tUndoBitmap& UndoBitmap() { return *ScreensLayer().undo; }

// Both take the screen's canvas lock before the copy's, which only the GUI thread takes.
void tUndoBitmap::saveforundo(tgrScreen* screen) {
  undoobject = screen;
  if (!screen) return;
  screen->LockBitmap();
  {
    std::lock_guard<std::mutex> guard(lock_);
    copy_ = screen->Background().copy();
  }
  screen->UnlockBitmap();
}

void tUndoBitmap::doUndo() {
  tgrScreen* screen = undoobject;
  if (!screen) return;
  screen->LockBitmap();
  std::unique_lock<std::mutex> guard(lock_);
  QImage& background = screen->Background();
  if (copy_.size() == background.size()) {
    copy_.swap(background);
  } else {
    // The screen was resized since: the copy at the top-left, new area in the background colour.
    QImage fitted(background.size(), QImage::Format_RGB32);
    fitted.fill(LogoColourToRgb(screen->BgColour()));
    QPainter painter(&fitted);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, copy_);
    painter.end();
    copy_ = std::move(background);
    background = std::move(fitted);
  }
  guard.unlock();
  screen->BitmapChanged();
  screen->UnlockBitmap();
}

void RunUndoDrawing() {
  CallInGuiThread([] { UndoBitmap().doUndo(); });
}

void RunSaveForUndo(const std::shared_ptr<tScreenLink>& link) {
  CallInGuiThread([&] {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (!link->screen) RaiseCode(erInitPane);
    UndoBitmap().saveforundo(link->screen);
  });
}
