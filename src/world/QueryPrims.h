// The world's object queries, listings and state primitives.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterQueryPrimitives(tLogoTab* table, tlogoobject* world);
