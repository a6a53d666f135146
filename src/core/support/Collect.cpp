/*
 * Keeps pointers in one contiguous array that grows by a fixed step, and in the sorted variant
 * finds their places by bisection. InsertAt asks SetCapacity for room when the array is full; a
 * sorted add first gets its index from FindKey. The bisection relies on items already standing in
 * CompareKeys order, which InsertAt and SetItemAt do not check.
 */
#include "core/support/Collect.h"

#include <cstdlib>
#include <cstring>

tOWLcollection::tOWLcollection(int32_t aLimit, int32_t aDelta) : delta(aDelta) {
  SetCapacity(aLimit);
}

tOWLcollection::~tOWLcollection() {
  // Subclass items are disposed by subclass destructors; here only raw storage goes.
  std::free(items);
}

void tOWLcollection::RaiseCollectionError(int code, int32_t index) const {
  switch (code) {
    case -1: throw CollException("Collection error; wrong index: " + std::to_string(index));
    case -2: throw CollException("Collection overflow - cannot grow!");
    default: throw CollException("Collection underflow - cannot shrink!");
  }
}

void tOWLcollection::SetItemAt(int32_t index, void* item) {
  if (index < 0 || index >= count) RaiseCollectionError(-1, index);
  items[index] = item;
}

void tOWLcollection::InsertAt(int32_t index, void* item) {
  if (index < 0 || index > count) RaiseCollectionError(-1, index);
  if (count == limit) {
    if (delta == 0) RaiseCollectionError(-2, index);
    SetCapacity(limit + delta);
  }
  if (index < count)
    std::memmove(items + index + 1, items + index, sizeof(void*) * (count - index));
  items[index] = item;
  ++count;
}

void tOWLcollection::AtDelete(int32_t index) {
  if (index < 0 || index >= count) RaiseCollectionError(-1, index);
  // With count lowered first, count - index is the number of items behind the gap: deleting index
  // 1 of 4 moves 2.
  --count;
  if (index < count)
    std::memmove(items + index, items + index + 1, sizeof(void*) * (count - index));
}

void tOWLcollection::FreeAllItems() {
  for (int32_t i = 0; i < count; ++i) DisposeItem(items[i]);
  count = 0;
}

void tOWLcollection::DisposeItem(void* item) { (void)item; }

int32_t tOWLcollection::FindItem(void* item) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i] == item) return i;
  return -1;
}

void tOWLcollection::SetCapacity(int32_t n) {
  if (n < count) RaiseCollectionError(-3, n);
  if (n == limit) return;
  if (n == 0) {
    std::free(items);
    items = nullptr;
  } else {
    void** p = static_cast<void**>(std::realloc(items, sizeof(void*) * size_t(n)));
    // items and limit change only after realloc succeeds, so a failed growth leaves the collection
    // as it was.
    if (!p) throw std::bad_alloc();
    items = p;
  }
  limit = n;
}

bool tOWLsortedCollection::FindKey(const void* key, int32_t& index) const {
  int32_t lo = 0, hi = count - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = CompareKeys(KeyOfItem(items[mid]), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // A match moves left too, so with duplicates the first equal key wins: 5 in 3,5,5,5,8 probes
      // 2, 0, 1 and yields 1.
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Puts lo above hi, which ends the loop with lo on the match.
        if (!duplicates) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int32_t tOWLsortedCollection::FindItem(void* item) {
  int32_t i;
  if (!FindKey(KeyOfItem(item), i)) return -1;
  if (duplicates)
    while (i < count && items[i] != item) ++i;
  return i < count ? i : -1;
}

void tOWLsortedCollection::AddItem(void* item) {
  int32_t i;
  // FindKey must stand first: it sets i even when duplicates are allowed.
  if (!FindKey(KeyOfItem(item), i) || duplicates) InsertAt(i, item);
}
