// The world's general value primitives: type tests, variables of the process and the object
// scope, word/list/sentence builders, comparisons and logic over any number of inputs, sums,
// products, bitwise operators, text, define and .mem.
#pragma once
#include <cstdint>
#include <string>

class tPrimRegistrar;

// The unit's table of the world's library.
void RegisterValuePrimitives(tPrimRegistrar& registrar);

// Where .mem writes its status lines; nil: the calling process's commander. Tests install
// their own.
extern void (*gMemStatusHook)(const std::string& line);
// The shared bitmaps alive, for .mem; nil answers 0 (no bitmap registry yet).
extern int32_t (*gSharedBitmapCountHook)();
