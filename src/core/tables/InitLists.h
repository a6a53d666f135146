// Property lists and the initialisation-list helpers with which the constructors of Logo
// objects take their creation parameters (from the creation list, from the properties the
// project loader read, or from their class's defaults), and the entry categories of listings.
//
// Values are handed back without a reference of the helper's own: the caller takes one if it
// keeps the value.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/support/LogoTypes.h"
#include "core/support/ThreadRecord.h"

class tlogoobject;
class tTabDesc;

// A property the project loader read for the object it is creating.
struct PendingProperty {
  std::string name;    // PendingPropertyKey of the property's name
  tlogoobject* value;  // one reference
};
struct tPendingPropertiesState : tStatePart {
  // Filled by the loader for each object, emptied by the helpers below as the constructor takes
  // the properties; what no constructor takes stays.
  std::vector<PendingProperty> pendingProperties;
};

inline tPendingPropertiesState& PendingProperties() {
  return WorldPart<tPendingPropertiesState>(kPartPendingProperties);
}
// The upper-case form in which pending names are kept and compared (fixed table, no locale).
std::string PendingPropertyKey(const std::string& name);
// Appends a pending property (the name is brought to its key form; the value gains a
// reference).
void AddPendingProperty(const std::string& name, tlogoobject* value);
// Releases every pending value and empties the array (program end, world reset, tests).
void ClearPendingProperties();

// Whether a property-list key (its text with dot references resolved) names the wanted key
// under the name comparison. Lists never match.
bool PropKeyMatches(tlogoobject* key, const std::string& wanted);

// The value after the first key of a property list [key value key value ...] that matches.
// erExpectList (6) when list is not a list; erEvenNumber (28) when the walk reaches a key
// without value. With remove, list is replaced by a new list (no reference of its own) without
// that pair and without every later pair whose key matches; the answer is then held only by
// the former list. No match: the default.
tlogoobject* PropListValue(const std::string& key, tlogoobject*& list, tlogoobject* deflt,
                           bool remove);
// The same, any of the keys matching.
tlogoobject* PropListValueAny(const std::vector<std::string>& keys, tlogoobject*& list,
                              tlogoobject* deflt, bool remove);

// From the initialisation list (the local variable name.initList; erNoVal when it has no
// value); a shortened list is stored back into the binding the value came from. Nil when the
// key is not given.
tlogoobject* InitListValue(const std::string& key, bool remove);
tlogoobject* InitListValueAny(const std::vector<std::string>& keys, bool remove);
// The given value of a property row (any synonym), or nil.
tlogoobject* TakeRowFromInitList(uint8_t propertyId, bool remove);
// The initialisation list's value, else the current object's class variable of that name.
tlogoobject* TakeInitOrVar(const std::string& name);
// As TakeInitOrVar without removing the pair.
tlogoobject* PeekInitOrVar(const std::string& name);
// PropListValue, overruled by a pending property of the same name (which is consumed).
tlogoobject* TakePropValue(const std::string& key, tlogoobject*& list, tlogoobject* deflt,
                           bool remove);
// One property for the object being created: pending property, else the creation list, else
// the class variable of the row's main code. The row's pairs and pending entries are consumed.
tlogoobject* TakeRowValue(uint8_t propertyId);
// Of several alternative rows, the first that is given; which := its 1-based number, 0 when
// none. Every row's pairs and pending entries are consumed.
tlogoobject* TakeFirstRowValue(const std::vector<uint8_t>& propertyIds, int32_t& which);

// Listing categories.
enum tEntryCategory : int32_t {
  ecUserProc = 0,
  ecEvent = 1,
  ecGlobalVar = 2,
  ecCommonVar = 3,
  ecOwnVar = 4,
  ecPropertyValue = 5,
  ecPropertyList = 6,
  ecNamedObject = 7,
  ecOther = 8,  // primitives, property prototypes, internal variables
};
int32_t EntryCategory(tTabDesc* entry);

// The name code of a word naming a class: a class synonym stands for the class's main name.
// erExpectWord (8) for a value that is not a word.
tNameCode ClassNameCode(tlogoobject* value);
