// The value stack of a thread: inputs and results of calls, and a growable list of held
// values. Every non-nil item holds one reference. Depths count from the top (0 is the top).
#pragma once
#include <cstdint>

#include "core/errors/Errors.h"
#include "core/support/Collect.h"
#include "core/values/LogoObject.h"

class tLogoStack : public tOWLcollection {
 public:
  // Capacity n and growth step n (the stack grows by steps, never by doubling).
  explicit tLogoStack(int32_t n);
  ~tLogoStack() override;

  static tLogoStack* Create(int32_t n) { return new tLogoStack(n); }

  // --- hot path: inline, no allocation unless the capacity grows ---
  void Push(tlogoobject* v) {
    if (count == limit) [[unlikely]]
      Grow();
    // Stored first: the count's rare spill path is a call, after which count would be read
    // again.
    items[count++] = v;
    if (v) v->AddRefOne();
  }

  // As Push, but the caller's reference becomes the stack's.
  void PushTaken(tlogoobject* v) {
    if (count == limit) [[unlikely]]
      Grow();
    items[count++] = v;
  }

  tlogoobject* Top() const {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackTop);
    return Item(count - 1);
  }

  tlogoobject* Peek(int32_t depth) const {
    if (depth < 0 || depth >= count) [[unlikely]]
      RaiseCode(erStackLookstack);
    return Item(count - 1 - depth);
  }

  void PopRelease() {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackDeletetop);
    tlogoobject::Release(Item(--count));
  }

  // The caller takes over the stack's reference.
  tlogoobject* PopKeep() {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackPop1);
    return Item(--count);
  }
  void PopKeep(tlogoobject*& out) { out = PopKeep(); }

  // The stack's reference is dropped without disposing: the caller gets an unowned temporary.
  tlogoobject* PopDetach() {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackPopdec);
    return tlogoobject::Detach(Item(--count));
  }
  void PopDetach(tlogoobject*& out) { out = PopDetach(); }
  // As PopDetach, but the stack's reference passes to the caller, who releases it.
  tlogoobject* PopTake() {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackPopdec);
    return Item(--count);
  }

  // The slot's old value is released; the stack's reference becomes the slot's.
  void PopInto(tlogoobject*& slot) {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackPop);
    tlogoobject* v = Item(--count);
    tlogoobject* old = slot;
    slot = v;
    tlogoobject::Release(old);
  }

  // The top must be nil, the result of a command; a value there is a result nobody used.
  void PopNil() {
    if (count <= 0) [[unlikely]]
      RaiseCode(erStackPopnil);
    tlogoobject* v = Item(count - 1);
    if (v) [[unlikely]]
      RaiseWhatToDo(v);
    --count;
  }

  // Removes the value just below the top (a call's receiver under its result).
  void DropSecond() {
    if (count < 2) [[unlikely]]
      RaiseCode(erStackShiftTop);
    // Taken out before the release, so no dispose ever sees a stale item in the stack.
    tlogoobject* gone = Item(count - 2);
    items[count - 2] = items[count - 1];
    --count;
    tlogoobject::Release(gone);
  }
  // Removes the value at a depth; the values above it move down one place.
  void DropAt(int32_t depth);
  // Pops and releases up to n values.
  void DropN(int32_t n);
  // Pops and releases until at most height values remain; answers the count.
  int32_t DropTo(int32_t height);
  // Pushes the top n values of another stack, deepest first; the other stack is unchanged.
  void CopyFrom(const tLogoStack& other, int32_t n);
  // Pops and releases every value, top first.
  void Clear();

  void DisposeItem(void* item) override;

 private:
  tlogoobject* Item(int32_t index) const { return static_cast<tlogoobject*>(items[index]); }
  void Grow();
  [[noreturn]] static void RaiseWhatToDo(tlogoobject* v);
};
