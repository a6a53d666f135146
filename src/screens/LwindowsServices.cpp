/*
 * Carries out the program's window and keyboard services on the main Logo window. Requests about
 * coordinates are turned from a window to its current page and then left to the pane services,
 * which also answer where there is no Logo window to ask. Calls that touch the form go through the
 * GUI thread and do nothing when the window or its form is absent. The keyboard services look up
 * the main window's keyboard on each call, so they follow a change of main window.
 * InstallLogoWindowServices has to run before the program's service calls arrive here.
 */
#include "screens/LwindowsServices.h"

#include <QApplication>
#include <QMetaObject>
#include <QPalette>
#include <atomic>

#include "controls/LogoButtons.h"
#include "core/errors/Errors.h"
#include "core/names/LangUI.h"
#include "core/processes/Processes.h"
#include "core/support/GuiCall.h"
#include "platform/CodePage.h"
#include "platform/LangForm.h"
#include "platform/PlatformLayer.h"
#include "platform/VoiceRecognition.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/ScreensLayer.h"
#include "screens/logowin.h"
#include "screens/logowinkeys.h"
#include "world/prims/Colours.h"

namespace {

// Null for an object of another kind as well as for null, and callers take that as the sign to
// fall back.
tSplitwindow* AsWindow(tlogoobject* object) { return dynamic_cast<tSplitwindow*>(object); }

// The page a window's coordinates are its current page's.
tlogoobject* CoordinateObject(tlogoobject* object) {
  tSplitwindow* window = AsWindow(object);
  if (!window) return object;
  // A window without a page has no coordinates to offer, so the four coordinate services raise
  // erNoCurPage for it. Objects that are not windows pass through unchanged.
  if (!window->currentPage) RaiseCode(erNoCurPage);
  return window->currentPage;
}

// Runs f(form) in the GUI thread while the main window's form lives.
template <class F>
void WithMainForm(F&& f) {
  tSplitwindow* window = MainLogoWindow();
  tLogoWindowParams* params = window ? window->params : nullptr;
  if (!params) return;
  CallInGuiThread([&] {
    // Asked for inside the GUI thread, where the form is used, and not before the change of
    // thread.
    if (TLogoWinCtl* form = params->Form()) f(form);
  });
}

tLogoKeyboard* MainKeyboard() {
  tSplitwindow* window = MainLogoWindow();
  // The pointer is borrowed from the window's params. Callers fetch it anew for each call and do
  // not keep it.
  return window && window->params ? window->params->Keyboard().get() : nullptr;
}

// The system colours the application's palette has; the others keep their classic values.
struct tPaletteColour {
  int32_t index;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};
// Searched from the front by index, so the order of rows is free and gaps are allowed.
constexpr tPaletteColour kPaletteColours[] = {
    {4, QPalette::Active, QPalette::Window},             // menu
    {5, QPalette::Active, QPalette::Base},               // window
    {7, QPalette::Active, QPalette::WindowText},         // menu text
    {8, QPalette::Active, QPalette::Text},               // window text
    {13, QPalette::Active, QPalette::Highlight},         // highlight
    {14, QPalette::Active, QPalette::HighlightedText},   // highlighted text
    {15, QPalette::Active, QPalette::Button},            // button face
    {16, QPalette::Active, QPalette::Dark},              // button shadow
    {17, QPalette::Disabled, QPalette::Text},            // grey text
    {18, QPalette::Active, QPalette::ButtonText},        // button text
    {20, QPalette::Active, QPalette::Light},             // button highlight
    {21, QPalette::Active, QPalette::Shadow},            // dark shadow
    {22, QPalette::Active, QPalette::Midlight},          // light
    {23, QPalette::Active, QPalette::ToolTipText},       // tip text
    {24, QPalette::Active, QPalette::ToolTipBase},       // tip background
};

}  // namespace

// --------------------------------------------------------------------------- windows

void tLogoWindowServices::SetPageTellState(tlogoobject* window, const AskList* askList,
                                           tLogoTab* contextTable) {
  tSplitwindow* w = AsWindow(window);
  // An object that is not a window stands for the main window; without a current page nothing is
  // set.
  if (!w) w = MainLogoWindow();
  if (w && w->currentPage) ::SetPageTellState(w->currentPage, askList, contextTable);
}

void tLogoWindowServices::LogoToScreen(tlogoobject* object, treal x, treal y, int32_t& sx,
                                       int32_t& sy) {
  tPaneWindowServices::LogoToScreen(CoordinateObject(object), x, y, sx, sy);
}

void tLogoWindowServices::ScreenToLogo(tlogoobject* object, int32_t sx, int32_t sy, treal& x,
                                       treal& y) {
  tPaneWindowServices::ScreenToLogo(CoordinateObject(object), sx, sy, x, y);
}

void tLogoWindowServices::MousePos(tlogoobject* object, treal& x, treal& y) {
  tPaneWindowServices::MousePos(CoordinateObject(object), x, y);
}

void tLogoWindowServices::SetMousePos(tlogoobject* object, treal x, treal y) {
  tPaneWindowServices::SetMousePos(CoordinateObject(object), x, y);
}

tColour tLogoWindowServices::SystemColour(int32_t index) {
  for (const tPaletteColour& p : kPaletteColours) {
    if (p.index != index) continue;
    QColor c;
    // The palette belongs to the application and is read in the GUI thread. Index 15, for example,
    // gives the active Button colour, while 6 has no row and goes to the pane services below.
    CallInGuiThread([&] { c = QApplication::palette().color(p.group, p.role); });
    return MakeColour(uint32_t(c.red()), uint32_t(c.green()), uint32_t(c.blue()));
  }
  return tPaneWindowServices::SystemColour(index);
}

void tLogoWindowServices::StartClearToolButton(tmultiobject* button) {
  ::StartClearToolButton(button);
}

void tLogoWindowServices::ForceForeground() { ::ForceForeground(MainLogoWindowForm()); }

void tLogoWindowServices::KeyMenuTable(tmultiobject* object, const tKeyMenuTable* table) {
  if (!table) {
    // An object that ends leaves every keyboard.
    ForEachKeyboard([object](tLogoKeyboard& keys) { keys.RemoveKeyMenus(object); });
    return;
  }
  // New key menus go to the main window's keyboard only, while the removal above visits all
  // keyboards, as the object may have entries in any of them.
  if (tLogoKeyboard* keys = MainKeyboard()) keys->SetKeyMenus(object, *table);
}

void tLogoWindowServices::VoiceMenuPost(tcontainerobject* container, int32_t message,
                                        std::vector<std::string> phrases) {
  tSplitwindow* window = MainLogoWindow();
  if (!window) return;
  // The message tells whose menu it is, the window's or a page's. The container must then be
  // exactly the main window or its current page, or the phrases are dropped.
  const bool ofWindow = message == kWindowVoiceMenuMessage;
  // Another page's menu would silence the current page's.
  if (container != (ofWindow ? static_cast<tcontainerobject*>(window) : window->currentPage))
    return;
  uint64_t serial;
  {
    // The block ends the lock before the GUI thread is called. Holding it while waiting could
    // block both threads if the GUI thread wanted the same lock.
    std::lock_guard<std::mutex> guard(Containers().voiceMenuLock);
    serial = container->voiceMenuSerial;
  }
  WithMainForm([&](TLogoWinCtl* form) {
    form->SetVoicePhrases(ofWindow ? kWindowVoiceMenu : kPageVoiceMenu, serial,
                          std::move(phrases));
  });
}

void tLogoWindowServices::SetVoiceMenusPaused(bool paused) {
  // paused is captured by value because the posted call can run after this function has returned.
  // The form is looked up when the call runs, so one that has gone by then is skipped.
  auto tell = [paused] {
    if (TLogoWinCtl* form = MainLogoWindowForm()) form->PauseVoiceMenus(paused);
  };
  if (OnGuiThread()) return tell();
  // An engine that tells from a thread of its own does not wait for the GUI thread.
  PostToGuiThread(tell);
}

tlogoobject* tLogoWindowServices::CreateMainWindow(const std::string& name,
                                                   int64_t parentHandle) {
  return CreatePluginWindow(name, parentHandle);
}

tmultiobject* tLogoWindowServices::MainWindow() {
  if (tSplitwindow* window = MainLogoWindow()) return window;
  return tPaneWindowServices::MainWindow();
}

tmultiobject* tLogoWindowServices::CurrentPage() {
  tSplitwindow* window = MainLogoWindow();
  return window ? window->currentPage : nullptr;
}

void tLogoWindowServices::NotifyPageListChanged() {
  if (tSplitwindow* window = MainLogoWindow()) window->NotifyPageListChanged();
}

void tLogoWindowServices::FitMainWindowToPages() {
  if (tSplitwindow* window = MainLogoWindow()) window->FitWindowToPages();
}

void tLogoWindowServices::RunStartupProcedure(tmultiobject* window) {
  // Only a Logo window has its own way to start; any other object is left to the pane services.
  if (tSplitwindow* w = AsWindow(window)) return w->RunStartupProcedure();
  tPaneWindowServices::RunStartupProcedure(window);
}

void tLogoWindowServices::ShowLoadingBanner(bool loading) {
  const QString text =
      ToUnicode(loading ? FormatUIString("LoadingFile", std::string()) : GetUIString("Erasing"));
  WithMainForm([&](TLogoWinCtl* form) { form->ShowLoadingPanel(text); });
}

void tLogoWindowServices::HideLoadingBanner() {
  if (tSplitwindow* window = MainLogoWindow()) {
    // Fitted before it is measured, so the size stored below is that of the window with its loaded
    // pages.
    window->FitWindowToPages();
    int32_t w = 0, h = 0;
    window->GetNeededWindowSize(w, h, false);
    // Width and height share one 64-bit atomic, so a reader never gets the width of one size with
    // the height of another. 800 by 600 is stored as 800 in the upper half and 600 in the lower.
    // The casts to uint32_t keep a negative height from spilling into the width's half.
    ScreensLayer().preferredSize.store((uint64_t(uint32_t(w)) << 32) | uint32_t(h),
                                       std::memory_order_release);
  }
  WithMainForm([](TLogoWinCtl* form) { form->HideLoadingPanel(); });
}

// Reads the stored size without waiting for the GUI thread; the acquire pairs with the release in
// HideLoadingBanner. Both outputs are written even when the answer is false, which means that one
// of them is not above 0.
bool MainWindowNeededSize(int& width, int& height) {
  const uint64_t size = ScreensLayer().preferredSize.load(std::memory_order_acquire);
  width = int(int32_t(size >> 32));
  height = int(int32_t(size & 0xFFFFFFFFu));
  return width > 0 && height > 0;
}

void tLogoWindowServices::UpdateAutoCaption() { ::UpdateAutoCaption(); }

void tLogoWindowServices::RunEventAndWait(tmultiobject* object, tNameCode event) {
  ::RunEventAndWait(object, event);
}

void tLogoWindowServices::RegisterWindowClasses() { ::RegisterWindowClasses(); }

// --------------------------------------------------------------------------- the keyboard

bool tMainFormKeyboard::KeyAvailable() {
  tLogoKeyboard* keys = MainKeyboard();
  // Without a main window there is no key waiting, and the calls below likewise do nothing or
  // answer an empty KeyStroke.
  return keys && keys->KeyAvailable();
}

void tMainFormKeyboard::PopKey() {
  if (tLogoKeyboard* keys = MainKeyboard()) keys->PopKey();
}

KeyStroke tMainFormKeyboard::CurrentKey() {
  tLogoKeyboard* keys = MainKeyboard();
  return keys ? keys->CurrentKey() : KeyStroke{};
}

void tMainFormKeyboard::ClearKeyBuffer() {
  if (tLogoKeyboard* keys = MainKeyboard()) keys->ClearKeyBuffer();
}

std::shared_ptr<tLogoEvent> tMainFormKeyboard::KeyArrived() {
  // The event comes from the main window's keyboard; without one the base class supplies it.
  if (tLogoKeyboard* keys = MainKeyboard()) return keys->KeyArrived();
  return tKeyboardServices::KeyArrived();
}

// --------------------------------------------------------------------------- installing

tLogoWindowServices& LogoWindowServices() {
  // Made on the first call, and once only even if threads race for it. As just a pointer is
  // static, no destructor runs at exit while another thread may still be calling the services.
  static tLogoWindowServices* services = new tLogoWindowServices;  // never destroyed
  return *services;
}

tMainFormKeyboard& MainFormKeyboard() {
  static tMainFormKeyboard* keyboard = new tMainFormKeyboard;  // never destroyed
  return *keyboard;
}

void InstallLogoWindowServices() {
  InstallWindowServices(&LogoWindowServices());
  gKeyboardServices.Install(&MainFormKeyboard());
  // A function is installed and not the form itself, so each use gets the form of that moment.
  PlatformLayer().mainLogoWindow = []() -> QWidget* { return MainLogoWindowForm(); };
}
