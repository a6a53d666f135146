// The Logo window objects, their class objects and the main window reference.
#include "screens/Lwindows.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QWindow>
#include <algorithm>
#include <unordered_map>

#include "controls/LMenu.h"
#include "controls/LogoText.h"
#include "controls/LogoToolWindow.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/services/LogoDialogs.h"
#include "core/services/TurtleServices.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "platform/QtWindowControl.h"
#include "platform/WindowMessages.h"
#include "screens/LogoPane.h"
#include "screens/OwnerEnd.h"
#include "screens/Screen.h"
#include "screens/ScreensLayer.h"
#include "screens/logowin.h"
#include "screens/logowinhost.h"
#include "screens/logowinkeys.h"
#include "world/prims/MainObj.h"
#include "world/project/Project.h"
#include "world/project/Startup.h"

namespace {

tNameCode EventCode(tNameCode code, const char* key) {
  return code ? code : InternName(GetDictName(key));
}

bool Loading() { return ValueOptions().projectLoadDepth > 0; }

// The GUI side follows the main window (the form keys and dialogs look for).
void TellFormOfMainWindow(tSplitwindow* window) {
  tLogoWindowParams* params = window ? window->params : nullptr;
  CallInGuiThread([params] { SetMainLogoWindowForm(params ? params->Form() : nullptr); });
}

void MakeMainWindow(tSplitwindow* window) {
  tSplitwindow*& main = ScreensLayer().mainWindow;
  if (window == main) return;
  // A process waiting for a key looks again, at the new main window's keyboard.
  if (main && main->params) main->params->Keyboard()->Wake();
  if (window && window->params) window->params->Keyboard()->Rearm();
  main = window;
  TellFormOfMainWindow(window);
}

// Runs f(form) in the GUI thread while the window's form lives.
template <class F>
void WithForm(tSplitwindow* window, F&& f) {
  tLogoWindowParams* params = window ? window->params : nullptr;
  if (!params) return;
  CallInGuiThread([&] {
    if (TLogoWinCtl* form = params->Form()) f(form);
  });
}

// A creation list's x, y or width, height: the list of two, its parts overridden by the single
// rows given in the initList; or the single rows alone. Taken out so they do not become
// variables of the window.
void TakePair(uint8_t pairRow, uint8_t firstRow, uint8_t secondRow) {
  tRefHolder pair(TakeRowValue(pairRow));
  if (pair.get()) {
    tRefHolder a(TakeRowFromInitList(firstRow, true));
    tRefHolder b(TakeRowFromInitList(secondRow, true));
    return;
  }
  tRefHolder a(TakeRowValue(firstRow));
  tRefHolder b(TakeRowValue(secondRow));
}

// Of the class objects: the name prefix, the child destination and the commands.
void SetUpWindowClass(tWindowPrototype* cls, tObjectFactory instances) {
  cls->instanceClass = instances;
  cls->paramsCode = WindowVarCode();
  cls->kindNumber = kWindowKind;
  cls->onPageOnly = false;
  RegisterWindowClassCommands(cls);
  cls->ownVarTable->Define(BuiltinCodes().childdestination,
                           tLogoInt::Create(int32_t(WindowVarCode())));
  cls->DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", "window")));
}

// Suspends the built-in marking of table entries while a window makes its default objects.
class tDefaultObjects {
 public:
  tDefaultObjects() : before_(Registration().creatingDefaultTurtle) {
    Registration().creatingDefaultTurtle = true;
  }
  ~tDefaultObjects() { Registration().creatingDefaultTurtle = before_; }

 private:
  bool before_;
};

}  // namespace

tNameCode WindowVarCode() {
  if (!ScreensLayer().windowCode) ScreensLayer().windowCode = InternName("@window");
  return ScreensLayer().windowCode;
}

tLogoWindowParams* WindowParamsOf(tlogoobject* object) {
  tmultiobject* o = AsMultiObject(object);
  return o ? dynamic_cast<tLogoWindowParams*>(o->GetVarOrNil(WindowVarCode())) : nullptr;
}

tSplitwindow* MainLogoWindow() { return ScreensLayer().mainWindow; }

tPluginWindowPrototype* PluginWindowPrototype() { return ScreensLayer().pluginWindowClass; }

// ============================================================================================
// The graphic object.

tLogoWindowParams::tLogoWindowParams(tSplitwindow* window, const std::string& title,
                                     int64_t parentHandle)
    : tParamsObject(nullptr, true, window),
      window_(window),
      keyboard_(NewLogoKeyboard()),
      held_(parentHandle != 0) {
  CallInGuiThread([&] {
    QWidget* holder = parentHandle ? QWidget::find(WId(parentHandle)) : nullptr;
    // Hosted, the parent is a window of another program, which the form embeds itself in.
    TLogoWinCtl* form =
        !holder && parentHandle && !gProgramRun.exeMode
            ? new tLogoPluginWindow(ToUnicode(title), this, keyboard_, uint32_t(parentHandle))
            : new TLogoWinCtl(ToUnicode(title), this, keyboard_, holder);
    form_ = form;
    panel_ = form->Panel();
    control = new tQtWindowControl(form);
    control->SetBridge(this);
    panelControl_ = new tQtWindowControl(form->Panel(), tQtWindowControl::kTrackingEnds);
    // The holder makes the form fill it before the window reads its panel's size.
    if (holder) {
      TChildWindowEvent announce(form);
      QCoreApplication::sendEvent(holder, &announce);
    }
  });
  ownerSerial_ = RegisterOwnerEnd(window);
}

tLogoWindowParams::~tLogoWindowParams() {
  OwnerEnds();
  try {
    CallInGuiThread([this] {
      if (control) control->SetBridge(nullptr);
      if (TLogoWinCtl* form = form_.data()) {
        form->DetachParams();
        tScreensGoWithOwner going;
        delete form;
      }
      // The panel went with the form.
      if (tWindowControl* c = panelControl_) {
        panelControl_ = nullptr;
        c->Free();
      }
    });
  } catch (...) {
  }
  // The form or a key-menu process may hold the keyboard longer, off the interpreter lock.
  keyboard_->ClearKeyMenus();
  keyboard_->Wake();
}

TLogoWinCtl* tLogoWindowParams::Form() const { return form_.data(); }

void tLogoWindowParams::OwnerEnds() {
  WithdrawOwnerEnd(ownerSerial_);
  ownerSerial_ = 0;
}

void tLogoWindowParams::FormDestroyed(TLogoWinCtl* form) {
  if (form_ == form) form_ = nullptr;
  // The window ends with its form, in a short process (the GUI thread never ends Logo objects).
  StartOwnerEnd(ownerSerial_, "@freewindow");
  // Hosted, only the main window's form (the one that fills the host's window) ends the
  // program.
  // Leaving the loop directly: a quit would first try to close the windows, this form among
  // them while it is being destroyed, and stay in the loop when one remains shown.
  if (!gProgramRun.exeMode && held_)
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void tLogoWindowParams::ApplyVisible() {
  const bool shown = visible;
  CallInGuiThread([this, shown] {
    TLogoWinCtl* form = form_.data();
    if (!form) return;
    // The main window's form is shown by the form that holds it.
    if (!form->parentWidget()) form->setVisible(shown);
  });
}

void* tLogoWindowParams::ChildHostControl() { return panel_.data(); }

tWindowControl* tLogoWindowParams::Control() const { return panelControl_; }

// ============================================================================================
// Window objects.

void tSplitwindow::InitTable() {
  tcontainerobject::InitTable();
  instanceClass = &NewOfClass<tSplitwindow>;
  paramsCode = WindowVarCode();
  kindNumber = kWindowKind;
  onPageOnly = false;
  needsPlace = false;
  messageNumber = kWindowVoiceMenuMessage;
  ownVarTable->boundary = 1;
  pages = new tLogoPagesTab(this);
  currentPage = nullptr;
  currentCode = 0;
  defaultPageWidth = 796;
  defaultPageHeight = 499;
  pageCount = 0;
  RegisterContainerPrimitives(table, this);
  RegisterWindowObjectCommands(this);
}

void tSplitwindow::ReadCreationParams() {
  // Position and size are the form's holder's to give: taken out, not applied.
  TakePair(kRowPos, kRowXCor, kRowYCor);
  TakePair(kRowSize, kRowWidth, kRowHeight);
  tRefHolder caption(TakeRowValue(kRowCaptionWindow));
  title = caption.get() ? caption.get()->DisplayText(false) : ApplicationTitle();
  auto* made = MakeWindowParams();
  tRefHolder hold(made);
  ownVarTable->Make(WindowVarCode(), made, 0);
  params = made;
  params->visible = shownAtCreation;
  MakeMainWindow(this);
  if (CurrentThreadState().currentObject == this) AfterCreate();
}

tLogoWindowParams* tSplitwindow::MakeWindowParams() {
  return new tLogoWindowParams(this, title, 0);
}

void tSplitwindow::AfterCreate() {
  if (!ProjectLoader().projectToLoad.empty() && Loading()) {
    SetMainVar("loading", tLogoString::Create(ProjectLoader().projectToLoad));
    return;
  }
  SetMainVar("loading", new tLogoList());
  tDefaultObjects marking;
  WithPushedWho(this, [&] {
    NewPage(nullptr, false);
    // The default turtle once the Turtle class exists.
    if (TurtleServices().TurtleClass() && currentPage) {
      tLogoStack& stack = CurrentValueStack();
      stack.Push(tLogoString::Create(GetDictWord("class", "turtle")));
      currentPage->NewObjectFromStack(stack, 1);
    }
  });
}

tLogoVarDesc* tSplitwindow::LookupChildEntry(tNameCode code) {
  if (tLogoVarDesc* own = tcontainerobject::LookupChildEntry(code)) return own;
  return currentPage ? currentPage->LookupChildEntry(code) : nullptr;
}

tmultiobject* tSplitwindow::LookupChild(tNameCode code) {
  if (tmultiobject* own = tcontainerobject::LookupChild(code)) return own;
  return currentPage ? currentPage->LookupChild(code) : nullptr;
}

void* tSplitwindow::ToolWindowHostControl() {
  tLogoWindowParams* own = WindowParamsOf(CurrentThreadState().currentObject);
  if (!own) RaiseCode(erInitWindow);
  return own->Form();
}

tmultiobject* tSplitwindow::ChildContainer(tmultiobject* cls) {
  auto* control = dynamic_cast<tControlObject*>(cls);
  if (control && control->onPageOnly && currentPage) return currentPage;
  return this;
}

namespace {

// The class a creation names: [] the world, else the class found from the window.
tControlObject* CreationClass(tmultiobject* from, tlogoobject* classWord) {
  if (!classWord) RaiseCode(erExpectWord);
  tmultiobject* cls = (classWord->IsList() && classWord->IsEmpty())
                          ? ObjectModel().mainObject
                          : from->FindObject(ClassNameCode(classWord));
  return dynamic_cast<tControlObject*>(cls);
}

}  // namespace

tlogopage* tSplitwindow::PageForClass(tlogoobject* classWord) {
  tControlObject* cls = CreationClass(this, classWord);
  if (!cls || !cls->onPageOnly) return nullptr;
  if (!currentPage) RaiseCode(erNoPageCreateObj);
  return currentPage;
}

namespace {

// The calling process takes over the page's tell state: its ask list and procedure table.
void AdoptTellState(const tlogopage* page) {
  ThreadState& state = CurrentThreadState();
  AskList* copy = CopyAskList(page->askList);
  FreeAskList(state.askList);
  state.askList = copy;
  state.contextTable = page->procTable;
}

// A page that became current inside a creation (a new page, or one its creation switched to)
// gave its tell state to the creation's saved context, which the creation's end restores: the
// calling process takes it again once the creation is done.
template <class F>
tmultiobject* KeepingSwitchedTellState(tSplitwindow& window, F&& create) {
  const tlogopage* before = window.currentPage;
  tmultiobject* made = create();
  if (window.currentPage && window.currentPage != before) AdoptTellState(window.currentPage);
  return made;
}

}  // namespace

tmultiobject* tSplitwindow::NewObject(tlogoobject* classWord, tlogoobject* params) {
  tRefHolder holdClass(classWord), holdParams(params);
  return KeepingSwitchedTellState(*this, [&] {
    if (tlogopage* page = PageForClass(classWord)) return page->NewObject(classWord, params);
    return tcontainerobject::NewObject(classWord, params);
  });
}

tmultiobject* tSplitwindow::NewObjectFromSaved(tlogoobject* classWord, tlogoobject* params) {
  tRefHolder holdClass(classWord), holdParams(params);
  return KeepingSwitchedTellState(*this, [&] {
    if (tlogopage* page = PageForClass(classWord))
      return page->NewObjectFromSaved(classWord, params);
    return tcontainerobject::NewObjectFromSaved(classWord, params);
  });
}

tmultiobject* tSplitwindow::NewObjectFromSavedImages(tlogoobject* classWord, tlogoobject* params) {
  tRefHolder holdClass(classWord), holdParams(params);
  return KeepingSwitchedTellState(*this, [&] {
    if (tlogopage* page = PageForClass(classWord))
      return page->NewObjectFromSavedImages(classWord, params);
    return tcontainerobject::NewObjectFromSavedImages(classWord, params);
  });
}

// --- pages ---

void tSplitwindow::AddPage(tmultiobject* page) {
  auto* p = dynamic_cast<tlogopage*>(page);
  if (!p) return tcontainerobject::AddPage(page);
  const tNameCode code = InternName(p->name);
  p->nameCode = code;
  pages->Make(code, p, 0);
  ++pageCount;
  SwitchToPage(code);
}

void tSplitwindow::RemovePage(tmultiobject* page) {
  tNameCode code = 0;
  pages->ForEachEntry([&](tTabDesc* e) {
    if (static_cast<tLogoVarDesc*>(e)->value == page) code = e->code;
  });
  if (!code) return;
  // A window that ends lets its pages go without switching.
  if (!Alive()) {
    if (currentPage == page) {
      currentPage = nullptr;
      currentCode = 0;
    }
    pages->EraseIfPresent(code);
    --pageCount;
    return;
  }
  // A page's end always takes it out of the table; only erasepage refuses the only page.
  ErasePage(code, false, true);
}

void tSplitwindow::RenamePage(tmultiobject* page, const std::string& newName) {
  tNameCode oldCode = 0;
  pages->ForEachEntry([&](tTabDesc* e) {
    if (static_cast<tLogoVarDesc*>(e)->value == page) oldCode = e->code;
  });
  const tNameCode newCode = InternName(newName);
  if (!oldCode || newCode == oldCode) return;
  const int32_t placeInOrder = pages->PositionOf(oldCode);
  tRefHolder hold(page);
  pages->Make(newCode, page, 0);
  pages->EraseIfPresent(oldCode);
  pages->MoveTo(newCode, placeInOrder);
  if (currentCode == oldCode) currentCode = newCode;
  NotifyPageListChanged();
}

void tSplitwindow::SwitchToPage(tNameCode code) {
  tTabDesc* entry = pages->Lookup(code);
  auto* page = entry ? dynamic_cast<tlogopage*>(AsMultiObject(static_cast<tLogoVarDesc*>(entry)->value))
                     : nullptr;
  if (!page) throw eLogoException::CreateValueWord(erPageNotExist, code);
  if (page == currentPage) return;
  tRefHolder holdPage(page);
  tlogopage* old = currentPage;
  tRefHolder holdOld(old);
  const bool loading = Loading();
  if (old && !loading) RunEventAndWait(old, EventCode(BuiltinCodes().onHidePage, "onHidePage"));
  // Current before it shows, so its voice menu is the one the form hears.
  currentPage = page;
  currentCode = code;
  // A text box of the old page leaves edit mode, unless it stays editing.
  CallInGuiThread([] { tlogotext::EndTextEditing(nullptr); });
  ShowPageScreen(page);
  if (old && old != page) HidePageScreen(old);
  AdoptTellState(page);
  if (!loading) RunEventAndWait(page, EventCode(BuiltinCodes().onShowPage, "onShowPage"));
  NotifyPageListChanged();
}

void tSplitwindow::ErasePage(tNameCode code, bool refuseOnly, bool chooseNext) {
  tNameCode next = 0;
  if (code == currentCode && currentPage) {
    if (refuseOnly && pageCount <= 1) RaiseCode(erEraseOnlyPage);
    if (chooseNext) {
      // In name-code order: the first page before the erased one, overwritten by every page
      // after it, so the last page after it wins.
      bool passed = false;
      pages->ForEachEntry([&](tTabDesc* e) {
        if (e->code == code) {
          passed = true;
          return;
        }
        if (passed || !next) next = e->code;
      });
    }
    currentPage = nullptr;
    currentCode = 0;
  }
  if (pages->Lookup(code)) {
    pages->EraseIfPresent(code);
    --pageCount;
  }
  if (next)
    SwitchToPage(next);
  else
    NotifyPageListChanged();
}

void tSplitwindow::NotifyPageListChanged() {
  if (Loading() || !Alive()) return;
  {
    std::lock_guard<std::mutex> guard(noticeLock_);
    if (noticeRunning_) {
      noticeAgain_ = true;
      return;
    }
    noticeRunning_ = true;
  }
  struct tRunning {
    tSplitwindow* window;
    bool before = Registration().pageListRefreshRunning;
    ~tRunning() {
      Registration().pageListRefreshRunning = before;
      std::lock_guard<std::mutex> guard(window->noticeLock_);
      window->noticeRunning_ = false;
      window->noticeAgain_ = false;
    }
  } running{this};
  Registration().pageListRefreshRunning = true;
  tRefHolder hold(this);
  const tNameCode event = EventCode(BuiltinCodes().onPagelistChanged, "onPagelistChanged");
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(noticeLock_);
      noticeAgain_ = false;
    }
    RunEventAndWait(this, event);
    std::lock_guard<std::mutex> guard(noticeLock_);
    if (!noticeAgain_) break;
  }
}

tmultiobject* tSplitwindow::NewPage(tlogoobject* name, bool savedForm) {
  tRefHolder holdName(name);
  if (name && tcontainerobject::LookupChildEntry(name->NameCode()))
    throw eLogoException::CreateValueWord(erNameExist, name->NameCode());
  // Tool windows docked since take their share of the main window's panel too.
  if (auto* main = dynamic_cast<tpluginwindow*>(this)) main->AfterCreate();
  tLogoStack& stack = CurrentValueStack();
  const int32_t height = stack.count;
  try {
    if (name) {
      stack.Push(tLogoString::Create(GetPropertyRowName(kRowName)));
      stack.Push(name);
    }
    stack.Push(tLogoString::Create(GetPropertyRowName(kRowSize)));
    stack.Push(tLogoString::Create(std::to_string(defaultPageWidth)));
    stack.Push(tLogoString::Create(std::to_string(defaultPageHeight)));
    stack.Push(tLogoList::CreateFromStack(stack, 2));
  } catch (...) {
    stack.DropTo(height);
    throw;
  }
  tRefHolder params(tLogoList::CreateFromStack(stack, stack.count - height));
  tRefHolder cls(tLogoString::Create(GetDictWord("class", "page")));
  return KeepingSwitchedTellState(*this, [&] {
    tmultiobject* page = nullptr;
    WithPushedWho(this, [&] {
      page = savedForm ? NewObjectFromSaved(cls.get(), params.get())
                       : NewObject(cls.get(), params.get());
    });
    return page;
  });
}

std::vector<std::string> tSplitwindow::PageNames() {
  std::vector<std::string> names;
  for (tTabDesc* e = pages->head; e; e = e->next)
    if (tmultiobject* page = AsMultiObject(static_cast<tLogoVarDesc*>(e)->value))
      names.push_back(page->name);
  return names;
}

// --- the rest ---

void tSplitwindow::RunStartupProcedure() {
  RunStartupProcedureInWorld(this, currentPage ? currentPage->askList : nullptr,
                             currentPage ? currentPage->procTable : nullptr);
}

void tSplitwindow::GetNeededWindowSize(int32_t& width, int32_t& height, bool countHidden) {
  int32_t widest = 0, highest = 0;
  if (namedObjects)
    namedObjects->ForEachEntry([&](tTabDesc* e) {
      if (e->flags & (kDoNotSavePerm | kDoNotSaveNow)) return;
      auto* page = dynamic_cast<tlogopage*>(AsMultiObject(static_cast<tLogoVarDesc*>(e)->value));
      if (!page || !page->creationDone) return;
      widest = std::max(widest, page->creation.width);
      highest = std::max(highest, page->creation.height);
    });
  // Docked tool windows add their sides to what the pages need.
  QSize docked;
  if (widest > 0 && highest > 0)
    WithForm(this, [&](TLogoWinCtl* form) { docked = DockedToolWindowsExtent(form, countHidden); });
  width = widest + docked.width();
  height = highest + docked.height();
}

void tSplitwindow::FitWindowToPages() {
  if (gProgramRun.exeMode) return;
  int32_t w = 0, h = 0;
  GetNeededWindowSize(w, h, false);
  // The pages fill the centring panel; without a page nothing needs a size and the window
  // keeps its own.
  if (w < 1 || h < 1) return;
  // Only a form in a host's window takes the pages' size; one in a window of this program's
  // own (logo-run's, as the stand-alone program's form) keeps the size that window gives it.
  WithForm(this, [&](TLogoWinCtl* form) {
    if (dynamic_cast<tLogoPluginWindow*>(form)) form->SetPanelClientSize(QSize(w, h));
  });
}

void tSplitwindow::SetMenu(tMenuModel* model, tmultiobject* owner) {
  std::unique_ptr<tMenuModel> taken(model);
  const uint64_t serial = taken ? ++ScreensLayer().menuSerial : 0;
  const std::vector<tMenuShape> shapes = taken ? MenuShapes(*taken) : std::vector<tMenuShape>();
  WithForm(this, [&](TLogoWinCtl* form) {
    if (!serial) {
      form->SetMenu(nullptr);
      return;
    }
    form->SetMenu(new tmymainmenu(shapes, form, [window = this, serial](int32_t number) {
      StartMenuCommand(window, serial, number);
    }));
  });
  // The old menu's instructions go here, under the lock.
  ScreensLayer().menus.erase(menuSerial_);
  menu_ = std::move(taken);
  menuSerial_ = serial;
  if (serial) ScreensLayer().menus[serial] = this;
  SetRef(menuOwner_, serial ? owner : nullptr);
  // The menu bar takes its height from the panel: the main window's pages made from now on
  // fit what is left.
  if (auto* main = dynamic_cast<tpluginwindow*>(this)) main->AfterCreate();
}

tlogoobject* tSplitwindow::MenuCommand(uint64_t menuSerial, int32_t number, tlogoobject*& owner) {
  const auto& menus = ScreensLayer().menus;
  auto at = menus.find(menuSerial);
  if (at == menus.end()) return nullptr;
  tSplitwindow* window = at->second;
  if (!window->menu_ || !window->menuOwner_ || !window->menuOwner_->Alive()) return nullptr;
  const tMenuItem* item = MenuItemNumbered(*window->menu_, number);
  if (!item || !item->Instructions()) return nullptr;
  owner = window->menuOwner_;
  return tlogoobject::AddRef(item->Instructions());
}

void tSplitwindow::Teardown(tErrorKeeper& errors) {
  // The main window reference falls back to the start-up window.
  tScreensLayer& layer = ScreensLayer();
  if (layer.startupWindow == this) layer.startupWindow = nullptr;
  if (layer.mainWindow == this) {
    tSplitwindow* fallback =
        layer.startupWindow && layer.startupWindow->Alive() ? layer.startupWindow : nullptr;
    errors.Run([&] { MakeMainWindow(fallback); });
  }
  layer.menus.erase(menuSerial_);
  menuSerial_ = 0;
  menu_.reset();
  tlogoobject* owner = menuOwner_;
  menuOwner_ = nullptr;
  tlogoobject::Release(owner);
  if (params) params->OwnerEnds();
  tcontainerobject::Teardown(errors);
  currentPage = nullptr;
  tLogoPagesTab* table = pages;
  pages = nullptr;
  params = nullptr;
  errors.Run([&] { delete table; });
}

// ============================================================================================
// The main window.

void tpluginwindow::InitTable() {
  tSplitwindow::InitTable();
  instanceClass = &NewOfClass<tpluginwindow>;
}

void tpluginwindow::ReadCreationParams() {
  tRefHolder handle(TakeRowValue(kRowParentHandle));
  // A window id of 32 bits, read back without its sign.
  parentHandle = handle.get() && handle.get()->IsNumber()
                     ? int64_t(uint32_t(handle.get()->AsInteger()))
                     : 0;
  tSplitwindow::ReadCreationParams();
}

tLogoWindowParams* tpluginwindow::MakeWindowParams() {
  return new tLogoWindowParams(this, title, parentHandle);
}

void tpluginwindow::AfterCreate() {
  QSize size;
  WithForm(this, [&](TLogoWinCtl* form) { size = form->PanelClientSize(); });
  if (size.width() > 0 && size.height() > 0) {
    defaultPageWidth = std::min(size.width(), kMaxScreenSide);
    defaultPageHeight = std::min(size.height(), kMaxScreenSide);
  }
}

tSplitwindow* CreatePluginWindow(const std::string& name, int64_t parentHandle) {
  tPluginWindowPrototype* cls = ScreensLayer().pluginWindowClass;
  if (!cls) return nullptr;
  tLogoStack& stack = CurrentValueStack();
  const int32_t height = stack.count;
  stack.Push(tLogoString::Create(GetPropertyRowName(kRowParentHandle)));
  stack.Push(NewLogoIntUnpooled(int32_t(parentHandle)));
  tRefHolder params(tLogoList::CreateFromStack(stack, stack.count - height));
  auto* window = new tpluginwindow();
  stack.Push(cls);
  try {
    window->CreateWithParams(cls, stack, nullptr, name, params.get(), 1);
  } catch (...) {
    stack.DropTo(height);
    if (window->lifeState == tmultiobject::lsNew)
      delete window;
    else
      FreeObject(window, false);
    throw;
  }
  ScreensLayer().startupWindow = window;
  return window;
}

// ============================================================================================
// Class objects.

void tWindowPrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  SetUpWindowClass(this, &NewOfClass<tSplitwindow>);
}

namespace {

// The top-level window of the program that holds the form, nil when the form stands in a
// window of another program (hosted): that window is its host's to show or minimise.
QWidget* ApplicationWindow(const tLogoWindowParams* params) {
  TLogoWinCtl* form = params ? params->Form() : nullptr;
  QWidget* top = form ? form->window() : nullptr;
  if (!top || (top->windowHandle() && top->windowHandle()->parent())) return nullptr;
  return top;
}

}  // namespace

void tWindowPrototype::SetVisible(bool shown) {
  auto* params = dynamic_cast<tLogoWindowParams*>(CurrentParams(this));
  CallInGuiThread([&] {
    QWidget* top = ApplicationWindow(params);
    if (!top) return;
    if (!shown) {
      top->setWindowState(top->windowState() | Qt::WindowMinimized);
      return;
    }
    // Restored to the state it had before: maximised stays maximised.
    top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    top->show();
    top->raise();
    top->activateWindow();
  });
}

bool tWindowPrototype::IsVisible() {
  auto* params = dynamic_cast<tLogoWindowParams*>(CurrentParams(this));
  bool shown = true;
  CallInGuiThread([&] {
    if (QWidget* top = ApplicationWindow(params))
      shown = top->isVisible() && !(top->windowState() & Qt::WindowMinimized);
  });
  return shown;
}

void tPluginWindowPrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  SetUpWindowClass(this, &NewOfClass<tpluginwindow>);
}

void RegisterWindowClasses() {
  WindowVarCode();
  tLogoStack& stack = CurrentValueStack();
  tScreensLayer& layer = ScreensLayer();
  layer.windowClass = CreateObjectOf<tWindowPrototype>(stack, GetDictWord("class", "window"), 0);
  ObjectModel().windowPrototype = layer.windowClass;
  layer.pluginWindowClass = CreateObjectOf<tPluginWindowPrototype>(stack, "pluginwindow", 0);
}

// ============================================================================================
// Captions and key menus.

void UpdateAutoCaption() {
  tSplitwindow* window = MainLogoWindow();
  if (!window || !window->autoCaption) return;
  tlogoobject* file = ObjectModel().mainObject
                          ? ObjectModel().mainObject->LookupVarValue(BuiltinCodes().fileName)
                          : nullptr;
  const std::string text =
      FormatUIString("QuorvinCaptionFile", file ? file->DisplayText(false) : std::string());
  WithForm(window, [&](TLogoWinCtl* form) { form->setWindowTitle(ToUnicode(text)); });
}

bool KeyMenuOwnerActive(tmultiobject* owner) {
  for (tmultiobject* o = owner; o; o = o->place) {
    if (o->IsPage()) {
      tSplitwindow* main = MainLogoWindow();
      return main && main->currentPage == o;
    }
    if (o->IsWindowObject()) return true;
  }
  return false;
}
