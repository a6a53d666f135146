// Object creation after the base constructor: the parameter list with its declaration
// prefixes, the "create" procedure and the "onCreate" handlers, the place, behaviours with
// their events, the key-menu property, the active tool button.
#include <set>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/ThreadState.h"
#include "core/tables/InitLists.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/prims/Environment.h"
#include "world/services/WindowServices.h"

namespace {

tLogoLocaltab& Locals() {
  ThreadState& state = CurrentThreadState();
  if (!state.locals) RaiseCode(erUnexpected);
  return *state.locals;
}

// Runs f inside a fresh local frame, closed on every exit.
template <class F>
void WithFreshFrame(F&& f) {
  tLogoLocaltab& locals = Locals();
  locals.PushFrame(nullptr, 0);
  try {
    f();
  } catch (...) {
    locals.PopFrame();
    throw;
  }
  locals.PopFrame();
}

// An event handler of an object: its errors name the event and the object.
void RunEventHandler(tlogoobject* list, tNameCode event, tmultiobject* object) {
  try {
    RunHandlerList(list);
  } catch (eLogoException& e) {
    e.SetErrorPlace(event, object, 0, ipEvent);
    throw;
  }
}

// --- the key-menu property, bound to its object ---

void KeyMenuGet(void* data, int32_t count) {
  auto* object = static_cast<tmultiobject*>(data);
  tLogoStack& stack = CurrentValueStack();
  stack.DropN(count);
  stack.Push(object->keyMenu ? object->keyMenu : new tLogoList());
}

void KeyMenuSet(void* data, int32_t count) {
  auto* object = static_cast<tmultiobject*>(data);
  tLogoStack& stack = CurrentValueStack();
  if (count < 1) RaiseCode(erNotEnoughInputs);
  tRefHolder value(stack.PopDetach());
  stack.DropN(count - 1);
  tlogoobject* list = value.get();
  if (!list || !list->IsList()) RaiseValue(erExpectList, list);
  const tKeyMenuTable table = ParseKeyMenu(list);
  WindowServices().KeyMenuTable(object, &table);
  SetRef(object->keyMenu, list->IsEmpty() ? nullptr : list);
  stack.Push(nullptr);
}

}  // namespace

// ============================================================================================
// Creation.

namespace {

enum class tCreation { withParams, forLoad };

// The creation with parameters, or for a load, after the base constructor.
void CreateInstanceSteps(tmultiobject* self, tmultiobject* cls, tmultiobject* aPlace,
                         tlogoobject* params, tCreation how) {
  // The class's properties, and the key-menu property every object has: lent by the class
  // while the object's tables are new.
  if (!self->LendClassProperties(&KeyMenuGet, &KeyMenuSet)) {
    self->CopyInheritedProperties();
    self->AddObjectRoutineProperty({kRowKeyMenu}, 0, kRowKeyMenu, MakeRoutine(&KeyMenuGet, self),
                                   MakeRoutine(&KeyMenuSet, self), false);
  }
  // An object that needs a place is never made without one.
  if (self->needsPlace && !aPlace)
    throw eLogoException::CreateValueText(erNoMyplace, GetDictName("myPlace"));
  if (aPlace) self->SetPlace(aPlace);
  // The creation runs as the new object, in a frame whose local initList holds the parameters.
  WithPushedWho(self, [&] {
    WithFreshFrame([&] {
      self->isInstance = true;
      Locals().DeclareLocal(BuiltinCodes().initList, params);
      // Whether the object is shown once creation ends (shown by default).
      tlogoobject* shown = TakeRowValue(kRowShown);
      self->shownAtCreation = shown ? shown->AsBool() : true;
      self->creationDone = false;
      // A new object runs its class's create procedure; a loaded one reads its saved parameters.
      if (how == tCreation::withParams) {
        int32_t level = 0;
        tProcDesc* create = self->FindProc(CreateNameCode(), level);
        RunProcedureAsCommand(create, level);
        // A key menu the create procedure left in the list becomes the object's variable.
        if (tlogoobject* keys = TakeRowValue(kRowKeyMenu))
          self->SetOrCreateVar(PropertyRows()[kRowKeyMenu].mainCode, keys);
      } else {
        self->ReadCreationParams();
      }
      // Parameters the class passes on become the object's variables.
      if (self->paramsToMove) {
        const std::shared_ptr<const tparamstomove> moves = self->paramsToMove;
        for (const tmoveparamdesc& m : moves->rows)
          if (tlogoobject* v = TakeRowValue(m.row))
            self->SetOrCreateVar(PropertyRows()[m.row].mainCode, v);
      }
      // The rest of the list is taken as name-value pairs (duplicates dropped for new objects).
      tRefHolder rest(Locals().Thing(BuiltinCodes().initList));
      self->ClearPendingParam();
      if (rest.get() && rest.get()->IsList()) {
        tRefHolder items(how == tCreation::withParams
                             ? RemoveDuplicateProperties(static_cast<tLogoList*>(rest.get()))
                             : rest.get());
        for (tLogoList* c = tLogoList::Cast(items.get()); c && c->first; c = c->rest)
          self->TakeParam(c->first);
      }
      if (how == tCreation::forLoad) {
        self->ApplyPendingParams();
      } else if (cls && cls->ownVarTable && !self->LendClassVariables(cls)) {
        // A new instance copies its class's own variables.
        std::vector<tLogoVarDesc*> entries;
        cls->ownVarTable->ForEachEntry(
            [&](tTabDesc* e) { entries.push_back(static_cast<tLogoVarDesc*>(e)); });
        for (tLogoVarDesc* e : entries) self->CopyClassVar(e);
      }
      self->CreationFinished();
    });
  });
}

}  // namespace

void tmultiobject::CreateWithParams(tmultiobject* cls, tLogoStack& stack, tmultiobject* aPlace,
                                    const std::string& aName, tlogoobject* params, int32_t n) {
  tRefHolder hold(params);
  Create(stack, aName, n);
  CreateInstanceSteps(this, cls, aPlace, params, tCreation::withParams);
}

void tmultiobject::CreateForLoad(tmultiobject* cls, tLogoStack& stack, tmultiobject* aPlace,
                                 const std::string& aName, tlogoobject* params, int32_t n) {
  tRefHolder hold(params);
  Create(stack, aName, n);
  CreateInstanceSteps(this, cls, aPlace, params, tCreation::forLoad);
}

void tmultiobject::CreateQuiet(tLogoStack& stack, const std::string& aName, tlogoobject* params,
                               int32_t n) {
  tRefHolder hold(params);
  Create(stack, aName, n);
  WithPushedWho(this, [&] {
    ClearPendingParam();
    if (params && params->IsList()) {
      tRefHolder items(RemoveDuplicateProperties(static_cast<tLogoList*>(params)));
      for (tLogoList* c = tLogoList::Cast(items.get()); c && c->first; c = c->rest)
        TakeParam(c->first);
    }
    if (tmultiobject* cls = MyParent(); cls && cls->ownVarTable) {
      std::vector<tLogoVarDesc*> entries;
      cls->ownVarTable->ForEachEntry(
          [&](tTabDesc* e) { entries.push_back(static_cast<tLogoVarDesc*>(e)); });
      for (tLogoVarDesc* e : entries) CopyClassVar(e);
    }
  });
}

// ============================================================================================
// Parameter lists.

void tmultiobject::ClearPendingParam() {
  pendingParamName = 0;
  pendingParamKind = 0;
  tlogoobject* v = pendingParamValue;
  pendingParamValue = nullptr;
  tlogoobject::Release(v);
}

void tmultiobject::TakeParam(tlogoobject* item) {
  tRefHolder hold(item);
  if (!pendingParamName && !pendingParamValue) {
    // A name, classified by its declaration prefix.
    if (!item || item->IsList()) RaiseValue(erExpectWord, item);
    std::string text = item->AsText();
    const int32_t kind = ParseDeclarationPrefix(text, 8, false);
    if (text.empty()) RaiseValue(erEmptyWord, item);
    pendingParamKind = uint8_t(kind);
    pendingParamName = InternName(text);
    if (kind == 4) SetRef(pendingParamValue, tLogoString::Create(text));
    return;
  }
  // Its value. The pending state is cleared first, so a failing pair leaves none behind.
  const tNameCode code = pendingParamName;
  const uint8_t kind = pendingParamKind;
  tRefHolder procName(pendingParamValue);
  ClearPendingParam();
  tlogoobject* value = item;
  const bool isNameParam = IsCodeInList(code, Names().namePropertyCodes);
  switch (kind) {
    case 0:
      if (IsEventCode(code))
        SetEventHandler(code, value);
      else if (!isNameParam)
        SetOrCreateVar(code, value);
      break;
    case 1:
      if (!isNameParam) DefineVar(code, value);
      break;
    case 2:
      SetEventHandler(code, value);
      break;
    case 4: {
      tlogoobject* current = CurrentThreadState().currentObject;
      tmultiobject* target = AsMultiObject(current);
      if (!target) target = this;
      if (value && value->IsWord())
        DefineFromText(target, value->AsText(), false);
      else
        DefineFromList(target, procName.get() ? procName.get()->AsText() : GetCodeName(code), value,
                       std::string());
      break;
    }
    default:
      SetOrCreateVar(code, value);
      break;
  }
}

void tmultiobject::ApplyPendingParams() {
  if (PendingProperties().pendingProperties.empty()) return;
  ClearPendingParam();
  std::vector<PendingProperty> pending;
  pending.swap(PendingProperties().pendingProperties);
  size_t i = 0;
  try {
    for (; i < pending.size(); ++i) {
      TakeParam(tLogoString::Create(pending[i].name));
      tlogoobject* value = pending[i].value;
      pending[i].value = nullptr;
      tRefHolder held(value);
      tlogoobject::Release(value);  // the holder keeps it for the call
      TakeParam(held.get());
    }
  } catch (...) {
    for (; i < pending.size(); ++i) tlogoobject::Release(pending[i].value);
    ClearPendingParam();
    throw;
  }
}

// ============================================================================================
// Events.

void tmultiobject::RunOnCreateEvents() {
  const tNameCode onCreate = BuiltinCodes().onCreate;
  if (!onCreate) return;
  WithPushedWho(this, [&] {
    WithFreshFrame([&] {
      // The most distant level first. Handlers may change the levels: every table runs once,
      // always the last one not yet run.
      std::set<tLogoEventTab*> done;
      for (;;) {
        if (!Alive()) return;
        tLogoEventTab* next = nullptr;
        for (auto it = flatEventTables.rbegin(); it != flatEventTables.rend(); ++it)
          if (!done.count(*it)) {
            next = *it;
            break;
          }
        if (!next) return;
        done.insert(next);
        if (tTabDesc* e = next->Lookup(onCreate)) {
          tlogoobject* handler = static_cast<tLogoVarDesc*>(e)->value;
          if (handler && !handler->IsEmpty()) RunEventHandler(handler, onCreate, this);
        }
      }
    });
  });
}

void tmultiobject::RunEventNow(tNameCode event) {
  tlogoobject* handler = GetEventHandler(event);
  if (!handler || handler->IsEmpty()) return;
  tRefHolder hold(handler);
  WithFreshFrame([&] { WithPushedWho(this, [&] { RunEventHandler(handler, event, this); }); });
}

void tmultiobject::RunEventAs(tmultiobject* behaviour, tNameCode event) {
  if (!behaviour || !event) return;
  WithFreshFrame([&] {
    WithPushedWho(this, [&] {
      tlogoobject* handler = behaviour->GetEventHandler(event);
      if (handler && !handler->IsEmpty()) RunEventHandler(handler, event, this);
    });
  });
}

// ============================================================================================
// Place and behaviours.

void tmultiobject::SetPlace(tmultiobject* newPlace) {
  if (newPlace == place) return;
  tRefHolder oldHold(place);
  tmultiobject* old = place;
  if (old) old->RemoveDependent(this);
  if (newPlace) newPlace->AddDependent(this);
  SetRef(place, newPlace);
  try {
    RebuildTables();
  } catch (eLogoException& e) {
    // A place that would make the object inherit from itself is not kept.
    if (e.code == erLinkLoop) {
      if (newPlace) newPlace->RemoveDependent(this);
      if (old) old->AddDependent(this);
      SetRef(place, old);
      try {
        RebuildTables();
      } catch (...) {
        // The former tables were consistent; the loop error is the one to report.
      }
    }
    throw;
  }
}

void tmultiobject::AddBehaviour(tmultiobject* behaviour, bool withEvent) {
  if (!behaviour || !behaviour->Alive()) RaiseCode(erNoObject);
  // A behaviour already linked is left as it is.
  if (parents.Contains(behaviour)) return;
  // A link that would close a loop is taken back and reported.
  parents.Add(behaviour);
  behaviour->AddDependent(this);
  try {
    RebuildTables();
  } catch (eLogoException& e) {
    if (e.code == erLinkLoop) {
      eLogoException loop(e);
      RemoveBehaviourKeeping(behaviour, false, nullptr);
      throw loop;
    }
    throw;
  }
  // With the event: the behaviour's variables are copied and its onAddBehaviour runs.
  if (!withEvent) return;
  if (behaviour->ownVarTable) {
    std::vector<tLogoVarDesc*> entries;
    behaviour->ownVarTable->ForEachEntry(
        [&](tTabDesc* e) { entries.push_back(static_cast<tLogoVarDesc*>(e)); });
    for (tLogoVarDesc* e : entries) CopyClassVar(e);
  }
  RunEventAs(behaviour, BuiltinCodes().onAddBehaviour);
}

void tmultiobject::RemoveBehaviour(tmultiobject* behaviour, bool withEvent) {
  RemoveBehaviourKeeping(behaviour, withEvent, nullptr);
}

void tmultiobject::RemoveBehaviourKeeping(tmultiobject* behaviour, bool withEvent,
                                          tErrorKeeper* errors) {
  const int32_t index = parents.IndexOf(behaviour);
  if (index < mainParentCount) {
    eLogoException e =
        eLogoException::CreateValueText(erNotFoundObj, behaviour ? behaviour->name : std::string());
    if (!errors) throw e;
    errors->Keep(std::make_exception_ptr(e));
    return;
  }
  tRefHolder hold(behaviour);
  if (withEvent && OnProcessThread()) {
    if (errors)
      errors->Run([&] { RunEventAs(behaviour, BuiltinCodes().onDeleteBehaviour); });
    else
      RunEventAs(behaviour, BuiltinCodes().onDeleteBehaviour);
  }
  // The handler may have removed it already.
  if (parents.IndexOf(behaviour) < mainParentCount) return;
  parents.Remove(behaviour);
  behaviour->RemoveDependent(this);
  if (errors)
    errors->Run([&] { RebuildTables(); });
  else
    RebuildTables();
}

// ============================================================================================
// Active tool button and parameter objects.

void SetActiveToolButton(tmultiobject* object) {
  if (ObjectModel().activeToolButton && ObjectModel().activeToolButton != object) {
    tmultiobject* previous = ObjectModel().activeToolButton;
    tRefHolder hold(previous);
    previous->SetOrCreateVar(PropertyRows()[kRowDown].mainCode, NewLogoBool(false));
  }
  SetRef(ObjectModel().activeToolButton, object);
}

void ClearActiveToolButton() {
  if (OnProcessThread()) {
    SetActiveToolButton(nullptr);
  } else if (ObjectModel().activeToolButton) {
    WindowServices().StartClearToolButton(ObjectModel().activeToolButton);
  }
}

void AssignActiveToolButton(tmultiobject* object) {
  SetRef(ObjectModel().activeToolButton, object);
}

tlogoobject* GetWhoParams(tNameCode variable, errorConst error) {
  tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
  if (!current) RaiseCode(error);
  try {
    return current->GetVar(variable);
  } catch (eLogoException& e) {
    if (e.code == erNoVal) RaiseCode(error);
    throw;
  }
}

tWindowControl* GetWhoControl(tNameCode variable, errorConst error) {
  return GetWhoParamsWithControl<tLogoGrObject>(variable, error)->Control();
}

std::string BuiltinClassName(const char* key) { return GetDictWord("class", key); }

void NameBuiltinClass(const std::string& name, tmultiobject* cls) {
  auto* world = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  if (!world) RaiseCode(erUnexpected);
  world->RegisterName(name, cls, kDoNotSavePerm);
}

void FreeAndNilObject(tmultiobject*& object) {
  tmultiobject* o = object;
  if (!o) return;
  object = nullptr;
  if (!Containers().hostAskedToClose) FreeObject(o);
}
