// Name tables: sparse arrays indexed directly by name code over a window that grows as codes
// arrive, with a doubly linked list of the entries in insertion order. Variable tables add
// make, define and thing. Also the variable entries and the registration helpers.
//
// Tables are used by the thread that holds the interpreter lock (or by the GUI thread while
// that process waits for it); every change of the insertion-order links and every ordered walk
// also holds gTableListLock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/support/LogoTypes.h"
#include "core/tables/CodeMap.h"
#include "core/tables/Descriptors.h"
#include "core/tables/LentEntries.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoWord.h"

class TStream;
struct tCodeBlock;

// Receives the compiled body of every user procedure (also declared with the value root).
using tBodyCallback = void (*)(void* data, tCodeBlock* block, tlogoobject* owner);

// Guards the insertion-order lists of all tables. Re-entrant; no other lock is taken while it
// is held, except by the methods ForEachInOrder calls.
extern std::recursive_mutex gTableListLock;

// Advances whenever an entry enters or leaves a table other than a thread's locals, so a
// variable cell may keep the global entry it last read while the count is unchanged.
extern std::atomic<uint64_t> gVarEntryEpoch;
inline uint64_t VarEntryEpoch() { return gVarEntryEpoch.load(std::memory_order_relaxed); }
inline void AdvanceVarEntryEpoch() { gVarEntryEpoch.fetch_add(1, std::memory_order_relaxed); }

// ============================================================================================
// Variable entries.

class tLogoVarDesc : public tTabDesc {
 public:
  tlogoobject* value = nullptr;  // one reference; nil: the variable has no value
  uint8_t common = 0;            // 1: a common variable (made by Define)

  // CreateVar: the value is stored with a new reference (pool-born values as their copy).
  tLogoVarDesc(tNameCode aCode, uint8_t aFlags, uint8_t aCommon, tlogoobject* aValue);
  ~tLogoVarDesc() override;  // releases the value

  // Entries of this size come from a small per-thread free list: binding and ending locals
  // makes and ends one entry per parameter of every call.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  // Replaces the stored value; a pool-born value is stored as its copy.
  virtual void SetValue(tlogoobject* v);
  // The value's source text with brackets, or the user-interface string "novalue".
  std::string GetText() override;
  tlogoobject* GetValue() override { return value; }

  // Property entries override these (saving and listings tell them apart by them).
  virtual bool IsPseudoVarPrototype() const { return false; }
  // Property value entries: their property id; -1 for every other entry.
  virtual int32_t PropertyRow() const { return -1; }
};

// Assigns an existing entry as make and define do: kDoNotSaveNow cleared, the flags added, the
// value stored unless the old value takes it over in place.
[[gnu::always_inline]] inline void AssignVarEntry(tLogoVarDesc* e, tlogoobject* value,
                                                  uint8_t flags) {
  e->flags = uint8_t((e->flags & ~kDoNotSaveNow) | flags);
  if (!(e->value && OverwriteHeld(e->value, value))) e->SetValue(value);
}

class tlogoeventdesc : public tLogoVarDesc {  // the value is the event's instruction list
 public:
  using tLogoVarDesc::tLogoVarDesc;
};
class tlogoglobalvardesc : public tLogoVarDesc {
 public:
  using tLogoVarDesc::tLogoVarDesc;
};
class tlogoobjectdesc : public tLogoVarDesc {  // the value is the named object
 public:
  using tLogoVarDesc::tLogoVarDesc;
};

// The entry class of a variable table: a constructor taking (code, flags, common, value).
using tVarFactory = tLogoVarDesc* (*)(tNameCode code, uint8_t flags, uint8_t common,
                                      tlogoobject* value);
template <class T>
tLogoVarDesc* NewVarEntry(tNameCode code, uint8_t flags, uint8_t common, tlogoobject* value) {
  return new T(code, flags, common, value);
}

// A plain tLogoVarDesc with the entry's code, common flag and value, flags 0.
tLogoVarDesc* CopyVarDesc(const tLogoVarDesc* entry);

// ============================================================================================
// Tables.

// An object reached through interfaces without being counted by them.
class tnointerfaceobject {
 public:
  virtual ~tnointerfaceobject() = default;
};

// Used by bury, unbury and ".hide"; also implemented by the property-list table.
class INameTable {
 public:
  virtual bool SetBuriedByName(const std::string& name, bool on) = 0;
  virtual bool SetHiddenByName(const std::string& name, bool on) = 0;
  virtual tTabDesc* FindName(const std::string& name) = 0;
  virtual tTabDesc* FindNameOrNil(const std::string& name) = 0;

 protected:
  ~INameTable() = default;
};

using tEntryMethod = void (*)(void* object, tTabDesc* entry);

class tLogoTab : public tnointerfaceobject, public INameTable {
 public:
  tTabDesc** cells = nullptr;  // one per code from low to high; nil until the first entry
  uint8_t shared = 0;          // shared by all values of a class: never freed by a value
  tNameCode low = 0, high = 0;
  // Cells in the window (high - low + 1), 0 while there are none: a lookup is one unsigned
  // comparison of code - low with it. 0 as well while the table lends entries, so that every
  // lookup goes the longer way, which takes a lent entry where the window's cell is empty.
  uint32_t cellSpan = 0;
  uint8_t boundary = 0;  // set by the window objects on their variable table
  // The user-interface key of the caption of the table's kind (Label reads it when asked: a
  // table is made often, and the user-interface dictionary is read on first use).
  const char* labelKey = nullptr;
  tTabDesc* head = nullptr;
  tTabDesc* tail = nullptr;
  tlogoobject* ownerObject = nullptr;  // nil for a local-variable table
  int32_t entryCount = 0;
  // Set on a table whose links only its own thread ever changes or walks (a thread's local
  // variables): linking and unlinking then skip gTableListLock, which would otherwise be taken
  // twice for every binding a procedure call makes and ends.
  uint8_t privateLinks = 0;
  // Set on an object's own tables. An object's names lie far apart (its class's property
  // names, the key menu's, its own variables' among the user's), so while its entries are
  // sparse the table keeps them in a hash by code (`hashed`, no window; low stays 0, so an
  // index is the code) and takes a window once they are dense enough for one; a window that
  // would grow mostly empty goes back to the hash.
  uint8_t compact = 0;
  // A lookup that misses the window looks further: the hash, the lending.
  uint8_t further = 0;
  tCodeMap<tTabDesc*> hashed;
  tNameCode hashedLowest = 0, hashedHighest = 0;  // the codes the hash has held
  // The object's lending, when the table lends entries of its class (LentEntries.h); nil once
  // every group is taken.
  tLending* lending = nullptr;

  // Empty table labelled "commandsLabel".
  explicit tLogoTab(tlogoobject* owner);
  // The caption of the table's kind in the user interface's language.
  std::string Label() const;
  // Erases every entry in code order, then frees the cells. (A subclass whose erasing differs
  // does its own in its destructor.)
  ~tLogoTab() override;

  // index := code - low, always; found when the window holds the code and its cell is full.
  // Code 0 and codes outside the window are never found.
  // (A lookup may take a lent entry, which may move the window: the index is computed after.)
  bool IndexOf(tNameCode code, int64_t& index) const {
    const bool found = Lookup(code) != nullptr;
    index = int64_t(code) - int64_t(low);
    return found;
  }
  // The entry of a cell (index within the window; in a hashed table, the code).
  tTabDesc* At(int64_t index) const {
    return cells ? cells[index] : hashed.Find(tNameCode(index + int64_t(low)));
  }
  // The same for any index: nil outside the window or where nothing is.
  tTabDesc* EntryAt(int64_t index) const {
    if (cells) return index >= 0 && index < CellCount() ? cells[index] : nullptr;
    return hashed.Count() ? hashed.Find(tNameCode(index + int64_t(low))) : nullptr;
  }
  // The entry of a code or nil, without a virtual call. A code below low wraps round to an
  // index beyond every window.
  tTabDesc* Lookup(tNameCode code) const {
    const uint32_t index = code - low;
    if (index < cellSpan) [[likely]]
      return cells[index];
    if (!further) [[likely]]
      return nullptr;
    return LookupFurther(code);
  }
  // The lookup of a table that never hashes nor lends (a thread's locals, the world's
  // variables): the window alone.
  tTabDesc* WindowLookup(tNameCode code) const {
    const uint32_t index = code - low;
    return index < cellSpan ? cells[index] : nullptr;
  }
  // The table's own entry of a code, never a lent one.
  tTabDesc* LookupOwn(tNameCode code) const {
    if (cells) {
      const uint32_t index = code - low;
      return index < uint32_t(high - low + 1) ? cells[index] : nullptr;
    }
    return hashed.Count() ? hashed.Find(code) : nullptr;
  }
  // Cells in the window (a hashed table has none: walk it with ForEachEntry).
  int64_t CellCount() const { return cells ? int64_t(high) - int64_t(low) + 1 : 0; }
  // Makes every entry still lent the table's own (walks and saves do it first).
  void TakeLent() {
    if (lending) lending->TakeAll();
  }

  // --- virtual operations ---
  virtual void EraseAt(int64_t index);  // unlink and destroy the entry of a cell
  virtual tTabDesc* Find(tNameCode code);
  virtual tTabDesc* FindOrNil(tNameCode code);
  // erDoNotKnowHowTo 25 naming the code (plain tables).
  [[noreturn]] virtual void NotFoundOnErase(tNameCode code);
  [[noreturn]] virtual void NotFound(tNameCode code);
  // Every entry in code order without kDoNotSaveNow and kDoNotSavePerm writes itself.
  virtual void SaveAll(TStream& stream, int32_t level, int32_t mode);
  // Erases every entry without kBuiltin except the spared code's (0 spares none).
  virtual void EraseAllExcept(tNameCode spared);
  // callback(data, body compiled in mode 2, owner object) for every user procedure, in
  // insertion order.
  virtual void ForEachProcedureBody(tBodyCallback callback, void* data);

  // Stores an entry at an index relative to low, growing the window when needed; links it
  // last in insertion order; sets its owner. The table owns the entry from here on; when the
  // window cannot take the code (erInternLogoTab 158) the entry is destroyed and the error
  // goes on.
  void PutAt(int64_t index, tTabDesc* entry);
  // Erases the entry of the same code, then puts this one (last in insertion order).
  void Replace(tTabDesc* entry);
  void Erase(tNameCode code);  // NotFoundOnErase when missing
  void EraseIfPresent(tNameCode code);

  void LinkEntry(tTabDesc* entry, tTabDesc* before, tTabDesc* after);
  void UnlinkEntry(int64_t index);  // the entry keeps its own next and prev
  // The links alone, for a caller that holds the list lock or whose table keeps private links.
  void LinkBetween(tTabDesc* entry, tTabDesc* before, tTabDesc* after) {
    entry->prev = before;
    entry->next = after;
    if (before)
      before->next = entry;
    else
      head = entry;
    if (after)
      after->prev = entry;
    else
      tail = entry;
  }
  void Unlink(tTabDesc* e) {
    if (e->prev)
      e->prev->next = e->next;
    else if (head == e)
      head = e->next;
    if (e->next)
      e->next->prev = e->prev;
    else if (tail == e)
      tail = e->prev;
  }

  // Code order; the walk re-reads the window, so a routine may erase entries (a hashed table
  // is walked by the codes it held when the walk began).
  void ForEachProc(void (*routine)(tTabDesc* entry));
  void ForEach(tEntryMethod method, void* object);
  template <class F>
  void ForEachEntry(F&& f) {
    TakeLent();
    if (!cells) {
      if (!hashed.Count()) return;
      for (tNameCode c : hashed.SortedCodes())
        if (tTabDesc* e = LookupOwn(c)) f(e);
      return;
    }
    for (int64_t i = 0; i < CellCount(); ++i)
      if (tTabDesc* e = cells ? cells[i] : nullptr) f(e);
  }
  // Insertion order under gTableListLock; the next entry is read before the method runs, so
  // the method may unlink the entry it is given.
  void ForEachInOrder(tEntryMethod method, void* object);

  // Find (raising when missing), set or clear kBuried; answers the previous state.
  bool SetBuriedAt(tNameCode code, bool on);

  // --- INameTable (the text is interned when new) ---
  bool SetBuriedByName(const std::string& name, bool on) override;
  bool SetHiddenByName(const std::string& name, bool on) override;
  tTabDesc* FindName(const std::string& name) override;
  tTabDesc* FindNameOrNil(const std::string& name) override;

  // Grows the window for index + low and answers the index relative to the new low.
  // Codes 0, at or above 0x7FFFFFFF, or beyond both the window and the codes interned so far
  // raise erInternLogoTab 158 with the code: no window is ever sized by a code that no name
  // has.
  int64_t GrowFor(int64_t index);
  void SetRange(tNameCode newLow, tNameCode newHigh);

  // Puts an entry of a code the table has no own entry of, linked last; neither the window's
  // checks nor the lending are consulted (the lending makes its entries with it).
  void StoreNew(tTabDesc* entry);

 protected:
  tLogoTab(tlogoobject* owner, const char* labelKey);

 private:
  tTabDesc* LookupFurther(tNameCode code) const;
  // After a change of the window, the hash or the lending.
  void RefreshFurther() {
    further = uint8_t(hashed.Count() > 0 || lending != nullptr);
    cellSpan = (cells && !lending) ? uint32_t(high - low + 1) : 0;
  }
  // Whether a compact table takes a window or keeps its hash for n entries over the codes
  // lowest to highest.
  static bool DenseEnough(int64_t n, int64_t span, bool fromHash);
  void HashToWindow(tNameCode newLow, tNameCode newHigh);
  void WindowToHash();
  void CheckCode(int64_t code) const;
  friend class tLending;
};

// ============================================================================================
// Variable tables.

class tLogoVarTab : public tLogoTab {
 public:
  tVarFactory entryClass;

  // Own variables of an object: "variablesLabel", entries tLogoVarDesc.
  explicit tLogoVarTab(tlogoobject* owner);

  // erNoVal 24 naming the code.
  [[noreturn]] void NotFound(tNameCode code) override;
  [[noreturn]] void NotFoundOnErase(tNameCode code) override;

  // Existing entry: clears kDoNotSaveNow, adds the flags, stores the value (unless the old
  // value takes it over in place); answers true. Else a new own entry; false.
  virtual bool Make(tNameCode code, tlogoobject* value, uint8_t flags);
  // As Make without flags; a new entry is common.
  virtual bool Define(tNameCode code, tlogoobject* value);
  // Make unless the current value is exactly equal (case-sensitive) to the new one.
  virtual void MakeIfChanged(tNameCode code, tlogoobject* value);
  // The value; a missing entry or no value raises NotFound.
  virtual tlogoobject* Thing(tNameCode code);
  // Nil when missing; else the stored value, or GetValue() when that is nil.
  virtual tlogoobject* ValueOrNil(tNameCode code);

 protected:
  tLogoVarTab(tlogoobject* owner, const char* labelKey, tVarFactory entries);
  // The entry of a variable table as a variable entry (all its entries are).
  tLogoVarDesc* VarAt(int64_t index) const { return static_cast<tLogoVarDesc*>(At(index)); }
};

class tLogoEventTab : public tLogoVarTab {
 public:
  explicit tLogoEventTab(tlogoobject* owner);
  [[noreturn]] void NotFound(tNameCode code) override;  // erUnDefEvenet 155
  // Every event in insertion order, its instruction list compiled in mode 0.
  void ForEachProcedureBody(tBodyCallback callback, void* data) override;
};

class tLogoGlobalVarTab final : public tLogoVarTab {
 public:
  explicit tLogoGlobalVarTab(tlogoobject* owner);
  // The world's variables neither hash nor lend: a lookup is the window's alone.
  tTabDesc* Lookup(tNameCode code) const { return WindowLookup(code); }
  bool Contains(tNameCode code) const {
    int64_t i;
    return IndexOf(code, i);
  }
};

using tObjectCallback = void (*)(void* data, tlogoobject* object);

class tLogoObjectsTab : public tLogoVarTab {
 public:
  // Entries erased so far: while it stays, every name the table held is still taken.
  uint64_t erasures = 0;

  explicit tLogoObjectsTab(tlogoobject* owner);
  [[noreturn]] void NotFound(tNameCode code) override;  // erNoObject 50
  void EraseAt(int64_t index) override;
  // Always a new entry: an existing one is erased first. Answers whether one existed.
  bool Make(tNameCode code, tlogoobject* object, uint8_t flags) override;
  // Destroys the object of every entry that is neither built-in nor spared.
  void EraseAllExcept(tNameCode spared) override;
  // In insertion order, for entries without kDoNotSaveNow and kDoNotSavePerm:
  // objectCallback(objectData, object), then the object's ForEachProcedureBody.
  void ForEachObjectBody(tBodyCallback bodyCallback, void* bodyData, tObjectCallback objectCallback,
                         void* objectData);
  // The objects' MarkForSave, for the same entries in insertion order.
  void MarkObjectsForSave();
};

class tLogoPagesTab : public tLogoVarTab {
 public:
  explicit tLogoPagesTab(tlogoobject* owner);
  [[noreturn]] void NotFound(tNameCode code) override;  // erPageNotExist 156
  // 1-based place in insertion order (the page order); -1 when missing.
  int32_t PositionOf(tNameCode code);
  // Moves the page to a 1-based place; 1 or less: first; beyond the end: last.
  void MoveTo(tNameCode code, int32_t place);
};

// ============================================================================================
// Registration helpers: one descriptor of class T for every registration code of a dictionary
// key (every synonym; "set*key" the setter forms, "*key" with the getter names), each put with
// Replace. The ...Name forms intern one single name instead. T's constructor takes the name
// code followed by the arguments shown.

template <class T, class... A>
void RegisterUnderCodes(tLogoTab* tab, const std::vector<tNameCode>& codes, const A&... args) {
  for (tNameCode c : codes) tab->Replace(new T(c, args...));
}
template <class T, class... A>
void RegisterKey(tLogoTab* tab, const std::string& key, const A&... args) {
  ForEachRegistrationCode(key, [&](tNameCode c) { tab->Replace(new T(c, args...)); });
}
template <class T, class... A>
void RegisterSingleName(tLogoTab* tab, const std::string& name, const A&... args) {
  tab->Replace(new T(InternName(name), args...));
}

// T(code, funtype, varpar, defpar, receiverDepth)
template <class T = tObjectProcNDesc>
void RegisterObjectProcN(tLogoTab* tab, const std::string& key, uint8_t funtype, uint8_t varpar,
                         int32_t defpar, int32_t receiverDepth) {
  RegisterKey<T>(tab, key, funtype, varpar, defpar, receiverDepth);
}
// T(code, funtype, varpar, defpar)
template <class T = tProcDesc>
void RegisterProc(tLogoTab* tab, const std::string& key, uint8_t funtype, uint8_t varpar,
                  int32_t defpar) {
  RegisterKey<T>(tab, key, funtype, varpar, defpar);
}
template <class T = tProcDesc>
void RegisterProcName(tLogoTab* tab, const std::string& name, uint8_t funtype, uint8_t varpar,
                      int32_t defpar) {
  RegisterSingleName<T>(tab, name, funtype, varpar, defpar);
}
// T(code, etFun, 0, defpar)
template <class T>
void RegisterPlainProc(tLogoTab* tab, const std::string& key, int32_t defpar) {
  RegisterKey<T>(tab, key, uint8_t(0), uint8_t(0), defpar);
}
// T(code)
template <class T>
void RegisterNamed(tLogoTab* tab, const std::string& key) {
  for (tNameCode c : GetRegistrationCodes(key)) tab->Replace(new T(c));
}
// T(code, funtype, routine), T one of tPasProcDesc0p ... tPasProcDesc1i
template <class T>
void RegisterValueProc(tLogoTab* tab, const std::string& key, uint8_t funtype,
                       typename T::tRoutine routine) {
  RegisterKey<T>(tab, key, funtype, routine);
}
template <class T>
void RegisterValueProcName(tLogoTab* tab, const std::string& name, uint8_t funtype,
                           typename T::tRoutine routine) {
  RegisterSingleName<T>(tab, name, funtype, routine);
}
// T(code, defpar, propertyIds)
template <class T>
void RegisterSetter(tLogoTab* tab, const std::string& key, int32_t defpar,
                    const std::vector<uint8_t>& propertyIds) {
  RegisterKey<T>(tab, key, defpar, propertyIds);
}
template <class T>
void RegisterSetterVarPar(tLogoTab* tab, const std::string& key, int32_t defpar,
                          const std::vector<uint8_t>& propertyIds) {
  for (tNameCode c : GetRegistrationCodes(key)) {
    T* d = new T(c, defpar, propertyIds);
    d->varpar = 1;
    tab->Replace(d);
  }
}
// T(code, defpar, propertyIds, routine)
template <class T, class R>
void RegisterPropertyCommand(tLogoTab* tab, const std::string& key, int32_t defpar,
                             const std::vector<uint8_t>& propertyIds, const R& routine) {
  RegisterKey<T>(tab, key, defpar, propertyIds, routine);
}

// Makes the calling thread's world end its value classes' tables (tWorldState::
// valueClassTables) with itself; the registrations of the word and list primitives call it
// when they make a table. The program's world lives to the end, and its tables with it.
void EndValueClassTablesWithTheWorld();
