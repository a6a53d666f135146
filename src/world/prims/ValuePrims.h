// The world's general value primitives: type tests, variables of the process and the object
// scope, word/list/sentence builders, comparisons and logic over any number of inputs, sums,
// products, bitwise operators, text, define and .mem.
#pragma once

class tLogoTab;
class tlogoobject;

// Registers every key of the group into the table; the routines run on the world object.
// .mem writes its status lines to the calling process's commander.
void RegisterValuePrimitives(tLogoTab* table, tlogoobject* world);
