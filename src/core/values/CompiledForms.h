// What a list or a word asks of the compiler for the compiled form it caches (its code slot,
// a word's extras): a block made for a compile mode, and the block freed when the value drops
// it. Values hold the block without knowing its cells; the evaluator defines both
// (eval/CodeBlock.cpp, eval/Compiler.cpp), so values need these two declarations and nothing
// of the evaluator.
#pragma once
#include <cstdint>

struct tCodeBlock;
class tLogoList;

// Builds the block of a list for a compile mode (the list caches what it answers): mode 0 one
// line, 2 a body of lines, 3 the two-cell case block; any other mode nil.
tCodeBlock* CompileListForMode(tLogoList* list, uint8_t mode);

// Releases the value of every etConst cell and frees the block; nil is allowed. Callers set
// their pointer nil afterwards. A block that is running is freed when its run ends.
void FreeCodeBlock(tCodeBlock* block);
