// The world's control-flow primitives: repetition, choice, running data as code, waiting,
// local variables and ignore. Every one takes its instruction lists as ordinary values.
#pragma once

class tlogoobject;
class tPrimRegistrar;
class tLogoList;

// The unit's table of the world's library.
void RegisterFlowPrimitives(tPrimRegistrar& registrar);

// The case table of a case primitive's list (the world model gives it to the compiler): [key action] pairs and an optional last
// [action]; erBadStructure (10) when keys have no action after them.
tlogoobject* ToCaseTable(tLogoList* list);
