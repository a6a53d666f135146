/*
 * Turns table entries into descriptors in a name table: for each code an entry's key yields, the
 * shape's make function builds a fresh descriptor bound to the given object, and Replace enters
 * it. A unit hands its tables to a registrar, which either does this at once or only gathers the
 * entries for later.
 */
#include "core/tables/PrimTables.h"

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/tables/NameTables.h"
#include "core/tables/ObjectCommands.h"

std::vector<tNameCode> PrimEntryCodes(const tPrimEntry& entry) {
  if (entry.asWritten) return {InternName(entry.key)};
  return GetRegistrationCodes(entry.key);
}

void RegisterPrimEntry(tLogoTab* table, const tPrimEntry& entry, void* object) {
  auto add = [&](tNameCode code) { table->Replace(entry.shape.make(entry, code, object)); };
  if (entry.asWritten)
    add(InternName(entry.key));
  else
    ForEachRegistrationCode(entry.key, add);
}

void RegisterPrimTable(tLogoTab* table, tPrimTable entries, void* object) {
  for (const tPrimEntry& entry : entries) RegisterPrimEntry(table, entry, object);
}

void tPrimCollector::Add(tPrimTable table) {
  // Keeps pointers into the table itself, so the table's storage has to outlive the collector; a
  // table built as a temporary would leave them dangling.
  for (const tPrimEntry& entry : table) entries.push_back(&entry);
}

void RegisterPrimUnit(tLogoTab* table, void* object, tPrimUnit unit) {
  tTableRegistrar registrar(table, object);
  unit(registrar);
}

namespace primshape {

tProcDesc* NewBoundCommand(tNameCode code, int32_t inputs, tCallRoutine routine, void* object) {
  return new tObjProcDesc(code, inputs, MakeRoutine(routine, object));
}

tProcDesc* MakeOnLast(const tPrimEntry& entry, tNameCode code, void*) {
  return new tObjectProcEndDesc(code, entry.funtype, 0, entry.shape.inputs);
}

tProcDesc* MakeOnFirst(const tPrimEntry& entry, tNameCode code, void*) {
  return new tObjectProc1Desc(code, entry.funtype, 0, entry.shape.inputs);
}

// The receiver lies one place below the last input.
tProcDesc* MakeOnSecondOfThree(const tPrimEntry& entry, tNameCode code, void*) {
  return new tObjectProcNDesc(code, entry.funtype, 0, 3, 1);
}

}  // namespace primshape
