// The core's part of the window layer's services: what processes ask of pages (an event runs
// with its page's tell state), of the active tool button, and of the main window when an object
// ends. The world extends the interface by what it asks of the window layer (tWindowServices),
// and installing that installs both parts. Without a window layer no object is on a page, no
// tool button is active and nothing is told.
#pragma once

#include "core/services/Service.h"

struct AskList;
class tLogoTab;
class tlogoobject;

class tCoreWindowServices {
 public:
  virtual ~tCoreWindowServices() = default;

  // The first page up the object's places, nil when none. Absent: nil.
  virtual tlogoobject* NearestPage(tlogoobject* object);
  // The page's context table and ask list, as an event on the page starts with them.
  // Absent: nil.
  virtual tLogoTab* PageTable(tlogoobject* page);
  virtual const AskList* PageAskList(tlogoobject* page);
  // The active tool button, nil when none; a tool action runs with it as its place. Absent:
  // nil.
  virtual tlogoobject* ActiveToolButton();
  // Makes a button the active one (nil: none). Absent: nothing.
  virtual void SetActiveToolButton(tlogoobject* button);
  // Whether the button's tool acts once; a one-shot button goes up when its action ends.
  // Absent: false.
  virtual bool ToolIsOneShot(tlogoobject* button);
  virtual void SetToolDown(tlogoobject* button, bool down);
  // The main Logo window forgets an object that ends. Absent: nothing.
  virtual void MainWindowForget(tlogoobject* object);
  // Whether the run has windows: pages, turtles and controls, whose words mean nothing
  // without them. Absent: false.
  virtual bool HasWindows();
};

using tCoreWindowSlot = tWorldServiceSlot<tCoreWindowServices, kPartCoreWindowServices>;
inline constexpr tCoreWindowSlot gCoreWindowServices{};
inline tCoreWindowServices& CoreWindowServices() { return gCoreWindowServices.Get(); }
