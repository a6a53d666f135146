// What the core asks of the world above it: the object model (variables, procedures and names
// of objects, the objects a qualifier or a child name denotes, the main world object) and the
// few answers of the world's library the core's own code needs (case tables, colours, the
// options that convert elapse units, the restart of the world). The world installs its
// implementation; without one the core serves plain values with a table of their own (the
// core's tests, ask objects) and these answers stand.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/services/Service.h"
#include "core/support/LogoTypes.h"

class tLogoList;
class tLogoTab;
class tLogoVarTab;
class tProcDesc;
class tlogoobject;

class tWorldServices {
 public:
  virtual ~tWorldServices() = default;

  // --- variables and procedures of objects ---
  // The object's variable through its flattened tables; erNoVal (24) when missing or without
  // value. Absent: erNoVal.
  virtual tlogoobject* GetVar(tlogoobject* object, tNameCode code);
  // Assigns the object's variable; erUndefObjVar (126) when it does not exist. Absent: 126.
  virtual void SetVar(tlogoobject* object, tNameCode code, tlogoobject* value);
  // The object's own variable table, nil when it has none. Absent: nil.
  virtual tLogoVarTab* OwnVarTable(tlogoobject* object);
  // The object's procedure without the context table, nil when none; records where it was
  // found in foundPlace. Absent: a procedure entry of the object's own table.
  virtual tProcDesc* LookupProc(tlogoobject* object, tNameCode code, int32_t& foundPlace);
  // The object's own procedure table (the commands an ask object forwards). Absent: its table.
  virtual tLogoTab* ProcTable(tlogoobject* object);
  // Every procedure table the object's calls search (its own and its classes'), for listing
  // the names it knows. Absent: its own table.
  virtual std::vector<tLogoTab*> CallableTables(tlogoobject* object);
  // The own variable table of the object's class, nil when it has none. Absent: nil.
  virtual tLogoVarTab* ClassVarTable(tlogoobject* object);

  // --- objects the evaluator meets ---
  // The object a qualifier names relative to an object; erNoObject (50) when none. Absent: 50.
  virtual tlogoobject* FindObject(tlogoobject* relativeTo, tNameCode code);
  // The named child of the object or an ancestor, the object itself for "receiver", else nil.
  virtual tlogoobject* LookupChildOrSelf(tlogoobject* object, tNameCode code);
  // Whether an object is an instance (not a class). Absent: false.
  virtual bool IsInstance(tlogoobject* object);
  // The main world object, the first current object of every thread. Absent: nil.
  virtual tlogoobject* MainWorld();
  // The name an error's place shows in front of the procedure: empty for the world and for an
  // object that has ended. Absent: empty.
  virtual std::string PlaceObjectName(tlogoobject* object);
  // The object's name in the names of its event processes. Absent: empty.
  virtual std::string ObjectName(tlogoobject* object);
  // The object's handler of an event, nil when none. Absent: nil.
  virtual tlogoobject* EventHandler(tlogoobject* object, tNameCode event);
  // Ends a named object that leaves the table it was named in. Absent: nothing.
  virtual void DestroyNamedObject(tlogoobject* object);

  // --- the world's library ---
  // The case-table form of a case primitive's list. Absent: a copy of the list.
  virtual tlogoobject* CaseTable(tLogoList* list);
  // Palette entry 0..15 (out of range: erMinMax). Absent: the 16 classic colours.
  virtual tColour PaletteColour(int32_t index);
  // A colour name of the project's language; raises its own error. Absent: erColorWrongName.
  virtual tColour ColourName(const std::string& name);
  // A Logo dictionary was installed: what the world fills from it is refilled. Absent: nothing.
  virtual void LanguageLoaded();
  // The project's language for the user-interface texts; empty or "*" is English. Absent:
  // empty.
  virtual std::string UILanguage();
  // Milliseconds of n elapse units (the option ellapseunit). Absent: the units are milliseconds.
  virtual int64_t ElapseUnitsToMs(int32_t units);
  // The cleaning process: the world resets and loads the project. Absent: nothing.
  virtual void RestartWorld(const std::string& projectName, uint8_t options);
};

inline constexpr tWorldServiceSlot<tWorldServices, kPartWorldServices> gWorldServices{};
inline tWorldServices& WorldServices() { return gWorldServices.Get(); }
