/*
 * Collects entry recipes into numbered groups and turns them, one group at a time, into an
 * object's own table entries. A lookup that reaches TakeCode makes the whole group of its code
 * through the items' models, and TakeAll does so for every group that remains. Lend comes first;
 * once the last group is done, the tables are detached and the set is let go.
 */
#include "core/tables/LentEntries.h"

#include <algorithm>

#include "core/tables/NameTables.h"

// ============================================================================================
// The set.

void tLentSet::BeginGroup() {
  groupItems_.emplace_back();
  ++groups_;
}

void tLentSet::Add(uint8_t table, tNameCode code, uint8_t flags, bool addsBuiltin,
                   std::shared_ptr<const tLentModel> model) {
  if (!groups_) BeginGroup();
  // The replaced item stays in items_, so the indices of the others hold; only its group's list
  // drops it.
  if (const int32_t earlier = Find(table, code); earlier >= 0) {
    std::vector<int32_t>& members = groupItems_[items_[size_t(earlier)].group];
    std::erase(members, earlier);
  }
  if (lowest_ > highest_) lowest_ = highest_ = code;
  lowest_ = std::min(lowest_, code);
  highest_ = std::max(highest_, code);
  items_.push_back({code, table, flags, addsBuiltin, groups_ - 1, std::move(model)});
  const int32_t i = int32_t(items_.size()) - 1;
  groupItems_.back().push_back(i);
  // Stored one higher because 0 means no item: item 0 is stored as 1.
  index_[table].Put(code, uint32_t(i) + 1);
}

void tLentSet::AddAll(const tLentSet& other) {
  // Group numbers carry over only into a set that is still empty, and Widen needs them equal since
  // taken bits go by number.
  for (uint32_t g = 0; g < other.groups_; ++g) {
    BeginGroup();
    for (int32_t i : other.groupItems_[g]) {
      const tItem& item = other.items_[size_t(i)];
      Add(item.table, item.code, item.flags, item.addsBuiltin, item.model);
    }
  }
}

// ============================================================================================
// The lending of one object.

void tLending::Lend(std::shared_ptr<const tLentSet> set, tlogoobject* owner, tLogoTab* procs,
                    tLogoTab* vars, uint8_t builtin) {
  set_ = std::move(set);
  owner_ = owner;
  tables_[tLentSet::kProcs] = procs;
  tables_[tLentSet::kVars] = vars;
  builtin_ = builtin;
  taken_ = 0;
  // One bit per group in whole words: 65 groups need (65 + 63) / 64 = 2.
  takenBits_.assign((set_->GroupCount() + 63) / 64, 0);
  for (tLogoTab* t : tables_) {
    if (!t) continue;
    t->lending = this;
    t->RefreshFurther();
  }
}

void tLending::Widen(std::shared_ptr<const tLentSet> wider) {
  set_ = std::move(wider);
  takenBits_.resize((set_->GroupCount() + 63) / 64, 0);
}

tTabDesc* tLending::TakeCode(tLogoTab* table, tNameCode code) {
  uint8_t kind;
  if (table == tables_[tLentSet::kProcs])
    kind = tLentSet::kProcs;
  else if (table == tables_[tLentSet::kVars])
    kind = tLentSet::kVars;
  else
    return nullptr;
  const int32_t i = set_->Find(kind, code);
  if (i < 0) return nullptr;
  const uint32_t group = set_->Item(i).group;
  // An entry the object erased after its group was taken is not made again.
  if (Taken(group)) return nullptr;
  // The set may go with the last group (the tables stop lending): it is held meanwhile.
  const std::shared_ptr<const tLentSet> hold = set_;
  TakeGroup(group);
  return table->LookupOwn(code);
}

void tLending::TakeAll() {
  if (!set_) return;
  const std::shared_ptr<const tLentSet> hold = set_;
  // Taking the last group resets set_ and clears takenBits_, so set_ is tested before Taken reads
  // the bits.
  for (uint32_t g = 0; g < hold->GroupCount() && set_; ++g)
    if (!Taken(g)) TakeGroup(g);
}

void tLending::TakeGroup(uint32_t group) {
  // Taken before anything is made: a lookup while the group is made finds what is there (and
  // may take other groups meanwhile; the tables stop lending only once the outermost is done).
  takenBits_[group / 64] |= uint64_t(1) << (group % 64);
  ++taken_;
  ++making_;
  const std::shared_ptr<const tLentSet> hold = set_;
  const tLentSet& set = *hold;
  const std::vector<int32_t>& members = set.GroupItems(group);
  std::vector<tTabDesc*> made;
  made.reserve(members.size());
  for (int32_t i : members) {
    const tLentSet::tItem& item = set.Item(i);
    tLogoTab* table = tables_[item.table];
    // An entry the object has of its own shadows the lent one: it stays.
    if (!table || table->LookupOwn(item.code)) {
      // Keeps made in step with the group's items, so a model can find an earlier entry by
      // position.
      made.push_back(nullptr);
      continue;
    }
    tTabDesc* e;
    try {
      e = item.model->Make(item.code, owner_, table, made);
      e->flags = uint8_t(item.flags | (item.addsBuiltin ? builtin_ : 0));
      table->PutAt(int64_t(item.code) - int64_t(table->low), e);
    } catch (...) {
      --making_;
      throw;
    }
    made.push_back(e);
  }
  // If making one group takes another, making_ runs 1, 2, 1, 0, and only the final step may
  // detach.
  if (--making_ == 0 && set_ && taken_ == set.GroupCount()) Detach();
}

void tLending::Detach() {
  for (tLogoTab*& t : tables_) {
    if (!t) continue;
    if (t->lending == this) {
      t->lending = nullptr;
      t->RefreshFurther();
    }
    t = nullptr;
  }
  set_.reset();
  takenBits_.clear();
}

void tLending::Forget(const tLogoTab* table) {
  // With its pointer nil, TakeGroup skips this table's items while the other table goes on
  // lending.
  for (tLogoTab*& t : tables_)
    if (t == table) t = nullptr;
  if (!tables_[0] && !tables_[1]) {
    set_.reset();
    takenBits_.clear();
  }
}
