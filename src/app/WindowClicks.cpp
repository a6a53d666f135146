#include "app/WindowClicks.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "controls/LogoSlider.h"
#include "core/errors/Errors.h"
#include "core/processes/Processes.h"
#include "core/support/ThreadRecord.h"
#include "core/support/GuiCall.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/Screen.h"
#include "screens/ScreenTools.h"
#include "world/objects/Container.h"

namespace {

bool ReadNumber(const std::string& text, double& number) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  number = std::strtod(text.c_str(), &end);
  return end && !*end && errno == 0 && std::isfinite(number);
}

// Where the pointer goes and what it does there, in the widget's own pixels.
struct tPointerPath {
  QPointer<QWidget> widget;
  QPoint press;
  std::vector<QPoint> drag;  // moves with the button held, the last one where it is let go
};

// The native window a widget's events come through, with the point in its pixels.
QWindow* NativeWindowOf(QWidget* widget, QPoint& at) {
  QWidget* w = widget;
  while (w && !w->windowHandle()) {
    at = w->mapToParent(at);
    w = w->parentWidget();
  }
  return w ? w->windowHandle() : nullptr;
}

// The pointer comes to the point: on the offscreen platform through the platform's own cursor,
// which sends the move (and the enter) as a mouse would and is where mousepos looks; elsewhere
// as a move event of the window, the real pointer left where it is.
void MovePointer(QWindow* window, QPoint at) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    QCursor::setPos(window->mapToGlobal(at));
    QCoreApplication::processEvents();
  } else {
    QTest::mouseMove(window, at);
  }
}

// GUI thread: over the point, press, move along the drag and let go, as a user does.
bool Perform(const tPointerPath& path, std::string& why) {
  if (!path.widget || !path.widget->isVisible()) {
    why = "it is not shown";
    return false;
  }
  QPoint press = path.press;
  QWindow* window = NativeWindowOf(path.widget, press);
  if (!window) {
    why = "it is in no window";
    return false;
  }
  // The window's own edge is its border; past it the window system would not deliver.
  if (!QRect(QPoint(1, 1), window->size() - QSize(1, 1)).contains(press)) {
    why = "it is outside the window";
    return false;
  }
  const QPoint offset = press - path.press;
  QPointer<QWindow> guard(window);
  MovePointer(window, press);
  if (!guard) return true;
  QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
  QPoint last = press;
  for (const QPoint& p : path.drag) {
    if (!guard) return true;
    last = p + offset;
    MovePointer(window, last);
  }
  if (guard) QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, last);
  return true;
}

// The drag of a slider's thumb to the Logo value: pressed in the middle of the thumb and moved
// in a few steps to where the slider reads the value (or the nearest value the pointer reaches).
bool SliderPath(TLogoSlider* slider, const tSliderModel& m, int32_t value, tPointerPath& path,
                std::string& why) {
  if (!slider->isEnabled() || m.low == m.high) {
    why = "the slider cannot move";
    return false;
  }
  const int64_t wanted = std::clamp<int64_t>(
      m.reversed ? int64_t(m.low) + m.high - value : int64_t(value), m.low, m.high);
  const tSliderGeometry g = slider->Geometry(m);
  const QRect thumb = SliderThumbRect(g, m.low, m.high, m.position);
  const QPoint grab((thumb.width() - 1) / 2, (thumb.height() - 1) / 2);
  path.press = thumb.topLeft() + grab;
  // The thumb's start that reads the value, the middle of the run of such starts, or of the
  // run that reads nearest to it.
  int64_t best = -1, runFrom = 0, runTo = 0;
  for (int32_t p = -1; p <= g.length; ++p) {
    int32_t position = 0;
    if (!SliderPositionAt(g, m.low, m.high, p, position)) break;
    const int64_t off = std::llabs(int64_t(position) - wanted);
    if (best < 0 || off < best) {
      best = off;
      runFrom = runTo = p;
    } else if (off == best && runTo == p - 1) {
      runTo = p;
    }
  }
  if (best < 0) {
    why = "the slider leaves its thumb no room";
    return false;
  }
  const int32_t start = int32_t((runFrom + runTo) / 2);
  const QPoint to = g.vertical ? QPoint(path.press.x(), start + grab.y())
                               : QPoint(start + grab.x(), path.press.y());
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) path.drag.push_back(path.press + (to - path.press) * i / kSteps);
  return true;
}

}  // namespace

bool ParseWindowClick(const std::string& text, tWindowClick& click, std::string& why) {
  click = tWindowClick();
  click.text = text;
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    if (!ReadNumber(text.substr(0, comma), click.x) || !ReadNumber(text.substr(comma + 1), click.y)) {
      why = "a point is two numbers, X,Y";
      return false;
    }
    click.atPoint = true;
    return true;
  }
  const size_t equals = text.find('=');
  click.name = text.substr(0, equals);
  if (click.name.empty()) {
    why = "the name of a control, NAME=VALUE or X,Y";
    return false;
  }
  if (equals == std::string::npos) return true;
  double value = 0;
  if (!ReadNumber(text.substr(equals + 1), value) || value != std::floor(value) ||
      std::fabs(value) > 2147483647.0) {
    why = "a slider's value is a whole number";
    return false;
  }
  click.toValue = true;
  click.value = int32_t(value);
  return true;
}

namespace {

bool ClickNow(const tWindowClick& click, std::string& why) {
  if (click.atPoint) {
    tSplitwindow* window = MainLogoWindow();
    tLogoScreenParams* params = window && window->currentPage ? ScreenParamsOf(window->currentPage)
                                                              : nullptr;
    if (!params) {
      why = "there is no page";
      return false;
    }
    bool done = false;
    CallInGuiThread([&] {
      tPointerPath path;
      {
        tScreenUse use(params);
        tgrScreen* screen = use.screen();
        if (!screen) return;
        path.widget = screen;
        path.press = QPoint(screen->LogoToScreenX(click.x), screen->LogoToScreenY(click.y));
      }
      done = Perform(path, why);
    });
    if (!done && why.empty()) why = "there is no page";
    return done;
  }
  tmultiobject* object = nullptr;
  try {
    object = ResolvePath(click.name);
  } catch (eLogoException&) {
  }
  auto* control = dynamic_cast<tControlObject*>(object);
  tWindowControl* windowControl = nullptr;
  try {
    if (control) windowControl = control->OwnControlOrNil();
  } catch (eLogoException&) {
  }
  if (!object) {
    why = "there is no object of that name";
    return false;
  }
  if (!windowControl) {
    why = "it has no control to click (a turtle is clicked at its position, X,Y)";
    return false;
  }
  auto* sliderParams = dynamic_cast<tLogoSliderParams*>(control->OwnParams());
  if (click.toValue && !sliderParams) {
    why = "only a slider takes a value";
    return false;
  }
  const tSliderModel model = sliderParams ? sliderParams->Model() : tSliderModel();
  bool done = false;
  CallInGuiThread([&] {
    tPointerPath path;
    path.widget = static_cast<QWidget*>(windowControl->NativeHandle());
    if (!path.widget) {
      why = "it is not shown";
      return;
    }
    auto* slider = qobject_cast<TLogoSlider*>(path.widget.data());
    if (click.toValue) {
      if (!slider) {
        why = "only a slider takes a value";
        return;
      }
      if (!SliderPath(slider, model, click.value, path, why)) return;
    } else {
      path.press = path.widget->rect().center();
    }
    done = Perform(path, why);
  });
  return done;
}

// Whether a process of the list is the process.
bool Among(const std::vector<tProcessRef>& list, const tLogoprocess* process) {
  for (const tProcessRef& p : list)
    if (p.get() == process) return true;
  return false;
}

// The calling thread's current object for a while: a click aimed on the GUI thread finds its
// control by name as the process that asked for it would.
class tAimingAs {
 public:
  explicit tAimingAs(tlogoobject* object)
      : state_(CurrentThreadState()), was_(state_.currentObject) {
    state_.currentObject = object;
  }
  ~tAimingAs() { state_.currentObject = was_; }
  tAimingAs(const tAimingAs&) = delete;
  tAimingAs& operator=(const tAimingAs&) = delete;

 private:
  ThreadState& state_;
  tlogoobject* was_;
};

}  // namespace

bool MakeWindowClick(const tWindowClick& click, std::string& why) {
  const std::vector<tProcessRef> before = AllThreads().Snapshot();
  // The processes whose tool's gesture the click ended: the click woke them.
  std::vector<tProcessRef> woken;
  bool made = false, aimed = false;
  if (!gInterpreterLock.OwnedByCurrentThread()) {
    // The last click left the lock to a process waiting for a tool's gesture, for which this
    // click is: it is aimed and made on the GUI thread while the world stands still.
    tlogoobject* self = CurrentThreadState().currentObject;
    CallInGuiThread([&] {
      aimed = WhileGestureAwaited(
          [&] {
            tAimingAs as(self);
            made = ClickNow(click, why);
          },
          woken);
    });
    // The gesture ended otherwise: the world runs again.
    if (!aimed) RegainLock(true);
  }
  if (!aimed) made = ClickNow(click, why);
  if (!made) return false;
  // As a user waits for a button to come up, the next step waits for what the click started
  // (its handlers, the process that takes a button's clicks) or woke to end; or until a tool
  // waits for the mouse: the lock is then the tool's, and the next click is for it.
  if (gInterpreterLock.OwnedByCurrentThread()) ReleaseLock(false);
  tLogoprocess* self = CurrentProcess();
  while (!GestureAwaited()) {
    bool pending = false;
    for (const tProcessRef& p : AllThreads().Snapshot())
      if (p.get() != self && (!Among(before, p.get()) || Among(woken, p.get()))) pending = true;
    if (!pending || (self && self->stopEvent.WaitFor(1))) {
      RegainLock(true);
      break;
    }
  }
  return true;
}

void EndWindowClicks() {
  if (!gInterpreterLock.OwnedByCurrentThread()) RegainLock(true);
}
