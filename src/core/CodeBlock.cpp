/*
 * Frees code blocks through a hook, doing nothing for a null block or while no hook is set.
 */
#include "CodeBlock.h"

tCodeBlock* (*gCompileListHook)(tLogoList* list, uint8_t mode) = nullptr;
void (*gFreeCodeBlockHook)(tCodeBlock* block) = nullptr;

void FreeCodeBlock(tCodeBlock* block) {
  if (block && gFreeCodeBlockHook) gFreeCodeBlockHook(block);
}
