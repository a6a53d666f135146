// The Logo vocabulary of windows: the class "Window"'s properties and commands, which act on
// the current object's window, and what every window object answers itself: its pages,
// objects made in it, maketurtle, the page primitives it passes on to its current page, and the
// editor's primitives, which do nothing here or refuse to print.
#include <QColor>
#include <QMenuBar>
#include <QPalette>
#include <array>

#include "controls/LMenu.h"
#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/TurtleServices.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "platform/CodePage.h"
#include "screens/GuiProcess.h"
#include "screens/LogoPane.h"
#include "screens/Lwindows.h"
#include "screens/Screen.h"
#include "screens/ScreenTools.h"
#include "screens/logowin.h"
#include "screens/logowinkeys.h"
#include "world/prims/Colours.h"
#include "world/prims/Environment.h"
#include "world/prims/QueryPrims.h"

namespace {

// The system button-face colour a border without colour of its own shows.
constexpr tColour kButtonFace = 0x8000000F;

tLogoStack& Stack() { return CurrentValueStack(); }

// A getter pushes its value in place of its inputs; a setter takes the top value.
void PushResult(int32_t count, tlogoobject* value) {
  // The inputs go first, so one value stands where count inputs were: a getter with no input grows
  // the stack by one, a setter with one input keeps its height and leaves nullptr in the place of
  // its value.
  tLogoStack& stack = Stack();
  stack.DropN(count);
  stack.Push(value);
}

// Only looks at the value and leaves it on the stack, so the setter can go on using the pointer
// until its closing PushResult drops it.
tlogoobject* SetterInput(int32_t count) {
  if (count < 1) RaiseCode(erNotEnoughInputs);
  return Stack().Top();
}

// The window of the current object ("@window"); erInitWindow (85) without one.
tSplitwindow* CurrentWindow() {
  tLogoWindowParams* params = GetWhoParamsOf<tLogoWindowParams>(WindowVarCode(), erInitWindow);
  // The params can exist without a window. Both cases raise the same error, so callers use the
  // result without a null test.
  if (!params->Window()) RaiseCode(erInitWindow);
  return params->Window();
}

// Runs f(form) in the GUI thread while the form of the current object's window lives.
template <class F>
void InForm(F&& f) {
  // Looked up before the thread change: the current object is that of the calling process, and
  // erInitWindow has to be raised there. The form is asked for only inside the GUI thread. When
  // there is none, f does not run, so callers give their results a starting value first.
  tLogoWindowParams* params = CurrentWindow()->params;
  CallInGuiThread([&] {
    if (TLogoWinCtl* form = params ? params->Form() : nullptr) f(form);
  });
}

// Goes back through tlogoobject* because that is the type the registration turned into the
// routine's data; a direct cast from void* to the window could give a wrong address if tlogoobject
// is not its first base.
tSplitwindow* AsWindow(void* data) {
  return static_cast<tSplitwindow*>(static_cast<tlogoobject*>(data));
}

// --- the class's properties ---

void GetCaption(void*, int32_t count) {
  std::string text;
  // Converted inside the GUI thread, so the calling process receives a plain string. Without a
  // form the text stays empty and the answer is the empty word.
  InForm([&](TLogoWinCtl* form) { text = FromUnicode(form->windowTitle()); });
  PushResult(count, tLogoString::Create(text));
}

void SetCaption(void*, int32_t count) {
  tlogoobject* value = SetterInput(count);
  tSplitwindow* window = CurrentWindow();
  // The empty list makes the caption show the project's file name from now on; such a caption
  // is not written into the project (loaded, it would stay the file name it was).
  const bool automatic = value && value->IsList() && value->IsEmpty();
  // The flag follows each change in both directions: the empty list sets it, and a later caption
  // of the user's own clears it, so that caption is saved again.
  if (tTabDesc* entry = window->ownVarTable->Lookup(PropertyRows()[kRowCaptionWindow].mainCode))
    entry->flags = uint8_t(automatic ? entry->flags | kDoNotSaveNow : entry->flags & ~kDoNotSaveNow);
  if (automatic) {
    window->autoCaption = true;
    // Another window only remembers the automatic state here; the refresh is for the main window.
    if (window == MainLogoWindow()) UpdateAutoCaption();
  } else {
    if (!value) RaiseCode(erExpectWord);
    window->autoCaption = false;
    // The text is taken from the Logo value on the calling process, so the GUI thread works on a
    // QString and touches no Logo object.
    const QString text = ToUnicode(value->DisplayText(false));
    InForm([&](TLogoWinCtl* form) { form->setWindowTitle(text); });
  }
  PushResult(count, nullptr);
}

void GetMainVoiceMenu(void*, int32_t count) {
  tSplitwindow* window = CurrentWindow();
  // A window without a menu answers a fresh empty list, not nullptr, which as an answer would mean
  // no value.
  PushResult(count, window->voiceMenuValue ? window->voiceMenuValue : new tLogoList());
}

void SetMainVoiceMenu(void*, int32_t count) {
  tlogoobject* value = SetterInput(count);
  if (!value || !value->IsList()) RaiseValue(erExpectList, value);
  CurrentWindow()->SetVoiceMenu(value);
  PushResult(count, nullptr);
}

void GetBorderColour(void*, int32_t count) {
  bool own = false;
  tColour colour = 0;
  InForm([&](TLogoWinCtl* form) {
    // SetBorderColour keeps this mark on the panel. A panel that never got it reads as false, and
    // the answer is then the empty list, the same input that takes the own colour away, so an
    // answered value can be set again.
    own = form->Panel()->property("ownColour").toBool();
    const QColor c = form->Panel()->palette().color(QPalette::Window);
    colour = MakeColour(uint32_t(c.red()), uint32_t(c.green()), uint32_t(c.blue()));
  });
  PushResult(count, own ? ColourToLogo(colour) : new tLogoList());
}

void SetBorderColour(void*, int32_t count) {
  tlogoobject* value = SetterInput(count);
  const bool none = value && value->IsList() && value->IsEmpty();
  if (!value) RaiseCode(erExpectNumber);
  // The mask keeps the three colour bytes, with red lowest: 0x00FF8040 becomes red 64, green 128
  // and blue 255 below. The empty list takes the button face through the same path.
  const tColour colour = ResolveSystemColour(none ? kButtonFace : value->AsColour()) & 0xFFFFFF;
  InForm([&](TLogoWinCtl* form) {
    QPalette palette = form->Panel()->palette();
    palette.setColor(QPalette::Window,
                     QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    form->Panel()->setPalette(palette);
    // The palette alone cannot tell a chosen colour from the button face, so the choice is
    // recorded beside it for GetBorderColour.
    form->Panel()->setProperty("ownColour", !none);
  });
  PushResult(count, nullptr);
}

// Properties kept for the editor: a fixed answer, any value accepted.
void GetEmptyWord(void*, int32_t count) { PushResult(count, tLogoString::Create(std::string())); }
void GetZero(void*, int32_t count) { PushResult(count, NewLogoInt(0)); }
void GetFalse(void*, int32_t count) { PushResult(count, NewLogoBool(false)); }
void GetGraphicScreen(void*, int32_t count) {
  PushResult(count, tLogoString::Create(GetDictWord("param", "graphicscreen")));
}
// The input is still required: without one SetterInput raises erNotEnoughInputs, and with one it
// is dropped like that of a working setter.
void IgnoreValue(void*, int32_t count) {
  SetterInput(count);
  PushResult(count, nullptr);
}

// Each row ties a property to its getter and setter. The fixed answers are paired with
// IgnoreValue, so setting such a property succeeds but does not change what it answers next.
const tmultiobject::tRoutineProperty kClassProperties[] = {
    {kRowCaptionWindow, &GetCaption, &SetCaption},
    {kRowMainVoiceMenu, &GetMainVoiceMenu, &SetMainVoiceMenu},
    {kRowPrompt, &GetEmptyWord, &IgnoreValue},
    {kRowReadlistPrompt, &GetEmptyWord, &IgnoreValue},
    {kRowWindowState, &GetZero, &IgnoreValue},
    {kRowBorderColour, &GetBorderColour, &SetBorderColour},
    {kRowAcceptCommands, &GetFalse, &IgnoreValue},
    {kRowScreenState, &GetGraphicScreen, &IgnoreValue},
    {kRowMainbarShown, &GetFalse, &IgnoreValue},
    {kRowPaintbarShown, &GetFalse, &IgnoreValue},
};

// --- the class's commands ---

tlogoobject* SetMenu(void*, tlogoobject* list) {
  // Held for the whole call, since evaluating the items runs while the list is still being read.
  tRefHolder hold(list);
  if (!list || !list->IsList()) RaiseValue(erExpectList, list);
  tSplitwindow* window = CurrentWindow();
  // The empty list takes the menu away: no model and no owner object.
  if (list->IsEmpty()) {
    window->SetMenu(nullptr, nullptr);
    return nullptr;
  }
  // Read and evaluated here, on the calling process; the form builds from a plain copy.
  auto model = std::make_unique<tMenuModel>(ReadMenuItems(list));
  // Reached only when the whole list has been read, so an error in an item leaves the present menu
  // as it was. release() hands the model to the window, and the current object goes along as the
  // second argument.
  window->SetMenu(model.release(), AsMultiObject(CurrentThreadState().currentObject));
  return nullptr;
}

// The digit in these names is the number of inputs the word takes. nullptr is the answer of a
// command that gives no value.
tlogoobject* Nothing0(void*) { return nullptr; }
tlogoobject* Nothing1(void*, tlogoobject*) { return nullptr; }
tlogoobject* Nothing2(void*, tlogoobject*, tlogoobject*) { return nullptr; }
tlogoobject* Zero0(void*) { return NewLogoInt(0); }
// Needs no return statement, because RaiseNoPrint does not come back.
tlogoobject* RefusePrint1(void*, tlogoobject*) { RaiseNoPrint(); }

tlogoobject* UndoDrawing(void*) {
  RunUndoDrawing();
  return nullptr;
}

tlogoobject* ClearText(void*) {
  // The text cleared is that of the calling process's own commander; outside a process nothing
  // happens.
  if (tLogoprocess* p = CurrentProcess()) p->commander->ClearText();
  return nullptr;
}

// These routines ignore their data argument. They find their window through the current object, so
// one registration in the class serves its windows.
const tPrimEntry kClassCommands[] = {
    {0, "setmenu", Fixed<&SetMenu>},
    {0, "maximize", Fixed<&Nothing0>},
    {0, "minimize", Fixed<&Nothing0>},
    {0, "restore", Fixed<&Nothing0>},
    {0, "fullscreen", Fixed<&Nothing0>},
    {0, "setlogosize", Fixed<&Nothing1>},
    {0, ".setmenucheck", Fixed<&Nothing2>},
    {0, "printtext", Fixed<&RefusePrint1>},
    {0, "getts", Fixed<&Zero0>},
    {0, "setts", Fixed<&Nothing1>},
    {0, "cleartext", Fixed<&ClearText>},
    {0, "undodrawing", Fixed<&UndoDrawing>},
};

// --- every window's own properties ---

void GetActivePage(void* data, int32_t count) {
  // Unlike the class's routines, those from here on get their window as data and do not depend on
  // the current object.
  tSplitwindow* window = AsWindow(data);
  PushResult(count, tLogoString::Create(window->currentPage ? window->currentPage->name
                                                            : std::string()));
}

void SetActivePage(void* data, int32_t count) {
  tlogoobject* value = SetterInput(count);
  // Tested before the value is used below. The empty word is accepted without a switch, and any
  // other value goes by its name code to SwitchToPage, the same way as in ShowPage.
  if (!value) RaiseCode(erExpectWord);
  // The empty word is what a window without pages answers: its saved state loads again.
  if (!(value->IsWord() && value->AsText().empty())) AsWindow(data)->SwitchToPage(value->NameCode());
  PushResult(count, nullptr);
}

// The flag is a template argument, so a further atomic<bool> of tLogoKeyboard needs only another
// registration. Being atomic, it is read here without going to the GUI thread; a window without
// params answers false.
template <std::atomic<bool> tLogoKeyboard::*Flag>
void GetKeyboardFlag(void* data, int32_t count) {
  tLogoWindowParams* params = AsWindow(data)->params;
  PushResult(count, NewLogoBool(params && ((*params->Keyboard()).*Flag).load()));
}

template <std::atomic<bool> tLogoKeyboard::*Flag>
void SetKeyboardFlag(void* data, int32_t count) {
  tlogoobject* value = SetterInput(count);
  if (!value) RaiseCode(erNotBool);
  const bool on = value->AsBool();
  // Without params the value is still checked and dropped, but nothing is stored.
  if (tLogoWindowParams* params = AsWindow(data)->params) ((*params->Keyboard()).*Flag) = on;
  PushResult(count, nullptr);
}

void GetAcceptVoiceMenu(void* data, int32_t count) {
  // The answer when there is no form. This flag lives on the form, not on the keyboard, which is
  // why it is reached through the GUI thread.
  bool on = true;
  tLogoWindowParams* params = AsWindow(data)->params;
  CallInGuiThread([&] {
    if (TLogoWinCtl* form = params ? params->Form() : nullptr) on = form->acceptVoiceMenu.load();
  });
  PushResult(count, NewLogoBool(on));
}

void SetAcceptVoiceMenu(void* data, int32_t count) {
  tlogoobject* value = SetterInput(count);
  if (!value) RaiseCode(erNotBool);
  const bool on = value->AsBool();
  tLogoWindowParams* params = AsWindow(data)->params;
  CallInGuiThread([&] {
    if (TLogoWinCtl* form = params ? params->Form() : nullptr) form->acceptVoiceMenu = on;
  });
  PushResult(count, nullptr);
}

// --- every window's own primitives ---

tlogoobject* NewPageRoutine(void* data, tLogoStack& stack, int32_t count, bool savedForm) {
  if (count > 1) RaiseCode(erTooManyInputs);
  // Taken into a holder before DropN, which ends the stack's hold on the name. With no input the
  // name stays null and NewPage is called without one.
  tRefHolder name(count == 1 ? stack.Top() : nullptr);
  stack.DropN(count);
  if (name.get() && !name.get()->IsWord()) RaiseValue(erExpectWord, name.get());
  AsWindow(data)->NewPage(name.get(), savedForm);
  return nullptr;
}
tlogoobject* NewPage(void* data, tLogoStack& stack, int32_t count) {
  return NewPageRoutine(data, stack, count, false);
}
tlogoobject* DotNewPage(void* data, tLogoStack& stack, int32_t count) {
  return NewPageRoutine(data, stack, count, true);
}

tlogoobject* ErasePage(void* data, tlogoobject* name) {
  tSplitwindow* window = AsWindow(data);
  if (!name) RaiseCode(erExpectWord);
  const tNameCode code = name->NameCode();
  // The qualified call runs tcontainerobject's own lookup even if the window class overrides it.
  tLogoVarDesc* entry = window->tcontainerobject::LookupChildEntry(code);
  // An entry whose value is not an object counts as missing, and raises the same erNoObject as an
  // unknown name.
  tmultiobject* object = entry ? AsMultiObject(entry->value) : nullptr;
  if (!object) throw eLogoException::CreateValueWord(erNoObject, code);
  // The only page stays, before anything of it ends.
  if (object == window->currentPage && window->pageCount <= 1) RaiseCode(erEraseOnlyPage);
  window->EraseChild(code, true);
  return nullptr;
}

tlogoobject* ShowPage(void* data, tlogoobject* name) {
  if (!name) RaiseCode(erExpectWord);
  AsWindow(data)->SwitchToPage(name->NameCode());
  return nullptr;
}

tlogoobject* NamePage(void* data, tlogoobject* name) {
  tSplitwindow* window = AsWindow(data);
  if (!window->currentPage) RaiseCode(erNoCurPage);
  if (!name) RaiseCode(erExpectWord);
  // Keeps the page alive until Rename has returned, whatever happens to the window's own pointer
  // meanwhile.
  tRefHolder hold(window->currentPage);
  window->currentPage->Rename(name->DisplayText(false));
  return nullptr;
}

tlogoobject* PageList(void* data) {
  const std::vector<std::string> names = AsWindow(data)->PageNames();
  tLogoList* list = nullptr;
  // Built from the back, as each new cell goes in front: for a, b, c the list grows as [c], [b c],
  // [a b c]. The test i-- > 0 also ends properly for no names, where an unsigned i >= 0 would
  // never be false.
  for (size_t i = names.size(); i-- > 0;)
    list = tLogoList::CreateCell(tLogoString::Create(names[i]), list);
  // No names leave list null; an empty list is answered instead, so the caller still gets a value.
  return list ? list : new tLogoList();
}

tlogoobject* MakeTurtleRoutine(void* data, tLogoStack& stack, int32_t count) {
  if (count < 1) RaiseCode(erNotEnoughInputs);
  if (count > 2) RaiseCode(erTooManyInputs);
  // The last input is on top: with two inputs the options are Top() and the name lies one below,
  // with one input the name itself is Top(). Both are held before DropN lets them go.
  tRefHolder options(count == 2 ? stack.Top() : nullptr);
  tRefHolder name(count == 2 ? stack.Peek(1) : stack.Top());
  stack.DropN(count);
  MakeTurtle(AsWindow(data), name.get(), options.get(), count);
  return nullptr;
}

tlogoobject* RefusePrintGraphics(void*, tlogoobject*) { RaiseNoPrint(); }

// Words with an optional input use Varying, and their routines check the count themselves: newpage
// takes 0 or 1, maketurtle 1 or 2.
const tPrimEntry kWindowPrims[] = {
    {0, "newpage", Varying<&NewPage, 0>},
    {0, ".newpage", Varying<&DotNewPage, 0>},
    {0, "erasepage", Fixed<&ErasePage>},
    {0, "showpage", Fixed<&ShowPage>},
    {0, "namepage", Fixed<&NamePage>},
    {0, "pagelist", Fixed<&PageList>},
    {0, "maketurtle", Varying<&MakeTurtleRoutine, 2>},
    {0, "showspeedbar", Fixed<&Nothing0>},
    {0, "hidespeedbar", Fixed<&Nothing0>},
    {0, "printgraphics", Fixed<&RefusePrintGraphics>},
    {0, "splitscreen", Fixed<&Nothing0>},
    {0, "graphicscreen", Fixed<&Nothing0>},
    {0, "textscreen", Fixed<&Nothing0>},
};

// --- primitives passed on to the current page ---

struct tPassOn {
  // The window's key and the page's key may differ, as ".windowspos" is answered by the page's
  // "toscreen"; each key must be the one its own table is registered with.
  const char* windowKey;
  const char* pageKey;
  // PassOnRows knows 0 and 1 and treats any other number as 2, so a primitive with three inputs
  // needs a new branch there.
  int inputs;
};
// A row's position is the template argument of its PassOn. Rows may be moved or added freely,
// since the count and the primitives are both derived from this array.
constexpr tPassOn kPassOn[] = {
    {"clearscreen", "clearscreen", 0},     {"cleanbgpicture", "cleanbgpicture", 0},
    {"set*bgcolour", "set*bgcolour", 1},   {"*bgcolour", "bgcolour", 0},
    {"putpicture", "putpicture", 2},       {"takepicture", "takepicture", 1},
    {".setmousepos", "setmousepos", 1},    {"overlappedpos", "overlappedpos", 1},
    {".windowspos", "toscreen", 1},        {"set*origin", "set*origin", 1},
    {"*origin", "origin", 0},              {"upperleft", "upperleft", 0},
    {"allturtles", "allturtles", 0},       {"allof_page", "allof_page", 1},
    {"reorder", "reorder", 1},             {"savebgpicture", "savebgpicture", 1},
    {"loadbgpicture", "loadbgpicture", 1}, {"mousestate", "mousestate", 0},
    {"set*voicemenu", "set*voicemenu", 1}, {"*voicemenu", "voicemenu", 0},
};
constexpr size_t kPassOnCount = std::size(kPassOn);

// The page's primitive runs with the page as current object on the same inputs; what it
// answers (a value, or nothing for a command) is the window's answer.
template <size_t I>
void PassOn(void* data, int32_t count) {
  tSplitwindow* window = AsWindow(data);
  tlogopage* page = window->currentPage;
  if (!page) RaiseCode(erNoCurPage);
  // One key can have several codes. They are tried in order, and the first that leads to a
  // primitive other than the window's own is used.
  const std::vector<tNameCode> codes = GetRegistrationCodes(kPassOn[I].pageKey);
  tProcDesc* d = nullptr;
  int32_t level = 0;
  for (tNameCode code : codes) {
    d = page->FindProc(code, level);
    // Found up the page's places, in the window itself, it would pass on to itself.
    if (d && window->table && window->table->Lookup(code) == d) d = nullptr;
    if (d) break;
  }
  // The error names the first code, or the page's key itself when it has no codes.
  if (!d)
    throw eLogoException::CreateValueWord(erDoNotKnowHowTo,
                                          codes.empty() ? InternName(kPassOn[I].pageKey) : codes[0]);
  // The primitive may change the window's current page, so the page is held until the call is
  // over.
  tRefHolder hold(page);
  // The level belongs to the primitive just found, so it is set directly before the call. The
  // inputs have not been touched: they are still on the stack for the page's primitive, whose
  // answer takes their place.
  CurrentThreadState().callLevel = level;
  CallOnObject(d, page, count);
}

template <size_t... I>
constexpr std::array<tPrimEntry, sizeof...(I)> PassOnRows(std::index_sequence<I...>) {
  // The pack makes one function per row, which is how a primitive knows its key without any data
  // beyond the window. Row 4, putpicture with 2 inputs, becomes Bound<&PassOn<4>, 2>.
  return {tPrimEntry{0, kPassOn[I].windowKey,
                     kPassOn[I].inputs == 0   ? Bound<&PassOn<I>, 0>
                     : kPassOn[I].inputs == 1 ? Bound<&PassOn<I>, 1>
                                              : Bound<&PassOn<I>, 2>}...};
}
constexpr auto kPassOnPrims = PassOnRows(std::make_index_sequence<kPassOnCount>());

// --- menu commands ---

// "@MenuCommand": a click's item, found by its menu's serial and number under the lock.
class tMenuCommandProcess : public tGuiLaunchedProcess {
 public:
  tMenuCommandProcess(uint64_t serial, int32_t number)
      : tGuiLaunchedProcess(ipMenu, tDoneCallback{}), serial_(serial), number_(number) {}
  // The process object is given to Launch and not touched here again.
  static void Start(uint64_t serial, int32_t number) {
    Launch(new tMenuCommandProcess(serial, number));
  }

 protected:
  // Runs when the process starts, which may be after the menu was replaced. It therefore asks with
  // the serial and number and keeps no pointer to the item; MenuCommand also fills in the object
  // to run for.
  tlogoobject* Resolve(tlogoobject*& object, std::string& processName) override {
    processName = "@MenuCommand";
    return tSplitwindow::MenuCommand(serial_, number_, object);
  }

 private:
  uint64_t serial_;
  int32_t number_;
};

// --- maketurtle ---

struct tTurtleOptions {
  // x, y and heading in that order. Numbers that are not given stay 0.
  treal xyh[3] = {0, 0, 0};
  std::string pen;
  // hasShown says that showturtle or hideturtle was given, shown which of them came last.
  bool hasShown = false, shown = false;
  tlogoobject* shape = nullptr;  // borrowed from the option list
  // At most one of shape and shapeWord is set: each shape option clears the other, so the last one
  // in the list counts.
  std::string shapeWord;
  bool frameMode = false;
};

bool IsNumberWord(tlogoobject* v) { return v->IsNumber(); }

// The option list in order: up to three numbers (x, y, heading) until the first other item,
// an image or a word per option after them; erBadValue (9) for any other word.
tTurtleOptions ReadTurtleOptions(tlogoobject* options) {
  tTurtleOptions o;
  int32_t numbers = 0;
  bool numbersEnded = false;
  // An empty list is a cell without a first item, so the second test ends the loop at once and the
  // defaults remain.
  for (tLogoList* c = tLogoList::Cast(options); c && c->first; c = c->rest) {
    tlogoobject* item = c->first;
    if (item->IsImage()) {
      o.shape = item;
      o.shapeWord.clear();
      numbersEnded = true;
      continue;
    }
    if (!item->IsWord()) RaiseValue(erExpectWord, item);
    const std::string text = item->AsText();
    // Refused here so that text[0] further down is a real character.
    if (text.empty()) RaiseValue(erEmptyWord, item);
    // [10 20 90] gives x 10, y 20 and heading 90. In [10 showturtle 20] the 20 comes too late to
    // be y, and a fourth number is too many; both go on to the word tests and raise erBadValue if
    // none of them matches.
    if (!numbersEnded && numbers < 3 && IsNumberWord(item)) {
      o.xyh[numbers++] = item->AsReal();
      continue;
    }
    numbersEnded = true;
    if (IsPenModeWord(text)) {
      o.pen = text;
    } else if (IsDictSynonym("showturtle", text)) {
      o.hasShown = o.shown = true;
    } else if (IsDictSynonym("hideturtle", text)) {
      o.hasShown = true;
      o.shown = false;
    } else if (IsDictSynonym("tell", text)) {
      // accepted, no effect
    } else if (IsPropertySetterName(kRowFrameMode, text)) {
      o.frameMode = true;
    } else if (text[0] == ':') {
      // The colon stays in the word, while a leading quote is cut off below: :bird is kept as
      // :bird, but "bird becomes bird.
      o.shape = nullptr;
      o.shapeWord = text;
    } else if (text[0] == '"') {
      o.shape = nullptr;
      o.shapeWord = text.substr(1);
    } else {
      RaiseValue(erBadValue, item);
    }
  }
  return o;
}

// Pushes a name of a property row and its value.
void PushPair(tLogoStack& stack, uint8_t row, tlogoobject* value) {
  // Name first, then value: MakeTurtle turns the stack into a flat list of such pairs, so an odd
  // push would shift every pair after it.
  stack.Push(tLogoString::Create(GetPropertyRowName(row)));
  stack.Push(value);
}

tlogoobject* RealWord(treal r) { return tLogoString::Create(RealToText(r)); }

}  // namespace

// ============================================================================================

void RegisterWindowClassCommands(tmultiobject* cls) {
  tlogoobject* const object = cls;
  cls->AddRoutineProperties(kClassProperties);
  RegisterPrimTable(cls->table, kClassCommands, object);
  RegisterWindowCoordinatePrimitives(cls->table, object);
}

void RegisterWindowObjectCommands(tSplitwindow* window) {
  // The routines below receive this window as their data, so each window object needs a
  // registration of its own.
  tlogoobject* const object = window;
  window->AddObjectRoutineProperty({kRowActivePage}, 0, kRowActivePage,
                                   MakeRoutine(&GetActivePage, object),
                                   MakeRoutine(&SetActivePage, object), false);
  window->AddObjectRoutineProperty(
      {kRowAcceptKeyMenu}, 0, kRowAcceptKeyMenu,
      MakeRoutine(&GetKeyboardFlag<&tLogoKeyboard::acceptKeyMenu>, object),
      MakeRoutine(&SetKeyboardFlag<&tLogoKeyboard::acceptKeyMenu>, object), false);
  window->AddObjectRoutineProperty({kRowAcceptVoiceMenu}, 0, kRowAcceptVoiceMenu,
                                   MakeRoutine(&GetAcceptVoiceMenu, object),
                                   MakeRoutine(&SetAcceptVoiceMenu, object), false);
  RegisterPrimTable(window->table, kWindowPrims, object);
  // These rows land in window->table, the table PassOn compares against so as not to find its own
  // row again.
  RegisterPrimTable(window->table, kPassOnPrims, object);
}

// The window is not used: the serial identifies the menu, and the new process holds no window
// pointer that could end before it runs.
void StartMenuCommand(tSplitwindow*, uint64_t menuSerial, int32_t number) {
  tMenuCommandProcess::Start(menuSerial, number);
}

void MakeTurtle(tSplitwindow* window, tlogoobject* name, tlogoobject* options, int32_t count) {
  if (count < 1) RaiseCode(erNotEnoughInputs);
  if (count > 2) RaiseCode(erTooManyInputs);
  if (!name || !name->IsWord()) RaiseValue(erExpectWord, name);
  if (options && !options->IsList()) RaiseValue(erExpectList, options);
  // The name is looked up from the current object, or from the window when there is none.
  tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
  if (!current) current = window;
  tmultiobject* existing = current->LookupObject(name->NameCode());
  tmultiobject* turtleClass = AsMultiObject(TurtleServices().TurtleClass());
  // A name already used by anything but a turtle is refused. Without a turtle class no existing
  // object can pass.
  if (existing && !(turtleClass && existing->DescendsFrom(turtleClass)))
    RaiseValue(erTurtleName, name);
  tRefHolder holdExisting(existing);
  // An existing turtle without options keeps its state and only comes to the front below.
  if (!existing || options) {
    const tTurtleOptions o = ReadTurtleOptions(options);
    tLogoStack& stack = CurrentValueStack();
    // Everything pushed above this height becomes the state list.
    const int32_t height = stack.count;
    try {
      if (!existing) PushPair(stack, kRowName, name);
      stack.Push(tLogoString::Create(GetPropertyRowName(kRowPos)));
      stack.Push(RealWord(o.xyh[0]));
      stack.Push(RealWord(o.xyh[1]));
      // Folds the two numbers into one value: after pos 10 20 the stack reads pos [10 20], again a
      // name and its value.
      stack.Push(tLogoList::CreateFromStack(stack, 2));
      // Position and heading are pushed for an existing turtle too, so options without numbers put
      // it at 0 0 with heading 0.
      PushPair(stack, kRowHeading, RealWord(o.xyh[2]));
      if (!o.pen.empty()) {
        PushPair(stack, kRowPen, tLogoString::Create(o.pen));
      } else if (existing) {
        // The turtle's pen mode as its property answers it (the property keeps no value).
        int32_t level = 0;
        // The getter pushes its answer right after the name and so completes the pair. The mode
        // has to be recorded now, because the pen is lifted before this state is applied.
        if (tProcDesc* get = existing->LookupProc(PropertyRows()[kRowPen].mainCode, level)) {
          stack.Push(tLogoString::Create(GetPropertyRowName(kRowPen)));
          CallOnObject(get, existing, 0);
        }
      }
      // Only a new turtle gets this pair, and it starts hidden unless showturtle was the last such
      // word.
      if (!existing) PushPair(stack, kRowShown, NewLogoBool(o.hasShown && o.shown));
      if (o.shape)
        PushPair(stack, kRowShape, o.shape);
      else if (!o.shapeWord.empty())
        PushPair(stack, kRowShape, tLogoString::Create(o.shapeWord));
      if (o.frameMode) PushPair(stack, kRowFrameMode, NewLogoBool(true));
    } catch (...) {
      // Takes away the pairs pushed so far, so an error leaves the caller's stack at the height it
      // had.
      stack.DropTo(height);
      throw;
    }
    // The number of items is the growth of the stack: a new turtle t without options gives name t
    // pos [0 0] heading 0 shown false, which is 8.
    tRefHolder params(tLogoList::CreateFromStack(stack, stack.count - height));
    if (!existing) {
      tRefHolder cls(tLogoString::Create(GetDictWord("class", "turtle")));
      existing = window->NewObject(cls.get(), params.get());
    } else {
      // The turtle moves with its pen up, as the saved context it is asked in.
      tRefHolder up(tLogoList::CreateCell(
          tLogoString::Create(GetPropertyRowName(kRowPen)),
          tLogoList::CreateCell(PenModeToWord(0), nullptr)));
      // ApplyState works on the current object, so the turtle is made current for both calls.
      WithPushedWho(existing, [&] {
        // The order matters: with the pen up first, the pos in params draws no line. The pen pair
        // comes after pos in params and then sets the given or former mode.
        ApplyState(up.get());
        ApplyState(params.get());
      });
    }
  }
  // The turtle comes to the front of its page.
  if (!existing) return;
  // Climbs from the turtle through its places to the page it is on. If there is none, page ends as
  // null and no screen is reordered.
  tmultiobject* page = existing;
  while (page && !page->IsPage()) page = page->place;
  tScreenUse use(page ? ScreenParamsOf(page) : nullptr);
  if (tgrScreen* screen = use.screen()) {
    // For a turtle t1 the order list is [[] t1].
    tRefHolder order(tLogoList::CreateCell(
        new tLogoList(), tLogoList::CreateCell(tLogoString::Create(existing->name), nullptr)));
    screen->ReorderSprites(order.get());
  }
}
