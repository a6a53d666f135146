// foreach over the items of a list and the characters of a word. The loop runs instructions,
// so it is defined here, above the evaluator, though the value classes declare it.
#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"

void tLogoList::ForEach(tlogoobject* name, tlogoobject* instructions) {
  tRefHolder holdSelf(this), holdName(name), holdInstructions(instructions);
  if (IsEmpty()) return;
  if (!name) RaiseCode(erExpectWord);
  tNameCode nameCode = name->NameCode();
  LoopBegin(nameCode);
  try {
    for (tLogoList* c = this; c; c = c->rest)
      if (!LoopStep(c->first, instructions)) break;
  } catch (...) {
    LoopEnd();
    throw;
  }
  LoopEnd();
}

void tLogoWord::ForEach(tlogoobject* name, tlogoobject* instructions) {
  tRefHolder holdName(name);
  tRefHolder holdInstructions(instructions);
  if (!name) RaiseCode(erExpectWord);
  const std::string t = AsText();  // the body may change what holds this word
  if (t.empty()) return;
  LoopBegin(name->NameCode());
  try {
    for (char c : t) {
      tRefHolder item(NewLogoChar(c));
      if (!LoopStep(item.get(), instructions)) break;
    }
  } catch (...) {
    LoopEnd();
    throw;
  }
  LoopEnd();
}
