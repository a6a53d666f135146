// The world's object addressing primitives: ask, tell, each, who and their relatives.
#include "world/prims/AddressPrims.h"

#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/TurtleServices.h"
#include "core/tables/Descriptors.h"
#include "core/tables/InitLists.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/services/WindowServices.h"

namespace {

tNameCode AskObjCode() {
  return BuiltinCodes().askobj ? BuiltinCodes().askobj : InternName("@askobj");
}

[[noreturn]] void RaiseIncompatible(tlogoobject* spec) { RaiseValue(erIncopatible, spec); }

// The table of the tAskObject an object holds in "@askobj" (own or inherited), nil when none.
tLogoTab* AskTableHeldBy(tmultiobject* holder) {
  if (!holder) return nullptr;
  auto* ask = dynamic_cast<tAskObject*>(holder->GetVarOrNil(AskObjCode()));
  return ask ? ask->table : nullptr;
}

// The group calls that serve an empty ask list: those of the Turtle class prototype.
tLogoTab* TurtleGroupCalls() {
  tmultiobject* turtle = AsMultiObject(TurtleServices().TurtleClass());
  if (!turtle && ObjectModel().mainObject) {
    const tNameCode code = GetDictWordCode("class", "turtle");
    if (code) turtle = ObjectModel().mainObject->LookupChild(code);
  }
  return AskTableHeldBy(turtle);
}

// The one object a word (or an object value) names; never nil.
tmultiobject* ResolveOne(tlogoobject* item, tlogoobject* spec) {
  tmultiobject* object = ResolvePathValue(item);
  if (!object) RaiseValue(erNoObject, spec);
  return object;
}

// The group-call table shared by every member; erIncopatible when they differ or when any
// member cannot say (whatever the reason).
tLogoTab* SharedGroupCalls(const std::vector<tmultiobject*>& members, tlogoobject* spec) {
  tLogoTab* table = nullptr;
  try {
    table = GroupCallTableOf(members[0], spec);
    for (size_t i = 1; i < members.size(); ++i)
      if (GroupCallTableOf(members[i], spec) != table) RaiseIncompatible(spec);
  } catch (eLogoException& e) {
    if (e.code == erIncopatible) throw;
    RaiseIncompatible(spec);
  }
  return table;
}

// --- the instruction lists ---

void RunList(tlogoobject* instructions) {
  if (!instructions) RaiseCode(erWhatToDo);
  RunCode(instructions->Compile(kCompileLine));
}

tlogoobject* EvalList(tlogoobject* instructions) {
  if (!instructions) RaiseCode(erWhatToDo);
  return EvalCode(instructions->Compile(kCompileLine));
}

// Runs fn inside a saved addressee context, restored on every exit.
template <class F>
void InSavedContext(F&& fn) {
  SaveWho();
  try {
    fn();
  } catch (...) {
    PopWho();
    throw;
  }
  PopWho();
}

// The list once for each member of the thread's current ask list (once without one).
void RunForEachMember(tlogoobject* instructions) {
  ThreadState& state = CurrentThreadState();
  const bool haveList = state.askList != nullptr;
  InSavedContext([&] {
    if (!haveList) {
      RunList(instructions);
      return;
    }
    // The list now sits in the saved context, where the process list clears members that
    // end meanwhile; it is read again at every step.
    const int32_t saved = state.whoStack->count - 1;
    for (int32_t i = 0;; ++i) {
      WhoStack* stack = state.whoStack;
      if (!stack || saved >= stack->count) break;
      AskList* list = stack->entries[saved].askList;
      if (!list || i >= list->count) break;
      tlogoobject* member = (*list)[i];
      if (!member) continue;
      state.currentObject = member;
      state.contextTable = nullptr;
      FreeAskList(state.askList);
      RunList(instructions);
    }
  });
}

std::string NameOf(tlogoobject* object) {
  if (tmultiobject* m = AsMultiObject(object)) return m->name;
  return object->DisplayText(false);
}

// --- the primitives ---

tlogoobject* Ask(void*, tlogoobject* spec, tlogoobject* instructions) {
  InSavedContext([&] {
    ResolveAddressees(spec, false, CurrentThreadState());
    RunList(instructions);
  });
  return nullptr;
}

tlogoobject* AskValue(void*, tlogoobject* spec, tlogoobject* instructions) {
  // The value is held across the restore, which may end the process.
  tlogoobject* result = nullptr;
  try {
    InSavedContext([&] {
      ResolveAddressees(spec, false, CurrentThreadState());
      result = tlogoobject::AddRef(EvalList(instructions));
    });
  } catch (...) {
    tlogoobject::Release(result);
    throw;
  }
  return tlogoobject::Detach(result);
}

tlogoobject* AskEach(void*, tlogoobject* spec, tlogoobject* instructions) {
  InSavedContext([&] {
    ResolveAddressees(spec, false, CurrentThreadState());
    RunForEachMember(instructions);
  });
  return nullptr;
}

tlogoobject* Each(void*, tlogoobject* instructions) {
  RunForEachMember(instructions);
  return nullptr;
}

tlogoobject* Tell(void*, tlogoobject* spec) {
  ThreadState& state = CurrentThreadState();
  if (state.whoStack && state.whoStack->count > 0)
    throw eLogoException::CreateProcWord(erWrongPlaceAsk, GetDictNameCode("tell"));
  ResolveAddressees(spec, true, state);
  // The tell state follows the page: the current page of the process's window (the main
  // window's for a process tied to none) keeps it, and a switch back to that page restores it.
  WindowServices().SetPageTellState(state.assocWindow, state.askList, state.contextTable);
  return nullptr;
}

tlogoobject* Who(void*) {
  ThreadState& state = CurrentThreadState();
  if (AskList* list = state.askList) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list->count; ++i)
      if (tlogoobject* m = (*list)[i]) names.push_back(NameOf(m));
    if (names.size() == 1) return tLogoString::Create(names[0]);
    tLogoList* result = nullptr;
    for (size_t i = names.size(); i-- > 0;)
      result = tLogoList::CreateCell(tLogoString::Create(names[i]), result);
    return result ? result : new tLogoList();
  }
  if (state.whoStack && state.whoStack->count > 0 && state.currentObject)
    return tLogoString::Create(NameOf(state.currentObject));
  return new tLogoList();
}

tlogoobject* Create(void*) {
  if (tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject))
    current->ReadCreationParams();
  return nullptr;
}

std::string ParamName(tlogoobject* name) {
  if (!name) RaiseCode(erExpectWord);
  if (!name->IsWord()) RaiseValue(erExpectWord, name);
  return name->AsText();
}

tlogoobject* GetParam(void*, tlogoobject* name, tlogoobject* deflt) {
  tlogoobject* v = TakeInitOrVar(ParamName(name));
  return v ? v : deflt;
}

tlogoobject* PeekParam(void*, tlogoobject* name, tlogoobject* deflt) {
  tlogoobject* v = PeekInitOrVar(ParamName(name));
  return v ? v : deflt;
}

tlogoobject* ShowTime(void*, tlogoobject* flag) {
  if (!flag) RaiseCode(erNotBool);
  if (!flag->IsBool()) RaiseValue(erNotBool, flag);
  AddressPrimsState().showTime = flag->AsBool();
  return nullptr;
}

}  // namespace

tLogoTab* GroupCallTableOf(tlogoobject* member, tlogoobject* spec) {
  auto* control = dynamic_cast<tControlObject*>(member);
  if (!control) RaiseIncompatible(spec);
  tmultiobject* cls = control->MyParent();
  if (!cls) RaiseIncompatible(spec);
  return AskTableHeldBy(cls);
}

void ResolveAddressees(tlogoobject* spec, bool alwaysGroup, ThreadState& state) {
  tRefHolder hold(spec);
  if (!spec) RaiseValue(erExpectList, nullptr);
  std::vector<tmultiobject*> members;
  bool group = alwaysGroup;
  tLogoList* list = AsMultiObject(spec) ? nullptr : tLogoList::Cast(spec);
  if (list) {
    std::vector<tlogoobject*> items;
    for (tLogoList* c = list; c && c->first; c = c->rest) items.push_back(c->first);
    if (items.size() != 1) group = true;
    for (tlogoobject* item : items) members.push_back(ResolveOne(item, spec));
  } else if (AsMultiObject(spec) || spec->IsWord()) {
    members.push_back(ResolveOne(spec, spec));
  } else {
    RaiseValue(erExpectList, spec);
  }
  if (!group) {
    FreeAskList(state.askList);
    state.currentObject = members[0];
    state.contextTable = nullptr;
    return;
  }
  tLogoTab* table = members.empty() ? TurtleGroupCalls() : SharedGroupCalls(members, spec);
  AskList* made = NewAskList(int32_t(members.size()));
  for (size_t i = 0; i < members.size(); ++i) (*made)[int32_t(i)] = members[i];
  FreeAskList(state.askList);
  state.askList = made;
  state.contextTable = table;
}

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kAddressPrims[] = {
    {141, "ask", FixedWithValue<&Ask, &AskValue>},
    {142, "askeach", Fixed<&AskEach>},
    {143, "who", Fixed<&Who>},
    {144, "create", Fixed<&Create>},
    {146, "getparam", Fixed<&GetParam>},
    {147, "peekparam", Fixed<&PeekParam>},
    {148, "showTime", Fixed<&ShowTime>},
    {249, "each", Fixed<&Each>},
    {250, "tell", Fixed<&Tell>},
};

}  // namespace

void RegisterAddressPrimitives(tPrimRegistrar& registrar) { registrar.Add(kAddressPrims); }
