// The Logo window objects: the main window every project runs in (class "pluginwindow", made
// once at start-up) and any object of the class "Window". A window is a container of pages: it
// keeps the page table and the current page, switches pages with their hide and show events,
// creates page-bound objects on the current page, looks names up in itself and then in the
// current page and runs the project's start-up procedure. Its graphic object
// (tLogoWindowParams, in the variable "@window") owns the window's form (TLogoWinCtl).
//
// Everything here runs on the thread that holds the interpreter lock; the form is made, changed
// and destroyed in the GUI thread.
#pragma once
#include <QPointer>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "world/objects/Container.h"
#include "world/prims/LMenuItems.h"

class QWidget;
class TLogoWinCtl;
class tLogoKeyboard;
class tlogopage;
class tSplitwindow;

// The window's voice menu goes to the form with this message, a page's with 1027.
inline constexpr int32_t kWindowVoiceMenuMessage = 1028;

// The code of "@window", the variable of a window's graphic object.
tNameCode WindowVarCode();

// The graphic object of a window: makes and owns its form. A Logo value held by the window's
// "@window" variable; its last reference destroys the form (in the GUI thread).
class tLogoWindowParams : public tParamsObject {
 public:
  // On any thread; the form is made in the GUI thread. parentHandle: the widget that holds
  // the main window (0: a window of its own).
  tLogoWindowParams(tSplitwindow* window, const std::string& title, int64_t parentHandle);
  ~tLogoWindowParams() override;

  // The form while it lives; only on the GUI thread.
  TLogoWinCtl* Form() const;
  // The form's keyboard, which outlives the form while processes use it.
  const std::shared_ptr<tLogoKeyboard>& Keyboard() const { return keyboard_; }
  tSplitwindow* Window() const { return window_; }
  // The window ends: the form no longer ends it when the GUI destroys it.
  void OwnerEnds();
  // On the GUI thread, from the form's destructor: the window ends in a short process; hosted,
  // the form of the window the start-up made ends the program too.
  void FormDestroyed(TLogoWinCtl* form);

  // Shows the form of a window made shown (the main window's form is its holder's).
  void ApplyVisible() override;
  // The controls made in the window stand on the form's centring panel, and its coordinates
  // are the panel's; the window's own control (size, position, mouse) is the form.
  void* ChildHostControl() override;
  tWindowControl* Control() const override;
  const char* ClassName() const override { return "tLogoWindowParams"; }

  bool visible = true;

 private:
  tSplitwindow* window_;  // not counted: the window holds the params
  QPointer<TLogoWinCtl> form_;
  QPointer<QWidget> panel_;
  tWindowControl* panelControl_ = nullptr;  // GUI thread
  std::shared_ptr<tLogoKeyboard> keyboard_;
  bool held_;  // the form fills the widget of a parent handle: the main window's
  uint64_t ownerSerial_ = 0;
};

class tSplitwindow : public tcontainerobject {
 public:
  tLogoPagesTab* pages = nullptr;  // the page order: insertion order
  tlogopage* currentPage = nullptr;
  tNameCode currentCode = 0;
  int32_t defaultPageWidth = 796, defaultPageHeight = 499;
  int32_t pageCount = 0;
  std::string title;
  int64_t parentHandle = 0;
  tLogoWindowParams* params = nullptr;  // held by "@window"
  bool autoCaption = false;             // the caption shows the project's file name

  void InitTable() override;
  void ReadCreationParams() override;
  tLogoVarDesc* LookupChildEntry(tNameCode code) override;
  tmultiobject* LookupChild(tNameCode code) override;
  void* ToolWindowHostControl() override;
  void AddPage(tmultiobject* page) override;
  void RemovePage(tmultiobject* page) override;
  void RenamePage(tmultiobject* page, const std::string& newName) override;
  tmultiobject* ChildContainer(tmultiobject* cls) override;
  tmultiobject* NewObject(tlogoobject* classWord, tlogoobject* params) override;
  tmultiobject* NewObjectFromSaved(tlogoobject* classWord, tlogoobject* params) override;
  tmultiobject* NewObjectFromSavedImages(tlogoobject* classWord, tlogoobject* params) override;
  bool IsWindowObject() const override { return true; }
  void Teardown(tErrorKeeper& errors) override;
  const char* ClassName() const override { return "tSplitwindow"; }

  // Made in the GUI thread: the graphic object with the form.
  virtual tLogoWindowParams* MakeWindowParams();
  // Outside a load a new window gets a page of its own and a turtle on it.
  virtual void AfterCreate();

  // --- pages ---
  // erPageNotExist (156) for a name that is no page of the window.
  void SwitchToPage(tNameCode code);
  // refuseOnly: the current page that is the only page is erEraseOnlyPage (118), before
  // anything ends. chooseNext: another page becomes current.
  void ErasePage(tNameCode code, bool refuseOnly, bool chooseNext);
  // Runs "onPagelistChanged" and waits for it, once more for every change made meanwhile.
  void NotifyPageListChanged();
  // newpage and .newpage: a page of the default size, named when a name is given (an object
  // of that name in the window is erNameExist, 116).
  tmultiobject* NewPage(tlogoobject* name, bool savedForm);
  // The page names in page order.
  std::vector<std::string> PageNames();

  // --- the window's other duties ---
  // Starts "@startup" on the first start-up word the window defines as a procedure.
  void RunStartupProcedure();
  // The client size the pages and the docked tool windows need.
  void GetNeededWindowSize(int32_t& width, int32_t& height, bool countHidden);
  // Hosted, the form takes the size its pages need.
  void FitWindowToPages();

  // The menu bar set by setmenu (nil: none); its items' instructions run as owner.
  void SetMenu(tMenuModel* model, tmultiobject* owner);
  // Under the interpreter lock, by a menu command: the instructions of an item of the menu of
  // that serial (one reference for the caller) and the object they run as; nil when the menu
  // has been replaced or its owner has ended.
  static tlogoobject* MenuCommand(uint64_t menuSerial, int32_t number, tlogoobject*& owner);

 private:
  // The current page when the class word names a page-bound class (erNoPageCreateObj, 119,
  // without one); nil for a class the window makes itself.
  tlogopage* PageForClass(tlogoobject* classWord);

  // While the notice of a page-list change runs, a further change asks for another run.
  std::mutex noticeLock_;
  bool noticeRunning_ = false;
  bool noticeAgain_ = false;
  std::unique_ptr<tMenuModel> menu_;
  tmultiobject* menuOwner_ = nullptr;  // one reference
  uint64_t menuSerial_ = 0;
};

// The class of the main window; it makes no page of its own.
class tpluginwindow : public tSplitwindow {
 public:
  void InitTable() override;
  void ReadCreationParams() override;
  // The form fills the widget of the parent handle.
  tLogoWindowParams* MakeWindowParams() override;
  // The default page size becomes the client size of the form's centring panel.
  void AfterCreate() override;
  const char* ClassName() const override { return "tpluginwindow"; }
};

// The class objects "Window" and "pluginwindow".
class tWindowPrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  // Showing a window restores the program's window, hiding it minimises it; a window in a
  // host's window leaves that to the host.
  void SetVisible(bool shown) override;
  bool IsVisible() override;
  const char* ClassName() const override { return "tWindowPrototype"; }
};

class tPluginWindowPrototype : public tWindowPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tPluginWindowPrototype"; }
};

// Interns "@window" and creates both class objects (not named in the world). Once, at start-up.
void RegisterWindowClasses();
tPluginWindowPrototype* PluginWindowPrototype();

// Makes the main window from the "pluginwindow" class (on the thread that holds the
// interpreter lock), named name, with the parent handle given as "·parenthandle".
tSplitwindow* CreatePluginWindow(const std::string& name, int64_t parentHandle);

// The main window: the window whose creation parameters were read last; when it has ended, the
// window made at start-up. Nil when neither lives.
tSplitwindow* MainLogoWindow();
// The graphic object and keyboard of a window (nil when it has none).
tLogoWindowParams* WindowParamsOf(tlogoobject* object);

// After every load: an automatic caption of the main window shows the project's file name.
void UpdateAutoCaption();

// Whether an object's key menu is active: the first page up its places is the main window's
// current page, or a window comes first.
bool KeyMenuOwnerActive(tmultiobject* owner);

// The window commands, properties and pass-on primitives (LwindowsCommands.cpp).
void RegisterWindowClassCommands(tmultiobject* cls);
void RegisterWindowObjectCommands(tSplitwindow* window);
// On the GUI thread, a click on the menu bar of that serial: "@MenuCommand" runs the item's
// instructions once it holds the interpreter lock, when the menu still stands.
void StartMenuCommand(tSplitwindow* window, uint64_t menuSerial, int32_t number);
// maketurtle: a name, and an option list when count is 2.
void MakeTurtle(tSplitwindow* window, tlogoobject* name, tlogoobject* options, int32_t count);
