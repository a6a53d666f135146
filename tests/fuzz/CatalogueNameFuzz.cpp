// The timeline catalogue's lookup by name: any bytes find an entry or nothing, never a crash;
// an entry found has that name (blanks and letter case aside) or that "#" id; a lookup that
// raises names the missing entry in a message of bounded length.
#include <stdexcept>
#include <string>

#include "media/ElementCatalogue.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string Folded(const std::string& name) {
  std::string out;
  bool blank = false;
  for (const char ch : name) {
    if (ch == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch);
  }
  return out;
}

template <class T>
void Look(const TDescriptions<T>& list, const std::string& name) {
  const T* found = list.FindByName(name);
  if (!found) return;
  FUZZ_CHECK(list.ById(found->id) == found);
  const std::string folded = Folded(name);
  FUZZ_CHECK(folded == Folded(found->name) || folded == "#" + std::to_string(found->id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = FuzzBytes(data, size);
  const tElementCatalogue catalogue;
  Look(catalogue.texts, name);
  Look(catalogue.transitions, name);
  Look(catalogue.effects, name);
  try {
    catalogue.Effect(name);
  } catch (const std::runtime_error& e) {
    FUZZ_CHECK(std::string(e.what()).size() < 64 * 4 + 64);
  }
  return 0;
}
