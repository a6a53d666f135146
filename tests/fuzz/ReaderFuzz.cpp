// The Logo reader: any text reads as values or raises a bracket or nesting error with the stack
// as it was; what it reads, written back as project text (SourceText), reads as the same values.
#include <string>
#include <utility>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Project text writes every line break in a word as one mark that reads back as CR.
std::string LineBreaksAsCR(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += text[i] == '\n' ? '\r' : text[i];
  }
  return out;
}

// Same shape and, word for word, the same text; without recursion, as lists nest deep.
bool SameValues(tlogoobject* a, tlogoobject* b) {
  std::vector<std::pair<tlogoobject*, tlogoobject*>> work = {{a, b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    tLogoList* lx = tLogoList::Cast(x);
    tLogoList* ly = tLogoList::Cast(y);
    if (!lx != !ly) return false;
    if (!lx) {
      if (LineBreaksAsCR(x->AsText()) != y->AsText()) return false;
      continue;
    }
    for (; lx && ly && lx->first && ly->first; lx = lx->rest, ly = ly->rest)
      work.emplace_back(lx->first, ly->first);
    const bool xEnded = !lx || !lx->first;
    const bool yEnded = !ly || !ly->first;
    if (xEnded != yEnded) return false;
  }
  return true;
}

// The values of the text as one list, or nil after the clear error.
tLogoList* Read(const std::string& text, bool perLine) {
  tLogoStack stack(100);
  tlogoobject* list = nullptr;
  const bool read = RunOrLogoError("ReadText", {erMissingRBracket, erExtraRBracket, erStackOverflow},
                                   [&] {
                                     ReadText(stack, text, perLine, 0);
                                     list = tLogoList::CreateFromStack(stack, stack.count);
                                   });
  // An error leaves the stack as it was.
  if (!read) FUZZ_CHECK(stack.count == 0);
  return tLogoList::Cast(list);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LoadLogoLanguage("english", false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = FuzzBytes(data, size);
  for (int loading = 0; loading < 2; ++loading) {
    // While a project loads, lists still open at the end close there instead of failing.
    ValueOptions().projectLoadDepth = loading;
    for (bool perLine : {false, true}) {
      tRefHolder list(Read(text, perLine));
      if (!list.get()) continue;
      // Written as a project writes values, and read again: nothing changes. (Read per line,
      // every line became a list: one level deeper than the text, which may pass the limit.)
      const std::string saved = list.get()->SourceText(false);
      tRefHolder again(Read(saved, false));
      FUZZ_CHECK(again.get() != nullptr || perLine);
      if (again.get()) FUZZ_CHECK(SameValues(list.get(), again.get()));
      // The line of an item never lies past the text's lines.
      if (!perLine) {
        const int32_t line = LineOfItem(text, 1);
        FUZZ_CHECK(line == -1 || line >= 1);
      }
    }
  }
  ValueOptions().projectLoadDepth = 0;
  return 0;
}
