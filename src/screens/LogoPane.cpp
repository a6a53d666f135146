// Pages and panes: their objects, class objects and registration, and the page services.
#include "screens/LogoPane.h"

#include <QWidget>
#include <algorithm>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/services/TurtleServices.h"
#include "core/support/GuiCall.h"
#include "core/tables/InitLists.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "screens/Screen.h"
#include "screens/ScreensLayer.h"
#include "world/prims/AddressPrims.h"
#include "world/services/WindowServices.h"

namespace {

// The page's voice menu goes to the window form with this message.
constexpr int32_t kPageVoiceMenuMessage = 1027;

// The params a container's child-destination variable names, when they are a screen's.
tLogoScreenParams* PlaceScreenParams(tmultiobject* place) {
  return dynamic_cast<tLogoScreenParams*>(ChildDestinationParams(place));
}

QWidget* ParentControlOf(tmultiobject* object) {
  return object->place ? static_cast<QWidget*>(object->place->ChildDestinationControl()) : nullptr;
}

void CleanScreen(tLogoScreenParams* params) {
  tScreenUse use(params);
  if (tgrScreen* screen = use.screen()) screen->Clean();
}

// The parent, place and size of a new page's or pane's screen from its creation values, then
// the params with the screen, held by the object's "@screen" variable, and the screen cleaned.
void MakeScreen(tControlObject* owner, tScreenCreation& c, int32_t width, int32_t height,
                bool visible, bool centred, bool movable) {
  c.parentControl = ParentControlOf(owner);
  // aPos as pixels, pos as the place's Logo coordinates, else the place's Logo origin.
  owner->InitialPosition(c.left, c.top);
  c.width = width;
  c.height = height;
  owner->InitialSize(c.width, c.height, 1, kMaxScreenSide);
  c.visible = visible;
  auto* params = new tLogoScreenParams(c.parentControl, visible, centred, movable, owner,
                                       c.height, c.width, c.top, c.left);
  tRefHolder hold(params);
  owner->ownVarTable->Make(ScreenVarCode(), params, 0);
  c.params = params;
  CleanScreen(params);
}

// The owner ends: no end is asked for any more, and the creation forgets the params.
void ForgetScreen(tScreenCreation& c) {
  if (c.params) c.params->OwnerEnds();
  c.params = nullptr;
}

void SetReady(tLogoScreenParams* params) {
  tScreenUse use(params);
  if (tgrScreen* screen = use.screen()) screen->SetReady(true);
}

// Focuses the first control of the form that holds the widget (GUI thread).
void FocusFirstControl(QWidget* widget) {
  QWidget* form = widget ? widget->window() : nullptr;
  if (!form) return;
  for (QWidget* child : form->findChildren<QWidget*>())
    if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && child->isVisible()) {
      child->setFocus();
      return;
    }
}

void SetScreenShown(tLogoScreenParams* params, bool shown) {
  params->visible = shown;
  CallInGuiThread([link = params->Link(), shown] {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    if (!link->screen) return;
    link->screen->setVisible(shown);
    if (shown) FocusFirstControl(link->screen->parentWidget());
  });
}

// --- the pageWho property of a page, bound to it ---

void PageWhoGet(void* data, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  tlogoobject* who = PageWhoValue(static_cast<tlogopage*>(data));
  stack.DropN(count);
  stack.Push(who);
}

void PageWhoSet(void* data, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  if (count < 1) RaiseCode(erNotEnoughInputs);
  ThreadState resolved;
  ResolveAddressees(stack.Top(), true, resolved);
  SetPageTellState(static_cast<tlogopage*>(data), resolved.askList, resolved.contextTable);
  FreeAskList(resolved.askList);
  stack.DropN(count);
  stack.Push(nullptr);
}

// What both class objects set: the class settings, the commands and the class variables.
void SetUpScreenClass(tLogoControlPrototype* cls, tObjectFactory instances, bool onPage,
                      const char* prefixKey, int32_t kindNumber) {
  cls->instanceClass = instances;
  cls->kindNumber = kindNumber;
  cls->paramsCode = ScreenVarCode();
  cls->onPageOnly = onPage;
  cls->hintAlwaysShown = true;
  cls->minSide = 1;
  cls->maxSide = kMaxScreenSide;
  RegisterPaneCommands(cls);
  // startMove, startDrag, toFront, toBack, toabsolute, tocartesian and autoDrag.
  RegisterControlRoutines(cls, true);
  cls->ownVarTable->Define(BuiltinCodes().childdestination,
                           tLogoInt::Create(int32_t(ScreenVarCode())));
  cls->DefineVar(BuiltinCodes().namePrefix, tLogoString::Create(GetDictWord("prefix", prefixKey)));
  cls->DefineVar(BuiltinCodes().savePicture, NewLogoBool(true));
}

}  // namespace

tNameCode ScreenVarCode() {
  if (!ScreensLayer().screenCode) ScreensLayer().screenCode = InternName("@screen");
  return ScreensLayer().screenCode;
}

tLogoScreenParams* ScreenParamsOf(tlogoobject* object) {
  tmultiobject* o = AsMultiObject(object);
  return o ? dynamic_cast<tLogoScreenParams*>(o->GetVarOrNil(ScreenVarCode())) : nullptr;
}

// ============================================================================================
// Pages.

void tlogopage::InitTable() {
  tcontainerobject::InitTable();
  instanceClass = &NewOfClass<tlogopage>;
  paramsCode = ScreenVarCode();
  kindNumber = kPageKind;
  onPageOnly = false;
  // Not saved as a property: the tell list names objects the project makes after the page, so
  // it is written among the links, once every object exists.
  AddObjectRoutineProperty({kRowPageWho}, kDoNotSavePerm, kRowPageWho, MakeRoutine(&PageWhoGet, this),
                           MakeRoutine(&PageWhoSet, this), false);
  RegisterContainerPrimitives(table, this);
}

void tlogopage::ReadCreationParams() {
  FreeAskList(askList);
  procTable = nullptr;
  MakeScreen(this, creation, 796, 499, false, true, false);
  std::vector<tlogopage*>& pages = ScreensLayer().livingPages;
  if (std::find(pages.begin(), pages.end(), this) == pages.end()) pages.push_back(this);
  ::SetReady(creation.params);
}

void tlogopage::Rename(const std::string& newName) {
  tcontainerobject::Rename(newName);
  if (newName.empty()) return;
  nameCode = InternName(newName);
  if (!renameSuppressed && place) place->RenamePage(this, newName);
}

void tlogopage::CreationFinished() {
  tcontainerobject::CreationFinished();
  if (place) place->AddPage(this);
}

void tlogopage::FreeParams() {
  ForgetScreen(creation);
  lastScreen = nullptr;
  tcontainerobject::FreeParams();
}

void tlogopage::Teardown(tErrorKeeper& errors) {
  std::vector<tlogopage*>& pages = ScreensLayer().livingPages;
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
  if (place) errors.Run([&] { place->RemovePage(this); });
  FreeAskList(askList);
  procTable = nullptr;
  tcontainerobject::Teardown(errors);
}

// ============================================================================================
// Panes.

void tlogopane::InitTable() {
  tcontainingcontrol::InitTable();
  instanceClass = &NewOfClass<tlogopane>;
  paramsCode = ScreenVarCode();
  kindNumber = kPaneKind;
  onPageOnly = true;
}

void tlogopane::ReadCreationParams() {
  MakeScreen(this, creation, 100, 100, shownAtCreation, false, true);
  tLogoScreenParams* params = creation.params;
  // The background: bgColour when given, else "bgcolour1" of the pane's variables, or
  // "bgcolour2" where the first is the colour of the screen below.
  tRefHolder given(TakeRowValue(kRowBgColour));
  if (given.get()) {
    const tColour colour = given.get()->AsColour();
    tScreenUse use(params);
    if (tgrScreen* screen = use.screen()) screen->SetBgColour(colour);
  } else if (tLogoScreenParams* below = PlaceScreenParams(place)) {
    try {
      tColour under = 0;
      {
        tScreenUse use(below);
        if (!use.screen()) throw eLogoException(erInitPane);
        under = use.screen()->BgColour();
      }
      if (tlogoobject* first = LookupVarValue(InternName(GetDictWord("name", "bgcolour1")))) {
        tColour colour = first->AsColour();
        if (colour == under)
          if (tlogoobject* second = LookupVarValue(InternName(GetDictWord("name", "bgcolour2"))))
            colour = second->AsColour();
        tScreenUse use(params);
        if (tgrScreen* screen = use.screen()) screen->SetBgColour(colour);
      }
    } catch (const eLogoException&) {
      // A colour that cannot be read leaves the pane's own.
    }
  }
  {
    tScreenUse use(params);
    if (tgrScreen* screen = use.screen()) screen->SetBgColour(screen->BgColour());
  }
  ::SetReady(params);
}

void tlogopane::FreeParams() {
  if (tLogoScreenParams* params = creation.params) {
    std::shared_ptr<tScreenLink> link = params->Link();
    ForgetScreen(creation);
    // Every object on it ends; the first error goes on once the params are gone as well.
    tErrorKeeper errors;
    FreeScreenObjects(link, [&errors](tlogoobject* owner) {
      if (tmultiobject* o = AsMultiObject(owner)) FreeObject(o, true, errors);
    });
    tcontainingcontrol::FreeParams();
    errors.RaiseIfFailed();
    return;
  }
  tcontainingcontrol::FreeParams();
}

// ============================================================================================
// Class objects.

void tPagePrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  // A page is shown by its window, never by itself.
  RemoveRegisteredNames("showme");
  RemoveRegisteredNames("hideme");
  for (uint8_t row : {kRowAPos, kRowPos, kRowShown})
    if (ownVarTable->Lookup(PropertyRows()[row].mainCode)) RemoveProperty(row);
  SetUpScreenClass(this, &NewOfClass<tlogopage>, false, "page", kPageKind);
  RegisterPageCommands(this);
  paramsToMove = tparamstomove::Create(
      ownVarTable, {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth, kRowHeight}, {kRowHint});
}

void tPanePrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  SetUpScreenClass(this, &NewOfClass<tlogopane>, true, "pane", kPaneKind);
  paramsToMove = tparamstomove::Create(
      ownVarTable,
      {kRowShown, kRowAPos, kRowPos, kRowSize, kRowWidth, kRowHeight, kRowBgColour}, {kRowHint});
}

void RegisterPaneClasses() {
  ScreenVarCode();
  // Made anew from main, a page class would no longer make pages: never saved.
  MakeBuiltinClass<tPanePrototype>("pane");
  MakeBuiltinClass<tPagePrototype>("page");
}

// ============================================================================================
// Page services.

void SetPageTellState(tlogopage* page, const AskList* askList, tLogoTab* table) {
  if (!page) return;
  AskList* copy = CopyAskList(askList);
  FreeAskList(page->askList);
  page->askList = copy;
  page->procTable = table;
}

namespace {

// A page switch; before the page's creation has finished only the visible flag is set, which
// the screen takes when the creation ends. Answers whether the screen was shown or hidden.
bool SwitchPageScreen(tlogopage* page, bool shown) {
  tLogoScreenParams* params = page ? page->creation.params : nullptr;
  if (!params) return false;
  page->lastScreen = params->Screen();
  if (!page->creationDone) {
    params->visible = shown;
    return false;
  }
  SetScreenShown(params, shown);
  return true;
}

}  // namespace

void ShowPageScreen(tlogopage* page) {
  // The shapes of the page shown animate; the others wait for their page.
  TurtleServices().SetAnimationPage(page);
  if (!SwitchPageScreen(page, true)) return;
  std::vector<std::string> phrases;
  {
    std::lock_guard<std::mutex> guard(Containers().voiceMenuLock);
    phrases = page->phrases;
  }
  WindowServices().VoiceMenuPost(page, kPageVoiceMenuMessage, std::move(phrases));
}

void HidePageScreen(tlogopage* page) { SwitchPageScreen(page, false); }

void RunPageVoiceCommand(tlogopage* page, const std::string& phrase, int32_t n) {
  tlogoobject* action = page ? page->VoiceCommandAction(phrase, n) : nullptr;
  if (!action) return;
  tLogoprocess::Create({.name = "@voice",
                        .kind = ipVoiceMenu,
                        .askList = CopyAskList(page->askList),
                        .locals = tLogoLocaltab::CreateWithFrame(),
                        .table = page->procTable,
                        .object = page,
                        .code = action});
}

namespace {

// One word stays a word; any other count of words is a list.
tlogoobject* WordOrList(const std::vector<std::string>& words, bool oneIsWord) {
  if (oneIsWord && words.size() == 1) return tLogoString::Create(words[0]);
  tLogoList* list = nullptr;
  for (size_t i = words.size(); i-- > 0;)
    list = tLogoList::CreateCell(tLogoString::Create(words[i]), list);
  return list ? list : new tLogoList();
}

}  // namespace

tlogoobject* PushPageWho(tlogopage* page) {
  if (!page || !page->askList) return new tLogoList();
  std::vector<std::string> numbers;
  for (int32_t i = 0; i < page->askList->count; ++i)
    if (tmultiobject* m = AsMultiObject((*page->askList)[i]); m && m->saveNumber != 0)
      numbers.push_back("#" + std::to_string(m->saveNumber));
  return WordOrList(numbers, true);
}

tlogoobject* PageWhoValue(tlogopage* page) {
  if (!page || !page->askList) return new tLogoList();
  std::vector<std::string> names;
  for (int32_t i = 0; i < page->askList->count; ++i) {
    tmultiobject* m = AsMultiObject((*page->askList)[i]);
    if (!m) continue;
    auto* control = dynamic_cast<tControlObject*>(m);
    if (control && control->registeredContainer == page) {
      names.push_back(m->name);
    } else {
      tRefHolder qualified(QualifiedName(m));
      names.push_back(qualified.get()->DisplayText(false));
    }
  }
  return WordOrList(names, true);
}

void PagesForget(tlogoobject* object) {
  for (tlogopage* page : ScreensLayer().livingPages) AskListForget(page->askList, object);
}
