// The interactive tools of a screen (one drawing gesture handed to the user: freehand, spray,
// or a line, rectangle or ellipse pulled out like a rubber band) and the one undo copy of a
// screen's background.
//
// Threads: the gesture lives on the GUI thread (SelectTool, the mouse, the spray's timer, the
// overlay painted over the sprites). The process that started a tool keeps the interpreter
// lock and sleeps on the gesture's end event (or its own stop event) without holding any use
// of the screen, so the GUI may destroy the screen meanwhile: that ends the gesture too. The
// undo copy is touched on the GUI thread only.
#pragma once
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "core/processes/Processes.h"
#include "platform/Canvas.h"

class tgrScreen;
struct tScreenLink;

// Tool modes: 0 none.
enum tToolMode : uint8_t {
  kToolNone = 0,
  kToolFreehand = 1,
  kToolLine = 2,
  kToolFilledRectangle = 3,
  kToolFilledEllipse = 4,
  kToolRectangle = 5,
  kToolEllipse = 6,
  kToolSpray = 8,
};

// The widest spray: at most 512 * 512 / 4 pixels a step.
constexpr int32_t kMaxSprayRadius = 512;
// The spray's period.
constexpr int kSprayPeriodMs = 55;

// One gesture as its waiters see it: start and current are written before ended is set and
// read after it. A cancelled gesture has current == start.
struct tToolGesture {
  uint8_t mode = kToolNone;
  QPoint start;
  QPoint current;
  tLogoEvent ended{false};
};

// What a screen keeps of its active tool (GUI thread only).
struct tScreenTools {
  explicit tScreenTools(tgrScreen* screen);
  std::shared_ptr<tToolGesture> gesture;  // the active gesture, nil when none
  QPoint start;
  QPoint current;
  std::vector<QPoint> freehand;
  // The background pen as it was when the tool started.
  QRgb penColour = 0;
  int32_t penWidth = 1;
  PenStyle penStyle = PenStyle::InsideFrame;
  QTimer sprayTimer;
  std::minstd_rand random;
};

// The canvas style of a background pen's stored Windows pen style.
PenStyle FromWindowsPenStyle(uint8_t windowsStyle);

// The line tool's Shift constraint: p snapped to the horizontal, the diagonal or the vertical
// through start, whichever is nearest in angle; unchanged when it shares x or y with start.
QPoint ConstrainLine(QPoint start, QPoint p);
// The rectangle and ellipse tools' Shift constraint: the square of side min(|dx|, |dy|) from
// start towards p.
QPoint ConstrainSquare(QPoint start, QPoint p);

// On the calling process: starts the tool of the mode on the linked screen (in the GUI thread)
// and waits, keeping the interpreter lock, until the gesture ends or stop is set. A stop
// cancels the tool and raises eTerminateException; a screen that is gone is erInitPane (86).
// Answers the gesture's start and current points.
struct tToolShape {
  QPoint start;
  QPoint current;
};
tToolShape WaitForTool(const std::shared_ptr<tScreenLink>& link, uint8_t mode, tLogoEvent* stop);

// A process waiting in WaitForTool holds the interpreter lock, so the world stands still
// until the mouse ends the gesture. Whether a process waits for a gesture now (a glance: it
// may end at any moment).
bool GestureAwaited();
// Runs f while a process waits for a gesture, the world standing still (f may end the gesture:
// its waiter goes on once f has returned), adds the waiters whose gesture f ended to woken and
// answers true; false, f not run, when no process waits.
bool WhileGestureAwaited(const std::function<void()>& f, std::vector<tProcessRef>& woken);

// The process-wide copy of one screen's background, for one undo that a second undo undoes.
// GUI thread only.
class tUndoBitmap {
 public:
  // Remembers the screen and copies its background; nil forgets (the pixels stay).
  void saveforundo(tgrScreen* screen);
  // The copy and the remembered screen's background change places; nothing without a
  // remembered screen. A copy of another size is drawn into a background of the current size.
  void doUndo();
  void clearundo() { saveforundo(nullptr); }

  tgrScreen* undoobject = nullptr;  // the screen whose background was copied

 private:
  std::mutex lock_;  // the copy's canvas lock
  QImage copy_;
};

tUndoBitmap& UndoBitmap();

// The undodrawing command's routine: doUndo in the GUI thread.
void RunUndoDrawing();
// The saveforundo command's routine: the linked screen's background, in the GUI thread.
void RunSaveForUndo(const std::shared_ptr<tScreenLink>& link);
