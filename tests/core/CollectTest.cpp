/*
 * Checks a growable array of untyped pointers and its sorted form: insertion, removal, growth,
 * error texts and key search. Small subclasses supply the two hooks the collections call, one to
 * compare keys and one to dispose of an item. The plain collection handles pointers only as
 * values, so its tests store small integers cast to pointers, while the sorted tests store the
 * addresses of real items.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/support/Collect.h"

namespace {

struct Item {
  int key;
  int tag;
};

// Items are Item*; keys compare by Item::key.
class ItemSorted : public tOWLsortedCollection {
 public:
  // The flag is set after the base constructor has run: 0 keeps only the first item of a key, 1
  // keeps them all.
  ItemSorted(int32_t limit, int32_t delta, bool dup) : tOWLsortedCollection(limit, delta) {
    duplicates = dup ? 1 : 0;
  }
  // Compares instead of subtracting, as a difference of two ints can overflow.
  int CompareKeys(const void* a, const void* b) const override {
    int x = static_cast<const Item*>(a)->key, y = static_cast<const Item*>(b)->key;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

class CountingCollection : public tOWLcollection {
 public:
  using tOWLcollection::tOWLcollection;
  // Records the pointer and frees nothing, since the items are made-up addresses.
  void DisposeItem(void* item) override { disposed.push_back(item); }
  std::vector<void*> disposed;
};

// A missing exception gives a marker text, so the caller's comparison fails and shows it.
// Exceptions of other types pass through.
std::string CollMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const CollException& e) {
    return e.what();
  }
  return "<no exception>";
}

// The result must never be dereferenced.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(CollectTest, CreateSetsCapacityAndNoItems) {
  tOWLcollection c(7, 3);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.limit, 7);
  EXPECT_EQ(c.delta, 3);
  tOWLcollection e(0, 0);
  EXPECT_EQ(e.limit, 0);
  EXPECT_EQ(e.items, nullptr);
}

TEST(CollectTest, IndexErrorsNameTheIndex) {
  // Two items in room for four: index 2 has a slot but no item, so the checks must go by count and
  // not by limit. InsertAt alone accepts index 2, where it appends, and so is tried with 3.
  tOWLcollection c(4, 4);
  c.AddItem(P(1));
  c.AddItem(P(2));
  struct Case {
    std::function<void()> op;
    std::string message;
  } cases[] = {
      {[&] { c.ItemAt(-1); }, "Collection error; wrong index: -1"},
      {[&] { c.ItemAt(2); }, "Collection error; wrong index: 2"},
      {[&] { c.SetItemAt(2, P(9)); }, "Collection error; wrong index: 2"},
      {[&] { c.SetItemAt(-5, P(9)); }, "Collection error; wrong index: -5"},
      {[&] { c.InsertAt(3, P(9)); }, "Collection error; wrong index: 3"},
      {[&] { c.InsertAt(-1, P(9)); }, "Collection error; wrong index: -1"},
      {[&] { c.AtDelete(2); }, "Collection error; wrong index: 2"},
  };
  for (const Case& k : cases) EXPECT_EQ(CollMessage(k.op), k.message);
  // Failed operations leave the collection as it was.
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.ItemAt(0), P(1));
  EXPECT_EQ(c.ItemAt(1), P(2));
}

TEST(CollectTest, InsertMovesItemsUpAndDeleteMovesThemDown) {
  // The order grows as 3, then 1 3, then 1 2 3, then 1 2 3 4. The third insertion finds the array
  // full and raises the limit from 2 to 4.
  tOWLcollection c(2, 2);
  c.InsertAt(0, P(3));
  c.InsertAt(0, P(1));
  c.InsertAt(1, P(2));
  c.InsertAt(3, P(4));  // at count: appends
  ASSERT_EQ(c.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.ItemAt(i), P(i + 1));
  c.AtDelete(1);
  ASSERT_EQ(c.count, 3);
  EXPECT_EQ(c.ItemAt(0), P(1));
  EXPECT_EQ(c.ItemAt(1), P(3));
  EXPECT_EQ(c.ItemAt(2), P(4));
  c.SetItemAt(2, P(8));
  EXPECT_EQ(c.ItemAt(2), P(8));
  EXPECT_EQ(c.FindItem(P(3)), 1);
  EXPECT_EQ(c.FindItem(P(99)), -1);
  c.RemoveAllItems();
  EXPECT_EQ(c.count, 0);
}

TEST(CollectTest, FullCollectionWithoutDeltaOverflows) {
  // A delta of 0 fixes the capacity at 2, for appending and inserting alike.
  tOWLcollection c(2, 0);
  c.AddItem(P(1));
  c.AddItem(P(2));
  EXPECT_EQ(CollMessage([&] { c.AddItem(P(3)); }), "Collection overflow - cannot grow!");
  EXPECT_EQ(CollMessage([&] { c.InsertAt(0, P(3)); }), "Collection overflow - cannot grow!");
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(c.limit, 2);
  EXPECT_EQ(c.ItemAt(0), P(1));
}

TEST(CollectTest, FullCollectionGrowsByDelta) {
  tOWLcollection c(2, 1000);
  for (int i = 1; i <= 3; ++i) c.AddItem(P(i));
  // The third item did not fit, so the limit rose once by delta, 2 + 1000. It rises again only
  // with item 1003.
  EXPECT_EQ(c.limit, 1002);
  EXPECT_EQ(c.count, 3);
  for (int i = 4; i <= 1002; ++i) c.AddItem(P(i));
  EXPECT_EQ(c.limit, 1002);
  c.AddItem(P(1003));
  EXPECT_EQ(c.limit, 2002);
  for (int i = 0; i < 1003; ++i) ASSERT_EQ(c.ItemAt(i), P(i + 1));
}

TEST(CollectTest, SetCapacityBelowCountUnderflows) {
  tOWLcollection c(4, 4);
  c.AddItem(P(1));
  c.AddItem(P(2));
  EXPECT_EQ(CollMessage([&] { c.SetCapacity(1); }), "Collection underflow - cannot shrink!");
  EXPECT_EQ(c.limit, 4);
  // Shrinking to exactly the count is still allowed.
  c.SetCapacity(2);
  EXPECT_EQ(c.limit, 2);
  EXPECT_EQ(c.ItemAt(1), P(2));
  c.RemoveAllItems();
  c.SetCapacity(0);
  EXPECT_EQ(c.limit, 0);
}

TEST(CollectTest, FreeAllItemsDisposesEveryItem) {
  CountingCollection c(4, 4);
  c.AddItem(P(1));
  c.AddItem(nullptr);
  c.AddItem(P(3));
  c.FreeAllItems();
  EXPECT_EQ(c.count, 0);
  // Disposal goes in index order and includes stored null pointers.
  EXPECT_EQ(c.disposed, (std::vector<void*>{P(1), nullptr, P(3)}));
}

TEST(CollectTest, SortedWithoutDuplicatesKeepsTheFirst) {
  ItemSorted s(2, 2, false);
  Item a{5, 1}, b{1, 2}, c{9, 3}, a2{5, 4};
  // The last item has the key of the first, 5, and is dropped without an error.
  for (Item* it : {&a, &b, &c, &a2}) s.AddItem(it);
  ASSERT_EQ(s.count, 3);
  EXPECT_EQ(s.ItemAt(0), &b);
  EXPECT_EQ(s.ItemAt(1), &a);
  EXPECT_EQ(s.ItemAt(2), &c);
  // FindKey sets the index even when it answers false: it is then the place for insertion, which
  // equals the count for a key above all others.
  int32_t i = -1;
  Item k5{5, 0}, k4{4, 0}, k10{10, 0};
  EXPECT_TRUE(s.FindKey(&k5, i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(s.FindKey(&k4, i));
  EXPECT_EQ(i, 1);  // where 4 would go
  EXPECT_FALSE(s.FindKey(&k10, i));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(s.FindItem(&c), 2);
  EXPECT_EQ(s.FindItem(&k4), -1);
}

TEST(CollectTest, SortedWithDuplicatesFindsTheFirstOfEqualKeys) {
  ItemSorted s(1, 1, true);
  // The collection keeps addresses into this vector, so it must not grow once its items have been
  // added.
  std::vector<Item> items = {{3, 0}, {1, 1}, {3, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 6}};
  for (Item& it : items) s.AddItem(&it);
  ASSERT_EQ(s.count, 7);
  for (int i = 1; i < s.count; ++i)
    EXPECT_LE(static_cast<Item*>(s.ItemAt(i - 1))->key, static_cast<Item*>(s.ItemAt(i))->key);
  Item k3{3, 0};
  int32_t i = -1;
  EXPECT_TRUE(s.FindKey(&k3, i));
  // The sorted keys are 1, 2, 3, 3, 3, 3, 4.
  EXPECT_EQ(i, 2);  // 1, 2, then the first 3
  // FindItem scans the equal keys for the very pointer.
  for (int t : {0, 2, 4, 5}) {
    int32_t at = s.FindItem(&items[size_t(t)]);
    ASSERT_GE(at, 2);
    EXPECT_EQ(s.ItemAt(at), &items[size_t(t)]);
  }
  // An equal key is not enough: FindItem wants the same address.
  Item other{3, 99};
  EXPECT_EQ(s.FindItem(&other), -1);
}

TEST(CollectTest, EmptySortedCollectionAnswersNotFoundAtZero) {
  for (bool dup : {false, true}) {
    ItemSorted s(0, 4, dup);
    Item k{1, 0};
    // Starts at an impossible index to show that FindKey writes 0 even without items.
    int32_t i = -7;
    EXPECT_FALSE(s.FindKey(&k, i));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(s.FindItem(&k), -1);
  }
}

}  // namespace
