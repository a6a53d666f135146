/*
 * Saves and restores which objects a thread is addressing, and carries a procedure's output value
 * out by exception. Pushing moves the thread record's current state into a stack entry and popping
 * moves it back, so each ask list has one owner at a time. When an object is destroyed, its
 * pointers in saved contexts are cleared, and a later pop that finds no current object ends the
 * process.
 */
#include "core/tables/ThreadContext.h"

#include <cstring>
#include <new>

#include "core/errors/Errors.h"
#include "core/values/LogoObject.h"

// --- ask lists ---

AskList* NewAskList(int32_t n) {
  if (n < 0) n = 0;
  // Header and pointers share one raw block, so with 8-byte pointers n = 3 takes 8 + 24 = 32
  // bytes.
  void* block = ::operator new(sizeof(AskList) + sizeof(tlogoobject*) * std::size_t(n));
  auto* list = new (block) AskList;
  list->count = n;
  for (int32_t i = 0; i < n; ++i) (*list)[i] = nullptr;
  return list;
}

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
  if (old) ::operator delete(old);
}

// The scan goes on after a match because an object may be listed twice; count stays, so the other
// entries keep their positions.
bool AskListForget(AskList* list, tlogoobject* object) {
  if (!list) return false;
  bool found = false;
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
  if (stack.capacity >= kWhoStackLimit) RaiseCode(erDeepAsk);
  int32_t capacity = stack.capacity + kWhoStackStep;
  auto* entries = new WhoEntry[capacity];
  // Only the first count entries hold contexts; copying them hands their ask lists to the new
  // array, so the old array goes without freeing any.
  for (int32_t i = 0; i < stack.count; ++i) entries[i] = stack.entries[i];
  delete[] stack.entries;
  stack.entries = entries;
  stack.capacity = capacity;
}

void FreeWhoStack(WhoStack*& stack) {
  WhoStack* old = stack;
  stack = nullptr;
  if (!old) return;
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
  if (!state.whoStack) state.whoStack = NewWhoStack();
  WhoStack& stack = *state.whoStack;
  // Growing replaces the array, so it must come before the reference to the new entry is taken.
  if (stack.count >= stack.capacity) GrowWhoStack(stack);
  WhoEntry& entry = stack.entries[stack.count++];
  entry.object = state.currentObject;
  entry.table = state.contextTable;
  entry.askList = state.askList;
  entry.vanished = 0;
  state.contextTable = nullptr;
  // The entry now owns the list; leaving it here too would have it freed twice.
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
  FreeAskList(state.askList);
  state.askList = entry.askList;
  entry.askList = nullptr;
  // The count drops before the throw below, so unwinding code that pops in its turn meets the next
  // context. The entry stays readable, as the array never shrinks.
  --stack->count;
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
  // value already given up.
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

void DropOutputSlot(ThreadState& state) { tlogoobject::Release(TakeOutputSlot(state)); }
