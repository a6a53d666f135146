// The world's general value primitives: type tests, variables of the process and the object
// scope, word/list/sentence builders, comparisons and logic over any number of inputs, sums,
// products, bitwise operators, text, define and .mem.
#pragma once

class tPrimRegistrar;

// The unit's table of the world's library. .mem writes its status lines to the calling
// process's commander.
void RegisterValuePrimitives(tPrimRegistrar& registrar);
