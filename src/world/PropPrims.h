// The world's property lists and the workspace table.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterPropertyPrimitives(tLogoTab* table, tlogoobject* world);
