// Compiled code blocks cached in lists and words.
#pragma once
#include <cstdint>

class tLogoList;
struct tCodeBlock;

// Compile modes: 0 one line, 2 a procedure body of lines, 3 a case table.
void FreeCodeBlock(tCodeBlock* block);

// Compiles a list for a mode; the list keeps the block in its cache.
// Installed by the compiler front end; until then compiling raises erUnexpected.
extern tCodeBlock* (*gCompileListHook)(tLogoList* list, uint8_t mode);
extern void (*gFreeCodeBlockHook)(tCodeBlock* block);
