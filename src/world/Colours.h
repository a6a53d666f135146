// Colours: the palette, colour names and red-green-blue lists.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterColourPrimitives(tLogoTab* table, tlogoobject* world);
