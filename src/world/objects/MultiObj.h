// Named Logo objects with several parents: classes, instances, behaviours and the place that
// contains an object. Every object keeps its own procedure, variable and event tables and, for
// lookup, flattened arrays of the tables it inherits, rebuilt after every change of parents or
// place. Also the object variables and properties, and procedure definition from text.
//
// Everything here runs on the thread that holds the interpreter lock (or on the GUI thread
// while the world is built at start-up): objects, the global chain and the numbering globals
// have no lock of their own.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoObject.h"
#include "world/WorldParts.h"

class tLogoStack;
class tLogoList;
class tmultiobject;

// ============================================================================================
// Object lists.

// Object references in order; holding references or not, as chosen at creation.
class tlogoobjectlist {
 public:
  explicit tlogoobjectlist(bool holdsReferences) : holds_(holdsReferences) {}
  ~tlogoobjectlist() { Clear(); }
  tlogoobjectlist(const tlogoobjectlist&) = delete;
  tlogoobjectlist& operator=(const tlogoobjectlist&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  tmultiobject* Get(int32_t index) const;
  // Without any reference change.
  void Put(int32_t index, tmultiobject* object);
  // Releases the object when the list holds references.
  void Delete(int32_t index);
  // Deletes every occurrence, from the end.
  void Remove(tmultiobject* object);
  // -1 and nothing done when present; else appended (a reference taken when holding) and its
  // index answered.
  int32_t Add(tmultiobject* object);
  int32_t IndexOf(const tmultiobject* object) const;
  bool Contains(const tmultiobject* object) const;
  // Empties the list, releasing when holding.
  void Clear();
  const std::vector<tmultiobject*>& Items() const { return items_; }

 private:
  // A long list (a class's instances, a page's turtles) answers Contains from a count of its
  // items, so adding the thousandth does not look at the 999 before it.
  static constexpr size_t kCountedFrom = 32;
  void Counted(tmultiobject* object, int32_t change);

  bool holds_;
  std::vector<tmultiobject*> items_;
  std::unordered_map<const tmultiobject*, int32_t> counts_;  // empty below kCountedFrom
};

// ============================================================================================
// Creation parameters moved into properties.

struct tmoveparamdesc {
  uint8_t row = 0;
  explicit tmoveparamdesc(uint8_t aRow) : row(aRow) {}
};

// The property rows whose creation values become the new object's properties.
class tparamstomove {
 public:
  std::vector<tmoveparamdesc> rows;
  // The explicit rows in order, then the row of every property entry of the class's variable
  // table (name-code order) that is neither explicit nor excluded; each row once.
  static std::shared_ptr<const tparamstomove> Create(tLogoVarTab* classVars,
                                                     const std::vector<uint8_t>& excluded,
                                                     const std::vector<uint8_t>& explicitRows);
};

// What a class's new objects lend (ClassSets.cpp), with what each set was made from: a class
// whose property entries or variables are no longer those makes a new set.
struct tPropertySource {
  const tTabDesc* entry;
  tNameCode code;
  uint8_t row;
  const tProcDesc* getter;
  const tProcDesc* setter;
  uint8_t flags;
};
struct tVariableSource {
  const tTabDesc* entry;
  tNameCode code;
  const tlogoobject* value;
};
struct tInstanceSets {
  // The class chain's property entries and the key-menu property.
  std::shared_ptr<const tLentSet> properties;
  std::vector<tPropertySource> propertySources;
  // The same followed by the class's variables with their getters and setters.
  std::shared_ptr<const tLentSet> withVariables;
  std::vector<tVariableSource> variableSources;
};

// "Class reference": makes an object of a class, not yet constructed.
using tObjectFactory = tmultiobject* (*)();
template <class T>
tmultiobject* NewOfClass() {
  return new T();
}

// Keeps the first error of several steps that must all run; the error goes on afterwards.
class tErrorKeeper {
 public:
  template <class F>
  void Run(F&& f) {
    try {
      f();
    } catch (...) {
      if (!first_) first_ = std::current_exception();
    }
  }
  void Keep(std::exception_ptr e) {
    if (!first_) first_ = e;
  }
  bool Failed() const { return first_ != nullptr; }
  // The kept error no longer points at an object that ends: the place names it by text.
  void ForgetPlaceObject(tlogoobject* object, const std::string& objectName);
  void RaiseIfFailed() {
    if (first_) {
      std::exception_ptr e = first_;
      first_ = nullptr;
      std::rethrow_exception(e);
    }
  }

 private:
  std::exception_ptr first_;
};

// ============================================================================================
// The object.

class tmultiobject : public tTabledObject {
 public:
  enum tLifeState : uint8_t { lsNew = 0, lsLiving = 1, lsDestroying = 2, lsDestroyed = 3 };

  // --- state of TakeParam between a parameter's name and its value ---
  tNameCode pendingParamName = 0;
  uint8_t pendingParamKind = 0;
  tlogoobject* pendingParamValue = nullptr;  // one reference

  bool rebuilding = false;            // set while the dependents are rebuilt
  bool needsPlace = true;             // creation with parameters needs a place
  tlogoobjectlist parents{true};      // main parents first, then behaviours
  tlogoobjectlist dependents{false};  // inheriting objects and objects placed here
  tmultiobject* previous = nullptr;   // global chain, not counted
  tmultiobject* next = nullptr;
  uint64_t creationSerial = 0;        // grows along the global chain
  bool saveMark = false;
  int32_t saveNumber = 0;
  bool isInstance = false;
  std::string name;
  int32_t mainParentCount = 0;
  tmultiobject* place = nullptr;  // one reference
  std::vector<tLogoVarTab*> flatVarTables;
  std::vector<tLogoEventTab*> flatEventTables;
  std::vector<tLogoTab*> flatProcTables;
  std::vector<tLogoTab*> flatClassProcTables;
  tlogoobjectlist ancestors{false};
  tObjectFactory instanceClass = nullptr;
  tLogoEventTab* ownEventTable = nullptr;
  tLogoVarTab* ownVarTable = nullptr;
  std::shared_ptr<const tparamstomove> paramsToMove;
  bool hasInheritedProperties = false;
  tlogoobject* keyMenu = nullptr;  // one reference; nil when empty
  bool shownAtCreation = true;
  bool creationDone = false;
  uint8_t lifeState = lsNew;
  // The own procedure table of an ended object while some of its procedures still ran.
  tLogoTab* endedProcs = nullptr;
  // What the object's own tables lend of its class instead of holding copies, and, on a
  // class, the sets its new objects lend (ClassSets.cpp).
  tLending lending;
  std::unique_ptr<tInstanceSets> instanceSets;
  // What the GUI thread reads of the object without the lock: bit (code - low - 1), low being
  // Names().eventCodesLow, for each of the event codes whose handler is there and not empty, and
  // kAcceptsToolsBit. Kept by the lock holder whenever tables, handlers or the variable
  // acceptsTools change.
  static constexpr uint64_t kAcceptsToolsBit = uint64_t(1) << 63;
  std::atomic<uint64_t> guiMask{0};

  tmultiobject() = default;
  // Frees what a construction that failed has left; a living object is ended by FreeObject.
  ~tmultiobject() override;

  // The value root's table is the object's own procedure table.

  // --- constructors (called once on a new object, in place of the class's constructor) ---
  // The base constructor: the n values on top of the stack are the parents (0: the main
  // world object; -1: none).
  virtual void Create(tLogoStack& stack, const std::string& aName, int32_t n);
  // A new instance of the class from a parameter list (Container units).
  virtual void CreateWithParams(tmultiobject* cls, tLogoStack& stack, tmultiobject* aPlace,
                                const std::string& aName, tlogoobject* params, int32_t n);
  // An object read back from saved text.
  void CreateForLoad(tmultiobject* cls, tLogoStack& stack, tmultiobject* aPlace,
                     const std::string& aName, tlogoobject* params, int32_t n);
  // A class or an object without place, procedure or events.
  void CreateQuiet(tLogoStack& stack, const std::string& aName, tlogoobject* params, int32_t n);

  // --- the virtual operations of the object model ---
  virtual void ReadCreationParams() {}
  virtual void FreeParams() {}
  virtual void SetVar(tNameCode code, tlogoobject* value);
  virtual void SetOrCreateVar(tNameCode code, tlogoobject* value);
  virtual void DefineVar(tNameCode code, tlogoobject* value);
  virtual tlogoobject* GetVar(tNameCode code);
  virtual tlogoobject* GetVarOrNil(tNameCode code);
  virtual tLogoVarDesc* GetChildEntry(tNameCode code);
  virtual tmultiobject* LookupObject(tNameCode code);
  virtual tLogoVarDesc* LookupChildEntry(tNameCode) { return nullptr; }
  virtual tmultiobject* LookupChild(tNameCode) { return nullptr; }
  virtual void SetPlace(tmultiobject* newPlace);
  virtual void AddBehaviour(tmultiobject* behaviour, bool withEvent);
  virtual void RemoveDependent(tmultiobject* object) { dependents.Remove(object); }
  virtual void AddDependent(tmultiobject* object) { dependents.Add(object); }
  virtual bool HasVar(tNameCode code);
  virtual void EraseInheritedVar(tNameCode code);
  virtual void EraseVar(tNameCode code);
  virtual void CopyInheritedProperties();
  virtual tlogoobject* GetEventHandler(tNameCode code);
  virtual void SetEventHandler(tNameCode code, tlogoobject* list);
  virtual void RemoveEventHandler(tNameCode code);
  virtual tLogoVarDesc* LookupOwnEvent(tNameCode code);
  // The window control that parents controls created inside the object (opaque here).
  virtual void* ChildDestinationControl();
  virtual void* ToolWindowHostControl() { return ChildDestinationControl(); }
  virtual void AddPage(tmultiobject* page);  // erInsertAsPage 122
  virtual void RemovePage(tmultiobject*) {}
  virtual void RenamePage(tmultiobject*, const std::string&) {}
  virtual bool IsPage() const { return false; }
  virtual void Rename(const std::string&) {}
  virtual void RunOnCreateEvents();
  virtual void Placed(bool) {}
  virtual void CreationFinished() { creationDone = true; }
  // Window objects and panes answer true (the window layer).
  virtual bool IsWindowObject() const { return false; }
  virtual bool IsPane() const { return false; }
  // Writes the object's link lines (behaviours, a page's ask list, drawing order).
  virtual void SaveLinks(TStream& stream, int32_t level);

  // --- value root ---
  void InitTable() override;
  tProcDesc* FindMethod(tNameCode code, int32_t& level) override;
  tProcDesc* LookupMethod(tNameCode code, int32_t& level) override;
  tProcDesc* FindUsualMethod(int32_t& level, tNameCode code) override;
  void EraseMethod(tNameCode code) override;
  bool FindEntry(tNameCode code, tTabDesc*& entry) override;
  void SaveToStream(TStream& stream, int32_t level) override;
  void MarkForSave() override;
  void ForEachProcedureBody(tBodyCallback callback, void* data) override;
  // Objects are ended explicitly (FreeObject); the memory of an ended object goes with its
  // last reference.
  void Dispose() override;
  const char* ClassName() const override { return "tmultiobject"; }

  // --- lookup ---
  // Recomputes the four flattened arrays and the ancestors, then those of every dependent;
  // erLinkLoop (184) when the rebuild comes back to an object being rebuilt.
  void RebuildTables();
  // guiMask from the tables as they are; RefreshGuiMasks also for every dependent, which
  // inherits the handlers or (placed here) the variables.
  void RefreshGuiMask();
  void RefreshGuiMasks();
  // Any thread: whether the mask says the event has a handler, and the object accepts tools.
  bool MayHandle(tNameCode event) const;
  bool AcceptsToolsMark() const { return (guiMask.load(std::memory_order_acquire) & kAcceptsToolsBit) != 0; }
  // FindMethod and LookupMethod without the context table.
  tProcDesc* FindProc(tNameCode code, int32_t& level);
  tProcDesc* LookupProc(tNameCode code, int32_t& level);
  // The first non-nil stored value of any level (no getter runs), else nil.
  tlogoobject* LookupVarValue(tNameCode code);
  // erNoObject (50) naming the code instead of nil.
  tmultiobject* FindObject(tNameCode code);
  // The named object here or in an ancestor, the object itself for "receiver", else nil.
  tmultiobject* LookupChildOrSelf(tNameCode code);

  tmultiobject* MyParent() const { return parents.Count() > 0 ? parents.Get(0) : nullptr; }
  // The candidate is the object or is reached from it by following MyParent.
  bool DescendsFrom(const tmultiobject* candidate) const;
  // Some dependent has the object as its MyParent.
  bool HasInstances() const;
  bool Alive() const { return lifeState == lsLiving; }

  // --- variables and properties ---
  // The variable's own entry, the first part of SetOrCreateVar; true when the variable existed.
  bool SetOwnVar(tNameCode code, tlogoobject* value);
  // The rest of SetOrCreateVar for a variable just made: its getter and setter, and the copies in
  // inheriting objects.
  void AddVarProcsAndPropagate(tNameCode code, tlogoobject* value);
  void EraseVarQuiet(tNameCode code, bool quiet);
  void EraseVarInDependents(tNameCode code);
  // Copies one variable of the class into this (new) object.
  void CopyClassVar(tLogoVarDesc* entry);
  void CopyInheritedProperty(tLogoVarDesc* entry);
  // A new object's tables lend what CopyInheritedProperties and the key-menu property (with
  // these routines) would put into them; false, and nothing done, when they are not empty.
  bool LendClassProperties(tBoundRoutine keyMenuGet, tBoundRoutine keyMenuSet);
  // The tables lend the class's variables as well, as CopyClassVar would copy them; false, and
  // nothing done, when the object made something of its own that the copies would meet.
  bool LendClassVariables(tmultiobject* cls);
  // kBuiltin when an entry made now is built-in, else 0.
  static uint8_t RegistrationBuiltinFlag();

  // Property registration (see MultiObjVars.cpp). TSetter is constructible as
  // (code, propertyIds) and (code, defpar, propertyIds); TGetter as (code, funtype, varpar,
  // defpar).
  template <class TSetter, class TGetter>
  void AddProperty(bool getterVarInputs, uint8_t entryFlags, uint8_t row,
                   const std::vector<uint8_t>& affected);
  void AddRoutineProperty(const std::vector<uint8_t>& affected, uint8_t entryFlags, uint8_t row,
                          tBoundMethod getter, tBoundMethod setter);
  // A class's table of routine properties: each row's getter and setter, bound to the class.
  struct tRoutineProperty {
    uint8_t row;
    tBoundRoutine get;
    tBoundRoutine set;
  };
  template <size_t N>
  void AddRoutineProperties(const tRoutineProperty (&rows)[N]) {
    for (const tRoutineProperty& p : rows)
      AddRoutineProperty({p.row}, 0, p.row, MakeRoutine(p.get, static_cast<tlogoobject*>(this)),
                         MakeRoutine(p.set, static_cast<tlogoobject*>(this)));
  }
  void AddObjectRoutineProperty(const std::vector<uint8_t>& affected, uint8_t entryFlags,
                                uint8_t row, tBoundMethod getter, tBoundMethod setter,
                                bool prototype);
  void AddProtectedRoutineProperty(const std::vector<uint8_t>& affected, uint8_t entryFlags,
                                   uint8_t row, tBoundMethod getter, tBoundMethod setter,
                                   bool prototype);
  void RemoveProperty(uint8_t row);
  void RemoveRegisteredNames(const std::string& key);

  // --- creation and behaviours (ContainerCreate.cpp) ---
  void TakeParam(tlogoobject* item);
  void ApplyPendingParams();
  void ClearPendingParam();
  void RemoveBehaviour(tmultiobject* behaviour, bool withEvent);
  // The handler of the event, when present and not empty, with a fresh local frame and this
  // object as the addressee.
  void RunEventNow(tNameCode event);
  // The behaviour's handler of the event, run with this object as the addressee.
  void RunEventAs(tmultiobject* behaviour, tNameCode event);

  // --- destruction ---
  // Runs the class's "destroy" procedure for an instance on a Logo process.
  virtual void BeforeDestruction();
  // The destructor's work, most derived first; each class ends with its parent's. Every step
  // runs; the first error is kept and raised by FreeObject afterwards.
  virtual void Teardown(tErrorKeeper& errors);

  // Unlinks a construction that failed after the parents were taken.
  void AbandonCreate();

  // RemoveBehaviour; with errors given, an error of the handler is kept and the behaviour is
  // removed all the same.
  void RemoveBehaviourKeeping(tmultiobject* behaviour, bool withEvent, tErrorKeeper* errors);

 private:
  tProcDesc* SearchProcs(const std::vector<tLogoTab*>& tables, size_t from, tNameCode code,
                         int32_t& level) const;
};

// Ends an object: its destroy handler (instances, on a Logo process), then the destructor's
// work: the chain, the processes, its dependents (instances and objects placed in it are
// destroyed, behaviour users lose it), its behaviours and parents. When a handler raises, the
// object is still taken out of everything first, then the error goes on. Nil and objects
// already ended are ignored.
void FreeObject(tmultiobject* object, bool runDestroyHandler = true);
// The same, the first error kept instead of raised (an object ended inside another's end).
void FreeObject(tmultiobject* object, bool runDestroyHandler, tErrorKeeper& errors);
// Ends every object of the global chain, last first (program end, tests).
void FreeAllObjects();
// Frees the memory of ended objects that nothing uses any more. An ended object stays while
// it is referenced, while one of its procedures runs, or while the calling thread addresses it.
void SweepEndedObjects();

// Construction of an object of class T by the base constructor; a failure frees it.
template <class T>
T* CreateObjectOf(tLogoStack& stack, const std::string& name, int32_t n) {
  T* object = new T();
  try {
    object->Create(stack, name, n);
  } catch (...) {
    if (object->lifeState == tmultiobject::lsLiving)
      FreeObject(object, false);
    else
      delete object;
    throw;
  }
  return object;
}

// The object a value is, or nil.
inline tmultiobject* AsMultiObject(tlogoobject* v) { return dynamic_cast<tmultiobject*>(v); }

// ============================================================================================
// The object model's state in a world.

// The bases of the loads a nested load of a container interrupted, innermost last: the nested
// load numbers from where it begins, and an object's end moves each base as it moves
// numberingBase, so every load keeps counting right.
struct tNumberingBase {
  tmultiobject* base;
  int32_t shift;
};

struct tObjectModelState : tStatePart {
  tmultiobject* firstObject = nullptr;
  // While a save runs: every object MarkForSave marks joins it, so the save and its end touch
  // only the objects saved, not the whole world. Nil otherwise.
  std::vector<tmultiobject*>* markedForSave = nullptr;
  tmultiobject* lastObject = nullptr;
  // Base of the "#n" references while a project loads: "#1" is the object after the base.
  tmultiobject* numberingBase = nullptr;
  int32_t numberingShift = 0;
  std::vector<tNumberingBase> outerNumberingBases;
  int32_t objectNameCounter = 1;
  // Grows whenever a control object takes a new name, so what keeps names (a screen's index of
  // its sprites' names) knows to read them again. Under the interpreter lock.
  uint64_t objectRenames = 0;
  tmultiobject* activeToolButton = nullptr;  // one reference
  tmultiobject* mainObject = nullptr;        // one reference
  tmultiobject* windowPrototype = nullptr;   // the Window class (window layer)
  uint64_t creationSerial = 0;
  // Ended objects whose memory is still in use.
  std::vector<tmultiobject*> endedObjects;
  // The world's global variables while the stand-in world stands in, and before the main
  // object was made.
  tLogoGlobalVarTab* previousGlobals = nullptr;
  tLogoGlobalVarTab* globalsBefore = nullptr;
};

inline tObjectModelState& ObjectModel() { return WorldPart<tObjectModelState>(kPartObjectModel); }

// The code of the first synonym of class.main.
tNameCode MainClassCode();

// DefaultObjectName: the user-interface string "Object" with the running number.
std::string DefaultObjectName();

// Runs an instruction list as an event handler: a stop or output inside ends the list only.
void RunHandlerList(tlogoobject* list);
// Runs a procedure as a command from native code at the level it was found at, so "usual"
// inside continues from there; its result must be nil.
void RunProcedureAsCommand(tProcDesc* d, int32_t level);

// Codes of the class-chain names.
tNameCode CreateNameCode();
tNameCode DestroyNameCode();

// ============================================================================================
// Declaration prefixes (kinds: 1 common, 2 event, 3 procedure, 4 define, 5 setting, 6 var,
// 7 variable, 8 own, 9 global, 10 properties, 11 object).

// The length of the kind's prefix (a synonym of its key in section param, or the key itself
// when the entry is missing, followed by "'") at the start of the text; 0 when none.
int32_t MatchDeclarationPrefix(int32_t kind, const std::string& text);
// Classifies a name by its prefix and removes it: 6 and 7 answer 8, 3 answers 4, 5 answers 0.
// erWrongPrefix (140) when the rest still holds an apostrophe.
int32_t ParseDeclarationPrefix(std::string& text, int32_t highestKind, bool acceptQuoteAndColon);

// ============================================================================================
// Procedure definition.

// Defines (or with checkOnly only validates) a procedure from its "to ... end" text on the
// object's own procedure table; answers the procedure the table then holds (null with
// checkOnly).
tProcDesc* DefineFromText(tmultiobject* object, const std::string& text, bool checkOnly);
// Defines a procedure from [[inputs] body...] on the object's own procedure table (any value
// with a table).
void DefineFromList(tlogoobject* object, const std::string& name, tlogoobject* definition,
                    const std::string& source);
// A new descriptor from a definition list.
tProcDesc* MakeProcDesc(const std::string& name, tlogoobject* definition,
                        const std::string& source);

// ============================================================================================
// Template bodies.

template <class TSetter, class TGetter>
void tmultiobject::AddProperty(bool getterVarInputs, uint8_t entryFlags, uint8_t row,
                               const std::vector<uint8_t>& affected) {
  if (row >= kPropertyRowCount) return;
  const pcrecord& r = PropertyRows()[row];
  acodes setCodes, getCodes;
  GetPropertyRowCodes(row, setCodes, getCodes);
  auto* setter = new TSetter(r.setterCode, affected);
  table->Replace(setter);
  for (tNameCode c : setCodes)
    if (c != r.setterCode) table->Replace(new TSetter(c, 1, affected));
  auto* getter = new TGetter(r.mainCode, uint8_t(0), uint8_t(getterVarInputs ? 1 : 0), 0);
  table->Replace(getter);
  for (tNameCode c : getCodes)
    if (c != r.mainCode) table->Replace(new TGetter(c, uint8_t(0), uint8_t(0), 0));
  auto* entry = new tPseudoVarPrototype(getter->code, row, getter, setter);
  entry->flags |= entryFlags;
  ownVarTable->Replace(entry);
}
