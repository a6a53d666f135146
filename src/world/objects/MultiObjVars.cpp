// Object variables and properties: own variables (copied into inheriting objects), common
// variables (reached through inheritance), their getter and setter procedures, and the
// property entries that classes register and objects copy.
#include <algorithm>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"

namespace {

// The dependents that inherit a variable: every one not merely placed in the object.
std::vector<tmultiobject*> InheritingDependents(tmultiobject* object) {
  // Collected into a vector of its own, so the callers do not walk the dependents list itself
  // while they change or erase variables. An object in it may end before its turn, so both callers
  // ask Alive() first.
  std::vector<tmultiobject*> out;
  for (tmultiobject* d : object->dependents.Items())
    if (d->place != object) out.push_back(d);
  return out;
}

bool IsPropertyEntry(const tTabDesc* e) {
  return dynamic_cast<const tPseudoVarPrototype*>(e) || dynamic_cast<const tPseudoVarDesc*>(e);
}

}  // namespace

// --- own and common variables ---

bool tmultiobject::SetOwnVar(tNameCode code, tlogoobject* value) {
  return ownVarTable->Make(code, value, 0);
}

// Called once SetOwnVar has returned false, so the entry is already stored when the name is
// checked. SetOrCreateVar on a dependent comes back here for that object's own dependents; one
// that already has an entry keeps its value, and the walk goes no deeper through it.
void tmultiobject::AddVarProcsAndPropagate(tNameCode code, tlogoobject* value) {
  // The entry stays; an internal name gets no procedures.
  const std::string text = GetCodeName(code);
  if (IsInternalName(text)) throw eLogoException::CreateValueWord(erWrongVarName, code);
  // Getter and setter procedures, unless the object has procedures of those names; none for
  // numbers.
  if (!IsNumberText(text)) {
    const tNameCode setter = GetSetterCode(text);
    // The two are made as a pair: a procedure under either name is enough to suppress both.
    if (!table->Lookup(code) && !table->Lookup(setter)) {
      table->Replace(new tGetFunc(code));
      table->Replace(new tSetFunc(setter, code));
    }
  }
  // Every inheriting object gets its own copy, transitively.
  for (tmultiobject* d : InheritingDependents(this))
    if (d->Alive() && !d->ownVarTable->Lookup(code)) d->SetOrCreateVar(code, value);
}

namespace {

// The GUI thread reads whether an object accepts tools from its mask.
void AfterVariableChange(tmultiobject* object, tNameCode code) {
  if (code == BuiltinCodes().acceptsTools) object->RefreshGuiMasks();
}

}  // namespace

void tmultiobject::SetOrCreateVar(tNameCode code, tlogoobject* value) {
  // Held to the end, since the same value object is handed on to the dependents after it was
  // stored here.
  tRefHolder hold(value);
  if (!SetOwnVar(code, value)) AddVarProcsAndPropagate(code, value);
  AfterVariableChange(this, code);
}

// Unlike SetOrCreateVar, this gives the dependents no copy. The mask refresh comes before the
// early return, so a new value for an existing variable counts too; an internal name raises after
// the entry has been stored.
void tmultiobject::DefineVar(tNameCode code, tlogoobject* value) {
  tRefHolder hold(value);
  const bool existed = ownVarTable->Define(code, value);
  AfterVariableChange(this, code);
  if (existed) return;
  const std::string text = GetCodeName(code);
  if (IsInternalName(text)) throw eLogoException::CreateValueWord(erWrongVarName, code);
  if (IsNumberText(text)) return;
  const tNameCode setter = GetSetterCode(text);
  if (!table->Lookup(code) && !table->Lookup(setter)) {
    table->Replace(new tGetFunc(code));
    table->Replace(new tSetFunc(setter, code));
  }
}

// --- erasing ---

void tmultiobject::EraseVarInDependents(tNameCode code) {
  // Recursive with EraseVarQuiet, which calls back here for the dependents of each dependent.
  // Common entries are passed over, and the quiet form leaves property entries in place instead of
  // raising an error halfway through the loop.
  for (tmultiobject* d : InheritingDependents(this)) {
    if (!d->Alive()) continue;
    auto* e = static_cast<tLogoVarDesc*>(d->ownVarTable->Lookup(code));
    if (e && !e->common) d->EraseVarQuiet(code, true);
  }
}

// quiet decides between returning and raising when the entry is missing or is a property.
// Otherwise the dependents' copies go first, then the entry, then its procedures; found must not
// be used once Erase has run.
void tmultiobject::EraseVarQuiet(tNameCode code, bool quiet) {
  tTabDesc* found = ownVarTable->Lookup(code);
  if (!found) {
    if (quiet) return;
    ownVarTable->Erase(code);  // raises the table's not-found error
    return;
  }
  if (IsPropertyEntry(found)) {
    if (quiet) return;
    throw eLogoException::CreateValueWord(erCantEraseSetting, code);
  }
  if (!static_cast<tLogoVarDesc*>(found)->common) EraseVarInDependents(code);
  ownVarTable->Erase(code);
  AfterVariableChange(this, code);
  // The getter and setter made with the variable go; procedures the user wrote stay.
  if (dynamic_cast<tGetFunc*>(table->Lookup(code))) table->Erase(code);
  const tNameCode setter = GetSetterCode(GetCodeName(code));
  // dynamic_cast gives null for a missing entry as well as for one of another type, so both cases
  // leave the table alone.
  if (dynamic_cast<tSetFunc*>(table->Lookup(setter))) table->Erase(setter);
}

void tmultiobject::EraseVar(tNameCode code) { EraseVarQuiet(code, false); }

// Goes through flatVarTables in order and erases the first match, so an entry with the same code
// in a later table stays. When no table has the code, erNoVal is raised.
void tmultiobject::EraseInheritedVar(tNameCode code) {
  for (size_t level = 0; level < flatVarTables.size(); ++level) {
    tLogoVarTab* t = flatVarTables[level];
    int64_t i;
    if (!t->IndexOf(code, i)) continue;
    if (level == 0 && !static_cast<tLogoVarDesc*>(t->At(i))->common) {
      EraseVarInDependents(code);
      // The index is looked up again: erasing in the dependents may have changed this table, and
      // the old i could then point at another entry.
      if (!t->IndexOf(code, i)) return;  // a dependent's end took it with it
    }
    t->EraseAt(i);
    AfterVariableChange(this, code);
    return;
  }
  throw eLogoException::CreateValueWord(erNoVal, code);
}

// --- class variables and inherited properties ---

void tmultiobject::CopyClassVar(tLogoVarDesc* entry) {
  // An entry the object already has wins over the class's. The copy goes through SetOrCreateVar,
  // so a new variable also brings its getter, its setter and the copies in dependents.
  if (!entry || entry->common || ownVarTable->Lookup(entry->code)) return;
  // A property value entry of the class runs its getter on the class object.
  SetOrCreateVar(entry->code, entry->GetValue());
}

// Both kinds of property entry become a tPseudoVarDesc bound to this object; the getter and setter
// pointers are taken over from the source entry, not duplicated. Entries of other types are
// ignored.
void tmultiobject::CopyInheritedProperty(tLogoVarDesc* entry) {
  tProcDesc* getter;
  tProcDesc* setter;
  uint8_t row;
  if (auto* proto = dynamic_cast<tPseudoVarPrototype*>(entry)) {
    getter = proto->getter;
    setter = proto->setter;
    row = proto->row;
  } else if (auto* desc = dynamic_cast<tPseudoVarDesc*>(entry)) {
    getter = desc->getter;
    setter = desc->setter;
    row = desc->row;
  } else {
    return;
  }
  // The flags as the entry carries them (the start-up's built-in bit is not added again).
  auto* copy = new tPseudoVarDesc(entry->code, 0, row, this, getter, setter);
  copy->flags = entry->flags;
  ownVarTable->Replace(copy);
}

void tmultiobject::CopyInheritedProperties() {
  // Nearest first, starting at the parent. With parents A, B and C, all flagged, this holds A, B,
  // C and the copying below runs C, B, A, so A's entry is put in last. The walk stops at a class
  // already collected.
  std::vector<tmultiobject*> classes;
  for (tmultiobject* c = MyParent(); c; c = c->MyParent()) {
    if (std::find(classes.begin(), classes.end(), c) != classes.end()) break;
    if (c->hasInheritedProperties) classes.push_back(c);
  }
  // The most distant first, so nearer classes win.
  for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
    tLogoVarTab* vars = (*it)->ownVarTable;
    if (!vars) continue;
    std::vector<tLogoVarDesc*> entries;
    vars->ForEachEntry([&](tTabDesc* e) { entries.push_back(static_cast<tLogoVarDesc*>(e)); });
    for (tLogoVarDesc* e : entries) CopyInheritedProperty(e);
  }
}

// --- property registration ---

namespace {

// Puts a setter and a getter under the row's main codes and its further codes, then a variable
// entry that points at the main pair; the entry comes last because it takes both pointers. TSetter
// and TGetter choose the plain or the protected types.
template <class TSetter, class TGetter>
void RegisterRoutineProperty(tmultiobject* object, const std::vector<uint8_t>& affected,
                             uint8_t entryFlags, uint8_t row, tBoundMethod getterRoutine,
                             tBoundMethod setterRoutine, bool prototype) {
  if (row >= kPropertyRowCount) return;
  const pcrecord& r = PropertyRows()[row];
  acodes setCodes, getCodes;
  GetPropertyRowCodes(row, setCodes, getCodes);
  tLogoTab* procs = object->table;
  auto* setter = new TSetter(r.setterCode, affected, setterRoutine);
  procs->Replace(setter);
  // Each further code gets a procedure object of its own. r.setterCode is left out, since a second
  // Replace there would displace the object the entry is to point at; the getter loop does the
  // same with r.mainCode.
  for (tNameCode c : setCodes)
    if (c != r.setterCode) procs->Replace(new TSetter(c, affected, setterRoutine));
  auto* getter = new TGetter(r.mainCode, 0, getterRoutine);
  procs->Replace(getter);
  for (tNameCode c : getCodes)
    if (c != r.mainCode) procs->Replace(new TGetter(c, 0, getterRoutine));
  // A prototype names no object; CopyInheritedProperty makes the bound form from it, and
  // tparamstomove::Create collects rows from prototypes alone. The other form is bound to this
  // object at once.
  tLogoVarDesc* entry;
  if (prototype)
    entry = new tPseudoVarPrototype(r.mainCode, row, getter, setter);
  else
    entry = new tPseudoVarDesc(r.mainCode, 0, row, object, getter, setter);
  entry->flags |= entryFlags;
  object->ownVarTable->Replace(entry);
}

}  // namespace

void tmultiobject::AddRoutineProperty(const std::vector<uint8_t>& affected, uint8_t entryFlags,
                                      uint8_t row, tBoundMethod getter, tBoundMethod setter) {
  RegisterRoutineProperty<tPseudoVarObjCommand, tObjProcDesc>(this, affected, entryFlags, row,
                                                              getter, setter, true);
}

void tmultiobject::AddObjectRoutineProperty(const std::vector<uint8_t>& affected,
                                            uint8_t entryFlags, uint8_t row, tBoundMethod getter,
                                            tBoundMethod setter, bool prototype) {
  RegisterRoutineProperty<tPseudoVarObjCommand, tObjProcDesc>(this, affected, entryFlags, row,
                                                              getter, setter, prototype);
}

void tmultiobject::AddProtectedRoutineProperty(const std::vector<uint8_t>& affected,
                                               uint8_t entryFlags, uint8_t row, tBoundMethod getter,
                                               tBoundMethod setter, bool prototype) {
  RegisterRoutineProperty<tProtectedPseudoVarObjCommand, tProtectedObjProcDesc>(
      this, affected, entryFlags, row, getter, setter, prototype);
}

void tmultiobject::RemoveProperty(uint8_t row) {
  if (row >= kPropertyRowCount) return;
  const pcrecord& r = PropertyRows()[row];
  ownVarTable->Erase(r.mainCode);
  table->Erase(r.mainCode);
  table->Erase(r.setterCode);
  acodes setCodes, getCodes;
  GetPropertyRowCodes(row, setCodes, getCodes);
  for (tNameCode c : setCodes) table->Erase(c);
  for (tNameCode c : getCodes) table->Erase(c);
}

void tmultiobject::RemoveRegisteredNames(const std::string& key) {
  for (tNameCode c : GetRegistrationCodes(key)) table->EraseIfPresent(c);
}

// --- creation parameters moved into properties ---

std::shared_ptr<const tparamstomove> tparamstomove::Create(
    tLogoVarTab* classVars, const std::vector<uint8_t>& excluded,
    const std::vector<uint8_t>& explicitRows) {
  // Explicit rows come first and are not checked against excluded; has() keeps a row from
  // appearing twice. With explicitRows 4, 4, 2, excluded 4, 7 and class prototypes in rows 2, 7
  // and 9, the result is 4, 2, 9. Without classVars it is the explicit rows alone.
  auto moves = std::make_shared<tparamstomove>();
  auto has = [&](uint8_t row) {
    for (const tmoveparamdesc& m : moves->rows)
      if (m.row == row) return true;
    return false;
  };
  for (uint8_t row : explicitRows)
    if (!has(row)) moves->rows.emplace_back(row);
  if (classVars) {
    classVars->ForEachEntry([&](tTabDesc* e) {
      auto* proto = dynamic_cast<tPseudoVarPrototype*>(e);
      if (!proto) return;
      if (std::find(excluded.begin(), excluded.end(), proto->row) != excluded.end()) return;
      if (!has(proto->row)) moves->rows.emplace_back(proto->row);
    });
  }
  return moves;
}
