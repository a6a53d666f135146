// The world's project primitives: loading, cloning, loading images and saving projects.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterProjectPrimitives(tLogoTab* table, tlogoobject* world);
