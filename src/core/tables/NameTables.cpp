#include "core/tables/NameTables.h"

#include <algorithm>
#include <cstring>

#include "core/errors/Errors.h"
#include "core/names/LangUI.h"
#include "core/services/WorldServices.h"
#include "core/support/FreeList.h"
#include "core/values/LogoWord.h"

std::recursive_mutex gTableListLock;
std::atomic<uint64_t> gVarEntryEpoch{1};

namespace {

constexpr int64_t kFirstWindowBelow = 256;  // a first window starts this far below its code
constexpr int64_t kGrowStep = 512;
constexpr int32_t kLendingEntriesUpTo = 64;  // own entries of a table that still lends

[[noreturn]] void RaiseBadCode(int64_t code) {
  eLogoException e(erInternLogoTab);
  e.numberA = static_cast<int32_t>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX));
  throw e;
}

// gTableListLock around a change of a table's links, unless only the table's own thread ever
// walks them.
class tListGuard {
 public:
  explicit tListGuard(const tLogoTab* t) : locked_(!t->privateLinks) {
    if (locked_) gTableListLock.lock();
  }
  ~tListGuard() {
    if (locked_) gTableListLock.unlock();
  }
  tListGuard(const tListGuard&) = delete;
  tListGuard& operator=(const tListGuard&) = delete;

 private:
  bool locked_;
};

// Pool-born values go back to their pool when released; a variable keeps its own copy.
tlogoobject* StoredForm(tlogoobject* v) { return (v && v->poolBorn) ? v->Copy() : v; }

}  // namespace

// ============================================================================================
// Variable entries.

namespace {
// Freed entries of the plain size, per thread.
using tEntryFreeList = tThreadFreeList<tLogoVarDesc, 1024>;
}  // namespace

void* tLogoVarDesc::operator new(std::size_t size) { return tEntryFreeList::Take(size); }

void tLogoVarDesc::operator delete(void* p, std::size_t size) { tEntryFreeList::Give(p, size); }

tLogoVarDesc::tLogoVarDesc(tNameCode aCode, uint8_t aFlags, uint8_t aCommon, tlogoobject* aValue)
    : tTabDesc(aCode, aFlags), common(aCommon) {
  SetRefInit(value, StoredForm(aValue));
}

tLogoVarDesc::~tLogoVarDesc() {
  tlogoobject* v = value;
  value = nullptr;
  tlogoobject::Release(v);
}

void tLogoVarDesc::SetValue(tlogoobject* v) { SetRef(value, StoredForm(v)); }

std::string tLogoVarDesc::GetText() {
  return value ? value->SourceText(true) : GetUIString("novalue");
}

tLogoVarDesc* CopyVarDesc(const tLogoVarDesc* entry) {
  return new tLogoVarDesc(entry->code, 0, entry->common, entry->value);
}

// ============================================================================================
// tLogoTab.

tLogoTab::tLogoTab(tlogoobject* owner) : tLogoTab(owner, "commandsLabel") {}

tLogoTab::tLogoTab(tlogoobject* owner, const char* key) : labelKey(key), ownerObject(owner) {}

std::string tLogoTab::Label() const { return labelKey ? GetUIString(labelKey) : std::string(); }

namespace {

struct tValueClassTablesEnd : tStatePart {
  tLogoTab** tables = nullptr;
  ~tValueClassTablesEnd() override {
    if (!tables) return;
    for (int k = 0; k < tWorldState::kValueClassTableCount; ++k) {
      delete tables[k];
      tables[k] = nullptr;
    }
  }
};

}  // namespace

void EndValueClassTablesWithTheWorld() {
  tWorldState& world = CurrentWorld();
  world.Part<tValueClassTablesEnd>(kPartValueClassTables).tables = world.valueClassTables;
}

tLogoTab::~tLogoTab() {
  if (lending) lending->Forget(this);
  lending = nullptr;
  if (cells) {
    for (int64_t i = 0; i < CellCount(); ++i) tLogoTab::EraseAt(i);
  } else if (hashed.Count()) {
    for (tNameCode c : hashed.SortedCodes()) tLogoTab::EraseAt(int64_t(c) - int64_t(low));
  }
  delete[] cells;
  cells = nullptr;
  cellSpan = 0;
  hashed.Clear();
  further = 0;
}

void tLogoTab::EraseAt(int64_t index) {
  tTabDesc* e = EntryAt(index);
  if (!e) return;
  {
    tListGuard guard(this);
    Unlink(e);
  }
  // Out of the table before it ends: its end may release values that use this table.
  if (cells) {
    cells[index] = nullptr;
  } else {
    hashed.Remove(e->code);
    RefreshFurther();
  }
  --entryCount;
  e->owner = nullptr;
  if (e->isProc) AdvanceProcEpoch();
  if (!privateLinks) AdvanceVarEntryEpoch();
  delete e;
}

tTabDesc* tLogoTab::Find(tNameCode code) {
  if (tTabDesc* e = Lookup(code)) return e;
  NotFound(code);
  // An override of NotFound must raise; should one return, no nil entry gets out.
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

tTabDesc* tLogoTab::FindOrNil(tNameCode code) { return Lookup(code); }

void tLogoTab::NotFoundOnErase(tNameCode code) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

void tLogoTab::NotFound(tNameCode code) {
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

void tLogoTab::SaveAll(TStream& stream, int32_t level, int32_t mode) {
  ForEachEntry([&](tTabDesc* e) {
    if (!(e->flags & (kDoNotSaveNow | kDoNotSavePerm))) e->SaveToStream(stream, level, mode);
  });
}

void tLogoTab::EraseAllExcept(tNameCode spared) {
  ForEachEntry([&](tTabDesc* e) {
    if (!(e->flags & kBuiltin) && (spared == 0 || e->code != spared)) Erase(e->code);
  });
}

void tLogoTab::ForEachProcedureBody(tBodyCallback callback, void* data) {
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  for (tTabDesc* e = head; e;) {
    tTabDesc* following = e->next;
    if (e->isProc) {
      auto* d = static_cast<tProcDesc*>(e);
      if (d->IsUserProc()) {
        if (tlogoobject* body = d->UserBody()) callback(data, body->Compile(2), ownerObject);
      }
    }
    e = following;
  }
}

void tLogoTab::CheckCode(int64_t code) const {
  if (code <= 0 || code >= int64_t(kObjectNumberBase)) RaiseBadCode(code);
  // A code no name has would size a window by itself.
  const int64_t hi = cells ? int64_t(high) : int64_t(hashedHighest);
  if (code > hi && code > int64_t(InternedNameCount())) RaiseBadCode(code);
}

bool tLogoTab::DenseEnough(int64_t n, int64_t span, bool fromHash) {
  // A window costs a cell per code, the hash two to four slots of two words per entry: a hash
  // takes a window once it holds enough entries to fill a quarter of one (the window is then no
  // larger, and faster), and a window goes back to the hash only when it would be seven eighths
  // empty, so the table does not go to and fro.
  if (fromHash) return n >= 64 && n * 4 >= span;
  return n * 8 >= span;
}

int64_t tLogoTab::GrowFor(int64_t index) {
  const int64_t code = index + int64_t(low);
  // A compact table without a window keeps its entries in the hash: PutAt decides when it
  // takes a window.
  if (compact && !cells) {
    CheckCode(code);
    return code - int64_t(low);
  }
  const int64_t lo = low, hi = high;
  if (code <= 0 || code >= int64_t(kObjectNumberBase)) RaiseBadCode(code);
  // A code no name has would size a window by itself.
  if (code > hi && code > int64_t(InternedNameCount())) RaiseBadCode(code);
  int64_t newLow, newHigh;
  // Past 2048 cells a window grows by a quarter of its size instead of a fixed step, so
  // filling a table with n codes copies cells a linear number of times, not n * n / 512.
  const int64_t step = std::max<int64_t>(kGrowStep, CellCount() / 4);
  if (!cells) {
    newLow = std::max<int64_t>(1, code - kFirstWindowBelow);
    newHigh = newLow + kGrowStep;
  } else if (code > hi) {
    newLow = lo;
    newHigh = (code - hi < step) ? hi + step : code;
  } else if (code < lo) {
    newHigh = hi;
    newLow = (lo - code < step) ? std::max<int64_t>(1, lo - step) : code;
  } else {
    return code - lo;  // already inside
  }
  if (compact && !DenseEnough(entryCount + 1, newHigh - newLow + 1, false)) {
    WindowToHash();
    return code - int64_t(low);
  }
  SetRange(static_cast<tNameCode>(newLow), static_cast<tNameCode>(newHigh));
  return code - int64_t(low);
}

void tLogoTab::SetRange(tNameCode newLow, tNameCode newHigh) {
  // The window only grows and never starts at 0.
  if (newLow == 0 || newHigh < newLow || (cells && (newLow > low || newHigh < high)))
    RaiseBadCode(newLow);
  if (!cells && hashed.Count()) {
    HashToWindow(newLow, newHigh);
    return;
  }
  const int64_t n = int64_t(newHigh) - int64_t(newLow) + 1;
  // Only the cells the old window does not fill are cleared.
  auto* fresh = new tTabDesc*[size_t(n)];
  const int64_t shift = cells ? int64_t(low) - int64_t(newLow) : 0;
  const int64_t kept = cells ? CellCount() : 0;
  std::memset(fresh, 0, sizeof(tTabDesc*) * size_t(shift));
  if (kept) std::memcpy(fresh + shift, cells, sizeof(tTabDesc*) * size_t(kept));
  std::memset(fresh + shift + kept, 0, sizeof(tTabDesc*) * size_t(n - shift - kept));
  if (cells) delete[] cells;
  cells = fresh;
  low = newLow;
  high = newHigh;
  RefreshFurther();
}

void tLogoTab::HashToWindow(tNameCode newLow, tNameCode newHigh) {
  const int64_t n = int64_t(newHigh) - int64_t(newLow) + 1;
  auto* fresh = new tTabDesc*[size_t(n)];
  std::memset(fresh, 0, sizeof(tTabDesc*) * size_t(n));
  for (tNameCode c : hashed.SortedCodes()) fresh[c - newLow] = hashed.Find(c);
  hashed.Clear();
  cells = fresh;
  low = newLow;
  high = newHigh;
  RefreshFurther();
}

void tLogoTab::WindowToHash() {
  for (int64_t i = 0; i < CellCount(); ++i)
    if (tTabDesc* e = cells[i]) hashed.Put(e->code, e);
  hashedLowest = low;
  hashedHighest = high;
  delete[] cells;
  cells = nullptr;
  low = high = 0;
  RefreshFurther();
}

tTabDesc* tLogoTab::LookupFurther(tNameCode code) const {
  if (tTabDesc* e = LookupOwn(code)) return e;
  if (lending) return lending->Take(const_cast<tLogoTab*>(this), code);
  return nullptr;
}

void tLogoTab::PutAt(int64_t index, tTabDesc* entry) {
  const tNameCode code = entry->code;
  (void)index;  // always the entry's code less low
  try {
    // A lent entry of the code is taken first, so that this one replaces it. A table with
    // many entries of its own takes the lot: what it would save is little beside them, and a
    // table that lends nothing is looked up inline.
    if (lending) {
      if (entryCount >= kLendingEntriesUpTo)
        lending->TakeAll();
      else if (!LookupOwn(code))
        lending->Take(this, code);
    }
    // A window grows to the code; a compact table without one decides below.
    auto fit = [&] {
      const int64_t at = int64_t(code) - int64_t(low);
      if (cells ? (at < 0 || at >= CellCount()) : !compact) GrowFor(at);
    };
    fit();
    if (LookupOwn(code)) {
      // A full cell is emptied first; its entry's end may have moved the window.
      EraseAt(int64_t(code) - int64_t(low));
      fit();
    }
    if (!cells && compact) {
      CheckCode(code);
      const tNameCode lowest = hashed.Count() ? std::min(hashedLowest, code) : code;
      const tNameCode highest = hashed.Count() ? std::max(hashedHighest, code) : code;
      if (DenseEnough(entryCount + 1, int64_t(highest) - int64_t(lowest) + 1, true)) {
        const int64_t top = std::max<int64_t>(highest, int64_t(lowest) + kGrowStep);
        HashToWindow(lowest, tNameCode(std::min<int64_t>(top, int64_t(kObjectNumberBase) - 1)));
      }
    }
  } catch (...) {
    delete entry;
    throw;
  }
  StoreNew(entry);
}

void tLogoTab::StoreNew(tTabDesc* entry) {
  const tNameCode code = entry->code;
  if (cells) {
    cells[int64_t(code) - int64_t(low)] = entry;
  } else {
    if (!hashed.Count()) hashedLowest = hashedHighest = code;
    hashedLowest = std::min(hashedLowest, code);
    hashedHighest = std::max(hashedHighest, code);
    hashed.Put(code, entry);
    RefreshFurther();
  }
  ++entryCount;
  entry->owner = this;
  if (entry->isProc) AdvanceProcEpoch();
  if (!privateLinks) AdvanceVarEntryEpoch();
  LinkEntry(entry, tail, nullptr);
}

void tLogoTab::Replace(tTabDesc* entry) {
  int64_t i;
  if (IndexOf(entry->code, i)) EraseAt(i);
  PutAt(int64_t(entry->code) - int64_t(low), entry);
}

void tLogoTab::Erase(tNameCode code) {
  int64_t i;
  if (IndexOf(code, i))
    EraseAt(i);
  else
    NotFoundOnErase(code);
}

void tLogoTab::EraseIfPresent(tNameCode code) {
  int64_t i;
  if (IndexOf(code, i)) EraseAt(i);
}

void tLogoTab::LinkEntry(tTabDesc* entry, tTabDesc* before, tTabDesc* after) {
  tListGuard guard(this);
  LinkBetween(entry, before, after);
}

void tLogoTab::UnlinkEntry(int64_t index) {
  tTabDesc* e = EntryAt(index);
  if (!e) return;
  tListGuard guard(this);
  Unlink(e);
}

void tLogoTab::ForEachProc(void (*routine)(tTabDesc* entry)) {
  ForEachEntry([&](tTabDesc* e) { routine(e); });
}

void tLogoTab::ForEach(tEntryMethod method, void* object) {
  ForEachEntry([&](tTabDesc* e) { method(object, e); });
}

void tLogoTab::ForEachInOrder(tEntryMethod method, void* object) {
  TakeLent();
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  for (tTabDesc* e = head; e;) {
    tTabDesc* following = e->next;
    method(object, e);
    e = following;
  }
}

bool tLogoTab::SetBuriedAt(tNameCode code, bool on) {
  tTabDesc* e = Find(code);
  const bool previous = IsBuried(e);
  SetBuried(e, on);
  return previous;
}

bool tLogoTab::SetBuriedByName(const std::string& name, bool on) {
  return SetBuriedAt(InternName(name), on);
}

bool tLogoTab::SetHiddenByName(const std::string& name, bool on) {
  tTabDesc* e = Find(InternName(name));
  const bool previous = (e->flags & kHidden) != 0;
  e->flags = on ? (e->flags | kHidden) : (e->flags & ~kHidden);
  return previous;
}

tTabDesc* tLogoTab::FindName(const std::string& name) { return Find(InternName(name)); }

tTabDesc* tLogoTab::FindNameOrNil(const std::string& name) { return FindOrNil(InternName(name)); }

// ============================================================================================
// Variable tables.

tLogoVarTab::tLogoVarTab(tlogoobject* owner)
    : tLogoVarTab(owner, "variablesLabel", &NewVarEntry<tLogoVarDesc>) {}

tLogoVarTab::tLogoVarTab(tlogoobject* owner, const char* labelKey, tVarFactory entries)
    : tLogoTab(owner, labelKey), entryClass(entries) {}

void tLogoVarTab::NotFound(tNameCode code) { throw eLogoException::CreateValueWord(erNoVal, code); }

void tLogoVarTab::NotFoundOnErase(tNameCode code) {
  throw eLogoException::CreateValueWord(erNoVal, code);
}

bool tLogoVarTab::Make(tNameCode code, tlogoobject* value, uint8_t flags) {
  if (tTabDesc* e = Lookup(code)) {
    AssignVarEntry(static_cast<tLogoVarDesc*>(e), value, flags);
    return true;
  }
  // The cell first: a code the window cannot take fails before the value gains a holder.
  const int64_t i = GrowFor(int64_t(code) - int64_t(low));
  PutAt(i, entryClass(code, flags, 0, value));
  return false;
}

bool tLogoVarTab::Define(tNameCode code, tlogoobject* value) {
  if (tTabDesc* e = Lookup(code)) {
    AssignVarEntry(static_cast<tLogoVarDesc*>(e), value, 0);
    return true;
  }
  const int64_t i = GrowFor(int64_t(code) - int64_t(low));
  PutAt(i, entryClass(code, 0, 1, value));
  return false;
}

void tLogoVarTab::MakeIfChanged(tNameCode code, tlogoobject* value) {
  tRefHolder fresh(value);
  tRefHolder current(ValueOrNil(code));
  if (current.get() && current.get()->EqualsExact(value)) return;
  Make(code, value, 0);
}

tlogoobject* tLogoVarTab::Thing(tNameCode code) {
  if (tTabDesc* found = Lookup(code)) [[likely]] {
    auto* e = static_cast<tLogoVarDesc*>(found);
    if (tlogoobject* v = e->value) [[likely]]
      return v;
    if (tlogoobject* v = e->GetValue()) return v;
  }
  NotFound(code);
  throw eLogoException::CreateValueWord(erNoVal, code);
}

tlogoobject* tLogoVarTab::ValueOrNil(tNameCode code) {
  auto* e = static_cast<tLogoVarDesc*>(Lookup(code));
  if (!e) return nullptr;
  return e->value ? e->value : e->GetValue();
}

// --- events ---

tLogoEventTab::tLogoEventTab(tlogoobject* owner)
    : tLogoVarTab(owner, "EventsLabel", &NewVarEntry<tlogoeventdesc>) {}

void tLogoEventTab::NotFound(tNameCode code) {
  throw eLogoException::CreateValueWord(erUnDefEvenet, code);
}

void tLogoEventTab::ForEachProcedureBody(tBodyCallback callback, void* data) {
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  for (tTabDesc* e = head; e;) {
    tTabDesc* following = e->next;
    if (tlogoobject* list = static_cast<tLogoVarDesc*>(e)->value)
      callback(data, list->Compile(0), ownerObject);
    e = following;
  }
}

// --- globals ---

tLogoGlobalVarTab::tLogoGlobalVarTab(tlogoobject* owner)
    : tLogoVarTab(owner, "GlobalsLabel", &NewVarEntry<tlogoglobalvardesc>) {}

// --- named objects ---

tLogoObjectsTab::tLogoObjectsTab(tlogoobject* owner)
    : tLogoVarTab(owner, "ObjectsLabel", &NewVarEntry<tlogoobjectdesc>) {}

void tLogoObjectsTab::NotFound(tNameCode code) {
  throw eLogoException::CreateValueWord(erNoObject, code);
}

void tLogoObjectsTab::EraseAt(int64_t index) {
  if (EntryAt(index)) ++erasures;
  tLogoVarTab::EraseAt(index);
}

bool tLogoObjectsTab::Make(tNameCode code, tlogoobject* object, uint8_t flags) {
  // Held while the old entry goes: the object may be the one it named.
  tlogoobject::AddRef(object);
  bool existed;
  try {
    int64_t i;
    existed = IndexOf(code, i);
    if (existed) EraseAt(i);
    i = GrowFor(int64_t(code) - int64_t(low));
    PutAt(i, entryClass(code, flags, 0, object));
  } catch (...) {
    tlogoobject::Detach(object);
    throw;
  }
  tlogoobject::Release(object);
  return existed;
}

void tLogoObjectsTab::EraseAllExcept(tNameCode spared) {
  ForEachEntry([&](tTabDesc* e) {
    if ((e->flags & kBuiltin) || (spared != 0 && e->code == spared)) return;
    tlogoobject* object = static_cast<tLogoVarDesc*>(e)->value;
    const tNameCode code = e->code;
    if (object) WorldServices().DestroyNamedObject(object);
    // Destroying the object normally took its entry out; whatever is left goes now.
    EraseIfPresent(code);
  });
}

void tLogoObjectsTab::ForEachObjectBody(tBodyCallback bodyCallback, void* bodyData,
                                        tObjectCallback objectCallback, void* objectData) {
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  for (tTabDesc* e = head; e;) {
    tTabDesc* following = e->next;
    tlogoobject* object = static_cast<tLogoVarDesc*>(e)->value;
    if (object && !(e->flags & (kDoNotSaveNow | kDoNotSavePerm))) {
      if (objectCallback) objectCallback(objectData, object);
      object->ForEachProcedureBody(bodyCallback, bodyData);
    }
    e = following;
  }
}

void tLogoObjectsTab::MarkObjectsForSave() {
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  for (tTabDesc* e = head; e;) {
    tTabDesc* following = e->next;
    tlogoobject* object = static_cast<tLogoVarDesc*>(e)->value;
    if (object && !(e->flags & (kDoNotSaveNow | kDoNotSavePerm))) object->MarkForSave();
    e = following;
  }
}

// --- pages ---

tLogoPagesTab::tLogoPagesTab(tlogoobject* owner)
    : tLogoVarTab(owner, "PagesLabel", &NewVarEntry<tLogoVarDesc>) {}

void tLogoPagesTab::NotFound(tNameCode code) {
  throw eLogoException::CreateValueWord(erPageNotExist, code);
}

int32_t tLogoPagesTab::PositionOf(tNameCode code) {
  tTabDesc* entry = Lookup(code);
  if (!entry) return -1;
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  int32_t place = 1;
  for (tTabDesc* e = head; e; e = e->next, ++place)
    if (e == entry) return place;
  return -1;
}

void tLogoPagesTab::MoveTo(tNameCode code, int32_t place) {
  int64_t i;
  if (!IndexOf(code, i)) return;
  std::lock_guard<std::recursive_mutex> guard(gTableListLock);
  if (PositionOf(code) == place) return;
  tTabDesc* entry = At(i);
  UnlinkEntry(i);
  tTabDesc* before = nullptr;
  tTabDesc* after = head;
  for (int32_t k = 1; k < place && after; ++k) {
    before = after;
    after = after->next;
  }
  LinkEntry(entry, before, after);
}

// ============================================================================================
// Table operations of the value root.

tProcDesc* tlogoobject::FindMethod(tNameCode code, int32_t& level) {
  if (tLogoTab* const table = Table()) {
    tTabDesc* e = table->Lookup(code);
    if (e && e->isProc) [[likely]]
      return static_cast<tProcDesc*>(e);
  }
  throw eLogoException::CreateValueWord(erDoNotKnowHowTo, code);
}

tProcDesc* tlogoobject::LookupMethod(tNameCode code, int32_t& level) {
  tLogoTab* const table = Table();
  if (!table) return nullptr;
  tTabDesc* e = table->Lookup(code);
  return (e && e->isProc) ? static_cast<tProcDesc*>(e) : nullptr;
}

tProcDesc* tlogoobject::FindUsualMethod(int32_t& level, tNameCode code) {
  throw eLogoException::CreateValueWord(erUsual, code);
}

void tlogoobject::EraseEntry(tNameCode code) {
  if (tLogoTab* const table = Table()) table->Erase(code);
}

void tlogoobject::EraseMethod(tNameCode code) { EraseEntry(code); }

bool tlogoobject::FindEntry(tNameCode code, tTabDesc*& entry) {
  entry = nullptr;
  tLogoTab* const table = Table();
  if (!table) return false;
  int64_t i;
  if (!table->IndexOf(code, i)) return false;
  entry = table->At(i);
  return true;
}

void tlogoobject::SaveToStream(TStream& stream, int32_t level) {
  if (tLogoTab* const table = Table()) table->SaveAll(stream, level + 1, kSaveProcedures);
}
