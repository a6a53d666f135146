/*
 * Looks up a built-in resource by walking the global table from the front, so the first match
 * wins. The answer points into the table itself; no match gives null.
 */
#include "core/streams/Resources.h"

namespace {

bool SameNameIgnoringCase(const char* a, const std::string& b) {
  if (!a) return false;
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  // Both names must end together, so a mere prefix does not match.
  return a[i] == 0 && i == b.size();
}

}  // namespace

const tResourceEntry* FindResource(const std::string& type, const std::string& name) {
  for (size_t i = 0; i < gBuiltinResourceCount; ++i) {
    const tResourceEntry& e = gBuiltinResources[i];
    if (SameNameIgnoringCase(e.type, type) && SameNameIgnoringCase(e.name, name)) return &e;
  }
  return nullptr;
}
