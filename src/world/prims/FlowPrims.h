// The world's control-flow primitives: repetition, choice, running data as code, waiting,
// local variables and ignore. Every one takes its instruction lists as ordinary values.
#pragma once

class tLogoTab;
class tlogoobject;
class tLogoList;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterFlowPrimitives(tLogoTab* table, tlogoobject* world);

// The case table of a case primitive's list (the world model gives it to the compiler): [key action] pairs and an optional last
// [action]; erBadStructure (10) when keys have no action after them.
tlogoobject* ToCaseTable(tLogoList* list);
