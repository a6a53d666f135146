// Entries that the tables of many objects lend from one shared set instead of holding copies
// of their own: what every new object of a class gets from it (the class's property entries,
// the key-menu property, copies of its variables with their getters and setters) is the same
// for all of them, so the class keeps it once and each object's own tables lend it.
//
// An object's tables read as if the copies had been made when the object was: the first
// lookup of a lent code makes the object its own entries of that code's group (a property
// entry with its getter and setter descriptors, say) and puts them into its tables; a table
// that is walked, saved or emptied first takes every group still lent. An entry the object has
// of its own shadows the lent one of the same code, as the copy it replaced would have. Once a
// group is taken it is never lent again, also after the object erased the entries it made.
// The set never changes once sealed: a class whose variables or properties change makes a new
// set for its later objects, and the earlier ones keep lending the set they were made with.
//
// All of it runs under the interpreter lock (or on the GUI thread while the process that asked
// waits), as every table does.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/tables/CodeMap.h"

class tTabDesc;
class tLogoTab;
class tlogoobject;

// How one lent entry is made for an object.
class tLentModel {
 public:
  virtual ~tLentModel() = default;
  // The object's own entry of the code, for its table. `made` holds the entries of the group
  // made before this one (their codes and tables in the items before it), nil where the object
  // had its own entry already.
  virtual tTabDesc* Make(tNameCode code, tlogoobject* owner, tLogoTab* table,
                         const std::vector<tTabDesc*>& made) const = 0;
};

class tLentSet {
 public:
  enum tTableKind : uint8_t { kProcs = 0, kVars = 1 };
  struct tItem {
    tNameCode code;
    uint8_t table;     // tTableKind
    uint8_t flags;     // the made entry's flags ...
    bool addsBuiltin;  // ... and kBuiltin when the object was made during the start-up
    uint32_t group;
    std::shared_ptr<const tLentModel> model;
  };

  // Opens the next group: the items added after it are taken together.
  void BeginGroup();
  // An item of the open group. An earlier item of the same table and code leaves the set (it
  // is replaced, as Replace would replace its entry).
  void Add(uint8_t table, tNameCode code, uint8_t flags, bool addsBuiltin,
           std::shared_ptr<const tLentModel> model);
  // Every item and group of another set, in front of those added after (a set that extends
  // it: an object lending the other may lend this one instead, its taken groups the same).
  void AddAll(const tLentSet& other);

  // Whether a code lies among the set's codes at all (a quick answer for most lookups).
  bool InRange(tNameCode code) const { return code - lowest_ <= highest_ - lowest_; }
  // The item of a code in a table, -1 when the set lends none.
  int32_t Find(uint8_t table, tNameCode code) const {
    const uint32_t i = index_[table].Find(code);
    return int32_t(i) - 1;
  }
  bool Lends(uint8_t table, tNameCode code) const { return Find(table, code) >= 0; }
  const tItem& Item(int32_t i) const { return items_[size_t(i)]; }
  uint32_t GroupCount() const { return groups_; }
  // The items of a group, in the order they were added.
  const std::vector<int32_t>& GroupItems(uint32_t g) const { return groupItems_[g]; }

 private:
  std::vector<tItem> items_;
  std::vector<std::vector<int32_t>> groupItems_;
  uint32_t groups_ = 0;
  tCodeMap<uint32_t> index_[2];  // item + 1 by code, per table
  tNameCode lowest_ = 1, highest_ = 0;  // the codes of the items (none: an empty range)
};

// The lending of one object: the set, the object's two tables that lend from it (procedures
// and variables) and the groups taken so far. The object holds it; its tables point at it.
class tLending {
 public:
  tLending() = default;
  ~tLending() { Detach(); }
  tLending(const tLending&) = delete;
  tLending& operator=(const tLending&) = delete;

  // Starts lending the set to the two tables (nil where the object has no such table).
  // `builtin` is kBuiltin for an object made during the start-up registration, else 0.
  void Lend(std::shared_ptr<const tLentSet> set, tlogoobject* owner, tLogoTab* procs,
            tLogoTab* vars, uint8_t builtin);
  // Lends a set that extends the current one (tLentSet::AddAll) instead.
  void Widen(std::shared_ptr<const tLentSet> wider);
  const tLentSet* Set() const { return set_.get(); }
  // Whether any group has been taken.
  bool AnyTaken() const { return taken_ != 0 || !set_; }

  // The entry the table holds for the code once its group is taken; nil when the set lends
  // the table no such code or its group was taken before.
  tTabDesc* Take(tLogoTab* table, tNameCode code) {
    if (!set_ || !set_->InRange(code)) return nullptr;
    return TakeCode(table, code);
  }
  // Takes every group still lent; the tables lend nothing afterwards.
  void TakeAll();
  // The table goes: nothing is made into it any more.
  void Forget(const tLogoTab* table);

 private:
  tTabDesc* TakeCode(tLogoTab* table, tNameCode code);
  void TakeGroup(uint32_t group);
  bool Taken(uint32_t g) const { return (takenBits_[g / 64] >> (g % 64)) & 1; }
  void Detach();

  std::shared_ptr<const tLentSet> set_;
  tlogoobject* owner_ = nullptr;
  tLogoTab* tables_[2] = {nullptr, nullptr};
  std::vector<uint64_t> takenBits_;
  uint32_t taken_ = 0;
  uint32_t making_ = 0;  // groups being made (one may take another)
  uint8_t builtin_ = 0;
};
