// The world's object queries, listings and state primitives.
#include "world/prims/QueryPrims.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/prims/LogoListPrims.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Descriptors.h"
#include "core/tables/InitLists.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/objects/Container.h"
#include "world/objects/MultiObj.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/prims/PropPrims.h"
#include "world/services/WindowServices.h"


namespace {

// --- inputs and the current object ---

tmultiobject* Current() {
  // A nil or differently typed current object ends in erNamedObject here, so the primitives below
  // use the result without a nil test of their own.
  tmultiobject* o = AsMultiObject(CurrentThreadState().currentObject);
  if (!o) RaiseCode(erNamedObject);
  return o;
}

// Hands back its own input, so the check can be chained as in Word(name)->AsText(). A nil input
// raises with the code alone, since there is no value to show; a list or other non-word is passed
// along as the offending value.
tlogoobject* Word(tlogoobject* v) {
  if (!v) RaiseCode(erExpectWord);
  if (!v->IsWord()) RaiseValue(erExpectWord, v);
  return v;
}

tNameCode CodeOf(tlogoobject* v) { return Word(v)->NameCode(); }

// The world's own table wins. The shared table from GlobalVariables() serves when the main object
// is no tWorldStandIn or has no table yet. The result can still be nil, so callers test it.
tLogoGlobalVarTab* Globals() {
  if (auto* world = dynamic_cast<tWorldStandIn*>(ObjectModel().mainObject);
      world && world->globalVars)
    return world->globalVars;
  return GlobalVariables().globalVarTab;
}

// Cells are made from the last word to the first, because each new cell needs its finished rest.
// For the words a and b, the cell of b is made with a nil rest, then a is put in front. No words
// give a new empty list, not nil.
tLogoList* ListOfWords(const std::vector<std::string>& words) {
  tLogoList* result = nullptr;
  // The index is unsigned, so it is tested before it is lowered: two words visit 1, then 0, and an
  // empty vector never enters the loop.
  for (size_t i = words.size(); i-- > 0;)
    result = tLogoList::CreateCell(tLogoString::Create(words[i]), result);
  return result ? result : new tLogoList();
}

// The two filters don't overlap. An entry that is both buried and hidden passes neither, so it is
// missing from the ordinary listings and from buried alike.
bool Listed(const tTabDesc* e) { return (e->flags & (kBuried | kHidden)) == 0; }
bool BuriedShown(const tTabDesc* e) { return (e->flags & kBuried) && !(e->flags & kHidden); }

// --- questions ---

bool IsName(void*, tlogoobject* name) {
  // The code is taken first so that a nil or non-word input raises even when there are no
  // variables to search. Locals of the running thread are asked before the globals.
  const tNameCode code = CodeOf(name);
  ThreadState& state = CurrentThreadState();
  if (state.locals && state.locals->Contains(code)) return true;
  tLogoGlobalVarTab* globals = Globals();
  return globals && globals->Contains(code);
}

bool IsEvent(void*, tlogoobject* name) {
  return Current()->GetEventHandler(CodeOf(name)) != nullptr;
}

// Looks in the object's own event table alone, while IsEvent asks the object through
// GetEventHandler. A table that was never made counts as no event.
bool IsMyEvent(void*, tlogoobject* name) {
  tmultiobject* o = Current();
  return o->ownEventTable && o->ownEventTable->Lookup(CodeOf(name)) != nullptr;
}

bool IsObjName(void*, tlogoobject* name) { return Current()->HasVar(CodeOf(name)); }

bool IsMyObjName(void*, tlogoobject* name) {
  tmultiobject* o = Current();
  return o->ownVarTable && o->ownVarTable->Lookup(CodeOf(name)) != nullptr;
}

// Shared by mydefined? and myprimitive?. It reads the current object's own table and answers nil
// for an entry that is no procedure; the isProc test has to come before the cast to tProcDesc.
tProcDesc* OwnProc(tlogoobject* name) {
  tmultiobject* o = Current();
  tTabDesc* e = o->table ? o->table->Lookup(CodeOf(name)) : nullptr;
  return e && e->isProc ? static_cast<tProcDesc*>(e) : nullptr;
}

bool IsMyDefined(void*, tlogoobject* name) {
  tProcDesc* d = OwnProc(name);
  return d && d->IsUserProc();
}

bool IsMyPrimitive(void*, tlogoobject* name) {
  tProcDesc* d = OwnProc(name);
  return d && !d->IsUserProc();
}

// Unlike OwnProc this searches with the object's FindEntry. A primitive is found too but answers
// false, because only a user procedure counts as defined.
bool IsDefined(void*, tlogoobject* name) {
  tTabDesc* e = nullptr;
  if (!Current()->FindEntry(CodeOf(name), e) || !e || !e->isProc) return false;
  return static_cast<tProcDesc*>(e)->IsUserProc();
}

bool Is(void*, tlogoobject* name) {
  tmultiobject* o = Current();
  tmultiobject* other = o->FindObject(ClassNameCode(Word(name)));
  return o->DescendsFrom(other);
}

tmultiobject* FoundClass(tlogoobject* name) {
  return Current()->LookupChildOrSelf(ClassNameCode(Word(name)));
}

// An instance passes object? but fails class?, as both use the same lookup and this one also tests
// isInstance.
bool IsClass(void*, tlogoobject* name) {
  tmultiobject* found = FoundClass(name);
  return found && !found->isInstance;
}

bool IsObject(void*, tlogoobject* name) { return FoundClass(name) != nullptr; }

bool HasParent(void*) { return Current()->MyParent() != nullptr; }

bool HasActiveToolButton(void*) { return ObjectModel().activeToolButton != nullptr; }

// A question registered with a value result.
template <bool (*F)(void*, tlogoobject*)>
tlogoobject* AsValue(void* w, tlogoobject* name) {
  // Turns a C++ bool into a Logo truth value, so one question function can be registered as a
  // primitive that outputs a value.
  return PooledBool(F(w, name));
}

// --- names and listings ---

tlogoobject* MyName(void*) {
  tmultiobject* o = AsMultiObject(CurrentThreadState().currentObject);
  if (!o) RaiseCode(erNamedObject);
  return tLogoString::Create(o->name);
}

tmultiobject* LastObject() { return AsMultiObject(CurrentThreadState().lastObject); }

// Without a last object this outputs the empty word instead of raising, and so does DotLastName;
// MyName, by contrast, raises when there is no current object.
tlogoobject* LastName(void*) {
  tmultiobject* o = LastObject();
  return tLogoString::Create(o ? o->name : std::string());
}

tlogoobject* DotLastName(void*) {
  tmultiobject* o = LastObject();
  return o ? QualifiedName(o) : tLogoString::Create(std::string());
}

// The listed entries of a table: prefix of the category and the name, in name-code order.
template <class Wanted>
void AppendEntries(tLogoTab* table, std::vector<std::string>& out, Wanted&& wanted) {
  // Callers hand over tables the object may never have made, so nil simply adds no names.
  if (!table) return;
  table->ForEachEntry([&](tTabDesc* e) {
    const int32_t category = EntryCategory(e);
    if (category == ecOther || !wanted(e)) return;
    out.push_back(CategoryPrefix(category) + e->GetName());
  });
}

// Nil for an object that is no container. The listings take that as an empty table, while
// MarkTarget turns it into erNoObject.
tLogoTab* NamedObjects(tmultiobject* o) {
  auto* container = dynamic_cast<tcontainerobject*>(o);
  return container ? container->namedObjects : nullptr;
}

tlogoobject* Variables(void*) {
  std::vector<std::string> out;
  AppendEntries(Current()->ownVarTable, out, Listed);
  return ListOfWords(out);
}

tlogoobject* Events(void*) {
  std::vector<std::string> out;
  AppendEntries(Current()->ownEventTable, out, Listed);
  return ListOfWords(out);
}

tlogoobject* Objects(void*) {
  std::vector<std::string> out;
  AppendEntries(NamedObjects(Current()), out, Listed);
  return ListOfWords(out);
}

// One walk serves two listings: buried true picks the entries of BuriedShown, false those of
// Listed. Primitives in the table are skipped, and the names carry no category prefix.
void AppendUserProcs(tLogoTab* table, std::vector<std::string>& out, bool buried) {
  if (!table) return;
  table->ForEachEntry([&](tTabDesc* e) {
    if (!e->isProc || !static_cast<tProcDesc*>(e)->IsUserProc()) return;
    if (buried ? BuriedShown(e) : Listed(e)) out.push_back(e->GetName());
  });
}

tlogoobject* Procs(void*) {
  std::vector<std::string> out;
  AppendUserProcs(Current()->table, out, false);
  return ListOfWords(out);
}

// Internal names are dropped before the flags are looked at, so they show up in neither names nor
// buried. A global called speed is listed as :speed.
void AppendGlobals(std::vector<std::string>& out, bool buried) {
  tLogoGlobalVarTab* globals = Globals();
  if (!globals) return;
  globals->ForEachEntry([&](tTabDesc* e) {
    const std::string name = e->GetName();
    if (IsInternalName(name)) return;
    if (buried ? BuriedShown(e) : Listed(e)) out.push_back(":" + name);
  });
}

tlogoobject* AllNames(void*) {
  std::vector<std::string> out;
  AppendGlobals(out, false);
  return ListOfWords(out);
}

// Collects procedures, variables, events and named objects of the current object, in that order.
// Globals and property lists belong to no single object, so they are added only when the main
// object is current.
tlogoobject* Buried(void*) {
  tmultiobject* o = Current();
  std::vector<std::string> out;
  AppendUserProcs(o->table, out, true);
  AppendEntries(o->ownVarTable, out, BuriedShown);
  AppendEntries(o->ownEventTable, out, BuriedShown);
  AppendEntries(NamedObjects(o), out, BuriedShown);
  if (o != ObjectModel().mainObject) return ListOfWords(out);
  AppendGlobals(out, true);
  tlogoobject* lists =
      BuriedPropertyListNames(dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject));
  if (!lists) return ListOfWords(out);
  // Both lists are held until the sentence is made; they were just created and nothing else here
  // keeps them alive while the value stack is in use.
  tRefHolder holdLists(lists);
  tRefHolder first(ListOfWords(out));
  tLogoStack& stack = CurrentValueStack();
  stack.Push(first.get());
  stack.Push(lists);
  // The count matches the two pushes above. Sentence joins the items of both lists into one flat
  // list, with the property list names last.
  return tLogoList::CreateSentence(stack, 2);
}

tlogoobject* DotObjects(void*) {
  std::vector<std::string> out;
  for (tmultiobject* o = ObjectModel().firstObject; o; o = o->next) out.push_back(o->name);
  return ListOfWords(out);
}

// Splits an object's dependents in two by whether MyParent() is the object itself: true lists
// those for descendants, false lists the remaining ones for behaviourof. Nil slots are passed
// over.
template <bool kInstances>
tlogoobject* Dependents(tmultiobject* o) {
  std::vector<std::string> out;
  for (tmultiobject* d : o->dependents.Items())
    if (d && (d->MyParent() == o) == kInstances) out.push_back(d->name);
  return ListOfWords(out);
}

tlogoobject* Descendants(void*) { return Dependents<true>(Current()); }
tlogoobject* BehaviourOf(void*) { return Dependents<false>(Current()); }

tlogoobject* MyBehaviours(void*) {
  tmultiobject* o = Current();
  std::vector<std::string> out;
  // Starts at 1 on purpose: slot 0 of parents is left out of the answer. With three parents the
  // names of slots 1 and 2 are returned, and a nil slot adds nothing.
  for (int32_t i = 1; i < o->parents.Count(); ++i)
    if (tmultiobject* p = o->parents.Get(i)) out.push_back(p->name);
  return ListOfWords(out);
}

// --- events and behaviours ---

tlogoobject* SetEvent(void*, tlogoobject* name, tlogoobject* list) {
  // Word rejects nil and non-words first, then the empty word gets its own error before a name
  // code is taken from it.
  if (Word(name)->IsEmpty()) RaiseValue(erEmptyWord, name);
  Current()->SetEventHandler(name->NameCode(), list);
  return nullptr;
}

tlogoobject* Event(void*, tlogoobject* name) {
  tlogoobject* handler = Current()->GetEventHandler(CodeOf(name));
  // A missing handler is answered with a new empty list, so the caller gets a value instead of
  // nil.
  return handler ? handler : new tLogoList();
}

tlogoobject* EraseEvent(void*, tlogoobject* name) {
  Current()->RemoveEventHandler(CodeOf(name));
  return nullptr;
}

// Never returns nil: a path that leads to no object raises erNoObject with the path as the
// offending value.
tmultiobject* Behaviour(tlogoobject* path) {
  tmultiobject* b = ResolvePathValue(path);
  if (!b) RaiseValue(erNoObject, path);
  return b;
}

// The current object is fetched before the path is resolved, so a missing current object is
// reported ahead of a bad path. This differs from AddBehaviourSaved only in the flag passed on.
tlogoobject* AddBehaviour(void*, tlogoobject* path) {
  tmultiobject* o = Current();
  o->AddBehaviour(Behaviour(path), true);
  return nullptr;
}

tlogoobject* AddBehaviourSaved(void*, tlogoobject* path) {
  tmultiobject* o = Current();
  o->AddBehaviour(Behaviour(path), false);
  return nullptr;
}

tlogoobject* RemoveBehaviour(void*, tlogoobject* path) {
  tmultiobject* o = Current();
  o->RemoveBehaviour(Behaviour(path), true);
  return nullptr;
}

// --- setstate ---

// A name of the key "name" (or ".name"): its main word or one of its getter names, as the
// names were built from the language.
bool IsNameKey(bool dotted, tNameCode code) {
  // namePropertyCodes holds two runs in one vector, split at dotNamePropertyFrom. With five codes
  // and a split at 3, the plain key matches indexes 0 to 2 and the dotted key 3 and 4. The split
  // must not exceed the size of the vector.
  const tNameRegistry& names = Names();
  const auto begin = names.namePropertyCodes.begin();
  const auto from = begin + (dotted ? names.dotNamePropertyFrom : 0);
  const auto to = dotted ? names.namePropertyCodes.end() : begin + names.dotNamePropertyFrom;
  return std::find(from, to, code) != to;
}

// A property value entry of the own variables whose row has the name among its synonyms
// after the first; its row, or -1. Of several, the entry first in name-code order. The rows
// come from the synonym index, so a long setstate list never walks the variables per pair.
int32_t PropertyRowBySynonym(tmultiobject* o, tNameCode code) {
  int32_t found = -1;
  if (!o->ownVarTable) return found;
  tNameCode foundCode = 0;
  for (uint8_t row : PropertyRowsWithSynonym(code)) {
    const tNameCode at = PropertyRows()[row].mainCode;
    auto* var = dynamic_cast<tPseudoVarDesc*>(o->ownVarTable->Lookup(at));
    // The variable stored under the main code may be an ordinary one, or stand for another row.
    // Both are rejected, so a synonym reaches only a property the object really has.
    if (!var || var->row != row) continue;
    // Keeps the lowest main code whatever order the rows arrive in: after a match at code 40, one
    // at code 12 replaces it, and a later 30 is ignored.
    if (found < 0 || at < foundCode) {
      found = row;
      foundCode = at;
    }
  }
  return found;
}

// Handles a setstate name without a category prefix. The order of the tests decides its meaning:
// event, name key, existing own variable, synonym of a property, and last a new variable. Moving
// the last step up would create variables that hide the other meanings.
void SetPlainName(tmultiobject* o, const std::string& text, tlogoobject* value) {
  const tNameCode code = InternName(text);
  if (IsEventCode(code)) {
    o->SetEventHandler(code, value);
    return;
  }
  if (IsNameKey(false, code)) {
    // Renaming needs text, so a nil value has to be stopped before AsText is called on it.
    if (!value) RaiseCode(erExpectWord);
    o->Rename(value->AsText());
    return;
  }
  // The dotted form of the name is accepted and dropped: the object keeps its name and no variable
  // is made for it.
  if (IsNameKey(true, code)) return;
  // A false result means the value was not stored here, and the search goes on with the synonyms.
  if (o->SetOwnVar(code, value)) return;
  const int32_t row = PropertyRowBySynonym(o, code);
  if (row >= 0) {
    // The value is stored under the row's main code, not the synonym given, so the property isn't
    // duplicated under a second name.
    o->SetOrCreateVar(PropertyRows()[row].mainCode, value);
    return;
  }
  o->AddVarProcsAndPropagate(code, value);
}

// Applies one name and value. The prefix is parsed out of a private copy of the name, and the kind
// it returns selects the part of the object that changes. Kinds without a case are ignored without
// an error.
void SetStatePair(tmultiobject* o, tlogoobject* name, tlogoobject* value) {
  if (!name) RaiseCode(erExpectWord);
  std::string text = name->AsText();
  const int32_t kind = ParseDeclarationPrefix(text, 8, false);
  switch (kind) {
    case 0:
      SetPlainName(o, text, value);
      break;
    case 1: {
      const tNameCode code = InternName(text);
      // Checks the whole list of name codes, plain and dotted, so a name key declared this way is
      // skipped, whereas an unprefixed plain one renames the object in SetPlainName.
      if (!IsCodeInList(code, Names().namePropertyCodes)) o->DefineVar(code, value);
      break;
    }
    case 2:
      o->SetEventHandler(InternName(text), value);
      break;
    case 4:
      // A word is taken as the full text of a procedure, which is why the parsed name is not
      // passed. A list, and also nil, goes with that name to DefineFromList.
      if (value && value->IsWord())
        DefineFromText(o, value->AsText(), false);
      else
        DefineFromList(o, text, value, std::string());
      break;
    case 8:
      o->SetOrCreateVar(InternName(text), value);
      break;
    default:
      break;
  }
}

// The common path of setstate, .setstate, .setstate. and ApplyState. Pairs are applied one by one
// with no rollback: if the third raises, the first two stay in force.
void SetState(tlogoobject* input) {
  // The input stays referenced for the whole call, since evaluating the list and setting
  // properties can run code that would otherwise release it.
  tRefHolder hold(input);
  tLogoList* list = tLogoList::Cast(input);
  if (!list) RaiseValue(erExpectList, input);
  // An empty list returns before Current() is called, so it causes no error even without a current
  // object.
  if (list->IsEmpty()) return;
  tmultiobject* o = Current();
  tRefHolder evaluated(EvaluateTemplateValues(list));
  // Walks the evaluated copy, two cells a turn: the body moves c onto the value and the loop step
  // moves it past. [a 1 b 2 c] sets a to 1 and b to 2, then stops at c.
  for (tLogoList* c = tLogoList::Cast(evaluated.get()); c && c->first; c = c->rest) {
    if (!c->rest || !c->rest->first) break;  // a last name without value
    SetStatePair(o, c->first, c->rest->first);
    c = c->rest;
  }
}

tlogoobject* SetStatePrim(void*, tlogoobject* list) {
  SetState(list);
  return nullptr;
}

// Converts the list with PropertyListToNames first, then follows the same path as setstate. The
// converted list is new, so it needs its own holder next to the input's.
tlogoobject* SetStateNumbered(void*, tlogoobject* list) {
  tRefHolder hold(list);
  if (!list || !list->IsList()) RaiseValue(erExpectList, list);
  tRefHolder names(PropertyListToNames(list));
  SetState(names.get());
  return nullptr;
}

tlogoobject* SetStateImages(void*, tlogoobject* list) {
  tRefHolder hold(list);
  if (!list || !list->IsList()) RaiseValue(erExpectList, list);
  // SetState gets the restored list, not the input; both stay held until the pairs have been
  // applied.
  tRefHolder restored(RestorePropertyListImages(list));
  SetState(restored.get());
  return nullptr;
}

// --- bury, unbury, .hide ---

enum class tMark { kBury, kUnbury, kHide };

// Asking for the table creates it when the world has none, so even a bury that then fails to find
// its list can leave an empty table behind.
INameTable* PropertyLists(tlogoobject* word) {
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  if (!world) RaiseValue(erNoProperty, word);
  return WorldPropertyTable(world);
}

// Picks the table whose entry gets the mark. The variable and event tables may come back nil,
// which MarkOne reports; the other cases raise here themselves. Errors carry the word as typed,
// prefix included.
INameTable* MarkTarget(tmultiobject* o, int32_t kind, const std::string& rest, tlogoobject* word) {
  switch (kind) {
    case 0:
    case 4: {
      // e is used straight away, so this counts on FindName raising for an unknown name instead of
      // returning nil.
      tTabDesc* e = o->table->FindName(rest);
      if (e->isProc && static_cast<tProcDesc*>(e)->IsUserProc()) return o->table;
      // A getter is only the procedure side of a variable, so the mark goes to the variable table.
      // Burying an unprefixed name therefore works for user procedures and for variables, while
      // other primitives are refused.
      if (dynamic_cast<tGetFunc*>(e) && o->ownVarTable) return o->ownVarTable;
      RaiseValue(erDoNotKnowHowTo, word);
    }
    case 1:
    case 8:
      return o->ownVarTable;
    case 2:
      return o->ownEventTable;
    case 9: {
      tLogoGlobalVarTab* globals = Globals();
      if (!globals) RaiseValue(erNoVal, word);
      return globals;
    }
    case 10:
      return PropertyLists(word);
    case 11: {
      tLogoTab* named = NamedObjects(o);
      if (!named) RaiseValue(erNoObject, word);
      return named;
    }
    default:
      RaiseValue(erDoNotKnowHowTo, word);
  }
}

void MarkOne(tmultiobject* o, tlogoobject* word, tMark mark) {
  if (!word) RaiseCode(erExpectWord);
  std::string text = word->AsText();
  if (text.empty()) RaiseValue(erEmptyWord, word);
  const int32_t kind = ParseDeclarationPrefix(text, 11, true);
  // Tested again because parsing can take the prefix off and leave nothing, as with a word that is
  // a prefix alone.
  if (text.empty()) RaiseValue(erEmptyWord, word);
  INameTable* target = MarkTarget(o, kind, text, word);
  if (!target) RaiseValue(erDoNotKnowHowTo, word);
  // Hiding can only be switched on here. Bury and unbury share one call and differ in the flag,
  // true for kBury and false for kUnbury.
  if (mark == tMark::kHide)
    target->SetHiddenByName(text, true);
  else
    target->SetBuriedByName(text, mark == tMark::kBury);
}

// Takes one word or a list of words. A list is handled item by item, so when one name raises, the
// names before it keep their new mark. A nil input is no list and ends in MarkOne's erExpectWord.
template <tMark kMark>
tlogoobject* Mark(void*, tlogoobject* names) {
  tmultiobject* o = Current();
  if (tLogoList* list = tLogoList::Cast(names)) {
    for (tLogoList* c = list; c && c->first; c = c->rest) MarkOne(o, c->first, kMark);
  } else {
    MarkOne(o, names, kMark);
  }
  return nullptr;
}

tlogoobject* SetBury(void*, tlogoobject*) { return nullptr; }

// --- .donotsave ---

void DoNotSaveIn(tLogoTab* table, tNameCode code) {
  if (!table) RaiseCode(erDoNotKnowHowTo);
  // The bit is added with OR so that buried and hidden marks on the same entry survive.
  table->Find(code)->flags |= kDoNotSaveNow;
}

tlogoobject* DoNotSave(void*, tlogoobject* name) {
  tmultiobject* o = Current();
  auto* container = dynamic_cast<tcontainerobject*>(o);
  // Only containers have a table of named objects, so other objects get an error that names the
  // primitive.
  if (!container) throw eLogoException::CreateProcWord(erObjectContain, GetDictNameCode(".donotsave"));
  DoNotSaveIn(container->namedObjects, CodeOf(name));
  return nullptr;
}

tlogoobject* DoNotSaveVar(void*, tlogoobject* name) {
  const std::string text = Word(name)->AsText();
  // A leading colon selects a global: ":speed" marks the global speed, "speed" the current
  // object's own variable. The colon is cut off before the name is interned.
  if (!text.empty() && text[0] == ':') {
    DoNotSaveIn(Globals(), InternName(text.substr(1)));
    return nullptr;
  }
  DoNotSaveIn(Current()->ownVarTable, name->NameCode());
  return nullptr;
}

tlogoobject* DoNotSaveProc(void*, tlogoobject* name) {
  DoNotSaveIn(Current()->table, CodeOf(name));
  return nullptr;
}

tlogoobject* DoNotSaveEvent(void*, tlogoobject* name) {
  DoNotSaveIn(Current()->ownEventTable, CodeOf(name));
  return nullptr;
}

// Marks the entries present at the time of the call. An object that has no variable table is left
// as it is, without the error that .donotsavevar would raise.
tlogoobject* DoNotSaveAllVars(void*) {
  if (tLogoVarTab* vars = Current()->ownVarTable)
    vars->ForEachEntry([](tTabDesc* e) { e->flags |= kDoNotSaveNow; });
  return nullptr;
}

// --- descriptor dumps ---

void Dump(tLogoTab* table) {
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  // With no world or no output stream the dump quietly does nothing.
  if (!table || !world || !world->outputStream) return;
  // The lines are made first: writing may run code that changes the table.
  std::vector<std::string> lines;
  table->ForEachEntry([&](tTabDesc* e) { lines.push_back(DescriptorDumpLine(e)); });
  for (const std::string& line : lines) WriteOutput(world, line);
}

tlogoobject* DumpProcedures(void*) {
  Dump(Current()->table);
  return nullptr;
}

tlogoobject* DumpVariables(void*) {
  Dump(Current()->ownVarTable);
  return nullptr;
}

// --- coordinates ---

tlogoobject* SameValue(void*, tlogoobject* v) { return v; }

treal ItemReal(tlogoobject* v) {
  if (!v || !v->IsNumber()) RaiseValue(erExpectNumber, v);
  return v->AsReal();
}

// The check must come first: the cast and both reads through first and rest rely on the value
// being a list of exactly two items.
void TwoReals(tlogoobject* v, treal& x, treal& y) {
  CheckTwoItemList(v);
  auto* l = static_cast<tLogoList*>(v);
  x = ItemReal(l->first);
  y = ItemReal(l->rest->first);
}

// The input count given to WithBoundInputs has to agree with the number in the Bound entry of the
// table below. The item checks raise before the window service is called.
void ToScreenRoutine(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* in) -> tlogoobject* {
    treal x, y;
    TwoReals(in, x, y);
    int32_t sx = 0, sy = 0;
    WindowServices().LogoToScreen(CurrentThreadState().currentObject, x, y, sx, sy);
    return MakePointList(sx, sy);
  });
}

int32_t ItemInt(tlogoobject* v) {
  const treal r = ItemReal(v);
  // Written as a negated range test so that a NaN, which fails both comparisons, is rejected too.
  // The check precedes rounding: 2147483647.4 raises instead of overflowing the cast, while 2.5
  // passes and becomes 3 and -2.5 becomes -3.
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) RaiseMinMax(v, INT32_MIN, INT32_MAX);
  return int32_t(RoundHalfAway(double(r)));
}

void ToObjectRoutine(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* in) -> tlogoobject* {
    CheckTwoItemList(in);
    auto* l = static_cast<tLogoList*>(in);
    const int32_t sx = ItemInt(l->first), sy = ItemInt(l->rest->first);
    treal x = 0, y = 0;
    WindowServices().ScreenToLogo(CurrentThreadState().currentObject, sx, sy, x, y);
    return MakeRealPointList(x, y);
  });
}

void MousePosRoutine(void*, int32_t count) {
  WithBoundInputs(count, 0, [](tlogoobject*) -> tlogoobject* {
    treal x = 0, y = 0;
    WindowServices().MousePos(CurrentThreadState().currentObject, x, y);
    return MakeRealPointList(x, y);
  });
}

void SetMousePosRoutine(void*, int32_t count) {
  WithBoundInputs(count, 1, [](tlogoobject* in) -> tlogoobject* {
    tLogoList* l = tLogoList::Cast(in);
    // Tests the shape itself in order to raise erExpectList2. A third cell is tolerated when its
    // first is nil, which counts as the end of the list; a real third item is refused.
    if (!l || l->IsEmpty() || !l->rest || !l->rest->first ||
        (l->rest->rest && l->rest->rest->first))
      RaiseValue(erExpectList2, in);
    const treal x = ItemReal(l->first), y = ItemReal(l->rest->first);
    WindowServices().SetMousePos(CurrentThreadState().currentObject, x, y);
    return nullptr;
  });
}

std::string Demangled(const std::type_info& type) {
  int status = 0;
  // The demangler returns a malloc'ed buffer, hence std::free as the deleter. If it fails, the raw
  // type name is used.
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}

// Pads but never cuts: text already at or past the width is left whole, and no space is added.
void PadTo(std::string& line, size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

}  // namespace

void ApplyState(tlogoobject* list) { SetState(list); }

// ============================================================================================

std::string CategoryPrefix(int32_t category) {
  // Indexed by category number, so the order is fixed; 0 and 8 have no prefix, nor do numbers
  // outside the range. The first word of the language entry is used, or the key itself when there
  // is none: category 2 then gives global'.
  static const char* const kKeys[] = {nullptr,   "event",      "global", "common", "own",
                                      "setting", "properties", "object", nullptr};
  if (category < 0 || category > 8 || !kKeys[category]) return {};
  std::string entry;
  std::vector<std::string> words;
  if (FindLogoEntry("param", kKeys[category], entry)) words = SplitWords(entry);
  return (words.empty() ? std::string(kKeys[category]) : words[0]) + "'";
}

std::string ElementTypeName(uint8_t kind) {
  // The position in the array is the kind's number, so new names must follow the numbering of the
  // kinds. Numbers past the end are printed as digits: 14 gives "14".
  static const char* const kNames[] = {"etFun",
                                       "etIfFun",
                                       "etRelOp",
                                       "etUnOp",
                                       "etAddOp",
                                       "etMulOp",
                                       "etUnknownOp",
                                       "etLpar",
                                       "etRpar",
                                       "etVariable",
                                       "etConst",
                                       "etEnd",
                                       "etObjectPrefixFun",
                                       "etUsualPrefix"};
  if (kind < std::size(kNames)) return kNames[kind];
  return std::to_string(kind);
}

std::string DescriptorDumpLine(tTabDesc* entry) {
  std::string line = entry->GetName();
  PadTo(line, 20);
  // The second column is measured from here, not from a fixed place. A 5-letter name starts the
  // class at 20 and the flags at 40; a 25-letter name moves them to 25 and 45.
  const size_t classStart = line.size();
  // Without a family name the entry's dynamic C++ type is printed instead; typeid sees the real
  // class because it is applied to the object, not the pointer.
  const char* family = entry->FamilyName();
  line += family ? std::string(family) : Demangled(typeid(*entry));
  if (entry->isProc) {
    auto* d = static_cast<tProcDesc*>(entry);
    PadTo(line, classStart + 20);
    line += " varpar=";
    line += d->varpar ? "true " : "false";
    line += " defpar=" + std::to_string(d->defpar);
    line += " funtype=" + ElementTypeName(d->funtype);
    line += std::string(" donotsavenow=") + ((d->flags & kDoNotSaveNow) ? "1" : "0");
    line += std::string(" donotsaveperm=") + ((d->flags & kDoNotSavePerm) ? "1" : "0");
  }
  line += "\r\n";
  return line;
}

namespace {

// These share their first two keys with kQueryPrims, where toscreen and toobject hand their input
// back unchanged. Here they convert through the window service for the current object, so the
// table they are registered in decides which behaviour a call gets.
const tPrimEntry kWindowCoordinatePrims[] = {
    {0, "toscreen", Bound<&ToScreenRoutine, 1>},
    {0, "toobject", Bound<&ToObjectRoutine, 1>},
    {0, "mousepos", Bound<&MousePosRoutine, 0>},
    {0, "setmousepos", Bound<&SetMousePosRoutine, 1>},
};

}  // namespace

void RegisterWindowCoordinatePrimitives(tLogoTab* table, tlogoobject* owner) {
  RegisterPrimTable(table, kWindowCoordinatePrims, owner);
}


namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kQueryPrims[] = {
    {171, "toscreen", Fixed<&SameValue>},
    {172, "toobject", Fixed<&SameValue>},
    {173, "toabsolute", Fixed<&SameValue>},
    {174, "tocartesian", Fixed<&SameValue>},
    {175, "name?", Fixed<&AsValue<&IsName>>},
    {176, "event?", Fixed<&AsValue<&IsEvent>>},
    {177, "myevent?", Fixed<&AsValue<&IsMyEvent>>},
    {178, "defined?", Fixed<&AsValue<&IsDefined>>},
    {180, "objname?", Fixed<&AsValue<&IsObjName>>},
    {181, "myobjname?", Fixed<&AsValue<&IsMyObjName>>},
    {182, "mydefined?", Fixed<&AsValue<&IsMyDefined>>},
    {183, "myprimitive?", Fixed<&AsValue<&IsMyPrimitive>>},
    {224, "event", Fixed<&Event>},
    {225, "setevent", Fixed<&SetEvent>},
    {226, "eraseevent", Fixed<&EraseEvent>},
    {227, "lastname", Fixed<&LastName>},
    {228, ".lastname", Fixed<&DotLastName>},
    {229, "myname", Fixed<&MyName>},
    {248, "activetoolbutton?", Fixed<&HasActiveToolButton>},
    {252, "setstate", Fixed<&SetStatePrim>},
    {253, ".setstate", Fixed<&SetStateNumbered>},
    {254, ".setstate.", Fixed<&SetStateImages>},
    {267, ".donotsave", Fixed<&DoNotSave>},
    {268, ".donotsaveproc", Fixed<&DoNotSaveProc>},
    {269, ".donotsaveevent", Fixed<&DoNotSaveEvent>},
    {270, ".donotsavevar", Fixed<&DoNotSaveVar>},
    {271, ".donotsaveallvars", Fixed<&DoNotSaveAllVars>},
    {273, "addBehaviour", Fixed<&AddBehaviour>},
    {274, ".addbehaviour", Fixed<&AddBehaviourSaved>},
    {275, "removeBehaviour", Fixed<&RemoveBehaviour>},
    {276, "parent?", Fixed<&HasParent>},
    {309, "bury", Fixed<&Mark<tMark::kBury>>},
    {310, "unbury", Fixed<&Mark<tMark::kUnbury>>},
    {311, "buried", Fixed<&Buried>},
    {312, "setbury", Fixed<&SetBury>},
    {314, "is?", Fixed<&Is>},
    {315, "object?", Fixed<&IsObject>},
    {316, "class?", Fixed<&IsClass>},
    {317, ".objects", Fixed<&DotObjects>},
    {321, ".procedures", Fixed<&DumpProcedures>},
    {322, ".variables", Fixed<&DumpVariables>},
    {323, "descendants", Fixed<&Descendants>},
    {324, "mybehaviours", Fixed<&MyBehaviours>},
    {325, "behaviourof", Fixed<&BehaviourOf>},
    {340, ".hide", Fixed<&Mark<tMark::kHide>>},
    {344, "names", Fixed<&AllNames>},
    {345, "variables", Fixed<&Variables>},
    {346, "procs", Fixed<&Procs>},
    {347, "events", Fixed<&Events>},
    {348, "objects", Fixed<&Objects>},
};

}  // namespace

void RegisterQueryPrimitives(tPrimRegistrar& registrar) { registrar.Add(kQueryPrims); }
