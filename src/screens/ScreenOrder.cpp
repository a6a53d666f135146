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
  if (ObjectModel().numberingBase && text.size() > 1 && text[0] == '#') {
    const tNameCode code = item->NameCode();
    if (IsObjectNumberCode(code)) {
      tmultiobject* from = AsMultiObject(CurrentThreadState().currentObject);
      if (!from) from = ObjectModel().mainObject;
      try {
        if (tmultiobject* o = from ? from->LookupObject(code) : nullptr) text = o->name;
      } catch (const eLogoException&) {
        // Not a number the loader gave: the word stays a name.
      }
    }
  }
  return FoldNameUpper(text);
}

// Whether the sprite's object has the name (upper case, as ItemName gives it), folded as
// SpriteName folds, without making the folded copy.
bool IsSpriteNamed(const tScreenSprite* s, const std::string& upper) {
  const tmultiobject* owner = AsMultiObject(s->owner);
  const std::string& name = owner ? owner->name : std::string();
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (gLetterFoldTable[static_cast<unsigned char>(name[i])] !=
        static_cast<unsigned char>(upper[i]))
      return false;
  return true;
}

// The new order R being built: indices of T appended at the back, or put, in the order they
// come, at the front before everything placed so far (what lies below the one run); an index
// placed again moves to the back, leaving a hole.
class tOrder {
 public:
  explicit tOrder(int count) : where_(size_t(count), kNowhere) {}
  bool Placed(int k) const { return where_[size_t(k)] != kNowhere; }
  void Append(int k) {
    Forget(k);
    where_[size_t(k)] = int64_t(back_.size());
    back_.push_back(k);
  }
  void PutFront(int k) {
    Forget(k);
    where_[size_t(k)] = -int64_t(front_.size()) - 1;
    front_.push_back(k);
  }
  // The order, holes left out.
  std::vector<int> Take() const {
    std::vector<int> r;
    r.reserve(where_.size());
    for (int k : front_)
      if (k >= 0) r.push_back(k);
    for (int k : back_)
      if (k >= 0) r.push_back(k);
    return r;
  }

 private:
  static constexpr int64_t kNowhere = INT64_MIN;
  void Forget(int k) {
    const int64_t w = where_[size_t(k)];
    if (w == kNowhere) return;
    if (w >= 0)
      back_[size_t(w)] = -1;
    else
      front_[size_t(-w - 1)] = -1;
    where_[size_t(k)] = kNowhere;
  }
  std::vector<int64_t> where_;
  std::vector<int> front_, back_;
};

// One item of an order: a name, or a run of the present order given by the names of a sublist.
struct tOrderItem {
  bool run = false;
  std::vector<std::string> names;
  std::vector<tlogoobject*> values;  // for the error naming an unknown one
};

}  // namespace

void tgrScreen::CountSpriteName(const tScreenSprite* sprite, int32_t change) {
  if (!Reorderable(sprite)) return;
  // Off a Logo process the renames cannot be read: the next reorder counts again.
  if (!OnProcessThread() || nameCountsRenames_ != ObjectModel().objectRenames) {
    nameCountsRenames_ = UINT64_MAX;
    return;
  }
  int32_t& n = nameCounts_[SpriteName(sprite)];
  n += change;
}

int32_t tgrScreen::SpritesNamed(const std::string& upper) {
  if (nameCountsRenames_ != ObjectModel().objectRenames) {
    nameCounts_.clear();
    for (const tScreenSprite* s : sprites_.UnlockedSprites())
      if (Reorderable(s)) ++nameCounts_[SpriteName(s)];
    nameCountsRenames_ = ObjectModel().objectRenames;
  }
  const auto it = nameCounts_.find(upper);
  return it == nameCounts_.end() ? 0 : it->second;
}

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
    // [[] n] with n's sprite on top and no other of that name, as a turtle made on a page
    // asks: nothing changes, whatever the number of sprites.
    if (!single && items.size() == 2 && items[0].run && items[0].names.empty() && !items[1].run) {
      const tScreenSprite* top = nullptr;
      for (auto it = sprites.items.rbegin(); it != sprites.items.rend() && !top; ++it)
        if (Reorderable(*it)) top = *it;
      if (top && IsSpriteNamed(top, items[1].names[0]) && SpritesNamed(items[1].names[0]) == 1)
        return;
    }
    // T: the reorderable sprites in their present order and the places they hold.
    std::vector<size_t> places;
    std::vector<tScreenSprite*> present;
    for (size_t i = 0; i < sprites.items.size(); ++i)
      if (Reorderable(sprites.items[i])) {
        places.push_back(i);
        present.push_back(sprites.items[i]);
      }
    const int count = static_cast<int>(present.size());
    auto indexOf = [&](const std::string& name, tlogoobject* value) {
      for (int k = 0; k < count; ++k)
        if (IsSpriteNamed(present[size_t(k)], name)) return k;
      throw eLogoException::CreateValue(erTurtleUnknown, value);
    };
    // R as a front part (what a run puts below the names placed before it) and a back part;
    // a name placed again leaves a hole where it stood, so each step costs the same whatever
    // the count.
    tOrder r(count);
    if (single) {
      const int n = indexOf(items[0].names[0], items[0].values[0]);
      if (n == 0) return;
      r.Append(n);
      for (int k = 0; k < count; ++k)
        if (k != n) r.Append(k);
    } else {
      bool runSeen = false;
      int hi = -1;
      for (const tOrderItem& item : items) {
        if (!item.run) {
          r.Append(indexOf(item.names[0], item.values[0]));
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
        for (int k = 0; k < lo; ++k)
          if (!r.Placed(k)) r.PutFront(k);
        for (int k = lo; k <= top; ++k)
          if (!r.Placed(k)) r.Append(k);
        hi = top;
      }
      for (int k = hi + 1; k < count; ++k)
        if (!r.Placed(k)) r.Append(k);
    }
    const std::vector<int> result = r.Take();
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
