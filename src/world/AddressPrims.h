// The world's object addressing primitives: ask, tell, each, who and their relatives.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterAddressPrimitives(tLogoTab* table, tlogoobject* world);
