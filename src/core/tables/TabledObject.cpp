// The end of an object with a name table: it deletes the table, so it is defined with the
// tables (the value root knows the table only by name).
#include "core/tables/NameTables.h"
#include "core/values/LogoObject.h"

tTabledObject::~tTabledObject() {
  // An object's own table goes with it; a shared table belongs to nobody.
  if (table && !table->shared) delete table;
}
