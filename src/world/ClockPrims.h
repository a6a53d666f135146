// The world's process, timer and clock primitives.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterClockPrimitives(tLogoTab* table, tlogoobject* world);
