/*
 * Keeps the calling thread's interpreter record and the context stack behind nested object calls.
 * InitThreadState gives back what an earlier run left in the record and fills it anew;
 * DoneThreadState empties it at the end. In between, PushWho or SaveWho moves the current context
 * onto the stack and PopWho moves it back, so each push needs one pop. Ask lists change owner on
 * the way: the state gives its list to the stack entry and later takes it back. RaiseOutput and
 * TakeOutputValue hand a result to a catcher through one reused carrier.
 */
#include "core/processes/ThreadState.h"

#include <cstring>
#include <new>

#include "core/errors/Errors.h"
#include "core/eval/LogoStack.h"
#include "core/processes/Processes.h"
#include "core/services/WorldServices.h"
#include "core/support/WorldState.h"
#include "core/tables/Locals.h"
#include "core/values/LogoObject.h"

constinit thread_local ThreadState* gCurrentThreadState = nullptr;


namespace {

// The record itself; reached only on first use, the hot path reads the pointer above.
struct ThreadStateHolder {
  ThreadState state;
  // This body runs before the state member is destroyed, so the pointer is already nil while the
  // record's strings and vectors go.
  ~ThreadStateHolder() { gCurrentThreadState = nullptr; }
};
thread_local ThreadStateHolder tStateHolder;

constexpr int32_t kValueStackSize = 1000;

}  // namespace

ThreadState& MakeCurrentThreadState() {
  ThreadState& state = tStateHolder.state;
  if (!state.world) state.world = &ProgramWorld();
  gCurrentThreadState = &state;
  return state;
}

// --- ask lists ---

AskList* NewAskList(int32_t n) {
  if (n < 0) n = 0;
  // Header and pointers share one block. The struct is aligned like a pointer, so the items right
  // behind it are aligned too: with 8-byte pointers and n = 3, 8 + 24 = 32 bytes.
  void* block = ::operator new(sizeof(AskList) + sizeof(tlogoobject*) * std::size_t(n));
  auto* list = new (block) AskList;
  list->count = n;
  for (int32_t i = 0; i < n; ++i) (*list)[i] = nullptr;
  return list;
}

// Copies the pointers only, nil entries included; both lists then name the same objects, but each
// list has to be freed on its own.
AskList* CopyAskList(const AskList* list) {
  if (!list) return nullptr;
  AskList* copy = NewAskList(list->count);
  if (copy->count > 0)
    std::memcpy(copy->Items(), list->Items(), sizeof(tlogoobject*) * std::size_t(copy->count));
  return copy;
}

void FreeAskList(AskList*& list) {
  AskList* old = list;
  list = nullptr;
  // Matches the raw operator new in NewAskList. The objects in the list are not released, since
  // the list holds no references.
  if (old) ::operator delete(old);
}

bool AskListForget(AskList* list, tlogoobject* object) {
  if (!list) return false;
  bool found = false;
  // Runs to the end because an object may be listed twice. The count stays as it is, so a loop
  // over the list by index keeps its place.
  for (int32_t i = 0; i < list->count; ++i) {
    if ((*list)[i] == object) {
      (*list)[i] = nullptr;
      found = true;
    }
  }
  return found;
}

bool AskListIsEmpty(const AskList* list) {
  if (!list || list->count <= 0) return true;
  for (int32_t i = 0; i < list->count; ++i)
    if ((*list)[i]) return false;
  return true;
}

// --- addressee stack ---

WhoStack* NewWhoStack() {
  auto* stack = new WhoStack;
  stack->entries = new WhoEntry[kWhoStackStep];
  stack->capacity = kWhoStackStep;
  return stack;
}

void GrowWhoStack(WhoStack& stack) {
  // Raised before anything changes: with 1000 contexts saved, the next push fails and leaves the
  // stack and the current context as they were.
  if (stack.capacity >= kWhoStackLimit) RaiseCode(erDeepAsk);
  int32_t capacity = stack.capacity + kWhoStackStep;
  auto* entries = new WhoEntry[capacity];
  // A plain copy hands the ask lists to the new array; deleting the old array frees none of them.
  for (int32_t i = 0; i < stack.count; ++i) entries[i] = stack.entries[i];
  delete[] stack.entries;
  stack.entries = entries;
  stack.capacity = capacity;
}

void FreeWhoStack(WhoStack*& stack) {
  WhoStack* old = stack;
  stack = nullptr;
  if (!old) return;
  // Stops at count, because slots above it were never filled or were already popped and hold no
  // list to free.
  for (int32_t i = 0; i < old->count; ++i) FreeAskList(old->entries[i].askList);
  delete[] old->entries;
  delete old;
}

void WhoStackForget(WhoStack* stack, tlogoobject* object, tNameCode name) {
  if (!stack) return;
  for (int32_t i = 0; i < stack->count; ++i) {
    WhoEntry& entry = stack->entries[i];
    if (entry.object == object) {
      entry.object = nullptr;
      entry.vanished = name;
    } else {
      AskListForget(entry.askList, object);
    }
  }
}

namespace {

void PushContext(ThreadState& state) {
  // Covers a push on a record that was never filled, or after DoneThreadState freed the stack.
  if (!state.whoStack) state.whoStack = NewWhoStack();
  WhoStack& stack = *state.whoStack;
  if (stack.count >= stack.capacity) GrowWhoStack(stack);
  // Taken only after the growth, which replaces the array and would leave an earlier reference
  // dangling.
  WhoEntry& entry = stack.entries[stack.count++];
  entry.object = state.currentObject;
  entry.table = state.contextTable;
  entry.askList = state.askList;
  // A reused slot may still carry the name of an object that vanished in an earlier context.
  entry.vanished = 0;
  state.contextTable = nullptr;
  // The entry owns the list now; leaving it here too would free it twice.
  state.askList = nullptr;
}

}  // namespace

void SaveWho() { PushContext(CurrentThreadState()); }

void PushWho(tlogoobject* object) {
  ThreadState& state = CurrentThreadState();
  PushContext(state);
  state.currentObject = object;
}

void PopWho() {
  ThreadState& state = CurrentThreadState();
  WhoStack* stack = state.whoStack;
  if (!stack || stack->count <= 0) RaiseCode(erInternPopWho);
  WhoEntry& entry = stack->entries[stack->count - 1];
  state.currentObject = entry.object;
  state.contextTable = entry.table;
  // The list of the context being left is freed first, then the saved one moves back.
  FreeAskList(state.askList);
  state.askList = entry.askList;
  entry.askList = nullptr;
  // Dropped before the throw below, so the context counts as popped even when this call ends the
  // process. The entry stays readable, as popping never shrinks the array.
  --stack->count;
  // Without a process, as on the GUI thread, a nil current object is simply restored and nothing
  // is thrown.
  if (!state.currentObject && state.process) {
    if (entry.vanished) state.vanishedAddressee = entry.vanished;
    throw eTerminateException(0);
  }
}

// --- output carrier ---

void RaiseOutput(tlogoobject* value) {
  ThreadState& state = CurrentThreadState();
  if (!state.outputException) state.outputException = new eOutputException();
  eOutputException* carrier = state.outputException;
  tlogoobject* old = carrier->value;
  // The new value is in place before the old one is released, so the carrier never points at a
  // released object.
  carrier->value = value;
  tlogoobject::Release(old);
  throw carrier;
}

tlogoobject* TakeOutputValue(eOutputException* carrier) {
  if (!carrier) return nullptr;
  tlogoobject* value = carrier->value;
  carrier->value = nullptr;
  return value;
}

// --- life of the record ---

void DropOutputSlot(ThreadState& state) { tlogoobject::Release(TakeOutputSlot(state)); }

namespace {

void FreeOutputCarrier(ThreadState& state) {
  eOutputException* carrier = state.outputException;
  state.outputException = nullptr;
  if (!carrier) return;
  carrier->isRealInstance = true;
  tlogoobject::Release(TakeOutputValue(carrier));
  delete carrier;
}

void ClearError(ThreadState& state) {
  state.errorRecorded = 0;
  state.errorCode = 0;
  state.errorLine = 0;
  state.errorMessage.clear();
  state.errorExtra.clear();
  state.errorProcName.clear();
  state.errorWord = 0;
  tlogoobject* value = state.errorValue;
  state.errorValue = nullptr;
  tlogoobject::Release(value);
}

}  // namespace

void InitThreadState(tLogoprocess* process, tLogoLocaltab* locals, tLogoStack* stack,
                     AskList* askList) {
  ThreadState& state = CurrentThreadState();
  // A record filled before (the GUI thread in tests) gives back what it owned.
  if (state.locals && state.locals != locals) DestroyLocalTable(state.locals);
  // Parts equal to the arguments were skipped by the comparisons, so a caller may pass the
  // record's own table, stack or list again without losing it.
  state.locals = nullptr;
  if (state.valueStack && state.valueStack != stack) delete state.valueStack;
  state.valueStack = nullptr;
  if (state.askList != askList) FreeAskList(state.askList);
  FreeWhoStack(state.whoStack);
  FreeOutputCarrier(state);
  DropOutputSlot(state);
  ClearError(state);

  // Calls and tail calls.
  state.bodyNesting = 1;
  state.tailDescriptor = nullptr;
  state.tailAddressee = nullptr;
  state.tailLevel = 0;
  state.tailCount = 0;
  state.savedTestFlag = 0;
  state.assocWindow = nullptr;
  // Nil on the GUI thread at start-up: the world does not exist yet.
  state.currentObject = WorldServices().MainWorld();
  state.contextTable = nullptr;
  // Locals and the value stack: the caller's when given, else new ones.
  state.locals = locals ? locals : CreateLocalTable();
  state.valueStack = stack ? stack : new tLogoStack(kValueStackSize);
  // Output, stop and test state.
  state.outputSlot = nullptr;
  state.stopFlag = 0;
  state.testFlag = 2;
  state.outputException = new eOutputException();
  state.repeatCounter = 0;
  state.procLevel = 0;
  state.callLevel = 0;
  // The process and its addressees.
  state.process = process;
  state.askList = askList;
  state.lastObject = nullptr;
  state.foundPlace = 0;
  state.whoStack = NewWhoStack();
  state.catchTags.clear();
  state.music = ProcessMusicState{};
  // Set after the reset, which leaves this flag at 0.
  state.music.notInitialised = 1;
  state.flowDepths = FlowDepths{};
  state.erasing = 0;
  state.erasedOwnObject = 0;
  state.erasedAddressee = 0;
  state.vanishedAddressee = 0;
  state.depth = 0;
  state.lockNesting = 0;
}

void DoneThreadState() {
  ThreadState& state = CurrentThreadState();
  if (tLogoStack* stack = state.valueStack) {
    // Cleared before the delete, so code run while the values are released finds no stack instead
    // of a half-destroyed one.
    state.valueStack = nullptr;
    delete stack;  // releases every value on it
  }
  if (tLogoLocaltab* locals = state.locals) {
    state.locals = nullptr;
    DestroyLocalTable(locals);
  }
  FreeAskList(state.askList);
  FreeOutputCarrier(state);
  DropOutputSlot(state);
  FreeWhoStack(state.whoStack);
  // An ending process leaves the process list.
  if (state.process) AllThreads().RemoveProcess(state.process);
  // From here on OnProcessThread answers false for this thread.
  state.process = nullptr;
  state.lastObject = nullptr;
  state.currentObject = nullptr;
  state.contextTable = nullptr;
  state.tailDescriptor = nullptr;
  state.tailAddressee = nullptr;
  state.stopFlag = 0;
  ClearError(state);
  state.catchTags.clear();
  // Clearing alone keeps the vector's storage, and the record itself lives until the thread ends.
  state.catchTags.shrink_to_fit();
}

// --- the thread's world ---

tWorldState& CurrentWorld() { return WorldOf(CurrentThreadState()); }

tWorldBinding::tWorldBinding(tWorldState& world) : before_(CurrentThreadState().world) {
  CurrentThreadState().world = &world;
}

// Restores the world found at construction, so nested bindings must end in reverse order and on
// the thread that made them.
tWorldBinding::~tWorldBinding() { CurrentThreadState().world = before_; }
