// The addressee context of a thread (the ask list, the addressee stack that ask, tell and
// object calls push and pop) and its output carrier, kept in the thread's record
// (support/ThreadRecord.h). They need only the errors and the values, so the descriptors'
// call paths and the evaluator use them from here, below the processes; filling and clearing
// the record is processes/ThreadState.h.
//
// Objects are held as tlogoobject*: the Logo objects of the object model derive from it, and
// the name lookup the evaluator needs (LookupMethod ...) is a virtual operation of the root.
#pragma once
#include <cstdint>

#include "core/support/LogoTypes.h"
// The record and the classes it names (tlogoobject, tLogoTab, tLogoStack ...).
#include "core/support/ThreadRecord.h"

// Objects addressed at once by group commands. One allocation: the header, then count
// pointers; an entry becomes nil when its object is destroyed. The holder owns it.
struct alignas(alignof(void*)) AskList {
  int32_t count;

  tlogoobject** Items() { return reinterpret_cast<tlogoobject**>(this + 1); }
  tlogoobject* const* Items() const { return reinterpret_cast<tlogoobject* const*>(this + 1); }
  tlogoobject*& operator[](int32_t i) { return Items()[i]; }
  tlogoobject* operator[](int32_t i) const { return Items()[i]; }
};

// A list with count n and all entries nil (a negative n gives count 0).
AskList* NewAskList(int32_t n);
// nil gives nil.
AskList* CopyAskList(const AskList* list);
// Frees the list and sets the reference nil; nil allowed.
void FreeAskList(AskList*& list);
// Sets every entry equal to the object nil; true when there was one (a nil list gives false).
bool AskListForget(AskList* list, tlogoobject* object);
// True for nil, for a count of 0 or less, and when every entry is nil.
bool AskListIsEmpty(const AskList* list);

// One saved addressee context; the entry owns its ask list.
struct WhoEntry {
  tlogoobject* object;
  tLogoTab* table;
  AskList* askList;
  tNameCode vanished = 0;  // the name of the object taken out of object, once destroyed
};

inline constexpr int32_t kWhoStackStep = 100;
inline constexpr int32_t kWhoStackLimit = 1000;

// The addressee context stack. The record itself never moves (only its entry array grows),
// so a process publishes its address once.
struct WhoStack {
  int32_t capacity = 0;
  int32_t count = 0;
  WhoEntry* entries = nullptr;
};

// A stack with capacity 100 and count 0.
WhoStack* NewWhoStack();
// Grows by 100 entries; erDeepAsk (159) when the capacity is already 1000.
void GrowWhoStack(WhoStack& stack);
// Frees every entry's ask list and the stack, and sets the reference nil; nil allowed.
void FreeWhoStack(WhoStack*& stack);
// In every saved context: a saved current object equal to the object becomes nil and the
// context keeps the object's name, otherwise the matching entries of the saved ask list
// become nil (the process list, when an object goes).
void WhoStackForget(WhoStack* stack, tlogoobject* object, tNameCode name);

// Pushes an addressee context (current object, context table, ask list) and clears the
// context table and ask list; the current object stays. erDeepAsk (159) at 1000 contexts.
void SaveWho();
// As SaveWho, then the object becomes the current object.
void PushWho(tlogoobject* object);
// Restores the last pushed context; erInternPopWho (160) when none. A restored current
// object that is nil (destroyed meanwhile) ends a process (eTerminateException), which then
// reports the vanished addressee (vanishedAddressee).
void PopWho();

// Runs fn with the object as the current object; the context is popped again on every exit.
// A failing pop replaces the routine's error, as a finally block would.
template <class F>
void WithPushedWho(tlogoobject* object, F&& fn) {
  PushWho(object);
  try {
    fn();
  } catch (...) {
    PopWho();
    throw;
  }
  PopWho();
}

// Output through its descriptor (not as a statement): the thread's output carrier takes the
// value (the carrier takes over the caller's reference; nil for stop) and is thrown as a
// pointer, eOutputException*, so the one carrier is reused. The running user procedure
// catches it and takes the value with TakeOutputValue.
[[noreturn]] void RaiseOutput(tlogoobject* value);
// Empties the carrier's slot: the caller receives the value with the reference it held.
tlogoobject* TakeOutputValue(eOutputException* carrier);

// Empties the output slot: the caller receives the value with the slot's reference.
inline tlogoobject* TakeOutputSlot(ThreadState& state) {
  tlogoobject* value = state.outputSlot;
  state.outputSlot = nullptr;
  return value;
}
// Empties the output slot and gives its reference back.
void DropOutputSlot(ThreadState& state);
