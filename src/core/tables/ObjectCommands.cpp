/*
 * Runs commands and variable accesses against the calling thread's current object, with inputs and
 * results passed on its value stack. A descriptor either does its work in Execute or installs a
 * call entry that leads to a bound routine, for property commands after clearing the save marks of
 * the variables concerned. Protected commands carry the caller's stack and object into the GUI
 * thread and swap them in for the call. Property entries turn reads and writes of a variable into
 * getter and setter calls. Ask objects hold group calls, which look up the real command in each
 * object of the ask list when they run.
 */
#include "core/tables/ObjectCommands.h"

#include <algorithm>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/services/WorldServices.h"
#include "core/support/GuiCall.h"
#include "core/tables/ElementTypes.h"
#include "core/tables/ThreadContext.h"
#include "core/values/LogoStack.h"

namespace {

// Only a mismatch pays for the out-of-line check.
inline void CheckCount(tProcDesc* d, int32_t count) {
  if (count != d->defpar) [[unlikely]]
    CheckFixedCount(d, count);
}

// Counts an activation for CanErase, also when it fails.
class tRunCounter {
 public:
  explicit tRunCounter(tProcDesc* d) : d_(d) { ++d_->runcount; }
  ~tRunCounter() { --d_->runcount; }
  tRunCounter(const tRunCounter&) = delete;
  tRunCounter& operator=(const tRunCounter&) = delete;

 private:
  tProcDesc* d_;
};

}  // namespace

// --- output and stop ---

tOutput::tOutput(tNameCode aCode) : tProcDesc(aCode, 0, etIfFun, 0, 1) {
  controlkind = kControlOutput;
}

void tOutput::Execute(int32_t count) {
  CheckCount(this, count);
  // The carrier takes over the stack's reference.
  RaiseOutput(CurrentValueStack().PopKeep());
}

tStop::tStop(tNameCode aCode) : tProcDesc(aCode, 0, etIfFun, 0, 0) { controlkind = kControlStop; }

// Leaves by the same route as output, but with a nil carrier, and takes nothing from the stack.
void tStop::Execute(int32_t count) {
  CheckCount(this, count);
  RaiseOutput(nullptr);
}

// --- getter and setter of object variables ---

tGetFunc::tGetFunc(tNameCode aCode) : tProcDesc(aCode, 0, etFun, 0, 0) {}

// The descriptor's own code is also the variable's name, and the object is read from the thread at
// each call, so one descriptor serves every object that finds it.
void tGetFunc::Execute(int32_t count) {
  CheckCount(this, count);
  tRunCounter running(this);
  ThreadState& state = CurrentThreadState();
  tlogoobject* value = WorldServices().GetVar(state.currentObject, code);
  state.valueStack->Push(value);
}

// Two codes are needed here: the command is found under setterCode, while the value goes to
// variableCode.
tSetFunc::tSetFunc(tNameCode setterCode, tNameCode variableCode)
    : tProcDesc(setterCode, 0, etFun, 0, 1), varcode(variableCode) {}

void tSetFunc::Execute(int32_t count) {
  CheckCount(this, count);
  tRunCounter running(this);
  ThreadState& state = CurrentThreadState();
  // The holder keeps the popped value alive through SetVar and releases it even when SetVar
  // throws.
  tRefHolder value(state.valueStack->PopDetach());
  WorldServices().SetVar(state.currentObject, varcode, value.get());
  // A command leaves nil as its result; callers such as tPseudoVarDesc::SetValue remove it with
  // PopNil.
  state.valueStack->Push(nullptr);
}

// --- commands bound to routines ---

tUserObjectCommand::tUserObjectCommand(tNameCode aCode, int32_t aDefpar)
    : tProcDesc(aCode, 0, etFun, 0, aDefpar) {}

tUserObjectCommand::tUserObjectCommand(tNameCode aCode, uint8_t aFuntype, uint8_t aVarpar,
                                       int32_t aDefpar)
    : tProcDesc(aCode, 0, aFuntype, aVarpar, aDefpar) {}

// Keeps the order and any duplicates of the ids but drops those outside the property rows, so the
// result can be shorter than the input: three ids with one out of range give two codes.
std::vector<tNameCode> RowCodesOf(const std::vector<uint8_t>& propertyIds) {
  std::vector<tNameCode> codes;
  codes.reserve(propertyIds.size());
  for (uint8_t id : propertyIds)
    if (id < kPropertyRowCount) codes.push_back(PropertyRows()[id].mainCode);
  return codes;
}

// Lookup may turn a lent entry into the object's own, so the flag is cleared on an entry that
// belongs to this object alone. Codes without an entry are skipped, and an object without a
// variable table is left as it is.
void ClearDoNotSaveNow(const std::vector<tNameCode>& rowcodes) {
  tLogoVarTab* own = WorldServices().OwnVarTable(CurrentThreadState().currentObject);
  if (!own) return;
  for (tNameCode c : rowcodes)
    if (tTabDesc* entry = own->Lookup(c)) entry->flags &= uint8_t(~kDoNotSaveNow);
}

tPseudoVarCommand::tPseudoVarCommand(tNameCode aCode, const std::vector<uint8_t>& propertyIds)
    : tPseudoVarCommand(aCode, 1, propertyIds) {}

tPseudoVarCommand::tPseudoVarCommand(tNameCode aCode, int32_t aDefpar,
                                     const std::vector<uint8_t>& propertyIds)
    : tUserObjectCommand(aCode, aDefpar), rowcodes(RowCodesOf(propertyIds)) {
  SetCallEntries(&SetterEntry);
}

// The marks are cleared before the command runs, so they stay cleared when Execute throws.
void tPseudoVarCommand::RunSetter(int32_t count) {
  ClearDoNotSaveNow(rowcodes);
  Execute(count);
}

void tPseudoVarCommand::SetterEntry(void* data, int32_t count) {
  static_cast<tPseudoVarCommand*>(data)->RunSetter(count);
}

tPseudoVarObjCommand::tPseudoVarObjCommand(tNameCode aCode, const std::vector<uint8_t>& propertyIds,
                                           tBoundMethod aRoutine)
    : tPseudoVarObjCommand(aCode, 1, propertyIds, aRoutine) {}

tPseudoVarObjCommand::tPseudoVarObjCommand(tNameCode aCode, int32_t aDefpar,
                                           const std::vector<uint8_t>& propertyIds,
                                           tBoundMethod aRoutine)
    : tUserObjectCommand(aCode, aDefpar), rowcodes(RowCodesOf(propertyIds)), routine(aRoutine) {
  SetCallEntries(&PropertyEntry);
}

void tPseudoVarObjCommand::ExecuteProperty(int32_t count) {
  ClearDoNotSaveNow(rowcodes);
  routine.code(routine.object, count);
}

void tPseudoVarObjCommand::PropertyEntry(void* data, int32_t count) {
  static_cast<tPseudoVarObjCommand*>(data)->ExecuteProperty(count);
}

// --- running in the GUI thread with the caller's state ---

namespace {

// Borrowed pointers for one call; nothing here is owned or released.
struct tStateCall {
  tLogoStack* stack;
  tlogoobject* object;
  void (*fn)(void* data);
  void* data;
};

// Lends the caller's stack and object to the GUI thread's state, so code that asks for
// CurrentThreadState there sees the caller's inputs and pushes its result where the caller expects
// it. The thread's own pair must come back on both exits, or later GUI work would use a foreign
// stack.
void RunStateCall(void* p) {
  auto* call = static_cast<tStateCall*>(p);
  ThreadState& gui = CurrentThreadState();
  tLogoStack* ownStack = gui.valueStack;
  tlogoobject* ownObject = gui.currentObject;
  gui.valueStack = call->stack;
  gui.currentObject = call->object;
  try {
    call->fn(call->data);
  } catch (...) {
    gui.valueStack = ownStack;
    gui.currentObject = ownObject;
    throw;
  }
  gui.valueStack = ownStack;
  gui.currentObject = ownObject;
}

}  // namespace

void RunWithStateInMainThread(tLogoStack* stack, tlogoobject* object, void (*fn)(void* data),
                              void* data) {
  // The record lives in this frame, so RunInMainThread must not return before the function has
  // finished with it.
  tStateCall call{stack, object, fn, data};
  RunInMainThread(&RunStateCall, &call);
}

// Count, object and stack have to be read here, on the calling thread, because CurrentThreadState
// answers the GUI thread's state after the switch. They travel in the descriptor since
// RunInMainThread passes a single pointer.
void tProtectedPseudoVarObjCommand::ExecuteProperty(int32_t count) {
  ThreadState& state = CurrentThreadState();
  callCount = count;
  callObject = state.currentObject;
  callStack = state.valueStack;
  RunInMainThread(&RunPropertyInMainThread, this);
}

void tProtectedPseudoVarObjCommand::RunPropertyInMainThread(void* descriptor) {
  auto* self = static_cast<tProtectedPseudoVarObjCommand*>(descriptor);
  RunWithStateInMainThread(
      self->callStack, self->callObject,
      [](void* d) {
        auto* me = static_cast<tProtectedPseudoVarObjCommand*>(d);
        // The qualified name selects the base version, which clears the marks and runs the
        // routine; the plain name would enter this class's method again and switch threads without
        // end.
        me->tPseudoVarObjCommand::ExecuteProperty(me->callCount);
      },
      self);
}

tObjCommand::tObjCommand(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine)
    : tUserObjectCommand(aCode, aDefpar) {
  // The routine itself becomes the call entry and receives its own object as data, not this
  // descriptor.
  SetCallEntries(aRoutine.code, aRoutine.object);
}

void tObjCommand::Execute(int32_t count) { RunFromCode(count); }

tObjVarParCommand::tObjVarParCommand(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine)
    : tProcDesc(aCode, 0, etFun, 1, aDefpar) {
  SetCallEntries(aRoutine.code, aRoutine.object);
}

void tObjVarParCommand::Execute(int32_t count) { RunFromCode(count); }

tObjProcDesc::tObjProcDesc(tNameCode aCode, int32_t aDefpar, tBoundMethod aRoutine)
    : tProcDesc(aCode, 0, etFun, 0, aDefpar) {
  SetCallEntries(aRoutine.code, aRoutine.object);
}

void tObjProcDesc::Execute(int32_t count) { RunFromCode(count); }

tProtectedObjProcDesc::tProtectedObjProcDesc(tNameCode aCode, int32_t aDefpar,
                                             tBoundMethod aRoutine)
    : tObjProcDesc(aCode, aDefpar, aRoutine), routine(aRoutine) {
  // Replaces the entry the base constructor has just set to the bare routine, so it must come
  // after it. The routine is kept in a field because the call entry no longer leads to it
  // directly.
  SetCallEntries(&ProtectedEntry);
}

void tProtectedObjProcDesc::RunProtected(int32_t count) {
  ThreadState& state = CurrentThreadState();
  callCount = count;
  callObject = state.currentObject;
  callStack = state.valueStack;
  RunInMainThread(&RunRoutineInMainThread, this);
}

void tProtectedObjProcDesc::ProtectedEntry(void* data, int32_t count) {
  static_cast<tProtectedObjProcDesc*>(data)->RunProtected(count);
}

void tProtectedObjProcDesc::RunRoutineInMainThread(void* descriptor) {
  auto* self = static_cast<tProtectedObjProcDesc*>(descriptor);
  RunWithStateInMainThread(
      self->callStack, self->callObject,
      [](void* d) {
        auto* me = static_cast<tProtectedObjProcDesc*>(d);
        me->routine.code(me->routine.object, me->callCount);
      },
      self);
}

// --- property entries ---

tPseudoVarPrototype::tPseudoVarPrototype(tNameCode aCode, uint8_t propertyId, tProcDesc* aGetter,
                                         tProcDesc* aSetter)
    : tLogoVarDesc(aCode, 0, 1, nullptr), getter(aGetter), setter(aSetter), row(propertyId) {}

// The inherited value starts as nil and the setter path never fills it, so AssignVarEntry goes on
// to SetValue and ValueOrNil falls through to GetValue.
tPseudoVarDesc::tPseudoVarDesc(tNameCode aCode, uint8_t aFlags, uint8_t propertyId,
                               tlogoobject* aObject, tProcDesc* aGetter, tProcDesc* aSetter)
    : tLogoVarDesc(aCode, aFlags, 0, nullptr),
      getter(aGetter),
      setter(aSetter),
      object(aObject),
      row(propertyId) {}

// Runs the getter anew at each read and takes its result off the stack; without a getter the
// answer is nil.
tlogoobject* tPseudoVarDesc::GetValue() {
  if (!getter) return nullptr;
  CallOnObject(getter, object, 0);
  return CurrentValueStack().PopDetach();
}

std::string tPseudoVarDesc::GetText() {
  if (!getter) return tLogoVarDesc::GetText();
  CallOnObject(getter, object, 0);
  tLogoStack& stack = CurrentValueStack();
  tlogoobject* value = stack.Top();
  // The text is built while the stack still holds the value, since PopRelease may end it.
  std::string text = value ? value->SourceText(true) : tLogoVarDesc::GetText();
  stack.PopRelease();
  return text;
}

void tPseudoVarDesc::SetValue(tlogoobject* v) {
  flags &= uint8_t(~kDoNotSaveNow);
  if (!setter) throw eLogoException::CreateValueWord(erUndefObjVar, code);
  tLogoStack& stack = CurrentValueStack();
  // The setter consumes this one input and leaves nil: from depth 5 the push gives 6, the call
  // swaps the input for nil at 6, and PopNil returns to 5.
  stack.Push(v);
  CallOnObject(setter, object, 1);
  stack.PopNil();
}

// --- group calls ---

namespace {

// With varpar set, every count fits. Otherwise defpar must match exactly: a defpar of 2 takes 2
// inputs but not 1, and a negative defpar takes none at all.
bool TakesCount(const tProcDesc* d, int32_t count) {
  return d->varpar || (d->defpar >= 0 && d->defpar == count);
}

// The ask list's entry i, nil past its end (the list may change while commands run).
tlogoobject* AskEntry(ThreadState& state, int32_t i) {
  AskList* list = state.askList;
  if (!list || i >= list->count) return nullptr;
  return (*list)[i];
}

}  // namespace

tGrObjectProcDesc::tGrObjectProcDesc(tNameCode aCode, uint8_t aFlags, uint8_t aFuntype,
                                     uint8_t aVarpar, int32_t aDefpar)
    : tProcDesc(aCode, aFlags, aFuntype, aVarpar, aDefpar) {
  forValue = {&ValueEntry, this};
}

// Runs the command on every listed object that has it and takes this count; the others are passed
// over silently. Whatever the number of objects, even none, the inputs are replaced by a single
// nil.
void tGrObjectProcDesc::Execute(int32_t count) {
  ThreadState& state = CurrentThreadState();
  tLogoStack& stack = *state.valueStack;
  // The inputs move to a stack of their own, in order; every object gets them afresh.
  tLogoStack inputs(count + 1);
  inputs.CopyFrom(stack, count);
  stack.DropN(count);
  // The length is read once, so objects added by the commands are not visited, while AskEntry
  // gives nil for places that have since vanished.
  int32_t n = state.askList ? state.askList->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    tlogoobject* object = AskEntry(state, i);
    if (!object) continue;
    tProcDesc* d = WorldServices().LookupProc(object, code, state.foundPlace);
    if (!d || !TakesCount(d, count)) continue;
    // Each call consumes its inputs. With 2 inputs and 3 objects, the same 2 values are copied
    // back three times.
    stack.CopyFrom(inputs, count);
    CallOnObject(d, object, count);
    stack.PopNil();
  }
  // inputs releases its values on every exit.
  stack.Push(nullptr);
}

// Unlike Execute, stops at the first object that takes the call. The inputs stay on the caller's
// stack for that one call, and its result is left there as the result of the group.
void tGrObjectProcDesc::RunForValueOnFirst(int32_t count) {
  ThreadState& state = CurrentThreadState();
  int32_t n = state.askList ? state.askList->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    tlogoobject* object = AskEntry(state, i);
    if (!object) continue;
    tProcDesc* d = WorldServices().LookupProc(object, code, state.foundPlace);
    if (!d || !TakesCount(d, count)) continue;
    CallOnObject(d, object, count);
    return;
  }
  throw eLogoException::CreateProcWord(erNoActiveObj, code);
}

void tGrObjectProcDesc::ValueEntry(void* data, int32_t count) {
  static_cast<tGrObjectProcDesc*>(data)->RunForValueOnFirst(count);
}

// --- ask objects ---

tAskObject::tAskObject(tlogoobject* aControl) : control(aControl) { InitTable(); }

// The field is cleared before the table erases its entries, so nothing that reaches this object
// meanwhile finds a half-destroyed table.
tAskObject::~tAskObject() {
  tLogoTab* own = table;
  table = nullptr;
  delete own;
}

// Needs control to be set already. The group calls are made from the commands the control has now;
// one added to it later gets none unless this runs again. A control without a procedure table
// leaves an empty table.
void tAskObject::InitTable() {
  tTabledObject::InitTable();
  table = new tLogoTab(this);
  tLogoTab* commands = WorldServices().ProcTable(control);
  if (!commands) return;
  commands->ForEachEntry([this](tTabDesc* entry) { AddGroupCall(entry); });
}

void tAskObject::AddGroupCall(tTabDesc* entry) {
  if (!entry || !entry->isProc) return;
  if (std::find(Names().askExcludedCodes.begin(), Names().askExcludedCodes.end(), entry->code) !=
      Names().askExcludedCodes.end())
    return;
  auto* d = static_cast<tProcDesc*>(entry);
  // Only the code and calling shape are copied, never the control's descriptor, since each
  // object's own command is looked up at the call. The table owns the new entry.
  table->Replace(new tGrObjectProcDesc(d->code, 0, d->funtype, d->varpar, d->defpar));
}
