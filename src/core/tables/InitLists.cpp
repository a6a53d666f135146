/*
 * Finds the value of a creation parameter by trying up to three sources in turn: the pending
 * properties, the creation list held in a local variable, and the class variables of the current
 * object. One list walk does the matching and cutting; a wrapper applies it to the local variable
 * and stores the shortened list back, and the row functions add the other two sources. Taking a
 * value changes shared state, so a second take can give another answer. Results carry no
 * reference, so code here holds one across any step that could free the value. The last functions
 * sort table entries for listings and turn class words into name codes.
 */
#include "core/tables/InitLists.h"

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/services/WorldServices.h"
#include "core/support/ThreadRecord.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoStack.h"

// --- pending properties ---

std::string PendingPropertyKey(const std::string& name) { return FoldNameUpper(name); }

void AddPendingProperty(const std::string& name, tlogoobject* value) {
  // Equal names are not merged: entries stay in arrival order, so a search from the front meets
  // the earliest one first.
  PendingProperties().pendingProperties.push_back(
      {PendingPropertyKey(name), tlogoobject::AddRef(value)});
}

void ClearPendingProperties() {
  std::vector<PendingProperty> pending;
  // The array is emptied before the first release, so anything a release sets off sees no entry
  // whose value is already gone.
  pending.swap(PendingProperties().pendingProperties);
  for (PendingProperty& p : pending) tlogoobject::Release(p.value);
}

namespace {

// Index of the first pending entry with this key, or -1.
int32_t FindPending(const std::string& key) {
  for (size_t i = 0; i < PendingProperties().pendingProperties.size(); ++i)
    if (PendingProperties().pendingProperties[i].name == key) return int32_t(i);
  return -1;
}

// Removes an entry; its value is handed back without a reference (unowned temporary).
tlogoobject* TakePending(int32_t index) {
  // The value is read before the erase, which destroys the entry; the array's reference then
  // passes to this function, and Detach gives it up.
  tlogoobject* value = PendingProperties().pendingProperties[size_t(index)].value;
  PendingProperties().pendingProperties.erase(PendingProperties().pendingProperties.begin() +
                                              index);
  return tlogoobject::Detach(value);
}

void DropPending(int32_t index) {
  tlogoobject* value = PendingProperties().pendingProperties[size_t(index)].value;
  PendingProperties().pendingProperties.erase(PendingProperties().pendingProperties.begin() +
                                              index);
  // Released after the entry has left the array, so the array never holds a pointer to a freed
  // value.
  tlogoobject::Release(value);
}

const sstrings& RowSynonyms(uint8_t propertyId) {
  // Returned by reference, so it has to outlive the call. An id beyond the table thus acts as a
  // row without synonyms.
  static const sstrings kNone;
  return propertyId < kPropertyRowCount ? PropertyRows()[propertyId].synonyms : kNone;
}

tNameCode RowMainCode(uint8_t propertyId) {
  // Code 0 stands for no class variable; ClassVar answers nil for it without a lookup.
  return propertyId < kPropertyRowCount ? PropertyRows()[propertyId].mainCode : 0;
}

// The current object's class variable of this code, nil when none.
tlogoobject* ClassVar(tNameCode code) {
  if (code == 0) return nullptr;
  tLogoVarTab* vars = WorldServices().ClassVarTable(CurrentThreadState().currentObject);
  return vars ? vars->ValueOrNil(code) : nullptr;
}

bool IsListOrAny(tlogoobject* v) { return v && (v->IsList() || v->IsAnyWord()); }

// Drops a value handed back without a reference that the caller does not keep.
void DropTemporary(tlogoobject* v) { tlogoobject::Release(tlogoobject::AddRef(v)); }

// The matching walk shared by PropListValue and PropListValueAny.
template <class Match>
tlogoobject* PropListWalk(Match&& matches, tlogoobject*& list, tlogoobject* deflt, bool remove) {
  tLogoList* cells = tLogoList::Cast(list);
  if (!cells) RaiseValue(erExpectList, list);
  tLogoList* keyCell = nullptr;
  int32_t keptBefore = 0;  // items before the first matching pair
  // A cell without a first item ends the walk just as a null cell does.
  for (tLogoList* c = cells; c && c->first;) {
    tLogoList* valueCell = c->rest;
    bool match = matches(c->first);
    // Checked even when the key does not match, but only as far as the walk gets: in [a 1 b],
    // looking for a answers 1, while looking for c reaches b and raises erEvenNumber.
    if (!valueCell || !valueCell->first) RaiseValue(erEvenNumber, list);
    if (match) {
      keyCell = c;
      break;
    }
    keptBefore += 2;
    c = valueCell->rest;
  }
  // The list pointer stays untouched here, which is how FromInitList knows that nothing was
  // removed.
  if (!keyCell) return deflt;
  tlogoobject* answer = keyCell->rest->first;
  if (!remove) return answer;

  // The new list: the items before the pair, then every later pair whose key does not match
  // (a final key without value stays and ends the removal).
  tLogoStack items(64);
  // Counts the pushes, since CreateFromStack is told how many items to use. Removing a from [x 0 a
  // 1 b 2 a 3 c] copies x 0 (keptBefore is 2), skips a 1, keeps b 2, skips a 3 and keeps the lone
  // c: n is 5, the list becomes [x 0 b 2 c] and the answer is 1.
  int32_t n = 0;
  for (tLogoList* c = cells; n < keptBefore; c = c->rest, ++n) items.Push(c->first);
  for (tLogoList* c = keyCell->rest->rest; c && c->first;) {
    tLogoList* valueCell = c->rest;
    if (!valueCell || !valueCell->first) {
      items.Push(c->first);
      ++n;
      break;
    }
    if (!matches(c->first)) {
      items.Push(c->first);
      items.Push(valueCell->first);
      n += 2;
    }
    c = valueCell->rest;
  }
  list = tLogoList::CreateFromStack(items, n);
  return answer;
}

}  // namespace

bool PropKeyMatches(tlogoobject* key, const std::string& wanted) {
  if (!key || key->IsList()) return false;
  return gCompareNames(ResolveDotReference(key->AsText()), wanted) == 0;
}

tlogoobject* PropListValue(const std::string& key, tlogoobject*& list, tlogoobject* deflt,
                           bool remove) {
  return PropListWalk([&](tlogoobject* k) { return PropKeyMatches(k, key); }, list, deflt, remove);
}

tlogoobject* PropListValueAny(const std::vector<std::string>& keys, tlogoobject*& list,
                              tlogoobject* deflt, bool remove) {
  // The order of the list decides, not the order of the keys: with keys b and a, the list [a 1 b
  // 2] answers 1, and a removal takes both pairs.
  return PropListWalk(
      [&](tlogoobject* k) {
        if (!k || k->IsList()) return false;
        std::string text = ResolveDotReference(k->AsText());
        for (const std::string& wanted : keys)
          if (gCompareNames(text, wanted) == 0) return true;
        return false;
      },
      list, deflt, remove);
}

namespace {

template <class Lookup>
tlogoobject* FromInitList(Lookup&& lookup, bool remove) {
  ThreadState& state = CurrentThreadState();
  tNameCode name = BuiltinCodes().initList;
  if (!state.locals) throw eLogoException::CreateValueWord(erNoVal, name);
  tlogoobject* original = state.locals->Thing(name);
  tlogoobject* list = original;
  tlogoobject* answer = lookup(list, remove);
  // An unchanged pointer means no match or no removal, so the variable needs no new value.
  if (list == original) return answer;
  // Storing the shorter list frees the former one, which may be the answer's only holder.
  tRefHolder shortened(list);
  tlogoobject::AddRef(answer);
  try {
    state.locals->Make(name, list, 0);
  } catch (...) {
    // Balances the AddRef above when the store fails, as no caller will receive the answer.
    tlogoobject::Release(answer);
    throw;
  }
  return tlogoobject::Detach(answer);
}

}  // namespace

tlogoobject* InitListValue(const std::string& key, bool remove) {
  return FromInitList(
      [&](tlogoobject*& list, bool rm) { return PropListValue(key, list, nullptr, rm); }, remove);
}

tlogoobject* InitListValueAny(const std::vector<std::string>& keys, bool remove) {
  return FromInitList(
      [&](tlogoobject*& list, bool rm) { return PropListValueAny(keys, list, nullptr, rm); },
      remove);
}

tlogoobject* TakeRowFromInitList(uint8_t propertyId, bool remove) {
  const sstrings& synonyms = RowSynonyms(propertyId);
  if (synonyms.size() == 1) return InitListValue(synonyms[0], remove);
  // A row without synonyms answers nil before the creation list is looked at, so a missing list
  // raises no erNoVal here.
  if (synonyms.empty()) return nullptr;
  return InitListValueAny(synonyms, remove);
}

tlogoobject* TakeInitOrVar(const std::string& name) {
  // The creation list is read first, so its absence raises erNoVal even if the class has a value.
  if (tlogoobject* v = InitListValue(name, true)) return v;
  return ClassVar(FindNameCode(name));
}

tlogoobject* PeekInitOrVar(const std::string& name) {
  // The pair stays in the list, so a later take by the constructor still finds it.
  if (tlogoobject* v = InitListValue(name, false)) return v;
  return ClassVar(FindNameCode(name));
}

tlogoobject* TakePropValue(const std::string& key, tlogoobject*& list, tlogoobject* deflt,
                           bool remove) {
  // The walk runs even when a pending property will overrule it: the pair is still removed if
  // asked, and a malformed list still raises its error.
  tlogoobject* v = PropListValue(key, list, deflt, remove);
  if (PendingProperties().pendingProperties.empty()) return v;
  int32_t i = FindPending(PendingPropertyKey(key));
  // The pending entry is consumed whatever remove says; that flag governs the list alone.
  return i >= 0 ? TakePending(i) : v;
}

tlogoobject* TakeRowValue(uint8_t propertyId) {
  const sstrings& synonyms = RowSynonyms(propertyId);
  // Pending properties: the first matching entry gives the value; all matching go.
  tlogoobject* pending = nullptr;  // keeps the array's reference until we return
  // Kept apart from the pointer, so that being found does not depend on the value.
  bool havePending = false;
  if (!PendingProperties().pendingProperties.empty() && !synonyms.empty()) {
    std::vector<std::string> keys;
    keys.reserve(synonyms.size());
    for (const std::string& s : synonyms) keys.push_back(PendingPropertyKey(s));
    // The index advances only past entries that stay, because an erase moves the next one into the
    // same place. With entries X, Y, X and synonym X, the first X gives the value, Y is stepped
    // over and the last X is dropped.
    for (size_t i = 0; i < PendingProperties().pendingProperties.size();) {
      bool match = false;
      for (size_t k = keys.size(); k-- > 0 && !match;)
        match = PendingProperties().pendingProperties[i].name == keys[k];
      if (!match) {
        ++i;
      } else if (!havePending) {
        pending = PendingProperties().pendingProperties[i].value;
        PendingProperties().pendingProperties.erase(PendingProperties().pendingProperties.begin() +
                                                    int64_t(i));
        havePending = true;
      } else {
        DropPending(int32_t(i));
      }
    }
  }
  // The creation list always loses the row's pairs.
  tlogoobject* v = nullptr;
  try {
    if (!synonyms.empty()) v = InitListValueAny(synonyms, true);
  } catch (...) {
    // The entry has already left the array, so its reference is held here alone and would leak if
    // the list lookup raised.
    tlogoobject::Release(pending);
    throw;
  }
  // A pending property wins over the creation list, which wins over the class variable.
  if (havePending) {
    DropTemporary(v);
    return tlogoobject::Detach(pending);
  }
  if (v) return v;
  return ClassVar(RowMainCode(propertyId));
}

tlogoobject* TakeFirstRowValue(const std::vector<uint8_t>& propertyIds, int32_t& which) {
  which = 0;
  tlogoobject* result = nullptr;
  std::vector<tlogoobject*> held;  // references kept until the end
  // Clearing the vector after the releases keeps a value from being released twice.
  auto releaseHeld = [&held] {
    for (tlogoobject* v : held) tlogoobject::Release(v);
    held.clear();
  };
  try {
    // Pending properties first: every row's entries go, the first row found gives the value.
    if (!PendingProperties().pendingProperties.empty()) {
      // Pending entries outrank row order: with rows A and B, a pending B beats an A in the
      // creation list, and which becomes 2, though A's pair is removed as well.
      for (size_t row = 0; row < propertyIds.size(); ++row) {
        for (const std::string& synonym : RowSynonyms(propertyIds[row])) {
          int32_t i = FindPending(PendingPropertyKey(synonym));
          if (i < 0) continue;
          tlogoobject* value = PendingProperties().pendingProperties[size_t(i)].value;
          PendingProperties().pendingProperties.erase(
              PendingProperties().pendingProperties.begin() + i);
          // The array's reference moves into held without an AddRef; releaseHeld gives it back.
          held.push_back(value);
          // Zero doubles as the mark that no row has been chosen yet, so later finds are consumed
          // without replacing the result.
          if (which == 0) {
            result = value;
            which = int32_t(row) + 1;
          }
        }
      }
    }
    // Then the creation list, which loses every row's pairs.
    for (size_t row = 0; row < propertyIds.size(); ++row) {
      tlogoobject* v = TakeRowFromInitList(propertyIds[row], true);
      // Removing the pair may have left the value with no other owner, so it is held until the
      // choice is made.
      held.push_back(tlogoobject::AddRef(v));
      // A value that is neither list nor word is passed over, though its pair is already gone from
      // the list.
      if (IsListOrAny(v) && which == 0) {
        result = v;
        which = int32_t(row) + 1;
      }
    }
  } catch (...) {
    releaseHeld();
    throw;
  }
  if (result) {
    // One more reference is needed because the one in held may be the last, and releaseHeld would
    // free the result.
    tlogoobject::AddRef(result);
    releaseHeld();
    return tlogoobject::Detach(result);
  }
  releaseHeld();
  // Else the first row the class has a value for.
  for (size_t row = 0; row < propertyIds.size(); ++row) {
    tlogoobject* v = ClassVar(RowMainCode(propertyIds[row]));
    // The same test as for the creation list, so a class value of another kind lets the next row
    // have its turn.
    if (IsListOrAny(v)) {
      which = int32_t(row) + 1;
      return v;
    }
  }
  return nullptr;
}

// --- categories and class names ---

int32_t EntryCategory(tTabDesc* entry) {
  if (!entry) return ecOther;
  if (entry->isProc) return static_cast<tProcDesc*>(entry)->IsUserProc() ? ecUserProc : ecOther;
  auto* var = dynamic_cast<tLogoVarDesc*>(entry);
  if (!var) return ecOther;
  // Tested ahead of the casts below, so a prototype is never listed as a property value.
  if (var->IsPseudoVarPrototype()) return ecOther;
  if (dynamic_cast<tlogoobjectdesc*>(var)) return ecNamedObject;
  if (dynamic_cast<tlogoeventdesc*>(var)) return ecEvent;
  if (dynamic_cast<tPseudoVarDesc*>(var)) return ecPropertyValue;
  if (dynamic_cast<tlogoglobalvardesc*>(var)) return ecGlobalVar;
  // Reached only by variables that none of the casts claimed, so an internal name does not hide an
  // object, event, property or global. The split by common comes last because it would accept
  // every variable. ecPropertyList is never answered here.
  if (IsInternalName(var->GetName())) return ecOther;
  return var->common ? ecCommonVar : ecOwnVar;
}

tNameCode ClassNameCode(tlogoobject* value) {
  if (!value) RaiseCode(erExpectWord);
  if (Names().hasClassSynonyms && value->IsWord()) {
    // Code 0 means the word is no synonym, and its own name code is used. Values that are not
    // words skip this lookup and go straight to NameCode.
    if (tNameCode c = ClassSynonymCode(value->AsText())) return c;
  }
  return value->NameCode();
}
