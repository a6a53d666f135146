// The drawing order of a screen's sprites: reordering by names and the names in drawing order
// that the project writer records. The floating picture never takes part.
#include <algorithm>
#include <climits>

#include "core/errors/Errors.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/ThreadState.h"
#include "core/values/LogoList.h"
#include "screens/Screen.h"
#include "world/objects/MultiObj.h"

namespace {

bool Reorderable(const tScreenSprite* s) { return s->kind != tScreenSprite::kFloatingPicture; }

std::string SpriteName(const tScreenSprite* s) {
  const tmultiobject* owner = AsMultiObject(s->owner);
  return owner ? FoldNameUpper(owner->name) : std::string();
}

// The name an item of an order stands for, upper case. While a project loads, "#n" is the
// object the loader numbered so.
std::string ItemName(tlogoobject* item) {
  std::string text = item ? item->DisplayText(false) : std::string();
  if (gNumberingBase && text.size() > 1 && text[0] == '#') {
    const tNameCode code = item->NameCode();
    if (IsObjectNumberCode(code)) {
      tmultiobject* from = AsMultiObject(CurrentThreadState().currentObject);
      if (!from) from = gMainObject;
      try {
        if (tmultiobject* o = from ? from->LookupObject(code) : nullptr) text = o->name;
      } catch (const eLogoException&) {
        // Not a number the loader gave: the word stays a name.
      }
    }
  }
  return FoldNameUpper(text);
}

// One item of an order: a name, or a run of the present order given by the names of a sublist.
struct tOrderItem {
  bool run = false;
  std::vector<std::string> names;
  std::vector<tlogoobject*> values;  // for the error naming an unknown one
};

}  // namespace

void tgrScreen::ReorderSprites(tlogoobject* order) {
  if (!order || !(order->IsList() || order->IsWord())) RaiseValue(erExpectList, order);
  if (order->IsEmpty()) return;
  // The names are read before the list is locked: reading "#n" asks the object model.
  std::vector<tOrderItem> items;
  const bool single = !order->IsList();
  if (single) {
    items.push_back({false, {ItemName(order)}, {order}});
  } else {
    for (tLogoList* c = tLogoList::Cast(order); c && c->first; c = c->rest) {
      tOrderItem item;
      if (c->first->IsList()) {
        item.run = true;
        for (tLogoList* n = tLogoList::Cast(c->first); n && n->first; n = n->rest) {
          item.names.push_back(ItemName(n->first));
          item.values.push_back(n->first);
        }
      } else {
        item.names.push_back(ItemName(c->first));
        item.values.push_back(c->first);
      }
      items.push_back(std::move(item));
    }
  }
  {
    tSpriteListLock sprites(sprites_);
    // T: the reorderable sprites in their present order and the places they hold.
    std::vector<size_t> places;
    std::vector<tScreenSprite*> present;
    std::vector<std::string> names;
    for (size_t i = 0; i < sprites.items.size(); ++i)
      if (Reorderable(sprites.items[i])) {
        places.push_back(i);
        present.push_back(sprites.items[i]);
        names.push_back(SpriteName(sprites.items[i]));
      }
    const int count = static_cast<int>(present.size());
    auto indexOf = [&](const std::string& name, tlogoobject* value) {
      for (int k = 0; k < count; ++k)
        if (names[size_t(k)] == name) return k;
      throw eLogoException::CreateValue(erTurtleUnknown, value);
    };
    std::vector<int> result;
    auto placed = [&](int k) { return std::find(result.begin(), result.end(), k) != result.end(); };
    if (single) {
      const int n = indexOf(items[0].names[0], items[0].values[0]);
      if (n == 0) return;
      result.push_back(n);
      for (int k = 0; k < count; ++k)
        if (k != n) result.push_back(k);
    } else {
      bool runSeen = false;
      int hi = -1;
      for (const tOrderItem& item : items) {
        if (!item.run) {
          const int k = indexOf(item.names[0], item.values[0]);
          result.erase(std::remove(result.begin(), result.end(), k), result.end());
          result.push_back(k);
          continue;
        }
        if (runSeen) RaiseValue(erBadStructure, order);
        runSeen = true;
        int lo = 0;
        int top = count - 1;
        if (!item.names.empty()) {
          lo = INT_MAX;
          top = -1;
          for (size_t i = 0; i < item.names.size(); ++i) {
            const int k = indexOf(item.names[i], item.values[i]);
            lo = std::min(lo, k);
            top = std::max(top, k);
          }
        }
        // What lies below the run goes before the names placed so far, the run after them.
        std::vector<int> below;
        for (int k = 0; k < lo; ++k)
          if (!placed(k)) below.push_back(k);
        result.insert(result.begin(), below.begin(), below.end());
        for (int k = lo; k <= top; ++k)
          if (!placed(k)) result.push_back(k);
        hi = top;
      }
      for (int k = hi + 1; k < count; ++k)
        if (!placed(k)) result.push_back(k);
    }
    bool unchanged = true;
    for (int k = 0; k < count; ++k) unchanged = unchanged && result[size_t(k)] == k;
    if (unchanged) return;
    for (int k = 0; k < count; ++k) sprites.items[places[size_t(k)]] = present[size_t(result[size_t(k)])];
  }
  PostUpdate(QRect(0, 0, 1 << 29, 1 << 29));
}

bool tgrScreen::ZOrderNames(int32_t level, std::vector<std::string>& names) {
  names.clear();
  tSpriteListLock sprites(sprites_);
  bool creationOrder = true;
  uint32_t last = 0;
  bool first = true;
  for (const tScreenSprite* s : sprites.items) {
    if (!Reorderable(s)) continue;
    if (!first && s->creationNumber <= last) creationOrder = false;
    last = s->creationNumber;
    first = false;
  }
  if (creationOrder) return false;
  for (const tScreenSprite* s : sprites.items) {
    if (!Reorderable(s)) continue;
    std::string ref = SaveRef(AsMultiObject(s->owner), level);
    if (!ref.empty()) names.push_back(std::move(ref));
  }
  return true;
}
