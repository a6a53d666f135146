// The world's object addressing primitives: ask, tell, each, who and their relatives.
#pragma once
#include "world/WorldParts.h"

struct ThreadState;
class tLogoTab;
class tlogoobject;
class tPrimRegistrar;

// The unit's table of the world's library.
void RegisterAddressPrimitives(tPrimRegistrar& registrar);

struct tAddressPrimsState : tStatePart {
  // Set by showTime; nothing in this system reads it.
  bool showTime = false;
};

inline tAddressPrimsState& AddressPrimsState() {
  return WorldPart<tAddressPrimsState>(kPartAddressPrims);
}

// Resolves an addressee spec (a word, an object or a list of them) into the thread state:
// with alwaysGroup, or for a list of two or more, the ask list and the context table of the
// members' group calls; otherwise the current object. The thread's former ask list is freed.
// Nothing changes when resolution fails.
void ResolveAddressees(tlogoobject* spec, bool alwaysGroup, ThreadState& state);

// The group-call table of the class of an object: the table of the tAskObject held in the
// class's "@askobj" variable, nil when the class has none. erIncopatible (54) naming spec for
// an object that is not a control object or has no class.
tLogoTab* GroupCallTableOf(tlogoobject* member, tlogoobject* spec);
