#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/services/LogoDialogs.h"
#include "core/tables/LentEntries.h"
#include "core/tables/NameTables.h"
#include "tests/core/CoreTestSupport.h"

namespace {

const char kDict[] = "[system]\nsetfix=set*\n[dict]\nmake=make\n";

// Makes a plain entry of the code and counts what it made.
class tCountingModel final : public tLentModel {
 public:
  explicit tCountingModel(int* made) : made_(made) {}
  tTabDesc* Make(tNameCode code, tlogoobject*, tLogoTab*,
                 const std::vector<tTabDesc*>& before) const override {
    ++*made_;
    seen.push_back(before.size());
    return new tTabDesc(code, 0);
  }
  mutable std::vector<size_t> seen;

 private:
  int* made_;
};

class LentEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDialogServices.Install(&dialogs_);
    FreeNameCodes();
    FreeLogoDictionary();
    InstallLogoDictionary(DictFromText(kDict), "test");
    for (size_t i = InternedNameCount(); i < 20000; ++i) InternName("name" + std::to_string(i));
    procs_.compact = vars_.compact = 1;
  }
  void TearDown() override {
    FreeNameCodes();
    FreeLogoDictionary();
    gDialogServices.Install(nullptr);
  }

  // Groups: {procs 100, procs 101, vars 100}, {vars 15000}, {vars 7000}.
  std::shared_ptr<tLentSet> MakeSet() {
    auto set = std::make_shared<tLentSet>();
    model_ = std::make_shared<tCountingModel>(&made_);
    set->BeginGroup();
    set->Add(tLentSet::kProcs, 100, 0, false, model_);
    set->Add(tLentSet::kProcs, 101, 0, false, model_);
    set->Add(tLentSet::kVars, 100, kHidden, true, model_);
    set->BeginGroup();
    set->Add(tLentSet::kVars, 15000, 0, false, model_);
    set->BeginGroup();
    set->Add(tLentSet::kVars, 7000, kBuried, false, model_);
    return set;
  }

  tHeadlessDialogs dialogs_;
  tLogoTab procs_{nullptr};
  tLogoVarTab vars_{nullptr};
  int made_ = 0;
  std::shared_ptr<tCountingModel> model_;
};

// Nothing is made until a lent code is looked up; then its whole group is, in order, with its
// flags (kBuiltin for the items that take it when the object was made at start-up).
TEST_F(LentEntriesTest, ALookupTakesTheGroupOfItsCode) {
  tLending lending;
  lending.Lend(MakeSet(), nullptr, &procs_, &vars_, kBuiltin);
  EXPECT_EQ(procs_.entryCount + vars_.entryCount, 0);
  EXPECT_EQ(procs_.Lookup(5), nullptr);  // lends nothing of the code
  EXPECT_EQ(vars_.Lookup(101), nullptr);  // 101 is lent to the procedures only
  EXPECT_EQ(made_, 0);
  tTabDesc* e = vars_.Lookup(100);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(made_, 3);
  EXPECT_EQ(model_->seen, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(e->owner, &vars_);
  EXPECT_EQ(e->flags, kHidden | kBuiltin);
  ASSERT_NE(procs_.LookupOwn(100), nullptr);
  ASSERT_NE(procs_.LookupOwn(101), nullptr);
  EXPECT_EQ(procs_.LookupOwn(100)->flags, 0);
  EXPECT_EQ(vars_.Lookup(100), e);  // taken once
  EXPECT_EQ(made_, 3);
  EXPECT_TRUE(lending.AnyTaken());
}

// An erased entry of a taken group stays erased; an own entry shadows a lent one, and putting
// an entry of a lent code replaces it.
TEST_F(LentEntriesTest, WhatTheTableDoesToATakenCodeStays) {
  tLending lending;
  lending.Lend(MakeSet(), nullptr, &procs_, &vars_, 0);
  vars_.Erase(15000);  // taken, then erased
  EXPECT_EQ(made_, 1);
  EXPECT_EQ(vars_.Lookup(15000), nullptr);
  EXPECT_EQ(made_, 1);
  auto* own = new tTabDesc(101, kBuried);
  procs_.Replace(own);  // takes the group of 101, then replaces its entry
  EXPECT_EQ(procs_.Lookup(101), own);
  EXPECT_EQ(made_, 4);
  EXPECT_NE(vars_.LookupOwn(100), nullptr);
}

// A walk sees every lent entry as the table's own, in code order; afterwards the tables lend
// nothing.
TEST_F(LentEntriesTest, AWalkTakesEverything) {
  tLending lending;
  lending.Lend(MakeSet(), nullptr, &procs_, &vars_, 0);
  vars_.Replace(new tTabDesc(50, 0));
  std::vector<tNameCode> walked;
  vars_.ForEachEntry([&](tTabDesc* e) { walked.push_back(e->code); });
  EXPECT_EQ(walked, (std::vector<tNameCode>{50, 100, 7000, 15000}));
  EXPECT_EQ(vars_.lending, nullptr);
  EXPECT_EQ(procs_.lending, nullptr);
  EXPECT_EQ(procs_.entryCount, 2);
  EXPECT_EQ(lending.Set(), nullptr);
  EXPECT_EQ(vars_.Lookup(7000)->flags, kBuried);
}

// A set that extends another keeps its groups: an object may lend the wider one instead.
// A table that goes is made nothing more.
TEST_F(LentEntriesTest, AWiderSetAndATableThatGoes) {
  auto narrow = MakeSet();
  auto wide = std::make_shared<tLentSet>();
  wide->AddAll(*narrow);
  wide->BeginGroup();
  wide->Add(tLentSet::kVars, 9000, 0, false, model_);
  wide->Add(tLentSet::kProcs, 9000, 0, false, model_);
  EXPECT_EQ(wide->GroupCount(), 4u);
  auto procs = std::make_unique<tLogoTab>(nullptr);
  procs->compact = 1;
  tLending lending;
  lending.Lend(narrow, nullptr, procs.get(), &vars_, 0);
  EXPECT_EQ(vars_.Lookup(9000), nullptr);
  lending.Widen(wide);
  procs.reset();  // the procedure table ends
  ASSERT_NE(vars_.Lookup(9000), nullptr);
  EXPECT_EQ(made_, 1);  // only the variable: its procedure's table is gone
  ASSERT_NE(vars_.Lookup(100), nullptr);
  EXPECT_EQ(made_, 2);
}

// A table that gets many entries of its own takes everything it lends and stops lending, so
// its lookups are the plain ones again.
TEST_F(LentEntriesTest, ManyOwnEntriesTakeTheLot) {
  tLending lending;
  lending.Lend(MakeSet(), nullptr, &procs_, &vars_, 0);
  for (tNameCode c = 200; c < 264; ++c) vars_.Replace(new tTabDesc(c, 0));
  EXPECT_NE(vars_.lending, nullptr);
  vars_.Replace(new tTabDesc(264, 0));
  EXPECT_EQ(vars_.lending, nullptr);
  EXPECT_EQ(procs_.lending, nullptr);
  EXPECT_EQ(made_, 5);
  for (tNameCode c : {100u, 7000u, 15000u}) EXPECT_NE(vars_.LookupOwn(c), nullptr) << c;
  EXPECT_EQ(vars_.entryCount, 68);
}

// A later item of the same table and code replaces the earlier one in its group.
TEST_F(LentEntriesTest, ALaterItemReplacesAnEarlierOne) {
  auto set = MakeSet();
  set->BeginGroup();
  set->Add(tLentSet::kVars, 15000, kHidden, false, model_);
  EXPECT_TRUE(set->GroupItems(1).empty());
  tLending lending;
  lending.Lend(set, nullptr, &procs_, &vars_, 0);
  ASSERT_NE(vars_.Lookup(15000), nullptr);
  EXPECT_EQ(vars_.Lookup(15000)->flags, kHidden);
}

}  // namespace
