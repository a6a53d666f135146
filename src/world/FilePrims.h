// The world's files, text streams, printing and the clipboard pseudo-file.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
void RegisterFilePrimitives(tLogoTab* table, tlogoobject* world);
