// Pages and panes: the Logo objects that own a drawing screen, their class objects ("Page" and
// "Pane") and their registration, and what a window and the processes ask of a page (its tell
// state, showing and hiding its screen, its voice commands, its ask list in saved form).
//
// The visible-object pattern: the class object holds the property commands, the page or pane
// holds its creation values and its params (tLogoScreenParams) in the variable "@screen", and
// the params own the screen. Everything here runs on the thread that holds the interpreter lock;
// screens are made and shown through the GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/processes/ThreadState.h"
#include "world/objects/Container.h"

class QWidget;
class tgrScreen;
class tLogoScreenParams;

// Sides of pages and panes outside 1..8192 raise erMinMax (26) before a screen is made.
constexpr int32_t kMaxScreenSide = 8192;

// The code of "@screen", the variable of a page's or pane's params.
tNameCode ScreenVarCode();
// The params an object holds in "@screen", nil when none.
tLogoScreenParams* ScreenParamsOf(tlogoobject* object);

// The creation values of a page's or pane's screen, and the params made from them.
struct tScreenCreation {
  tLogoScreenParams* params = nullptr;  // held by "@screen"
  int32_t left = 0, top = 0, width = 0, height = 0;
  QWidget* parentControl = nullptr;
  bool visible = false;
};

class tlogopage : public tcontainerobject {
 public:
  tScreenCreation creation;  // 796 x 499 unless given; never visible at creation
  // The tell state: what a process takes over when the page is switched to.
  AskList* askList = nullptr;     // owned
  tLogoTab* procTable = nullptr;  // borrowed (the members' group calls)
  tNameCode nameCode = 0;
  bool renameSuppressed = false;  // set while the window renames the page itself
  tgrScreen* lastScreen = nullptr;  // the screen last shown or hidden

  void InitTable() override;
  void ReadCreationParams() override;
  bool IsPage() const override { return true; }
  void Rename(const std::string& newName) override;
  // Marks it created, then the place enters the page and switches to it.
  void CreationFinished() override;
  void FreeParams() override;
  void Teardown(tErrorKeeper& errors) override;
  const char* ClassName() const override { return "tlogopage"; }
};

class tlogopane : public tcontainingcontrol {
 public:
  tScreenCreation creation;  // 100 x 100 unless given

  void InitTable() override;
  void ReadCreationParams() override;
  bool IsPane() const override { return true; }
  // The objects drawn on or placed in the screen end first, then the params and the screen.
  void FreeParams() override;
  const char* ClassName() const override { return "tlogopane"; }
};

class tPagePrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tPagePrototype"; }
};

class tPanePrototype : public tLogoControlPrototype {
 public:
  void InitTable() override;
  const char* ClassName() const override { return "tPanePrototype"; }
};

// Creates the Pane and then the Page class object under the dictionary's class names and
// names them in the main world object. Once, at start-up.
void RegisterPaneClasses();

// --- what the window and the processes ask of a page ---

// The page keeps its own copy of the ask list (nil allowed) and the table.
void SetPageTellState(tlogopage* page, const AskList* askList, tLogoTab* table);
// A page switch: the page's shapes animate from now on. Before the page's creation has
// finished only the params' visible flag is set.
void ShowPageScreen(tlogopage* page);
void HidePageScreen(tlogopage* page);
// A recognised phrase n (1-based; 0 for none) of the page's voice menu.
void RunPageVoiceCommand(tlogopage* page, const std::string& phrase, int32_t n);
// The ask list in saved form: "#n" per numbered member; one member a word, else a list; the
// empty list without an ask list. Unowned.
tlogoobject* PushPageWho(tlogopage* page);
// pageWho: members registered in the page by name, others by qualified name; one a word,
// several a list, none the empty list. Unowned.
tlogoobject* PageWhoValue(tlogopage* page);
// Every living page forgets an object that ends, in its ask list.
void PagesForget(tlogoobject* object);

// The property commands and procedures the two classes share (LogoPaneCommands.cpp), and the
// page's own (voiceMenu, printme).
void RegisterPaneCommands(tmultiobject* cls);
void RegisterPageCommands(tmultiobject* cls);
// The interactive tools and saveforundo (ScreenToolCommands.cpp), for both classes.
void RegisterPaneToolCommands(tmultiobject* cls);
// The params in the current object's "@screen"; the error when it has none.
tLogoScreenParams* CurrentScreenParams(errorConst error);
