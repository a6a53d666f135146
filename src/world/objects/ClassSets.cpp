// The entries a class's new objects lend instead of copying them (core/tables/LentEntries.h):
// the property entries of the class chain's control prototypes, the key-menu property every
// object gets, and the class's own variables with their getters and setters. Each set is made
// once per class and kept while the class stays as it was made from; a class that changed
// makes a new one for its later objects.
#include <algorithm>
#include <typeinfo>
#include <unordered_set>

#include "core/names/NameCodes.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"

namespace {

// --- how the entries are made ---

// A copy of a class's property entry, bound to the object (as CopyInheritedProperty makes it).
class tInheritedProperty final : public tLentModel {
 public:
  tInheritedProperty(uint8_t row, tProcDesc* getter, tProcDesc* setter)
      : row_(row), getter_(getter), setter_(setter) {}
  tTabDesc* Make(tNameCode code, tlogoobject* owner, tLogoTab*,
                 const std::vector<tTabDesc*>&) const override {
    return new tPseudoVarDesc(code, 0, row_, owner, getter_, setter_);
  }

 private:
  uint8_t row_;
  tProcDesc* getter_;
  tProcDesc* setter_;
};

// The setter and getter descriptors of a property whose routines take the object as data.
class tBoundSetter final : public tLentModel {
 public:
  tBoundSetter(std::vector<uint8_t> affected, tBoundRoutine routine)
      : affected_(std::move(affected)), routine_(routine) {}
  tTabDesc* Make(tNameCode code, tlogoobject* owner, tLogoTab*,
                 const std::vector<tTabDesc*>&) const override {
    return new tPseudoVarObjCommand(code, affected_, MakeRoutine(routine_, owner));
  }

 private:
  std::vector<uint8_t> affected_;
  tBoundRoutine routine_;
};

class tBoundGetter final : public tLentModel {
 public:
  explicit tBoundGetter(tBoundRoutine routine) : routine_(routine) {}
  tTabDesc* Make(tNameCode code, tlogoobject* owner, tLogoTab*,
                 const std::vector<tTabDesc*>&) const override {
    return new tObjProcDesc(code, 0, MakeRoutine(routine_, owner));
  }

 private:
  tBoundRoutine routine_;
};

// The property entry of such a property: it reads and writes through the getter and setter
// made with it in the same group.
class tBoundProperty final : public tLentModel {
 public:
  tBoundProperty(uint8_t row, tNameCode getterCode, tNameCode setterCode)
      : row_(row), getterCode_(getterCode), setterCode_(setterCode) {}
  tTabDesc* Make(tNameCode code, tlogoobject* owner, tLogoTab*,
                 const std::vector<tTabDesc*>& made) const override {
    tProcDesc* getter = nullptr;
    tProcDesc* setter = nullptr;
    for (tTabDesc* e : made) {
      if (!e || !e->isProc) continue;
      if (e->code == getterCode_) getter = static_cast<tProcDesc*>(e);
      if (e->code == setterCode_) setter = static_cast<tProcDesc*>(e);
    }
    return new tPseudoVarDesc(code, 0, row_, owner, getter, setter);
  }

 private:
  uint8_t row_;
  tNameCode getterCode_, setterCode_;
};

// A copy of a class's variable, and the getter and setter made with it.
class tVariableCopy final : public tLentModel {
 public:
  explicit tVariableCopy(tlogoobject* value) { SetRefInit(value_, value); }
  ~tVariableCopy() override { tlogoobject::Release(value_); }
  tTabDesc* Make(tNameCode code, tlogoobject*, tLogoTab* table,
                 const std::vector<tTabDesc*>&) const override {
    return static_cast<tLogoVarTab*>(table)->entryClass(code, 0, 0, value_);
  }

 private:
  tlogoobject* value_ = nullptr;  // one reference
};

class tVariableGetter final : public tLentModel {
 public:
  tTabDesc* Make(tNameCode code, tlogoobject*, tLogoTab*,
                 const std::vector<tTabDesc*>&) const override {
    return new tGetFunc(code);
  }
};

class tVariableSetter final : public tLentModel {
 public:
  explicit tVariableSetter(tNameCode variable) : variable_(variable) {}
  tTabDesc* Make(tNameCode code, tlogoobject*, tLogoTab*,
                 const std::vector<tTabDesc*>&) const override {
    return new tSetFunc(code, variable_);
  }

 private:
  tNameCode variable_;
};

// --- what a set is made from ---

// The property entries of the class chain that CopyInheritedProperties copies, in its order,
// each handed to f(entry, row, getter, setter); false when f answers false.
template <class F>
bool ForEachInheritedProperty(tmultiobject* object, F&& f) {
  std::vector<tmultiobject*> classes;
  for (tmultiobject* c = object->MyParent(); c; c = c->MyParent()) {
    if (std::find(classes.begin(), classes.end(), c) != classes.end()) break;
    if (c->hasInheritedProperties) classes.push_back(c);
  }
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    tLogoVarTab* vars = (*it)->ownVarTable;
    if (!vars) continue;
    bool going = true;
    vars->ForEachEntry([&](tTabDesc* e) {
      if (!going) return;
      if (auto* proto = dynamic_cast<tPseudoVarPrototype*>(e))
        going = f(e, proto->row, proto->getter, proto->setter);
      else if (auto* desc = dynamic_cast<tPseudoVarDesc*>(e))
        going = f(e, desc->row, desc->getter, desc->setter);
    });
    if (!going) return false;
  }
  return true;
}

bool SamePropertySources(tmultiobject* object, const std::vector<tPropertySource>& sources) {
  size_t i = 0;
  const bool same = ForEachInheritedProperty(
      object, [&](tTabDesc* e, uint8_t row, tProcDesc* getter, tProcDesc* setter) {
        if (i >= sources.size()) return false;
        const tPropertySource& s = sources[i++];
        return s.entry == e && s.code == e->code && s.row == row && s.getter == getter &&
               s.setter == setter && s.flags == e->flags;
      });
  return same && i == sources.size();
}

// The key-menu property as RegisterRoutineProperty registers it on an object (setters, getters,
// the property entry), one group.
void AddBoundProperty(tLentSet& set, const std::vector<uint8_t>& affected, uint8_t entryFlags,
                      uint8_t row, tBoundRoutine get, tBoundRoutine put) {
  if (row >= kPropertyRowCount) return;
  const pcrecord& r = PropertyRows()[row];
  acodes setCodes, getCodes;
  GetPropertyRowCodes(row, setCodes, getCodes);
  set.BeginGroup();
  auto setter = std::make_shared<tBoundSetter>(affected, put);
  set.Add(tLentSet::kProcs, r.setterCode, 0, true, setter);
  for (tNameCode c : setCodes)
    if (c != r.setterCode) set.Add(tLentSet::kProcs, c, 0, true, setter);
  auto getter = std::make_shared<tBoundGetter>(get);
  set.Add(tLentSet::kProcs, r.mainCode, 0, true, getter);
  for (tNameCode c : getCodes)
    if (c != r.mainCode) set.Add(tLentSet::kProcs, c, 0, true, getter);
  set.Add(tLentSet::kVars, r.mainCode, entryFlags, true,
          std::make_shared<tBoundProperty>(row, r.mainCode, r.setterCode));
}

// The class's variables CopyClassVar copies into a new object that lends `lent`, each handed
// to f(entry) with whether it is lent already; false when one cannot be lent (a property value
// entry, whose getter runs at each creation, or an internal name, which fails the creation).
template <class F>
bool ForEachClassVariable(tmultiobject* cls, const tLentSet& lent, F&& f) {
  bool lendable = true;
  cls->ownVarTable->ForEachEntry([&](tTabDesc* e) {
    auto* v = static_cast<tLogoVarDesc*>(e);
    if (!lendable || v->common) return;
    if (lent.Lends(tLentSet::kVars, v->code)) return;  // the object has it already
    if (typeid(*v) != typeid(tLogoVarDesc) || IsInternalName(GetCodeName(v->code))) {
      lendable = false;
      return;
    }
    f(v);
  });
  return lendable;
}

// The codes of the procedures the set lends, as a lookup in the object's procedure table
// would find them (the set's, then those added so far).
struct tProcCodes {
  const tLentSet& set;
  std::unordered_set<tNameCode> added;
  bool Has(tNameCode c) const { return set.Lends(tLentSet::kProcs, c) || added.count(c) > 0; }
};

}  // namespace

uint8_t tmultiobject::RegistrationBuiltinFlag() {
  // What tTabDesc's constructor adds to an entry made now.
  const tRegistrationState& registration = Registration();
  return (registration.startupRegistering && !registration.pageListRefreshRunning &&
          !registration.creatingDefaultTurtle)
             ? kBuiltin
             : 0;
}

bool tmultiobject::LendClassProperties(tBoundRoutine keyMenuGet, tBoundRoutine keyMenuSet) {
  tmultiobject* cls = MyParent();
  if (!cls || !table || !ownVarTable || table->entryCount || ownVarTable->entryCount ||
      table->lending || ownVarTable->lending || lending.Set())
    return false;
  if (!cls->instanceSets) cls->instanceSets = std::make_unique<tInstanceSets>();
  tInstanceSets& sets = *cls->instanceSets;
  if (!sets.properties || !SamePropertySources(this, sets.propertySources)) {
    auto set = std::make_shared<tLentSet>();
    std::vector<tPropertySource> sources;
    ForEachInheritedProperty(this, [&](tTabDesc* e, uint8_t row, tProcDesc* g, tProcDesc* s) {
      sources.push_back({e, e->code, row, g, s, e->flags});
      set->BeginGroup();
      set->Add(tLentSet::kVars, e->code, e->flags, false,
               std::make_shared<tInheritedProperty>(row, g, s));
      return true;
    });
    AddBoundProperty(*set, {kRowKeyMenu}, 0, kRowKeyMenu, keyMenuGet, keyMenuSet);
    sets.properties = std::move(set);
    sets.propertySources = std::move(sources);
    sets.withVariables.reset();
    sets.variableSources.clear();
  }
  lending.Lend(sets.properties, this, table, ownVarTable, RegistrationBuiltinFlag());
  return true;
}

bool tmultiobject::LendClassVariables(tmultiobject* cls) {
  if (!cls || !cls->ownVarTable || cls != MyParent() || !cls->instanceSets) return false;
  tInstanceSets& sets = *cls->instanceSets;
  // Only an object that still lends the class's properties untouched; one that inherits its
  // variables would get them at once as well, so it copies them.
  if (!sets.properties || lending.Set() != sets.properties.get() || lending.AnyTaken())
    return false;
  for (tmultiobject* d : dependents.Items())
    if (d->place != this) return false;
  // The sources: the same as the set was made from, else a new set.
  size_t i = 0;
  bool same = bool(sets.withVariables);
  const bool lendable = ForEachClassVariable(cls, *sets.properties, [&](tLogoVarDesc* v) {
    if (!same) return;
    if (i >= sets.variableSources.size()) {
      same = false;
      return;
    }
    const tVariableSource& s = sets.variableSources[i++];
    same = s.entry == v && s.code == v->code && s.value == v->value;
  });
  if (!lendable) return false;
  if (!same || i != sets.variableSources.size()) {
    auto set = std::make_shared<tLentSet>();
    set->AddAll(*sets.properties);
    std::vector<tVariableSource> sources;
    tProcCodes procs{*set, {}};
    ForEachClassVariable(cls, *sets.properties, [&](tLogoVarDesc* v) {
      sources.push_back({v, v->code, v->value});
      set->BeginGroup();
      set->Add(tLentSet::kVars, v->code, 0, true, std::make_shared<tVariableCopy>(v->value));
      const std::string text = GetCodeName(v->code);
      if (IsNumberText(text)) return;
      const tNameCode setter = GetSetterCode(text);
      if (procs.Has(v->code) || procs.Has(setter)) return;
      set->Add(tLentSet::kProcs, v->code, 0, true, std::make_shared<tVariableGetter>());
      set->Add(tLentSet::kProcs, setter, 0, true, std::make_shared<tVariableSetter>(v->code));
      procs.added.insert(v->code);
      procs.added.insert(setter);
    });
    sets.withVariables = std::move(set);
    sets.variableSources = std::move(sources);
  }
  if (sets.variableSources.empty()) return true;
  // What the object made of its own meanwhile (the create procedure, the parameters) is
  // copied over as the copies would have been: it must not meet a lent code.
  const tLentSet& wider = *sets.withVariables;
  const uint32_t from = sets.properties->GroupCount();
  for (uint32_t g = from; g < wider.GroupCount(); ++g) {
    for (int32_t item : wider.GroupItems(g)) {
      const tLentSet::tItem& it = wider.Item(item);
      tLogoTab* t = it.table == tLentSet::kVars ? static_cast<tLogoTab*>(ownVarTable) : table;
      if (t->LookupOwn(it.code)) return false;
    }
  }
  // A variable's setter code might be an own procedure too.
  for (const tVariableSource& s : sets.variableSources) {
    const std::string text = GetCodeName(s.code);
    if (IsNumberText(text)) continue;
    if (table->LookupOwn(s.code) || table->LookupOwn(GetSetterCode(text))) return false;
  }
  lending.Widen(sets.withVariables);
  for (const tVariableSource& s : sets.variableSources)
    if (s.code == BuiltinCodes().acceptsTools) RefreshGuiMasks();
  return true;
}
