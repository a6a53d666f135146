// Multi-parent objects: construction, the global chain, the flattening of inherited tables,
// every lookup through them, objects by name, and destruction.
#include "world/objects/MultiObj.h"

#include <algorithm>
#include <unordered_set>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Locals.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/services/WindowServices.h"

void tmultiobject::MarkForSave() {
  if (saveMark) return;
  saveMark = true;
  if (ObjectModel().markedForSave) ObjectModel().markedForSave->push_back(this);
}

// ============================================================================================
// Object lists.

tmultiobject* tlogoobjectlist::Get(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[size_t(index)];
}

void tlogoobjectlist::Counted(tmultiobject* object, int32_t change) {
  if (items_.size() < kCountedFrom) {
    counts_.clear();
    return;
  }
  if (counts_.empty()) {
    // The list just grew long: count what it holds.
    for (const tmultiobject* o : items_) ++counts_[o];
    return;
  }
  int32_t& n = counts_[object];
  n += change;
  if (n <= 0) counts_.erase(object);
}

bool tlogoobjectlist::Contains(const tmultiobject* object) const {
  if (!counts_.empty()) return counts_.count(object) != 0;
  return IndexOf(object) >= 0;
}

void tlogoobjectlist::Put(int32_t index, tmultiobject* object) {
  if (index < 0 || index >= Count()) return;
  Counted(items_[size_t(index)], -1);
  items_[size_t(index)] = object;
  Counted(object, 1);
}

void tlogoobjectlist::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  tmultiobject* object = items_[size_t(index)];
  items_.erase(items_.begin() + index);
  Counted(object, -1);
  if (holds_) tlogoobject::Release(object);
}

void tlogoobjectlist::Remove(tmultiobject* object) {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (items_[size_t(i)] == object) Delete(i);
}

int32_t tlogoobjectlist::Add(tmultiobject* object) {
  if (Contains(object)) return -1;
  if (holds_) tlogoobject::AddRef(object);
  items_.push_back(object);
  Counted(object, 1);
  return Count() - 1;
}

int32_t tlogoobjectlist::IndexOf(const tmultiobject* object) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == object) return int32_t(i);
  return -1;
}

void tlogoobjectlist::Clear() {
  std::vector<tmultiobject*> old;
  old.swap(items_);
  counts_.clear();
  if (holds_)
    for (tmultiobject* o : old) tlogoobject::Release(o);
}

// ============================================================================================
// Codes and names.

namespace {

// Of duplicates, the last occurrence stays; nil entries go.
template <class T>
void KeepLast(std::vector<T*>& items) {
  std::unordered_set<T*> seen;
  std::vector<T*> kept;
  kept.reserve(items.size());
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (*it && seen.insert(*it).second) kept.push_back(*it);
  std::reverse(kept.begin(), kept.end());
  items.swap(kept);
}

bool IsSpecialName(const char* key, tNameCode code) { return IsDictSynonymCode(key, code); }

}  // namespace

tNameCode MainClassCode() {
  return BuiltinCodes().classMain ? BuiltinCodes().classMain
                                  : InternName(GetDictWord("class", "main"));
}

tNameCode CreateNameCode() { return GetDictNameCode("create"); }
tNameCode DestroyNameCode() { return GetDictNameCode("destroy"); }

std::string DefaultObjectName() {
  std::string text = GetUIString("Object");
  const std::string number = IntToText(ObjectModel().objectNameCounter);
  if (text.empty())
    text = "Object" + number;  // no user-interface dictionary: the English form
  else
    text = FormatUIString("Object", number);
  ++ObjectModel().objectNameCounter;
  return text;
}

// ============================================================================================
// Construction.

tmultiobject::~tmultiobject() {
  tLogoTab* ended = endedProcs;
  endedProcs = nullptr;
  delete ended;
  // Only what a failed construction left: a living object was ended by FreeObject.
  tlogoobject::Release(pendingParamValue);
  pendingParamValue = nullptr;
  tlogoobject::Release(keyMenu);
  keyMenu = nullptr;
  tmultiobject* p = place;
  place = nullptr;
  tlogoobject::Release(p);
  delete ownEventTable;
  ownEventTable = nullptr;
  delete ownVarTable;
  ownVarTable = nullptr;
  tLogoTab* own = table;
  table = nullptr;
  delete own;
}

void tmultiobject::InitTable() {
  tTabledObject::InitTable();
  table = new tLogoTab(this);
  ownVarTable = new tLogoVarTab(this);
  table->compact = 1;
  ownVarTable->compact = 1;
}

void tmultiobject::Create(tLogoStack& stack, const std::string& aName, int32_t n) {
  // Start from empty state and the object's own new tables.
  needsPlace = true;
  rebuilding = false;
  instanceClass = nullptr;
  paramsToMove.reset();
  hasInheritedProperties = false;
  InitTable();
  isInstance = false;

  // The parents, deepest first; every one must be an object.
  if (n == 0) {
    stack.Push(ObjectModel().mainObject);
    n = 1;
  } else if (n < 0) {
    n = 0;
  }
  if (n > stack.count) RaiseCode(erStackPop);
  for (int32_t depth = n - 1; depth >= 0; --depth) {
    tlogoobject* v = stack.Peek(depth);
    auto* p = AsMultiObject(v);
    if (!p || !p->Alive()) RaiseValue(erIvalidPrototype, v);
  }
  for (int32_t depth = n - 1; depth >= 0; --depth) {
    auto* p = static_cast<tmultiobject*>(stack.Peek(depth));
    if (parents.Add(p) >= 0) p->AddDependent(this);
  }
  mainParentCount = parents.Count();
  stack.DropN(n);

  try {
    // The flattened tables start empty; RebuildTables fills them from the parents and the place.
    flatVarTables.clear();
    flatEventTables.clear();
    flatProcTables.clear();
    flatClassProcTables.clear();
    ownEventTable = new tLogoEventTab(this);
    ownEventTable->compact = 1;
    ancestors.Clear();
    dependents.Clear();
    // Without a given name the object takes its default name.
    name = aName.empty() ? DefaultObjectName() : aName;
    if (name.empty()) RaiseCode(erEmptyObjName);
    RebuildTables();
  } catch (...) {
    AbandonCreate();
    throw;
  }
  CurrentThreadState().lastObject = this;
  // An object without parameters of its own to pass on passes on its class's.
  if (!paramsToMove)
    if (tmultiobject* cls = MyParent()) paramsToMove = cls->paramsToMove;
  // Append the object to the global chain in creation order ("#n" counts along it).
  keyMenu = nullptr;
  previous = ObjectModel().lastObject;
  next = nullptr;
  creationSerial = ++ObjectModel().creationSerial;
  if (ObjectModel().lastObject)
    ObjectModel().lastObject->next = this;
  else
    ObjectModel().firstObject = this;
  ObjectModel().lastObject = this;
  lifeState = lsLiving;
}

void tmultiobject::AbandonCreate() {
  for (tmultiobject* p : parents.Items()) p->RemoveDependent(this);
  parents.Clear();
  mainParentCount = 0;
  ancestors.Clear();
  flatVarTables.clear();
  flatEventTables.clear();
  flatProcTables.clear();
  flatClassProcTables.clear();
}

// ============================================================================================
// Flattening.

void tmultiobject::RebuildTables() {
  // A rebuild that reaches this object again is a cycle of links.
  if (rebuilding) RaiseCode(erLinkLoop);
  // Own tables first, so they shadow inherited ones.
  std::vector<tLogoVarTab*> vars{ownVarTable};
  std::vector<tLogoEventTab*> events{ownEventTable};
  std::vector<tLogoTab*> procs{table};
  std::vector<tLogoTab*> classProcs{table};
  std::vector<tmultiobject*> inherited;
  // Then the behaviours, the class chain, and the place (its variables and procedures only).
  auto contribute = [&](tmultiobject* c, bool withEvents, bool classChain) {
    if (!c) return;
    vars.insert(vars.end(), c->flatVarTables.begin(), c->flatVarTables.end());
    procs.insert(procs.end(), c->flatProcTables.begin(), c->flatProcTables.end());
    if (withEvents)
      events.insert(events.end(), c->flatEventTables.begin(), c->flatEventTables.end());
    if (classChain)
      classProcs.insert(classProcs.end(), c->flatClassProcTables.begin(),
                        c->flatClassProcTables.end());
    inherited.push_back(c);
    inherited.insert(inherited.end(), c->ancestors.Items().begin(), c->ancestors.Items().end());
  };
  for (int32_t i = mainParentCount; i < parents.Count(); ++i)
    contribute(parents.Get(i), true, false);
  for (int32_t i = 0; i < mainParentCount && i < parents.Count(); ++i)
    contribute(parents.Get(i), true, true);
  contribute(place, false, false);
  // Of a table reached twice only the last stays.
  KeepLast(vars);
  KeepLast(events);
  KeepLast(procs);
  KeepLast(classProcs);
  KeepLast(inherited);
  flatVarTables.swap(vars);
  flatEventTables.swap(events);
  flatProcTables.swap(procs);
  flatClassProcTables.swap(classProcs);
  ancestors.Clear();
  for (tmultiobject* a : inherited) ancestors.Add(a);
  RefreshGuiMask();
  // A dependent may go while the others rebuild: a copy is walked.
  rebuilding = true;
  try {
    const std::vector<tmultiobject*> deps = dependents.Items();
    for (tmultiobject* d : deps)
      if (dependents.Contains(d)) d->RebuildTables();
  } catch (...) {
    rebuilding = false;
    throw;
  }
  rebuilding = false;
}

void tmultiobject::RefreshGuiMask() {
  uint64_t mask = 0;
  const tNameCode low = Names().eventCodesLow, high = Names().eventCodesHigh;
  for (tNameCode code = low + 1; code <= high && code - low <= 63; ++code) {
    tlogoobject* handler = GetEventHandler(code);
    if (handler && !handler->IsEmpty()) mask |= uint64_t(1) << (code - low - 1);
  }
  if (tNameCode accepts = BuiltinCodes().acceptsTools) {
    tlogoobject* v = LookupVarValue(accepts);
    if (v && v->IsBool() && v->AsBool()) mask |= kAcceptsToolsBit;
  }
  guiMask.store(mask, std::memory_order_release);
}

void tmultiobject::RefreshGuiMasks() {
  // Links never loop (a rebuild refuses a loop), yet the walk keeps a list of the seen.
  std::vector<tmultiobject*> work{this};
  std::unordered_set<tmultiobject*> seen{this};
  while (!work.empty()) {
    tmultiobject* o = work.back();
    work.pop_back();
    o->RefreshGuiMask();
    for (tmultiobject* d : o->dependents.Items())
      if (seen.insert(d).second) work.push_back(d);
  }
}

bool tmultiobject::MayHandle(tNameCode event) const {
  const tNameCode low = Names().eventCodesLow, high = Names().eventCodesHigh;
  if (event <= low || event > high || event - low > 63) return false;
  const uint64_t bit = uint64_t(1) << (event - low - 1);
  return (guiMask.load(std::memory_order_acquire) & bit) != 0;
}

// ============================================================================================
// Procedure lookup.

tProcDesc* tmultiobject::SearchProcs(const std::vector<tLogoTab*>& tables, size_t from,
                                     tNameCode code, int32_t& level) const {
  for (size_t i = from; i < tables.size(); ++i) {
    tTabDesc* e = tables[i]->Lookup(code);
    if (e && e->isProc) {
      level = int32_t(i) + 1;
      return static_cast<tProcDesc*>(e);
    }
  }
  return nullptr;
}

tProcDesc* tmultiobject::LookupMethod(tNameCode code, int32_t& level) {
  const ThreadState& ts = CurrentThreadState();
  if (code > Names(ts).eventCodesLow) {
    if (tLogoTab* context = ts.contextTable) {
      tTabDesc* e = context->Lookup(code);
      if (e && e->isProc) {
        level = 1;
        return static_cast<tProcDesc*>(e);
      }
    }
    return SearchProcs(flatProcTables, 0, code, level);
  }
  return SearchProcs(flatClassProcTables, 0, code, level);
}

tProcDesc* tmultiobject::FindMethod(tNameCode code, int32_t& level) {
  if (tProcDesc* d = LookupMethod(code, level)) return d;
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

tProcDesc* tmultiobject::LookupProc(tNameCode code, int32_t& level) {
  return SearchProcs(code > Names().eventCodesLow ? flatProcTables : flatClassProcTables, 0, code,
                     level);
}

tProcDesc* tmultiobject::FindProc(tNameCode code, int32_t& level) {
  if (tProcDesc* d = LookupProc(code, level)) return d;
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

tProcDesc* tmultiobject::FindUsualMethod(int32_t& level, tNameCode code) {
  const std::vector<tLogoTab*>& tables =
      code > Names().eventCodesLow ? flatProcTables : flatClassProcTables;
  const size_t from = level < 0 ? 0 : size_t(level);
  if (tProcDesc* d = SearchProcs(tables, from, code, level)) return d;
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

bool tmultiobject::FindEntry(tNameCode code, tTabDesc*& entry) {
  entry = nullptr;
  for (tLogoTab* t : flatProcTables) {
    if (tTabDesc* e = t->Lookup(code)) {
      entry = e;
      return true;
    }
  }
  return false;
}

void tmultiobject::EraseMethod(tNameCode code) {
  const std::vector<tLogoTab*>& tables =
      code > Names().eventCodesLow ? flatProcTables : flatClassProcTables;
  for (tLogoTab* t : tables) {
    int64_t i;
    if (t->IndexOf(code, i)) {
      t->EraseAt(i);
      return;
    }
  }
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

// ============================================================================================
// Variable and event lookup.

tlogoobject* tmultiobject::GetVar(tNameCode code) {
  for (tLogoVarTab* t : flatVarTables) {
    if (tTabDesc* found = t->Lookup(code)) {
      auto* e = static_cast<tLogoVarDesc*>(found);
      if (e->value) return e->value;
      if (tlogoobject* v = e->GetValue()) return v;
      break;
    }
  }
  throw eLogoException::CreateValueWord(erNoVal, code);
}

tlogoobject* tmultiobject::GetVarOrNil(tNameCode code) {
  for (tLogoVarTab* t : flatVarTables) {
    if (tTabDesc* found = t->Lookup(code)) {
      auto* e = static_cast<tLogoVarDesc*>(found);
      return e->value ? e->value : e->GetValue();
    }
  }
  return nullptr;
}

bool tmultiobject::HasVar(tNameCode code) {
  for (tLogoVarTab* t : flatVarTables)
    if (t->Lookup(code)) return true;
  return false;
}

tlogoobject* tmultiobject::LookupVarValue(tNameCode code) {
  for (tLogoVarTab* t : flatVarTables)
    if (tTabDesc* found = t->Lookup(code))
      if (tlogoobject* v = static_cast<tLogoVarDesc*>(found)->value) return v;
  return nullptr;
}

void tmultiobject::SetVar(tNameCode code, tlogoobject* value) {
  for (tLogoVarTab* t : flatVarTables) {
    if (tTabDesc* found = t->Lookup(code)) {
      auto* e = static_cast<tLogoVarDesc*>(found);
      if (!(e->value && e->value->OverwriteWith(value))) e->SetValue(value);
      if (code == BuiltinCodes().acceptsTools) RefreshGuiMasks();
      return;
    }
  }
  throw eLogoException::CreateValueWord(erUndefObjVar, code);
}

tlogoobject* tmultiobject::GetEventHandler(tNameCode code) {
  for (tLogoEventTab* t : flatEventTables)
    if (tTabDesc* found = t->Lookup(code)) return static_cast<tLogoVarDesc*>(found)->value;
  return nullptr;
}

void tmultiobject::SetEventHandler(tNameCode code, tlogoobject* list) {
  ownEventTable->Make(code, list, 0);
  if (IsEventCode(code)) RefreshGuiMasks();
}

void tmultiobject::RemoveEventHandler(tNameCode code) {
  ownEventTable->Erase(code);
  if (IsEventCode(code)) RefreshGuiMasks();
}

tLogoVarDesc* tmultiobject::LookupOwnEvent(tNameCode code) {
  return static_cast<tLogoVarDesc*>(ownEventTable ? ownEventTable->Lookup(code) : nullptr);
}

// ============================================================================================
// Objects by name.

tLogoVarDesc* tmultiobject::GetChildEntry(tNameCode code) {
  if (tLogoVarDesc* e = LookupChildEntry(code)) return e;
  for (tmultiobject* a : ancestors.Items())
    if (tLogoVarDesc* e = a->LookupChildEntry(code)) return e;
  throw eLogoException::CreateValueWord(erNoObject, code);
}

tmultiobject* tmultiobject::LookupObject(tNameCode code) {
  // Named children shadow the special names.
  if (tmultiobject* o = LookupChild(code)) return o;
  for (tmultiobject* a : ancestors.Items())
    if (tmultiobject* o = a->LookupChild(code)) return o;
  if (code < kObjectNumberBase) {
    // The special names, in the dictionary's words.
    if (IsSpecialName("receiver", code)) return this;
    if (code == MainClassCode()) return ObjectModel().mainObject;
    if (IsSpecialName("myParent", code)) {
      if (tmultiobject* p = MyParent()) return p;
      throw eLogoException::CreateValueWord(erNoObject, code);
    }
    if (IsSpecialName("activeToolbutton", code)) {
      if (ObjectModel().activeToolButton) return ObjectModel().activeToolButton;
      RaiseCode(erNoActiveToolbutton);
    }
    if (IsSpecialName("myPlace", code)) {
      if (place) return place;
      throw eLogoException::CreateValueText(erNoMyplace, GetDictName("myPlace"));
    }
    if (IsSpecialName("lastObject", code)) {
      if (auto* last = AsMultiObject(CurrentThreadState().lastObject)) return last;
      RaiseCode(erNoObjCreated);
    }
    if (IsSpecialName("myWindow", code)) {
      for (tmultiobject* o = this; o; o = o->place)
        if (o->IsWindowObject()) return o;
      RaiseCode(erNotInsideWin);
    }
    if (IsSpecialName("myPage", code)) {
      for (tmultiobject* o = this; o; o = o->place)
        if (o->IsPage()) return o;
      RaiseCode(erNotInsidePage);
    }
    // While start-up registers, the window class's name finds the window prototype.
    if (Registration().startupRegistering && code == BuiltinCodes().classWindow && code != 0)
      return ObjectModel().windowPrototype;
    return nullptr;
  }
  // "#n": the object k places after the numbering base.
  const int64_t k =
      int64_t(code) - int64_t(kObjectNumberBase) - int64_t(ObjectModel().numberingShift);
  // After a base without predecessor went, its successor is the base and the shift counts it:
  // its number (k = 0) still names it.
  if (ObjectModel().numberingBase && (k >= 1 || (k == 0 && ObjectModel().numberingShift > 0))) {
    tmultiobject* o = ObjectModel().numberingBase;
    for (int64_t i = 0; i < k && o; ++i) o = o->next;
    if (o) return o;
  }
  RaiseCode(erMisspaced);
}

tmultiobject* tmultiobject::FindObject(tNameCode code) {
  if (tmultiobject* o = LookupObject(code)) return o;
  throw eLogoException::CreateValueWord(erNoObject, code);
}

tmultiobject* tmultiobject::LookupChildOrSelf(tNameCode code) {
  if (tmultiobject* o = LookupChild(code)) return o;
  for (tmultiobject* a : ancestors.Items())
    if (tmultiobject* o = a->LookupChild(code)) return o;
  if (code < kObjectNumberBase && IsSpecialName("receiver", code)) return this;
  return nullptr;
}

bool tmultiobject::DescendsFrom(const tmultiobject* candidate) const {
  for (const tmultiobject* o = this; o; o = o->MyParent())
    if (o == candidate) return true;
  return false;
}

bool tmultiobject::HasInstances() const {
  for (tmultiobject* d : dependents.Items())
    if (d->MyParent() == this) return true;
  return false;
}

void tmultiobject::AddPage(tmultiobject*) { RaiseCode(erInsertAsPage); }

void tmultiobject::ForEachProcedureBody(tBodyCallback callback, void* data) {
  if (ownEventTable) ownEventTable->ForEachProcedureBody(callback, data);
  if (table) table->ForEachProcedureBody(callback, data);
}

// ============================================================================================
// Running code for the object model.

void RunHandlerList(tlogoobject* list) {
  if (!list || list->IsEmpty()) return;
  ThreadState& state = CurrentThreadState();
  tRefHolder hold(list);
  // Statements at the handler's top level never become pending tail calls.
  const int32_t keptNesting = state.bodyNesting;
  if (state.bodyNesting < 1) state.bodyNesting = 1;
  auto finish = [&] {
    state.bodyNesting = keptNesting;
    if (state.stopFlag && !state.tailDescriptor) {
      state.stopFlag = 0;
      DropOutputSlot(state);
    }
  };
  try {
    RunCode(list->Compile(kCompileLine));
  } catch (eOutputException* carrier) {
    tlogoobject::Release(TakeOutputValue(carrier));
    finish();
    return;
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void RunProcedureAsCommand(tProcDesc* d, int32_t level) {
  ThreadState& state = CurrentThreadState();
  state.callLevel = level;
  d->RunFromCode(0);
  state.valueStack->PopNil();
}

// ============================================================================================
// Destruction.

namespace {

bool ProcsRunning(tLogoTab* procs) {
  if (!procs) return false;
  bool running = false;
  procs->ForEachEntry([&](tTabDesc* e) {
    if (e->isProc && static_cast<tProcDesc*>(e)->runcount > 0) running = true;
  });
  return running;
}

bool UsedByCallingThread(const tmultiobject* object) {
  ThreadState& state = CurrentThreadState();
  if (state.currentObject == object || state.tailAddressee == object) return true;
  if (const WhoStack* who = state.whoStack)
    for (int32_t i = 0; i < who->count; ++i)
      if (who->entries[i].object == object) return true;
  return false;
}

bool CanFreeMemory(tmultiobject* object) {
  return object->RefCount() <= 0 && !ProcsRunning(object->endedProcs) &&
         !UsedByCallingThread(object);
}

// Frees an ended object's memory now, or keeps it until the sweep finds it unused.
void ReleaseEnded(tmultiobject* object) {
  auto it = std::find(ObjectModel().endedObjects.begin(), ObjectModel().endedObjects.end(), object);
  if (CanFreeMemory(object)) {
    if (it != ObjectModel().endedObjects.end()) ObjectModel().endedObjects.erase(it);
    delete object;
  } else if (it == ObjectModel().endedObjects.end()) {
    ObjectModel().endedObjects.push_back(object);
  }
}

}  // namespace

void SweepEndedObjects() {
  for (size_t i = 0; i < ObjectModel().endedObjects.size();) {
    tmultiobject* o = ObjectModel().endedObjects[i];
    if (CanFreeMemory(o)) {
      ObjectModel().endedObjects.erase(ObjectModel().endedObjects.begin() + int64_t(i));
      delete o;
    } else {
      ++i;
    }
  }
}

void tmultiobject::Dispose() {
  if (KeptBySpill()) return;
  // A living object is ended explicitly; an ended one goes with its last reference.
  if (lifeState == lsDestroyed) ReleaseEnded(this);
}

void tmultiobject::BeforeDestruction() {
  if (!isInstance || !OnProcessThread()) return;
  WithPushedWho(this, [&] {
    int32_t level = 0;
    if (tProcDesc* d = LookupProc(DestroyNameCode(), level)) RunProcedureAsCommand(d, level);
  });
}

namespace {

// The calling thread forgets the object in its ask list and saved contexts, also when it is
// no listed process (the GUI thread). An erasing caller working for the object is marked by
// the process list when it is a listed process; another thread has no object of its own, so
// on a process thread the object is its addressee (the erasure raises erNoObject), elsewhere
// it is marked as before.
void DetachFromCallingThread(tmultiobject* object) {
  ThreadState& state = CurrentThreadState();
  if (state.currentObject == object) {
    if (state.erasing && !CurrentProcess()) {
      if (OnProcessThread())
        state.erasedAddressee = InternName(object->name);
      else
        state.erasedOwnObject = 1;
    }
    return;
  }
  AskListForget(state.askList, object);
  WhoStackForget(state.whoStack, object, InternName(object->name));
}

}  // namespace

void tmultiobject::Teardown(tErrorKeeper& errors) {
  ThreadState& state = CurrentThreadState();
  // The active tool button and the key menu.
  if (ObjectModel().activeToolButton == this) {
    ObjectModel().activeToolButton = nullptr;
    tlogoobject::Release(this);
  }
  if (keyMenu) {
    errors.Run([&] { WindowServices().KeyMenuTable(this, nullptr); });
    tlogoobject* k = keyMenu;
    keyMenu = nullptr;
    tlogoobject::Release(k);
  }
  // The chain; the numbering bases move so that the other objects keep their numbers.
  auto moveBase = [this](tmultiobject*& base, int32_t& shift) {
    if (base != this) return;
    if (previous) {
      base = previous;
    } else {
      base = next;
      ++shift;
    }
  };
  moveBase(ObjectModel().numberingBase, ObjectModel().numberingShift);
  for (tNumberingBase& outer : ObjectModel().outerNumberingBases) moveBase(outer.base, outer.shift);
  if (previous)
    previous->next = next;
  else if (ObjectModel().firstObject == this)
    ObjectModel().firstObject = next;
  if (next)
    next->previous = previous;
  else if (ObjectModel().lastObject == this)
    ObjectModel().lastObject = previous;
  previous = next = nullptr;
  // The processes; the calling thread forgets it as well, also when it is no listed process
  // (the GUI thread).
  errors.Run([&] { AllThreads().DetachObject(this); });
  DetachFromCallingThread(this);
  errors.Run([&] { FreeParams(); });
  if (state.lastObject == this) state.lastObject = nullptr;

  // Dependents, last first: instances and objects placed here go with it (and so does an
  // object that has it among several main parents), the others lose it as a behaviour.
  for (int32_t i = dependents.Count() - 1; i >= 0; --i) {
    if (i >= dependents.Count()) continue;
    tmultiobject* d = dependents.Get(i);
    const int32_t at = d->parents.IndexOf(this);
    if (d->place == this || (at >= 0 && at < d->mainParentCount))
      FreeObject(d, true, errors);
    else
      d->RemoveBehaviourKeeping(this, true, &errors);
  }
  // Whatever is left still refers to this object: it is cut loose.
  while (dependents.Count() > 0) {
    tmultiobject* d = dependents.Get(dependents.Count() - 1);
    dependents.Delete(dependents.Count() - 1);
    const int32_t at = d->parents.IndexOf(this);
    if (at >= 0) {
      if (at < d->mainParentCount) --d->mainParentCount;
      d->parents.Remove(this);
    }
    if (d->place == this) {
      d->place = nullptr;
      tlogoobject::Release(this);
    }
    errors.Run([&] { d->RebuildTables(); });
  }

  // Its own behaviours, last first, with this object as the addressee.
  bool pushed = false;
  errors.Run([&] {
    PushWho(this);
    pushed = true;
  });
  for (int32_t i = parents.Count() - 1; i >= mainParentCount; --i)
    if (i < parents.Count()) RemoveBehaviourKeeping(parents.Get(i), true, &errors);
  if (place) place->RemoveDependent(this);
  for (int32_t i = 0; i < mainParentCount && i < parents.Count(); ++i)
    parents.Get(i)->RemoveDependent(this);
  if (pushed) errors.Run([] { PopWho(); });

  // Frees.
  instanceSets.reset();
  tlogoobject::Release(pendingParamValue);
  pendingParamValue = nullptr;
  tmultiobject* p = place;
  place = nullptr;
  parents.Clear();
  mainParentCount = 0;
  dependents.Clear();
  ancestors.Clear();
  flatVarTables.clear();
  flatEventTables.clear();
  flatProcTables.clear();
  flatClassProcTables.clear();
  tLogoEventTab* events = ownEventTable;
  ownEventTable = nullptr;
  tLogoVarTab* vars = ownVarTable;
  ownVarTable = nullptr;
  tLogoTab* procs = table;
  table = nullptr;
  // Values of the tables may be objects whose end reaches this one: everything is detached
  // from the object before the first table goes.
  errors.Run([&] { delete events; });
  errors.Run([&] { delete vars; });
  // A procedure of the object may be running (it erased its own object): its descriptor
  // stays until it returns.
  if (ProcsRunning(procs))
    endedProcs = procs;
  else
    errors.Run([&] { delete procs; });
  tlogoobject::Release(p);
}

void tErrorKeeper::ForgetPlaceObject(tlogoobject* object, const std::string& objectName) {
  if (!first_) return;
  try {
    std::rethrow_exception(first_);
  } catch (eLogoException& e) {
    // The exception object is the kept one itself: the change stays with it.
    if (e.placeObject == object) {
      e.placeObject = nullptr;
      if (!objectName.empty()) e.placeName = objectName + "'" + e.placeName;
    }
  } catch (...) {
  }
}

void FreeObject(tmultiobject* object, bool runDestroyHandler) {
  tErrorKeeper errors;
  FreeObject(object, runDestroyHandler, errors);
  errors.RaiseIfFailed();
}

void FreeObject(tmultiobject* object, bool runDestroyHandler, tErrorKeeper& errors) {
  if (!object || object->lifeState != tmultiobject::lsLiving) return;
  SweepEndedObjects();
  object->lifeState = tmultiobject::lsDestroying;
  if (runDestroyHandler) errors.Run([&] { object->BeforeDestruction(); });
  object->Teardown(errors);
  errors.ForgetPlaceObject(object,
                           object == ObjectModel().mainObject ? std::string() : object->name);
  object->lifeState = tmultiobject::lsDestroyed;
  ReleaseEnded(object);
}

void FreeAllObjects() {
  while (ObjectModel().lastObject) {
    tmultiobject* o = ObjectModel().lastObject;
    try {
      FreeObject(o, false);
    } catch (...) {
      // Ending everything goes on; what a handler raised at program end is dropped.
    }
    if (ObjectModel().lastObject == o) {
      // Not unlinked (never happens for a living object): step over it rather than loop.
      ObjectModel().lastObject = o->previous;
      if (ObjectModel().lastObject)
        ObjectModel().lastObject->next = nullptr;
      else
        ObjectModel().firstObject = nullptr;
    }
  }
}
