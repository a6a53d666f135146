// The world's property lists and the workspace table: named lists of property names and
// values, the primitives that read and change them, and the workspace primitives that print
// or erase any kind of name (po, erase, pps) and primitive?.
//
// Everything here runs on Logo process threads under the interpreter lock.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tables/Descriptors.h"
#include "core/tables/NameTables.h"

class TStream;
class tLogoTab;
class tlogoobject;
class tPrimRegistrar;
class tLogoList;
class tMainLogoObject;
class tlogotable;
class tTableGroup;

// The unit's table of the world's library.
void RegisterPropertyPrimitives(tPrimRegistrar& registrar);

// --- what the project writer, the world reset and the listings use ---

// The "setplist" statements of every non-empty property list, each preceded by an empty line,
// as project text (CR LF line ends). Images inside the values go through
// SaveWorldState().saveWorld.
void SavePropertyLists(tMainLogoObject* world, TStream& stream);
// The same text as a string.
std::string PropertyListsText(tMainLogoObject* world);
// Drops every property list (the world's table is made again, empty, when next used). Call
// at a world reset and before the world ends.
void ClearPropertyLists(tMainLogoObject* world);
// The world's table, made empty when the world has none yet.
tlogotable* WorldPropertyTable(tMainLogoObject* world);
// The names of the buried property lists as a list of words; nil without a table.
tlogoobject* BuriedPropertyListNames(tMainLogoObject* world);

// ---------------------------------------------------------------------------------------------
// The table.

// One property: its name as first stored and its value (one reference).
struct dTablePair {
  std::string name;
  tlogoobject* value = nullptr;
};

// The name-table entry standing for one property list, so listings, bury and hide treat it
// like procedures and variables. It has no name code.
class tpropdesc : public tTabDesc {
 public:
  std::string listName;
  tlogotable* table = nullptr;
  tTableGroup* group = nullptr;

  tpropdesc(const std::string& name, tlogotable* owningTable, tTableGroup* owningGroup);
  // The pairs as lines "name value" in their re-readable forms, joined by CR LF.
  std::string GetText() override;
  std::string GetName() override { return listName; }
};

// The slot of each name. Names of lists and properties compare after folding ASCII A-Z to lower
// case only; the index keys them so folded, so finding a list or a property takes
// the same time however many there are.
class tPropertyNameIndex {
 public:
  int32_t Find(const std::string& name) const;  // -1 when absent
  void Set(const std::string& name, int32_t slot) { slots_[Fold(name)] = slot; }
  void Erase(const std::string& name) { slots_.erase(Fold(name)); }
  void Clear() { slots_.clear(); }

 private:
  static std::string Fold(const std::string& name);
  std::unordered_map<std::string, int32_t> slots_;
};

// One property list.
class tTableGroup {
 public:
  std::string name;
  std::vector<dTablePair*> pairs;  // slots may be nil
  int32_t used = 0;                // one past the last slot in use
  tpropdesc* desc = nullptr;       // owned
  tMainLogoObject* world = nullptr;
  tlogotable* table = nullptr;
  tPropertyNameIndex index;  // the pairs' slots

  tTableGroup(const std::string& aName, tlogotable* aTable, tMainLogoObject* aWorld);
  ~tTableGroup();
  tTableGroup(const tTableGroup&) = delete;
  tTableGroup& operator=(const tTableGroup&) = delete;

  void Clear();
  int32_t IndexOf(const std::string& property) const;
  tlogoobject* Get(const std::string& property) const;  // nil when absent
  void Remove(const std::string& property);
  // The empty list removes the property; otherwise stores (appending a new pair).
  void Put(const std::string& property, tlogoobject* value);
  bool HasPairs() const;
};

// Every property list of the world. Held by the world's propertyLists field (one reference).
class tlogotable : public tTabledObject, public INameTable {
 public:
  std::vector<tTableGroup*> groups;  // slots may be nil
  int32_t used = 0;
  tMainLogoObject* world = nullptr;
  tPropertyNameIndex index;  // the groups' slots

  explicit tlogotable(tMainLogoObject* aWorld) : world(aWorld) {}
  ~tlogotable() override;
  const char* ClassName() const override { return "tlogotable"; }

  int32_t IndexOf(const std::string& listName) const;  // -1 when none or empty name
  int32_t IndexOrAdd(const std::string& listName);
  void DropIfEmpty(int32_t slot);
  tTableGroup* GroupOf(const std::string& listName) const;  // nil when none

  void PutProp(const std::string& listName, const std::string& property, tlogoobject* value);
  // The stored value itself (not a copy), or a new empty list; unowned.
  tlogoobject* GetProp(const std::string& listName, const std::string& property) const;
  void RemProp(const std::string& listName, const std::string& property);
  // [name1 value1 name2 value2 ...] in slot order; a new empty list when missing. Unowned.
  tLogoList* PList(const std::string& listName) const;
  // list nil: the list is cleared and removed.
  void SetPList(const std::string& listName, tlogoobject* list);
  // Words "\"name" of the buried lists, and of the lists neither buried nor hidden.
  tLogoList* BuriedNames() const;
  tLogoList* ListingNames() const;
  // Lines "given property is value" CR LF of one list, or of every list with its stored name.
  void PrintProps(const std::string& givenName,
                  const std::function<void(const std::string&)>& print) const;
  void PrintAll(const std::function<void(const std::string&)>& print) const;
  void SaveAll(TStream& stream) const;
  void ClearAll();

  // --- INameTable (names are not trimmed here) ---
  bool SetBuriedByName(const std::string& name, bool on) override;
  bool SetHiddenByName(const std::string& name, bool on) override;
  tTabDesc* FindName(const std::string& name) override;  // erNoProperty (45) when missing
  tTabDesc* FindNameOrNil(const std::string& name) override;
};

// Spaces removed from both ends.
std::string TrimPropertyName(const std::string& name);
