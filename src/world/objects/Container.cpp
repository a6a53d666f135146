// Control objects and containers: registration of named objects, their creation from a class
// and a parameter list, replacement and erasure, object paths and qualified names, the
// voice-menu phrase list, and the control prototypes' class chain.
#include "world/objects/Container.h"

#include <memory>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/InitLists.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/prims/QueryPrims.h"
#include "world/services/WindowServices.h"

namespace {

// Keeps the lists made while parameters are taken out, so the values taken stay alive.
class tListKeeper {
 public:
  tlogoobject* Keep(tlogoobject* v) {
    held_.push_back(std::make_unique<tRefHolder>(v));
    return v;
  }

 private:
  std::vector<std::unique_ptr<tRefHolder>> held_;
};

// The value of a property row given among the parameters (any synonym, pending properties
// first), taken out of the list with every other pair of the row.
tlogoobject* TakeRowParam(uint8_t row, tlogoobject*& list, tListKeeper& keeper) {
  if (row >= kPropertyRowCount) return nullptr;
  tlogoobject* found = nullptr;
  for (const std::string& key : PropertyRows()[row].synonyms) {
    tlogoobject* before = list;
    tlogoobject* v = TakePropValue(key, list, nullptr, true);
    if (list != before) keeper.Keep(list);
    if (v && !found) found = keeper.Keep(v);
  }
  return found;
}

// Splits off the trailing decimal digits (at most 18, so the number fits); 0 when none.
void SplitTrailingNumber(const std::string& text, std::string& prefix, int64_t& number) {
  size_t cut = text.size();
  while (cut > 0 && text[cut - 1] >= '0' && text[cut - 1] <= '9') --cut;
  if (text.size() - cut > 18) cut = text.size();
  prefix = text.substr(0, cut);
  number = 0;
  for (size_t i = cut; i < text.size(); ++i) number = number * 10 + (text[i] - '0');
}

// The first containing object up the chain of places from start gives the container.
tmultiobject* ChildContainerFrom(tmultiobject* start, tmultiobject* cls,
                                 tcontainerobject* fallback) {
  for (tmultiobject* o = start; o; o = o->place)
    if (auto* c = dynamic_cast<tcontainingcontrol*>(o)) return c->ChildContainer(cls);
  return fallback->ChildContainer(cls);
}

// A creation that failed frees what it made; the creation's own error is the one reported.
void DiscardFailedObject(tmultiobject* object) {
  if (object->lifeState == tmultiobject::lsNew) {
    delete object;
  } else {
    tErrorKeeper ignored;
    FreeObject(object, false, ignored);
  }
}

// The name's former object in the container is replaced by the new one, unless it has
// instances: then the new object goes and the name keeps its object.
void ReplaceFormerChild(tmultiobject* old, tmultiobject* object, tNameCode code,
                        tErrorKeeper& errors) {
  if (old->HasInstances()) {
    tErrorKeeper ignored;
    FreeObject(object, false, ignored);
    throw eLogoException::CreateValueWord(erEraseDesc, code);
  }
  FreeObject(old, true, errors);
}

}  // namespace

// ============================================================================================
// Control objects.

void tControlObject::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  onPageOnly = false;
  tmultiobject::Create(stack, aName, n);
  if (!instanceClass)
    if (tmultiobject* cls = MyParent()) instanceClass = cls->instanceClass;
  if (!instanceClass) instanceClass = &NewOfClass<tControlObject>;
  registeredContainer = nullptr;
}

tlogoobject* tControlObject::OwnParams() {
  if (!paramsCode || !ownVarTable) return nullptr;
  return ownVarTable->ValueOrNil(paramsCode);
}

tWindowControl* tControlObject::OwnControlOrNil() {
  tlogoobject* value = OwnParams();
  if (!value) {
    // A variable that is not there at all is no parameter object's variable.
    if (!paramsCode || !ownVarTable || !ownVarTable->Lookup(paramsCode)) RaiseCode(erInitGraphic);
    return nullptr;
  }
  auto* params = dynamic_cast<tLogoGrObject*>(value);
  tWindowControl* control = params ? params->Control() : nullptr;
  if (!control) RaiseCode(erInitGraphic);
  return control;
}

tWindowControl* tControlObject::OwnControl() {
  tWindowControl* control = OwnControlOrNil();
  if (!control) RaiseCode(erInitGraphic);
  return control;
}

void tControlObject::FreeParams() {
  tmultiobject::FreeParams();
  // No event of the control reaches the object from now on, even while something else still
  // holds the parameter object.
  if (auto* params = dynamic_cast<tLogoGrObject*>(OwnParams())) params->ForgetObject();
  // The variable's end frees the parameter object and with it the window control.
  if (isInstance && paramsCode && ownVarTable) ownVarTable->EraseIfPresent(paramsCode);
}

void tControlObject::SetPlace(tmultiobject* newPlace) {
  tmultiobject::SetPlace(newPlace);
  if (auto* params = dynamic_cast<tLogoGrObject*>(OwnParams())) params->RefreshPlaceLink();
}

void tControlObject::Rename(const std::string& newName) {
  if (newName.empty() || newName == name) return;
  tcontainerobject* container = registeredContainer;
  if (!container || !container->namedObjects) {
    name = newName;
    ++ObjectModel().objectRenames;
    return;
  }
  const tNameCode code = InternName(newName);
  tLogoObjectsTab* tab = container->namedObjects;
  if (tTabDesc* e = tab->Lookup(code))
    if (static_cast<tLogoVarDesc*>(e)->value != this)
      throw eLogoException::CreateValueText(erObjNameDuplicate, newName);
  tRefHolder hold(this);
  if (tNameCode old = FindNameCode(name)) {
    int64_t i;
    if (tab->IndexOf(old, i) && static_cast<tLogoVarDesc*>(tab->At(i))->value == this)
      tab->EraseAt(i);
  }
  name = newName;
  ++ObjectModel().objectRenames;
  tab->Make(code, this, 0);
}

void tControlObject::Placed(bool loading) {
  if (!paramsCode) return;
  if (auto* params = dynamic_cast<tLogoGrObject*>(OwnParams())) {
    params->RefreshPlaceLink();
    params->Placed(loading);
  }
}

void tControlObject::CreationFinished() {
  tmultiobject::CreationFinished();
  if (!paramsCode) return;
  // The object being created is the current object.
  tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
  if (!current) current = this;
  if (auto* params = dynamic_cast<tLogoGrObject*>(current->GetVarOrNil(paramsCode)))
    params->ApplyVisible();
}

void tControlObject::Teardown(tErrorKeeper& errors) {
  errors.Run([&] { SetPlace(nullptr); });
  if (tcontainerobject* container = registeredContainer) {
    registeredContainer = nullptr;
    if (tLogoObjectsTab* tab = container->namedObjects) {
      int64_t i;
      const tNameCode code = FindNameCode(name);
      // Only its own entry: a replacement may already stand under the name.
      if (code && tab->IndexOf(code, i) && static_cast<tLogoVarDesc*>(tab->At(i))->value == this)
        errors.Run([&] { tab->EraseAt(i); });
    }
  }
  tmultiobject::Teardown(errors);
}

void* tmultiobject::ChildDestinationControl() {
  tlogoobject* holder = GetVar(BuiltinCodes().childdestination);
  const int32_t code = holder ? holder->AsInteger() : 0;
  if (code <= 0) throw eLogoException::CreateValueText(erInvalidParentAccpt, name);
  auto* params = dynamic_cast<tLogoGrObject*>(GetVar(tNameCode(code)));
  return params ? params->ChildHostControl() : nullptr;
}

// ============================================================================================
// Containers.

tmultiobject* tcontainingcontrol::NewObjectFromStack(tLogoStack& stack, int32_t n) {
  if (n <= 0) RaiseCode(erNotEnoughInputs);
  if (n > stack.count) RaiseCode(erStackPop);
  tRefHolder params(tLogoList::CreateFromStack(stack, n - 1));
  tRefHolder cls(stack.Top());
  auto* container = dynamic_cast<tcontainerobject*>(this);
  if (!container) container = dynamic_cast<tcontainerobject*>(ObjectModel().mainObject);
  if (!container) RaiseCode(erUnexpected);
  tmultiobject* created = container->NewObject(cls.get(), params.get());
  stack.PopRelease();
  return created;
}

void tcontainerobject::InitTable() {
  tControlObject::InitTable();
  namedObjects = new tLogoObjectsTab(this);
  phrases.clear();
  actions.clear();
  voiceMenuValue = nullptr;
  messageNumber = 1027;
}

tLogoVarDesc* tcontainerobject::LookupChildEntry(tNameCode code) {
  return namedObjects ? static_cast<tLogoVarDesc*>(namedObjects->Lookup(code)) : nullptr;
}

tmultiobject* tcontainerobject::LookupChild(tNameCode code) {
  tLogoVarDesc* e = LookupChildEntry(code);
  tmultiobject* object = e ? AsMultiObject(e->value) : nullptr;
  // An ended object is never found, even while an entry still names it.
  return object && object->lifeState <= lsLiving ? object : nullptr;
}

bool tcontainerobject::IsNameFree(tNameCode code) { return !LookupChildEntry(code); }

std::string tcontainerobject::FreeNumberedName(const std::string& prefix, int64_t number,
                                               tNameCode& code) {
  tTakenNumbers& taken = takenNumbers_[prefix];
  const bool known = namedObjects && taken.table == namedObjects &&
                     taken.erasures == namedObjects->erasures;
  const int64_t start = number + 1;
  // A start within the known run jumps to its end, and the run grows by what is found now.
  const bool inRun = known && start >= taken.from && start <= taken.next;
  if (inRun) number = taken.next - 1;
  std::string text;
  do {
    ++number;
    text = prefix + std::to_string(number);
    code = InternName(text);
    // A prefix such as "#" would only ever give object numbers.
    if (IsObjectNumberCode(code)) throw eLogoException::CreateValueText(erInvalidObjName, text);
  } while (!IsNameFree(code));
  if (namedObjects) {
    taken.from = inRun ? taken.from : start;
    taken.next = number;
    taken.table = namedObjects;
    taken.erasures = namedObjects->erasures;
  }
  return text;
}

void tcontainerobject::MarkForSave() {
  if (saveMark) return;
  tmultiobject::MarkForSave();
  if (namedObjects) namedObjects->MarkObjectsForSave();
}

void tcontainerobject::ForEachProcedureBody(tBodyCallback callback, void* data) {
  tmultiobject::ForEachProcedureBody(callback, data);
  if (namedObjects) namedObjects->ForEachObjectBody(callback, data, nullptr, nullptr);
}

void tcontainerobject::Teardown(tErrorKeeper& errors) {
  if (tLogoObjectsTab* tab = namedObjects) {
    for (int64_t i = 0; i < tab->CellCount(); ++i) {
      auto* e = static_cast<tLogoVarDesc*>(tab->cells[i]);
      if (!e) continue;
      tmultiobject* object = AsMultiObject(e->value);
      tRefHolder hold(object);  // the entry's reference goes first
      errors.Run([&] { e->SetValue(nullptr); });
      FreeObject(object, true, errors);
    }
    namedObjects = nullptr;
    errors.Run([&] { delete tab; });
  }
  {
    std::lock_guard<std::mutex> guard(Containers().voiceMenuLock);
    phrases.clear();
    voiceMenuSerial = 0;
  }
  for (tlogoobject* a : actions) tlogoobject::Release(a);
  actions.clear();
  tlogoobject* menu = voiceMenuValue;
  voiceMenuValue = nullptr;
  tlogoobject::Release(menu);
  tcontainingcontrol::Teardown(errors);
}

void tcontainerobject::RegisterName(const std::string& text, tmultiobject* object, uint8_t flags) {
  const tNameCode code = InternName(text);
  namedObjects->Make(code, object, flags);
  if (auto* control = dynamic_cast<tControlObject*>(object)) control->registeredContainer = this;
}

tmultiobject* tcontainerobject::CreateChild(tlogoobject* classWord, tlogoobject* params,
                                            bool savedForm) {
  // The parameters, their templates filled in unless they come from a saved project.
  tRefHolder holdClass(classWord);
  tRefHolder holdParams(params);
  tListKeeper keeper;
  tlogoobject* list = params ? params : keeper.Keep(new tLogoList());
  if (!savedForm && list->IsList())
    list = keeper.Keep(EvaluateTemplateValues(static_cast<tLogoList*>(list)));
  // The class; [] is the main world object.
  if (!classWord) RaiseCode(erExpectWord);
  tmultiobject* cls = (classWord->IsList() && classWord->IsEmpty())
                          ? ObjectModel().mainObject
                          : FindObject(ClassNameCode(classWord));
  if (!dynamic_cast<tControlObject*>(cls)) RaiseValue(erIvalidPrototype, classWord);
  // The place: the myPlace parameter, else the current object's container for this class.
  tmultiobject* newPlace;
  if (tlogoobject* where = TakeRowParam(kRowMyPlace, list, keeper)) {
    newPlace = ChildContainerFrom(ResolvePathValue(where), cls, this);
  } else {
    tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
    if (auto* c = dynamic_cast<tcontainingcontrol*>(current))
      newPlace = c->ChildContainer(cls);
    else
      newPlace = ChildContainerFrom(current, cls, this);
  }
  // The name: given, else a free dot name, else the class's prefix and the next free number.
  std::string text;
  tNameCode code = 0;
  if (tlogoobject* v = TakeRowParam(kRowName, list, keeper)) {
    code = v->NameCode();
    if (IsObjectNumberCode(code) || !IsValidChildName(code))
      throw eLogoException::CreateValueWord(erInvalidObjName, code);
    text = v->AsText();
  } else {
    std::string prefix;
    int64_t number = 0;
    if (tlogoobject* v = TakeRowParam(kRowDotName, list, keeper)) {
      const std::string wanted = v->AsText();
      code = InternName(wanted);
      if (!IsObjectNumberCode(code) && !LookupChildEntry(code) && IsValidChildName(code))
        text = wanted;
      else
        SplitTrailingNumber(wanted, prefix, number);
    } else {
      prefix = cls->GetVar(BuiltinCodes().namePrefix)->AsText();
    }
    if (text.empty()) text = FreeNumberedName(prefix, number, code);
  }
  // Construct; a failed constructor leaves nothing behind.
  tLogoStack& stack = CurrentValueStack();
  const int32_t height = stack.count;
  tObjectFactory make = cls->instanceClass ? cls->instanceClass : &NewOfClass<tControlObject>;
  tmultiobject* object = make();
  stack.Push(cls);
  try {
    if (savedForm)
      object->CreateForLoad(cls, stack, newPlace, text, list, 1);
    else
      object->CreateWithParams(cls, stack, newPlace, text, list, 1);
  } catch (...) {
    stack.DropTo(height);
    DiscardFailedObject(object);
    throw;
  }
  // The name's former object is replaced, unless it has instances.
  tErrorKeeper errors;
  if (tmultiobject* old = LookupChild(code); old && old != object) {
    ReplaceFormerChild(old, object, code, errors);
    if (!object->Alive()) {
      // It stood in the object it replaced.
      errors.RaiseIfFailed();
      throw eLogoException::CreateValueWord(erNoObject, code);
    }
  }
  RegisterName(text, object, 0);
  // onCreate handlers run for new objects only, not for loaded ones.
  if (!savedForm) object->RunOnCreateEvents();
  if (object->Alive()) object->Placed(savedForm);
  errors.RaiseIfFailed();
  return object;
}

tmultiobject* tcontainerobject::NewObject(tlogoobject* classWord, tlogoobject* params) {
  return CreateChild(classWord, params, false);
}

tmultiobject* tcontainerobject::NewObjectFromSaved(tlogoobject* classWord, tlogoobject* params) {
  tRefHolder hold(params);
  tRefHolder names(PropertyListToNames(params));
  return CreateChild(classWord, names.get(), true);
}

tmultiobject* tcontainerobject::NewObjectFromSavedImages(tlogoobject* classWord,
                                                         tlogoobject* params) {
  tRefHolder hold(params);
  tRefHolder restored(RestorePropertyListImages(params));
  return CreateChild(classWord, restored.get(), true);
}

tmultiobject* tcontainerobject::CreateChildQuiet(tlogoobject* classWord, tlogoobject* nameWord,
                                                 tlogoobject* params) {
  tRefHolder holdClass(classWord);
  tRefHolder holdName(nameWord);
  tRefHolder holdParams(params);
  // The parameter list, templates filled in and saved images restored.
  if (!params || !params->IsList()) RaiseValue(erExpectList, params);
  tRefHolder evaluated(EvaluateTemplateValues(static_cast<tLogoList*>(params)));
  tRefHolder restored(RestorePropertyListImages(evaluated.get()));
  // The class; [] is the main world object, and an instance is no class.
  if (!classWord) RaiseCode(erExpectWord);
  tmultiobject* cls = (classWord->IsList() && classWord->IsEmpty())
                          ? ObjectModel().mainObject
                          : FindObject(ClassNameCode(classWord));
  if (!dynamic_cast<tControlObject*>(cls) || cls->isInstance)
    RaiseValue(erIvalidPrototypeMain, classWord);
  // The name must be a valid child name, never an object number.
  if (!nameWord) RaiseCode(erExpectWord);
  const tNameCode code = nameWord->NameCode();
  if (IsObjectNumberCode(code) || !IsValidChildName(code))
    throw eLogoException::CreateValueWord(erInvalidObjName, code);
  const std::string text = nameWord->AsText();
  // Construct without events; a failed constructor leaves nothing behind.
  tLogoStack& stack = CurrentValueStack();
  const int32_t height = stack.count;
  tObjectFactory make = cls->instanceClass ? cls->instanceClass : &NewOfClass<tControlObject>;
  tmultiobject* object = make();
  stack.Push(cls);
  try {
    object->CreateQuiet(stack, text, restored.get(), 1);
  } catch (...) {
    stack.DropTo(height);
    DiscardFailedObject(object);
    throw;
  }
  // The name's former object is replaced, and the new one registered.
  tErrorKeeper errors;
  if (tmultiobject* old = LookupChild(code); old && old != object)
    ReplaceFormerChild(old, object, code, errors);
  RegisterName(text, object, 0);
  errors.RaiseIfFailed();
  return object;
}

namespace {

// The thread's erasing flag while eraseobject or erasecomplete runs, also cleared after an error.
class tErasingScope {
 public:
  tErasingScope() : state_(CurrentThreadState()) {
    state_.erasing = 1;
    state_.erasedOwnObject = 0;
    state_.erasedAddressee = 0;
  }
  ~tErasingScope() { state_.erasing = 0; }
  tErasingScope(const tErasingScope&) = delete;
  tErasingScope& operator=(const tErasingScope&) = delete;

 private:
  ThreadState& state_;
};

}  // namespace

void tcontainerobject::EraseChildren(tLogoStack& stack, int32_t n) {
  tErasingScope erasing;
  for (int32_t i = 0; i < n; ++i) {
    tRefHolder input(stack.Top());
    tlogoobject* v = input.get();
    if (tLogoList* l = tLogoList::Cast(v)) {
      for (tLogoList* c = l; c && c->first; c = c->rest) EraseChild(c->first->NameCode(), true);
    } else {
      if (!v) RaiseCode(erExpectWord);
      EraseChild(v->NameCode(), true);
    }
    stack.PopRelease();
  }
}

void tcontainerobject::EraseComplete(tNameCode code) {
  tErasingScope erasing;
  EraseChild(code, false);
}

void tcontainerobject::EraseChild(tNameCode code, bool checkInstances) {
  // Built-in objects go only in system mode; a class with instances only by erasecomplete.
  tLogoVarDesc* entry = GetChildEntry(code);
  if ((entry->flags & kBuiltin) && !Containers().systemMode)
    throw eLogoException::CreateValueWord(erErasePersistent, code);
  tmultiobject* object = AsMultiObject(entry->value);
  if (!object) throw eLogoException::CreateValueWord(erNoObject, code);
  if (checkInstances && object->HasInstances()) throw eLogoException::CreateValueWord(erEraseDesc, code);
  // Erasing the running process's own object ends the process once the object is gone.
  ThreadState& state = CurrentThreadState();
  tErrorKeeper errors;
  FreeObject(object, true, errors);
  if (state.erasing && state.erasedOwnObject && OnProcessThread()) throw eTerminateException(0);
  errors.RaiseIfFailed();
  // The addressee of an ask or each is gone: the asking code hears of it.
  if (const tNameCode gone = state.erasedAddressee) {
    state.erasedAddressee = 0;
    throw eLogoException::CreateValueWord(erNoObject, gone);
  }
}

void tcontainerobject::SetVoiceMenu(tlogoobject* list) {
  tRefHolder hold(list);
  tLogoList* items = tLogoList::Cast(list);
  if (!items) RaiseValue(erExpectList, list);
  std::vector<std::string> read;
  std::vector<tlogoobject*> readActions;
  for (tLogoList* c = items; c && c->first; c = c->rest) {
    std::string phrase = c->first->DisplayText(false);
    bool repeated = false;
    for (const std::string& p : read) repeated = repeated || p == phrase;
    if (repeated || !c->rest || !c->rest->first) RaiseValue(erBadStructure, list);
    read.push_back(phrase);
    c = c->rest;
    readActions.push_back(c->first);
  }
  std::vector<std::string> copy;
  {
    std::lock_guard<std::mutex> guard(Containers().voiceMenuLock);
    for (tlogoobject* a : actions) tlogoobject::Release(a);
    actions.clear();
    phrases.clear();
    SetRef(voiceMenuValue, list);
    for (tlogoobject* a : readActions) actions.push_back(tlogoobject::AddRef(a));
    phrases = read;
    voiceMenuSerial = ++Containers().lastVoiceMenuSerial;
    // The form gets a copy: the container's own list may change before the form reads it.
    copy = phrases;
  }
  WindowServices().VoiceMenuPost(this, messageNumber, std::move(copy));
}

tlogoobject* tcontainerobject::VoiceCommandAction(const std::string& phrase, int32_t n) {
  if (n < 0 || n > int32_t(actions.size())) return nullptr;
  tlogoobject* action = n > 0 ? actions[size_t(n - 1)] : nullptr;
  if (action && !action->IsEmpty()) return action;
  tRefHolder said(n > 0 ? static_cast<tlogoobject*>(tLogoString::Create(phrase)) : new tLogoList());
  RunEventWithLocal(this, BuiltinCodes().onVoiceCommand, BuiltinCodes().voiceCommand, said.get(),
                    tDoneCallback{});
  return nullptr;
}

// ============================================================================================
// The containers' creation and erasure procedures.

namespace {

tcontainerobject* AsContainer(void* c) {
  return static_cast<tcontainerobject*>(static_cast<tlogoobject*>(c));
}

}  // namespace

tlogoobject* ContainerNew(void* c, tlogoobject* cls, tlogoobject* params) {
  AsContainer(c)->NewObject(cls, params);
  return nullptr;
}
tlogoobject* ContainerNewSaved(void* c, tlogoobject* cls, tlogoobject* params) {
  AsContainer(c)->NewObjectFromSaved(cls, params);
  return nullptr;
}
tlogoobject* ContainerNewSavedImages(void* c, tlogoobject* cls, tlogoobject* params) {
  AsContainer(c)->NewObjectFromSavedImages(cls, params);
  return nullptr;
}
tlogoobject* ContainerNewClass(void* c, tlogoobject* cls, tlogoobject* name, tlogoobject* params) {
  AsContainer(c)->CreateChildQuiet(cls, name, params);
  return nullptr;
}
tlogoobject* ContainerNewObject(void* c, tLogoStack& stack, int32_t count) {
  AsContainer(c)->NewObjectFromStack(stack, count);
  return nullptr;
}
tlogoobject* ContainerEraseObject(void* c, tLogoStack& stack, int32_t count) {
  AsContainer(c)->EraseChildren(stack, count);
  return nullptr;
}
// eraseobject without the check of instances: the instances go with their class.
tlogoobject* ContainerEraseComplete(void* c, tlogoobject* name) {
  if (!name) RaiseCode(erExpectWord);
  AsContainer(c)->EraseComplete(name->NameCode());
  return nullptr;
}

namespace {

const tPrimEntry kContainerPrims[] = {
    {0, "newobject", Varying<&ContainerNewObject, 1>},
    {0, "new", Fixed<&ContainerNew>},
    {0, "newclass", Fixed<&ContainerNewClass>},
    {0, "eraseobject", Varying<&ContainerEraseObject, 1>},
    {0, "erasecomplete", Fixed<&ContainerEraseComplete>},
    {0, ".new", Fixed<&ContainerNewSaved>},
    {0, ".new.", Fixed<&ContainerNewSavedImages>},
};

}  // namespace

void RegisterContainerPrimitives(tLogoTab* table, tcontainerobject* container) {
  tlogoobject* const object = container;
  RegisterPrimTable(table, kContainerPrims, object);
}

// ============================================================================================
// Control prototypes: the class chain (their properties and commands: ControlPrototype.cpp).

namespace {

// The current object's place answers the call; without a place the default answers.
void ForwardToPlace(const char* key, int32_t count) {
  tLogoStack& stack = CurrentValueStack();
  tmultiobject* current = AsMultiObject(CurrentThreadState().currentObject);
  tmultiobject* where = current ? current->place : nullptr;
  if (where) {
    int32_t level = 0;
    tProcDesc* d = where->FindProc(GetDictNameCode(key), level);
    CurrentThreadState().callLevel = level;
    CallOnObject(d, where, count);
    return;
  }
  stack.DropN(count);
  stack.Push(count == 0 ? MakePointList(0, 0) : nullptr);
}

void MousePosRoutine(void*, int32_t count) { ForwardToPlace("mousepos", count); }
void SetMousePosRoutine(void*, int32_t count) { ForwardToPlace("setmousepos", count); }

const tPrimEntry kFinalPrototypePrims[] = {
    {0, "mousepos", Bound<&MousePosRoutine, 0>},
    {0, "setmousepos", Bound<&SetMousePosRoutine, 1>},
};

}  // namespace

void tLogoFinalControlPrototype::InitTable() {
  tLogoControlPrototype::InitTable();
  RegisterPrimTable(table, kFinalPrototypePrims, this);
}

// ============================================================================================
// Paths and qualified names.

tmultiobject* ResolvePath(const std::string& text) {
  tmultiobject* object = AsMultiObject(CurrentThreadState().currentObject);
  if (!object) object = ObjectModel().mainObject;
  if (text.empty()) return object;
  if (!object) throw eLogoException::CreateValueText(erNoObject, text);
  size_t from = 0;
  for (;;) {
    const size_t quote = text.find('\'', from);
    const std::string piece =
        text.substr(from, quote == std::string::npos ? std::string::npos : quote - from);
    // An empty piece (a leading apostrophe) names the main world object, as in calls.
    const tNameCode code = piece.empty() ? MainClassCode() : InternName(piece);
    object = object->FindObject(code);
    if (quote == std::string::npos) return object;
    from = quote + 1;
  }
}

tmultiobject* ResolvePathValue(tlogoobject* value) {
  if (!value) return nullptr;
  if (tmultiobject* o = AsMultiObject(value)) return o;
  if (value->IsList() && value->IsEmpty()) return nullptr;
  return ResolvePath(value->AsText());
}

tlogoobject* QualifiedName(tmultiobject* object) {
  if (!object) return new tLogoList();
  std::string text = object->name;
  std::vector<const tmultiobject*> seen;
  for (auto* c = dynamic_cast<tControlObject*>(object); c && c->registeredContainer;
       c = dynamic_cast<tControlObject*>(static_cast<tmultiobject*>(c->registeredContainer))) {
    seen.push_back(c);
    tcontainerobject* container = c->registeredContainer;
    text = container->name + "'" + text;
    bool loop = false;
    for (const tmultiobject* s : seen) loop = loop || s == container;
    if (loop) break;
  }
  return tLogoString::Create(text);
}
