// What the world asks of the window layer (pages, panes, Logo windows and their form), beyond
// the core's part it extends: the tell state and saved form of pages, coordinates, system
// colours, key and voice menus, the tool button, the main window and its page events, and the
// layer's steps of the start-up. The window layer implements this one class and installs it
// with InstallWindowServices, which installs the core's part too. Without a window layer the
// world is the main window, coordinates raise erNotInsideWin (131) and the rest does nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/CoreWindowServices.h"
#include "core/support/LogoTypes.h"
#include "world/WorldParts.h"
#include "world/prims/Environment.h"

class tcontainerobject;
class tmultiobject;

class tWindowServices : public tCoreWindowServices {
 public:
  // --- pages ---
  // Gives the current page of the window the thread is associated with its own copy of the
  // ask list (nil allowed) and the context table (tell), so switching back to that page
  // restores them. Absent: nothing.
  virtual void SetPageTellState(tlogoobject* window, const AskList* askList,
                                tLogoTab* contextTable);
  // A page's ask list in saved form (a word or a list), nil when none. Absent: nil.
  virtual tlogoobject* PageWho(tmultiobject* page);
  // The drawing order of a page's or pane's objects as references of the level, when it
  // differs from the creation order (false: it does not). Absent: false.
  virtual bool ZOrderNames(tmultiobject* object, int32_t level, std::vector<std::string>& names);

  // --- coordinates of the object whose procedure runs (window, pane, page, tool window or
  // control); absent: erNotInsideWin (131) ---
  virtual void LogoToScreen(tlogoobject* object, treal x, treal y, int32_t& sx, int32_t& sy);
  virtual void ScreenToLogo(tlogoobject* object, int32_t sx, int32_t sy, treal& x, treal& y);
  // The mouse pointer as a Logo point of the object, and moving it there.
  virtual void MousePos(tlogoobject* object, treal& x, treal& y);
  virtual void SetMousePos(tlogoobject* object, treal x, treal y);

  // --- system colours, key and voice menus, the tool button ---
  // The current value of a system colour. Absent: the classic system palette.
  virtual tColour SystemColour(int32_t index);
  // The main window form takes an object's key-menu entries (nil table: drops them). Absent:
  // nothing.
  virtual void KeyMenuTable(tmultiobject* object, const tKeyMenuTable* table);
  // The main window form receives a container's voice-menu phrases as its own copy. Absent:
  // nothing.
  virtual void VoiceMenuPost(tcontainerobject* container, int32_t message,
                             std::vector<std::string> phrases);
  // On the GUI thread: starts the process that clears the active tool button. Absent: nothing.
  virtual void StartClearToolButton(tmultiobject* button);
  // The world keeps the active tool button (ObjectModel().activeToolButton); a window layer may
  // answer for its own. Absent: the world's.
  tlogoobject* ActiveToolButton() override;
  void SetActiveToolButton(tlogoobject* button) override;
  // Through the button's properties oneShot and down (the setter runs its release).
  bool ToolIsOneShot(tlogoobject* button) override;
  void SetToolDown(tlogoobject* button, bool down) override;
  // On the GUI thread: the main Logo window's form comes to the foreground and takes the
  // keyboard focus (a press on a control does this). Absent: nothing.
  virtual void ForceForeground();
  // While the computer speaks the main window form does not listen to voice commands (on the
  // GUI thread, told by the speech engine). Absent: nothing.
  virtual void SetVoiceMenusPaused(bool paused);

  // --- drawing screens ---
  // The number of paints of drawing screens since the start or the last reset. Absent: 0.
  virtual int32_t PaintCount();
  virtual void ResetPaintCount();
  // Ends the floating pasted picture, stamping it onto the page background when asked; nothing
  // when there is none. Absent: nothing.
  virtual void EndFloatingPicture(bool stamp);

  // --- the main window ---
  // Makes the main window object from the "pluginwindow" prototype with the parameter list
  // [·parenthandle handle], named name. Absent: nil (the world stands in).
  virtual tlogoobject* CreateMainWindow(const std::string& name, int64_t parentHandle);
  // The main window object. Absent: the one the start-up made (the world when none).
  virtual tmultiobject* MainWindow();
  // The main window's current page. Absent: nil.
  virtual tmultiobject* CurrentPage();
  // The main window is told that its page list changed. Absent: nothing.
  virtual void NotifyPageListChanged();
  // Hosted, the main window's form takes the size its pages and docked tool windows need (a
  // tool window was shown or hidden). Absent: nothing.
  virtual void FitMainWindowToPages();
  // Starts the main window's start-up procedure ("@startup"). Absent: the first word of
  // other.startup the window defines as a procedure runs as "@startup" (the world's own).
  virtual void RunStartupProcedure(tmultiobject* window);
  virtual void StartupFinished();
  // The loading banner ("LoadingFile" while loading, else "Erasing") and the busy cursor.
  // Absent: nothing.
  virtual void ShowLoadingBanner(bool loading);
  virtual void HideLoadingBanner();
  virtual void SetBusyCursor(bool busy);
  // After every load: an automatic window caption shows the project's file name. Absent:
  // nothing.
  virtual void UpdateAutoCaption();
  // Runs the object's event as a process and waits for its end. Absent: the event runs in the
  // calling process.
  virtual void RunEventAndWait(tmultiobject* object, tNameCode event);

  // --- steps of the start-up, in its order; absent: nothing ---
  virtual void RegisterPaneClasses();
  virtual void RegisterWindowClasses();
};

inline constexpr tWorldServiceSlot<tWindowServices, kPartWindowServices> gWindowServices{};
inline tWindowServices& WindowServices() { return gWindowServices.Get(); }

// Installs the window layer in the world and the core (nil: absent). Answers what the world
// had before.
tWindowServices* InstallWindowServices(tWindowServices* services);

// Installs a window layer for as long as it lives, then puts the former one back (tests).
class tScopedWindowServices {
 public:
  explicit tScopedWindowServices(tWindowServices& services)
      : before_(InstallWindowServices(&services)) {}
  ~tScopedWindowServices() { InstallWindowServices(before_); }
  tScopedWindowServices(const tScopedWindowServices&) = delete;
  tScopedWindowServices& operator=(const tScopedWindowServices&) = delete;

 private:
  tWindowServices* before_;
};
