/*
 * Growth by a fixed step, and removals and copies of several values. Removals lower count before
 * releasing, so a Dispose finds the value already off the stack.
 */
#include "core/values/LogoStack.h"

#include <climits>
#include <cstring>

// A size of 0 or less still gets growth step 1, so Grow can make room.
tLogoStack::tLogoStack(int32_t n) : tOWLcollection(n > 0 ? n : 0, n > 0 ? n : 1) {}

tLogoStack::~tLogoStack() { Clear(); }

void tLogoStack::Grow() {
  if (limit > INT32_MAX - delta) RaiseCollectionError(-2, count);
  SetCapacity(limit + delta);
}

void tLogoStack::RaiseWhatToDo(tlogoobject* v) { throw eLogoException::CreateValue(erWhatToDo, v); }

void tLogoStack::DropAt(int32_t depth) {
  if (depth < 0 || depth >= count) RaiseCode(erStackShift);
  int32_t index = count - 1 - depth;
  tlogoobject* gone = Item(index);
  // With 5 items and depth 1, index is 3 and one pointer moves from slot 4 to 3.
  if (depth > 0) std::memmove(items + index, items + index + 1, sizeof(void*) * size_t(depth));
  --count;
  tlogoobject::Release(gone);
}

void tLogoStack::DropN(int32_t n) {
  while (n > 0 && count > 0) {
    tlogoobject::Release(Item(--count));
    --n;
  }
}

int32_t tLogoStack::DropTo(int32_t height) {
  if (height < 0) height = 0;
  while (count > height) tlogoobject::Release(Item(--count));
  return count;
}

void tLogoStack::CopyFrom(const tLogoStack& other, int32_t n) {
  if (n <= 0) return;
  if (n > other.count) RaiseCode(erStackLookstack);
  // Indexes, not pointers: the other stack may be this one, whose storage may move.
  int32_t base = other.count - n;
  // Copying 2 of its own 3 items, base stays 1 while Push raises count.
  for (int32_t i = 0; i < n; ++i) Push(other.Item(base + i));
}

void tLogoStack::Clear() {
  while (count > 0) tlogoobject::Release(Item(--count));
}

void tLogoStack::DisposeItem(void* item) { tlogoobject::Release(static_cast<tlogoobject*>(item)); }
