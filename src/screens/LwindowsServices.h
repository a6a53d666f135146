// The window layer with Logo windows: the pages' and panes' answers (tPaneWindowServices) and
// what concerns windows: the main window and its current page, page-list notices, the start-up
// procedure, the loading banner, the caption, key and voice menus, system colours from the
// application's palette; and the key primitives' keyboard, the main window form's.
#pragma once
#include "screens/LogoPaneServices.h"
#include "world/services/KeyboardServices.h"

class tLogoWindowServices : public tPaneWindowServices {
 public:
  void SetPageTellState(tlogoobject* window, const AskList* askList,
                        tLogoTab* contextTable) override;

  // A window converts through its current page (erNoCurPage, 117, without one).
  void LogoToScreen(tlogoobject* object, treal x, treal y, int32_t& sx, int32_t& sy) override;
  void ScreenToLogo(tlogoobject* object, int32_t sx, int32_t sy, treal& x, treal& y) override;
  void MousePos(tlogoobject* object, treal& x, treal& y) override;
  void SetMousePos(tlogoobject* object, treal x, treal y) override;

  tColour SystemColour(int32_t index) override;
  // GUI thread: a short process lets the tool up.
  void StartClearToolButton(tmultiobject* button) override;
  // GUI thread: the main window's form to the front, with the keyboard focus.
  void ForceForeground() override;
  void KeyMenuTable(tmultiobject* object, const tKeyMenuTable* table) override;
  // Only the main window's voice menu and its current page's reach its form.
  void VoiceMenuPost(tcontainerobject* container, int32_t message,
                     std::vector<std::string> phrases) override;
  // The main window's form stops and starts listening.
  void SetVoiceMenusPaused(bool paused) override;

  tlogoobject* CreateMainWindow(const std::string& name, int64_t parentHandle) override;
  tmultiobject* MainWindow() override;
  tmultiobject* CurrentPage() override;
  void NotifyPageListChanged() override;
  void FitMainWindowToPages() override;
  void RunStartupProcedure(tmultiobject* window) override;
  void ShowLoadingBanner(bool loading) override;
  void HideLoadingBanner() override;
  void UpdateAutoCaption() override;
  void RunEventAndWait(tmultiobject* object, tNameCode event) override;

  void RegisterWindowClasses() override;
};

// The key buffer of the main window's form; without a main window no key arrives.
class tMainFormKeyboard : public tKeyboardServices {
 public:
  bool KeyAvailable() override;
  void PopKey() override;
  KeyStroke CurrentKey() override;
  void ClearKeyBuffer() override;
  std::shared_ptr<tLogoEvent> KeyArrived() override;
};

// Any thread: the client size the main window's pages needed after the last load; false before
// one, or while it has no page.
bool MainWindowNeededSize(int& width, int& height);

// The ones the program and logo-run's window mode install, and installing both (with the
// platform's reach to the main window's widget).
tLogoWindowServices& LogoWindowServices();
tMainFormKeyboard& MainFormKeyboard();
void InstallLogoWindowServices();
