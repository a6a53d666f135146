// The world's property lists and the workspace table.
#include "world/prims/PropPrims.h"

#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/tables/Locals.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoListPrimsBuild.h"
#include "core/values/LogoWord.h"
#include "world/objects/MultiObj.h"
#include "world/prims/Environment.h"
#include "world/prims/FilePrims.h"
#include "world/prims/MainObj.h"
#include "world/prims/QueryPrims.h"
#include "world/project/Project.h"

namespace {

// Keeps a world's named property lists and runs the primitives that read, change, print and save
// them. A tlogotable holds one tTableGroup for each list, and a group holds its name and value
// pairs; both levels pair an array of slots in order of insertion with an index that ignores ASCII
// case. A removal leaves a nil slot, which loops must skip, and a list left without pairs is
// dropped by the call that emptied it. The primitives reach the table through WorldPropertyTable,
// which makes it on first use. po and erase also reach procedures, variables and events, chosen by
// the word's declaration prefix.
const char kCrLf[] = "\r\n";

// Changes A to Z only and ignores the locale, so other bytes, including those of accented letters,
// stay as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Pooled temporaries are reused by the pools: a stored value is their copy.
tlogoobject* StoredValue(tlogoobject* v) { return (v && v->poolBorn) ? v->Copy() : v; }

// Drops the used count past trailing nil slots.
template <class T>
void TrimUsed(std::vector<T*>& slots, int32_t& used) {
  while (used > 0 && !slots[size_t(used - 1)]) --used;
}

// Stores at index i, growing the array to i + 10 slots when needed.
template <class T>
void StoreAt(std::vector<T*>& slots, int32_t& used, int32_t i, T* item) {
  // The slack avoids a resize at each store: index 0 in an empty array gives 10 slots, index 10
  // then gives 20. The array is therefore usually longer than used, and loops must stop at used.
  if (size_t(i) >= slots.size()) slots.resize(size_t(i) + 10, nullptr);
  slots[size_t(i)] = item;
  // used is one past the last filled slot, not the number of items, since there may be nil slots
  // below it.
  if (i + 1 > used) used = i + 1;
}

}  // namespace

// Makes the index key only: Colour and COLOUR meet in one entry, while the pair or group keeps the
// spelling it was first given.
std::string tPropertyNameIndex::Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

// Answers -1 for an unknown name; callers test for a negative index before they touch a slot.
int32_t tPropertyNameIndex::Find(const std::string& name) const {
  auto it = slots_.find(Fold(name));
  return it == slots_.end() ? -1 : it->second;
}

// Strips spaces only, not tabs, and keeps those inside: "  my list " becomes "my list". A name of
// spaces alone becomes empty, which the table treats as matching no list.
std::string TrimPropertyName(const std::string& name) {
  size_t b = 0, e = name.size();
  while (b < e && name[b] == ' ') ++b;
  while (e > b && name[e - 1] == ' ') --e;
  return name.substr(b, e - b);
}

// =============================================================================================
// tpropdesc

tpropdesc::tpropdesc(const std::string& name, tlogotable* owningTable, tTableGroup* owningGroup)
    : tTabDesc(0, 0), listName(name), table(owningTable), group(owningGroup) {}

// Gives one line per pair, the quoted name followed by the value's source text.
std::string tpropdesc::GetText() {
  std::string text;
  if (!group) return text;
  // A flag rather than i == 0, because slot 0 may be nil; the line break goes between lines and
  // not after the last.
  bool firstLine = true;
  for (int32_t i = 0; i < group->used; ++i) {
    const dTablePair* p = group->pairs[size_t(i)];
    if (!p) continue;
    if (!firstLine) text += kCrLf;
    firstLine = false;
    text += QuoteWord(p->name) + " " + (p->value ? p->value->SourceText(true) : std::string());
  }
  return text;
}

// =============================================================================================
// tTableGroup

tTableGroup::tTableGroup(const std::string& aName, tlogotable* aTable, tMainLogoObject* aWorld)
    : name(aName), world(aWorld), table(aTable) {
  // The group owns this descriptor, which points back at it and carries the buried and hidden
  // flags for the whole list.
  desc = new tpropdesc(aName, aTable, this);
}

tTableGroup::~tTableGroup() {
  Clear();
  delete desc;
}

void tTableGroup::Clear() {
  std::vector<dTablePair*> old;
  // The pairs are moved out and the index emptied before a value is released, so whatever a
  // release sets off finds the group already empty and consistent.
  old.swap(pairs);
  used = 0;
  index.Clear();
  for (dTablePair* p : old) {
    if (!p) continue;
    tlogoobject::Release(p->value);
    delete p;
  }
}

int32_t tTableGroup::IndexOf(const std::string& property) const { return index.Find(property); }

// The value is the stored one, without an added reference. An indexed slot is never nil, because
// Remove clears slot and index together, so it is used without a test.
tlogoobject* tTableGroup::Get(const std::string& property) const {
  const int32_t i = IndexOf(property);
  return i < 0 ? nullptr : pairs[size_t(i)]->value;
}

void tTableGroup::Remove(const std::string& property) {
  const int32_t i = IndexOf(property);
  if (i < 0) return;
  dTablePair* p = pairs[size_t(i)];
  // Slot and index are cleared before the value is released. The index entry must go while p still
  // exists, since its name is the key.
  pairs[size_t(i)] = nullptr;
  index.Erase(p->name);
  // Only emptying the last slot can shorten the range. With slots a, nil, c, removing c takes used
  // from 3 to 1; removing a leaves it at 3.
  if (i == used - 1) TrimUsed(pairs, used);
  tlogoobject::Release(p->value);
  delete p;
}

void tTableGroup::Put(const std::string& property, tlogoobject* value) {
  if (!value) RaiseCode(erNoVal);
  // Storing the empty list means removing the property. This agrees with GetProp, which answers an
  // empty list for a property that is not there.
  if (value->IsList() && value->IsEmpty()) {
    Remove(property);
    return;
  }
  int32_t i = IndexOf(property);
  if (i < 0) {
    // New pairs go after the last used slot and holes are not refilled, so listings follow the
    // order of insertion. A new value for a known property keeps its place.
    i = used;
    StoreAt(pairs, used, i, new dTablePair{property, nullptr});
    index.Set(property, i);
  }
  // A pooled value is stored as a copy, since its pool may reuse the original.
  SetRef(pairs[size_t(i)]->value, StoredValue(value));
}

bool TableGroupHasPairs(const tTableGroup& g) {
  for (int32_t i = 0; i < g.used; ++i)
    if (g.pairs[size_t(i)]) return true;
  return false;
}

bool tTableGroup::HasPairs() const { return TableGroupHasPairs(*this); }

// =============================================================================================
// tlogotable

tlogotable::~tlogotable() { ClearAll(); }

void tlogotable::ClearAll() {
  // Swapped out first for the same reason as in tTableGroup::Clear; deleting a group releases its
  // values.
  std::vector<tTableGroup*> old;
  old.swap(groups);
  used = 0;
  index.Clear();
  for (tTableGroup* g : old) delete g;
}

int32_t tlogotable::IndexOf(const std::string& listName) const {
  if (listName.empty()) return -1;
  return index.Find(listName);
}

// The new group has no pairs yet, so a caller must end with DropIfEmpty, on errors too. Callers
// also keep empty names away: IndexOf never finds one, and each call would add another group.
int32_t tlogotable::IndexOrAdd(const std::string& listName) {
  int32_t i = IndexOf(listName);
  if (i >= 0) return i;
  i = used;
  StoreAt(groups, used, i, new tTableGroup(listName, this, world));
  index.Set(listName, i);
  return i;
}

void tlogotable::DropIfEmpty(int32_t slot) {
  // Accepts -1, so callers can pass on a failed lookup unchanged.
  if (slot < 0 || slot >= used) return;
  tTableGroup* g = groups[size_t(slot)];
  if (!g || g->HasPairs()) return;
  groups[size_t(slot)] = nullptr;
  // The index entry goes first because its key is read from the group. The buried and hidden flags
  // are lost with the group's descriptor.
  index.Erase(g->name);
  TrimUsed(groups, used);
  delete g;
}

tTableGroup* tlogotable::GroupOf(const std::string& listName) const {
  const int32_t i = IndexOf(listName);
  return i < 0 ? nullptr : groups[size_t(i)];
}

void tlogotable::PutProp(const std::string& listName, const std::string& property,
                         tlogoobject* value) {
  if (listName.empty()) return;  // an empty name matches no list and makes none
  const int32_t i = IndexOrAdd(listName);
  // Put raises for a nil value, and by then IndexOrAdd may have made a new group; it is dropped
  // before the error goes on.
  try {
    groups[size_t(i)]->Put(property, value);
  } catch (...) {
    DropIfEmpty(i);
    throw;
  }
  // Needed on success as well: an empty list as value may have removed the last property, or have
  // been put into a list just made.
  DropIfEmpty(i);
}

// Never answers nil: an unknown list or property gives a new empty list.
tlogoobject* tlogotable::GetProp(const std::string& listName, const std::string& property) const {
  if (tTableGroup* g = GroupOf(listName))
    if (tlogoobject* v = g->Get(property)) return v;
  return new tLogoList();
}

void tlogotable::RemProp(const std::string& listName, const std::string& property) {
  const int32_t i = IndexOf(listName);
  if (i < 0) return;
  groups[size_t(i)]->Remove(property);
  DropIfEmpty(i);
}

// Names and values alternate in slot order: size 5 put before colour red gives [size 5 colour
// red]. An unknown list gives an empty one.
tLogoList* tlogotable::PList(const std::string& listName) const {
  tListBuilder b;
  if (tTableGroup* g = GroupOf(listName)) {
    for (int32_t i = 0; i < g->used; ++i) {
      const dTablePair* p = g->pairs[size_t(i)];
      if (!p) continue;
      b.Add(tLogoString::Create(p->name));
      b.Add(p->value);
    }
  }
  return b.Take();
}

// Replaces the contents instead of merging. Nil, a value that is not a list, or a list of fewer
// than two members therefore just deletes the property list, which is how erase uses it.
void tlogotable::SetPList(const std::string& listName, tlogoobject* list) {
  int32_t slot = IndexOf(listName);
  // Clear keeps the group itself, so a list that is filled again below keeps its place and its
  // flags.
  if (slot >= 0) groups[size_t(slot)]->Clear();
  tLogoList* items = tLogoList::Cast(list);
  if (items && ListCount(items) > 1 && !listName.empty()) {
    tRefHolder hold(items);
    slot = IndexOrAdd(listName);
    try {
      // Walks two cells at a time and ignores an odd last member: [a 1 b] stores only a. A later
      // pair may undo an earlier one: [a 1 a []] leaves nothing.
      for (tLogoList* c = items; c && c->first && c->rest && c->rest->first; c = c->rest->rest) {
        const std::string property = TrimPropertyName(c->first->AsText());
        groups[size_t(slot)]->Put(property, c->rest->first);
      }
    } catch (...) {
      // Pairs stored before the error stay; the group is dropped only if there are none.
      DropIfEmpty(slot);
      throw;
    }
  }
  // slot is still -1 here when the list was unknown and nothing was stored.
  DropIfEmpty(slot);
}

namespace {

tLogoList* NamesOf(const tlogotable& t, bool buried) {
  tListBuilder b;
  for (int32_t i = 0; i < t.used; ++i) {
    const tTableGroup* g = t.groups[size_t(i)];
    if (!g) continue;
    const uint8_t f = g->desc->flags;
    // The buried listing includes lists that are hidden too; the ordinary one takes only lists
    // with neither flag. The names get a leading quote mark.
    const bool take = buried ? (f & kBuried) != 0 : (f & (kBuried | kHidden)) == 0;
    if (take) b.Add(tLogoString::Create("\"" + g->name));
  }
  return b.Take();
}

// Each line holds the shown name, the property, the interface's word for "is" and the value. The
// shown name is passed separately so that po can repeat the name as it was given.
void PrintGroup(const tTableGroup& g, const std::string& shownName,
                const std::function<void(const std::string&)>& print) {
  const std::string is = GetUIString("is");
  for (int32_t i = 0; i < g.used; ++i) {
    const dTablePair* p = g.pairs[size_t(i)];
    if (!p) continue;
    print(shownName + " " + p->name + " " + is + " " +
          (p->value ? p->value->DisplayText(true) : std::string()) + kCrLf);
  }
}

}  // namespace

tLogoList* tlogotable::BuriedNames() const { return NamesOf(*this, true); }
tLogoList* tlogotable::ListingNames() const { return NamesOf(*this, false); }

void tlogotable::PrintProps(const std::string& givenName,
                            const std::function<void(const std::string&)>& print) const {
  // Searched without outer spaces but printed as given; an unknown list prints nothing.
  if (tTableGroup* g = GroupOf(TrimPropertyName(givenName))) PrintGroup(*g, givenName, print);
}

// The flags are not looked at, so pps prints buried and hidden lists as well.
void tlogotable::PrintAll(const std::function<void(const std::string&)>& print) const {
  for (int32_t i = 0; i < used; ++i)
    if (const tTableGroup* g = groups[size_t(i)]) PrintGroup(*g, g->name, print);
}

namespace {

// The re-readable text of a list holding images: nested deepreplace calls put each image,
// loaded by its number in the running save, back where the empty list stands for it.
std::string ValueTextWithImages(tlogoobject* list) {
  // Each image found adds a call at the front and its argument at the back, so the first image
  // ends up innermost. Two images with paths p1, p2 and numbers n1, n2 give: deepreplace [p2]
  // deepreplace [p1], the list, ( .loadimage n1 ) ( .loadimage n2 ), each .loadimage prefixed by
  // the main class.
  std::string prefix, suffix;
  // An own reference from the start lets the loop and the error path release work alike, whether
  // it is the input or a later copy.
  tlogoobject* work = tlogoobject::AddRef(list);
  try {
    while (SaveWorldState().saveWorld->ContainsImage(work)) {
      tlogoobject* image = nullptr;
      std::vector<int32_t> path;
      tlogoobject* next =
          tlogoobject::AddRef(SaveWorldState().saveWorld->FindFirstImage(work, image, path));
      // Released only after next has its own reference, in case the two share parts or are the
      // same object.
      tlogoobject::Release(work);
      work = next;
      // Ends the loop if the search gives no image or no list, which would otherwise go on without
      // progress or use nil.
      if (!image || !work) break;
      // .loadimage answers the default turtle image for 0, so that image needs no place among the
      // saved ones.
      const int32_t number = SaveWorldState().saveWorld->IsDefaultTurtleImage(image)
                                 ? 0
                                 : SaveWorldState().saveWorld->AddSaveImage(image);
      std::string pathText = "[";
      for (size_t k = 0; k < path.size(); ++k) {
        if (k) pathText += " ";
        pathText += std::to_string(path[k]);
      }
      pathText += "]";
      prefix = GetDictName("deepreplace") + " " + pathText + " " + prefix;
      suffix += " ( " + GetDictWord("class", "main") + "'" + GetDictName(".loadimage") + " " +
                std::to_string(number) + " )";
    }
    std::string text = prefix + (work ? work->SourceText(true) : std::string("[]")) + suffix;
    tlogoobject::Release(work);
    return text;
  } catch (...) {
    tlogoobject::Release(work);
    throw;
  }
}

}  // namespace

// Writes a setplist command for each list, which builds it again when the text is run. The buried
// and hidden flags are not part of that command.
void tlogotable::SaveAll(TStream& stream) const {
  for (int32_t i = 0; i < used; ++i) {
    const tTableGroup* g = groups[size_t(i)];
    if (!g) continue;
    tlogoobject* list = PList(g->name);
    tRefHolder hold(list);
    if (list->IsEmpty()) continue;
    // Images can only be numbered while a save world is set; without one the plain source text is
    // written.
    const std::string valueText =
        (SaveWorldState().saveWorld && SaveWorldState().saveWorld->ContainsImage(list))
            ? ValueTextWithImages(list)
            : list->SourceText(true);
    WriteLine(stream, 0, "");
    WriteLine(stream, 0, GetDictName("setplist") + " \"" + QuoteWord(g->name) + " " + valueText);
  }
}

// Answers the former state, so a caller can put it back. An unknown list raises in FindName.
bool tlogotable::SetBuriedByName(const std::string& name, bool on) {
  tTabDesc* d = FindName(name);
  const bool was = (d->flags & kBuried) != 0;
  d->flags = on ? (d->flags | kBuried) : (d->flags & ~kBuried);
  return was;
}

bool tlogotable::SetHiddenByName(const std::string& name, bool on) {
  tTabDesc* d = FindName(name);
  const bool was = (d->flags & kHidden) != 0;
  d->flags = on ? (d->flags | kHidden) : (d->flags & ~kHidden);
  return was;
}

// For callers that need the list to exist: raises erNoProperty with the name instead of answering
// nil.
tTabDesc* tlogotable::FindName(const std::string& name) {
  if (tTabDesc* d = FindNameOrNil(name)) return d;
  throw eLogoException::CreateValueText(erNoProperty, name);
}

// The descriptor belongs to its group, so the pointer is good only until that list is dropped.
tTabDesc* tlogotable::FindNameOrNil(const std::string& name) {
  tTableGroup* g = GroupOf(name);
  return g ? g->desc : nullptr;
}

// =============================================================================================
// The world's table.

tlogotable* WorldPropertyTable(tMainLogoObject* world) {
  if (!world) RaiseCode(erUnexpected);
  // A nil field or an object of another type fails the cast and is replaced by a new table. Even a
  // reading primitive thus creates the table on a world that has none.
  if (auto* t = dynamic_cast<tlogotable*>(world->propertyLists)) return t;
  auto* t = new tlogotable(world);
  SetRef(world->propertyLists, t);
  return t;
}

void ClearPropertyLists(tMainLogoObject* world) {
  if (!world || !world->propertyLists) return;
  tlogoobject* old = world->propertyLists;
  // The world lets go of the table before releasing it; the next use then makes a new one.
  world->propertyLists = nullptr;
  tlogoobject::Release(old);
}

void SavePropertyLists(tMainLogoObject* world, TStream& stream) {
  if (!world) return;
  // Casts the field instead of calling WorldPropertyTable, so that saving does not create a table.
  // A world without one writes nothing.
  if (auto* t = dynamic_cast<tlogotable*>(world->propertyLists)) t->SaveAll(stream);
}

// The same text as a save writes, collected in memory; empty when the world has no lists.
std::string PropertyListsText(tMainLogoObject* world) {
  tStringStream s;
  SavePropertyLists(world, s);
  return s.data;
}

// =============================================================================================
// Primitives.

namespace {

// Falls back to the object model's main object when the routine was not called on a world, and
// raises if that is no world either.
tMainLogoObject* WorldOf(void* w) {
  auto* world = dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(w));
  if (!world) world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  if (!world) RaiseCode(erUnexpected);
  return world;
}

tlogotable* TableOf(void* w) { return WorldPropertyTable(WorldOf(w)); }

// A list serves as a name through its display text. Trimming here means that the table's methods
// get names without outer spaces from these primitives.
std::string NameOf(tlogoobject* v) {
  if (!v) RaiseValue(erExpectWord, nullptr);
  return TrimPropertyName(v->IsList() ? v->DisplayText(false) : v->AsText());
}

tlogoobject* LogoPProp(void* w, tlogoobject* list, tlogoobject* property, tlogoobject* value) {
  TableOf(w)->PutProp(NameOf(list), NameOf(property), value);
  return nullptr;
}

tlogoobject* LogoGProp(void* w, tlogoobject* list, tlogoobject* property) {
  return TableOf(w)->GetProp(NameOf(list), NameOf(property));
}

tlogoobject* LogoRemProp(void* w, tlogoobject* list, tlogoobject* property) {
  TableOf(w)->RemProp(NameOf(list), NameOf(property));
  return nullptr;
}

tlogoobject* LogoPList(void* w, tlogoobject* list) { return TableOf(w)->PList(NameOf(list)); }

tlogoobject* LogoSetPList(void* w, tlogoobject* list, tlogoobject* value) {
  // Checked here because SetPList would take a value that is not a list as a request to delete.
  if (!value || !value->IsList()) RaiseValue(erExpectList, value);
  TableOf(w)->SetPList(NameOf(list), value);
  return nullptr;
}

tlogoobject* LogoProps(void* w) { return TableOf(w)->ListingNames(); }

tlogoobject* LogoPPs(void* w) {
  tMainLogoObject* world = WorldOf(w);
  TableOf(w)->PrintAll([world](const std::string& line) { WriteOutput(world, line); });
  return nullptr;
}

// The thread's current object comes first; the world stands in when there is none.
tlogoobject* CurrentObjectOrWorld(void* w) {
  tlogoobject* o = CurrentThreadState().currentObject;
  return o ? o : WorldOf(w);
}

// For names kept in an object's own tables; an object without them raises erDoNotKnowHowTo.
tmultiobject* CurrentMulti(void* w) {
  tlogoobject* o = CurrentObjectOrWorld(w);
  tmultiobject* m = AsMultiObject(o);
  if (!m) RaiseValue(erDoNotKnowHowTo, o);
  return m;
}

// The words of po's and erase's input; anything but a word or a list: erExpectList.
std::vector<tlogoobject*> NameWords(tlogoobject* input) {
  if (!input || !(input->IsWord() || input->IsList())) RaiseValue(erExpectList, input);
  // The words are borrowed from the input and last only as long as it does. The whole list is
  // checked before a caller acts on a word, so erase with [a [b]] raises without erasing a.
  std::vector<tlogoobject*> words;
  if (input->IsWord()) {
    words.push_back(input);
    return words;
  }
  for (tLogoList* c = static_cast<tLogoList*>(input); c && c->first; c = c->rest) {
    if (!c->first->IsWord()) RaiseValue(erExpectWord, c->first);
    words.push_back(c->first);
  }
  return words;
}

std::string VarLine(const std::string& name, tTabDesc* entry) {
  return name + " = " + entry->GetText();
}

void PrintName(tMainLogoObject* world, void* w, const std::string& word) {
  std::string name = word;
  const int32_t kind = ParseDeclarationPrefix(name, dkObject, true);
  auto out = [world](const std::string& text) { WriteOutput(world, text); };
  // Handled before the name is interned, since property lists are found by text and not by name
  // code.
  if (kind == dkProperties) {
    WorldPropertyTable(world)->PrintProps(name, out);
    return;
  }
  if (kind == dkObject) return;
  const tNameCode code = InternName(name);
  if (kind == dkGlobal) {
    if (!GlobalVariables().globalVarTab) RaiseValue(erNoVal, nullptr);
    out(":" + VarLine(name, GlobalVariables().globalVarTab->Find(code)) + kCrLf);
    return;
  }
  tlogoobject* object = CurrentObjectOrWorld(w);
  tLogoTab* procs = object->Table();
  // A word without a prefix is tried as a user procedure, then as one of the object's own
  // variables. A primitive is not printed as a procedure and, unless a variable has its name, ends
  // in the error.
  if (kind == dkNone) {
    if (procs) {
      auto* proc = dynamic_cast<tProcDesc*>(procs->Lookup(code));
      if (proc && proc->IsUserProc()) {
        out(proc->GetText() + kCrLf + kCrLf);
        return;
      }
    }
    tmultiobject* m = AsMultiObject(object);
    if (m && m->ownVarTable)
      if (tTabDesc* v = m->ownVarTable->Lookup(code)) {
        out(VarLine(name, v) + "?");
        return;
      }
    throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
  }
  if (kind == dkDefine) {
    if (!procs) throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
    out(procs->Find(code)->GetText() + kCrLf + kCrLf);
    return;
  }
  // The remaining kinds live in the object's own tables, so an object without them raises here.
  tmultiobject* m = CurrentMulti(w);
  if (kind == dkCommon || kind == dkOwn) {
    out(VarLine(name, m->ownVarTable->Find(code)) + kCrLf);
    return;
  }
  if (kind == dkEvent) {
    out(VarLine(name, m->ownEventTable->Find(code)) + kCrLf);
    return;
  }
}

void EraseName(tMainLogoObject* world, void* w, const std::string& word) {
  std::string name = word;
  const int32_t kind = ParseDeclarationPrefix(name, dkObject, true);
  if (kind == dkProperties) {
    // A nil list makes SetPList clear and drop the property list. An unknown name is no error. The
    // name is trimmed here because SetPList does not trim it.
    WorldPropertyTable(world)->SetPList(TrimPropertyName(name), nullptr);
    return;
  }
  if (kind == dkObject) return;
  const tNameCode code = InternName(name);
  if (kind == dkGlobal) {
    // Where the thread has a locals table, the erase goes to that table; the global table is asked
    // only when there is none.
    if (tLogoLocaltab* locals = CurrentThreadState().locals)
      locals->EraseVar(code);
    else if (GlobalVariables().globalVarTab)
      GlobalVariables().globalVarTab->Erase(code);
    else
      throw eLogoException::CreateValueWord(erNoVal, code);
    return;
  }
  if (kind == dkNone || kind == dkDefine) {
    tlogoobject* object = CurrentObjectOrWorld(w);
    tLogoTab* procs = object->Table();
    if (!procs) throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
    tTabDesc* entry = procs->Find(code);
    auto* proc = dynamic_cast<tProcDesc*>(entry);
    if (proc && proc->IsUserProc()) {
      // CanErase is asked twice to choose the error: refused with true but allowed with false
      // means the procedure is running, refused both times is reported as a primitive.
      if (!proc->CanErase(true)) {
        throw eLogoException::CreateValueWord(
            proc->CanErase(false) ? erCannotEraseProcIsRunning : erCannotEraseProcIsPrim, code);
      }
      procs->Erase(code);
      return;
    }
    // The name belongs to a variable's reader and not to a procedure, so the variable itself is
    // erased from the current object.
    if (dynamic_cast<tGetFunc*>(entry)) {
      CurrentMulti(w)->EraseVar(code);
      return;
    }
    throw eLogoException::CreateValueWord(erCannotEraseProcIsPrim, code);
  }
  tmultiobject* m = CurrentMulti(w);
  // Own and common variables take the same path; EraseVar gets only the name code.
  if (kind == dkCommon || kind == dkOwn) {
    m->EraseVar(code);
    return;
  }
  if (kind == dkEvent) m->RemoveEventHandler(code);
}

// The words are printed in order; an error at one stops the rest, and what was printed before it
// stays.
tlogoobject* LogoPo(void* w, tlogoobject* input) {
  tMainLogoObject* world = WorldOf(w);
  for (tlogoobject* word : NameWords(input)) PrintName(world, w, word->AsText());
  return nullptr;
}

// The words are erased one by one, so an error at one leaves the earlier ones erased and the later
// ones untouched.
tlogoobject* LogoErase(void* w, tlogoobject* input) {
  tMainLogoObject* world = WorldOf(w);
  for (tlogoobject* word : NameWords(input)) EraseName(world, w, word->AsText());
  return nullptr;
}

tlogoobject* LogoIsPrimitive(void* w, tlogoobject* word) {
  if (!word) RaiseValue(erExpectWord, nullptr);
  tlogoobject* object = CurrentObjectOrWorld(w);
  int32_t level = 0;
  tProcDesc* d = object->LookupMethod(word->NameCode(), level);
  // An unknown word answers false, just as a user procedure does.
  return NewLogoBool(d && !d->IsUserProc());
}

tlogoobject* LogoLoadTable(void*, tlogoobject*) { return nullptr; }

tlogoobject* LogoSaveTable(void*, tlogoobject* name) {
  if (!name) RaiseValue(erExpectWord, nullptr);
  const std::string text = name->IsList() ? name->DisplayText(false) : name->AsText();
  if (!IsClipboardName(text)) RaiseNoSave();
  return nullptr;
}

}  // namespace

// Answers nil, not an empty list, when the world has no table, and does not create one; callers
// must allow for both.
tlogoobject* BuriedPropertyListNames(tMainLogoObject* world) {
  auto* t = world ? dynamic_cast<tlogotable*>(world->propertyLists) : nullptr;
  return t ? t->BuriedNames() : nullptr;
}

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kPropertyPrims[] = {
    {179, "primitive?", Fixed<&LogoIsPrimitive>},
    {201, "loadtable", Fixed<&LogoLoadTable>},
    {202, "savetable", Fixed<&LogoSaveTable>},
    {203, "pprop", Fixed<&LogoPProp>},
    {204, "gprop", Fixed<&LogoGProp>},
    {205, "remprop", Fixed<&LogoRemProp>},
    {206, "plist", Fixed<&LogoPList>},
    {207, "setplist", Fixed<&LogoSetPList>},
    {208, "props", Fixed<&LogoProps>},
    {209, "po", Fixed<&LogoPo>},
    {210, "erase", Fixed<&LogoErase>},
    {211, "pps", Fixed<&LogoPPs>},
};

}  // namespace

// Adds the rows above in one call; the routines in them take a fixed number of inputs, so none
// handles the value stack itself.
void RegisterPropertyPrimitives(tPrimRegistrar& registrar) {
  registrar.Add(kPropertyPrims);
}
