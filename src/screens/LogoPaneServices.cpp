/*
 * Answers the window layer's questions about an object by finding the page or screen behind it.
 * The coordinate and mouse calls look for screen params first, then for the object's own control,
 * and otherwise fall back on the base class. Screen and control work is run in the GUI thread, and
 * the caller waits for the result. The tell state questions cast the object to a page and give nil
 * for anything else, while floating pictures and paint counts are passed on to the image layer and
 * the screen class.
 */
#include "screens/LogoPaneServices.h"

#include <QCursor>

#include "core/errors/Errors.h"
#include "core/support/GuiCall.h"
#include "screens/LogoPane.h"
#include "screens/Screen.h"
#include "screens/ScreenPictureServices.h"

namespace {

// Gives nil for nil as well as for other kinds of object, so callers need only one test.
tlogopage* AsPage(tlogoobject* object) { return dynamic_cast<tlogopage*>(object); }

// Runs f(params) in the GUI thread with the object's screen alive; erInitPane when it is gone.
template <class F>
void InGuiWithScreen(tLogoScreenParams* params, F&& f) {
  // The missing screen is only noted inside the call and the error raised after it returns, so it
  // starts in the calling thread with the lock already released.
  bool gone = false;
  CallInGuiThread([&] {
    // The lock is held over both the test and f, so the screen cannot end between them.
    std::lock_guard<std::recursive_mutex> guard(params->Link()->lock);
    if (!params->Screen()) {
      gone = true;
      return;
    }
    f(params);
  });
  if (gone) RaiseCode(erInitPane);
}

// Another control converts through its parameter object (a tool window, a button); nil for an
// object without one.
tLogoGrObject* ControlParamsOf(tlogoobject* object) {
  // Each step may come out nil and the next one allows for it. Params whose control does not exist
  // count as none, which sends the caller to the base class.
  auto* control = dynamic_cast<tControlObject*>(object);
  auto* params = control ? dynamic_cast<tLogoGrObject*>(control->OwnParams()) : nullptr;
  return params && params->Control() ? params : nullptr;
}

}  // namespace

tlogoobject* tPaneWindowServices::NearestPage(tlogoobject* object) {
  // The search starts with the object itself, so a page is its own nearest page; anything else
  // climbs from place to place until a page or the end of the chain.
  for (tmultiobject* o = AsMultiObject(object); o; o = o->place)
    if (o->IsPage()) return o;
  return nullptr;
}

void tPaneWindowServices::EndFloatingPicture(bool stamp) {
  ScreenPictureServices().EndFloatingPicture(stamp);
}

tLogoTab* tPaneWindowServices::PageTable(tlogoobject* page) {
  tlogopage* p = AsPage(page);
  return p ? p->procTable : nullptr;
}

const AskList* tPaneWindowServices::PageAskList(tlogoobject* page) {
  tlogopage* p = AsPage(page);
  return p ? p->askList : nullptr;
}

void tPaneWindowServices::MainWindowForget(tlogoobject* object) { PagesForget(object); }

tlogoobject* tPaneWindowServices::PageWho(tmultiobject* page) {
  tlogopage* p = AsPage(page);
  return p ? PushPageWho(p) : nullptr;
}

bool tPaneWindowServices::ZOrderNames(tmultiobject* object, int32_t level,
                                      std::vector<std::string>& names) {
  // The use stays open while the names are gathered. Without a screen the answer is false and
  // names is left unchanged.
  tScreenUse use(ScreenParamsOf(object));
  return use.screen() && use.screen()->ZOrderNames(level, names);
}

void tPaneWindowServices::LogoToScreen(tlogoobject* object, treal x, treal y, int32_t& sx,
                                       int32_t& sy) {
  tLogoScreenParams* params = ScreenParamsOf(object);
  if (!params) {
    if (tLogoGrObject* other = ControlParamsOf(object))
      return CallInGuiThread([&] { other->LogoToScreen(x, y, sx, sy); });
    return tWindowServices::LogoToScreen(object, x, y, sx, sy);
  }
  // If the screen is gone the error comes before sx and sy are written, so they keep their old
  // values.
  InGuiWithScreen(params, [&](tLogoScreenParams* p) {
    const QPoint at = p->LogoToScreen(x, y);
    sx = at.x();
    sy = at.y();
  });
}

void tPaneWindowServices::ScreenToLogo(tlogoobject* object, int32_t sx, int32_t sy, treal& x,
                                       treal& y) {
  tLogoScreenParams* params = ScreenParamsOf(object);
  if (!params) {
    if (tLogoGrObject* other = ControlParamsOf(object))
      return CallInGuiThread([&] { other->ScreenToLogo(sx, sy, x, y); });
    return tWindowServices::ScreenToLogo(object, sx, sy, x, y);
  }
  InGuiWithScreen(params, [&](tLogoScreenParams* p) { p->ScreenToLogo(QPoint(sx, sy), x, y); });
}

void tPaneWindowServices::MousePos(tlogoobject* object, treal& x, treal& y) {
  tLogoScreenParams* params = ScreenParamsOf(object);
  if (!params) {
    if (tLogoGrObject* other = ControlParamsOf(object))
      return CallInGuiThread([&] {
        const QPoint at = QCursor::pos();
        other->ScreenToLogo(at.x(), at.y(), x, y);
      });
    return tWindowServices::MousePos(object, x, y);
  }
  // The cursor is read inside the GUI call, right beside the conversion.
  InGuiWithScreen(params, [&](tLogoScreenParams* p) { p->ScreenToLogo(QCursor::pos(), x, y); });
}

void tPaneWindowServices::SetMousePos(tlogoobject* object, treal x, treal y) {
  tLogoScreenParams* params = ScreenParamsOf(object);
  if (!params) {
    if (tLogoGrObject* other = ControlParamsOf(object))
      return CallInGuiThread([&] {
        int32_t sx = 0, sy = 0;
        other->LogoToScreen(x, y, sx, sy);
        QCursor::setPos(sx, sy);
      });
    return tWindowServices::SetMousePos(object, x, y);
  }
  // The reverse of MousePos: the Logo point is converted first, as the cursor is placed in whole
  // screen coordinates.
  InGuiWithScreen(params, [&](tLogoScreenParams* p) { QCursor::setPos(p->LogoToScreen(x, y)); });
}

int32_t tPaneWindowServices::PaintCount() { return int32_t(tgrScreen::PaintCount()); }
void tPaneWindowServices::ResetPaintCount() { tgrScreen::ResetPaintCount(); }

// The leading colons are needed: without them the method would call itself without end.
void tPaneWindowServices::RegisterPaneClasses() { ::RegisterPaneClasses(); }

tPaneWindowServices& PaneWindowServices() {
  static tPaneWindowServices* services = new tPaneWindowServices;  // never destroyed
  return *services;
}
