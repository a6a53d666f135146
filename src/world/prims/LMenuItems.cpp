/*
 * Reads a Logo list into a tree of menu items and numbers that tree for use elsewhere. ReadItems
 * and ReadItem call each other, one level of depth per submenu, and ReadProperties handles the
 * pairs after a submenu. MenuShapes copies the tree without its instructions and gives each item a
 * number; MenuItemNumbered finds the item again from that number. Both walks must visit items in
 * the same order, and the model must not change between them.
 */
#include "world/prims/LMenuItems.h"

#include <utility>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/prims/LogoListPrims.h"
#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"

tMenuItem::tMenuItem(tMenuItem&& other) noexcept
    : caption(std::move(other.caption)),
      separator(other.separator),
      enabled(other.enabled),
      checked(other.checked),
      items(std::move(other.items)),
      instructions_(std::exchange(other.instructions_, nullptr)) {}

tMenuItem& tMenuItem::operator=(tMenuItem&& other) noexcept {
  // Moving a string or vector onto itself would leave its content unspecified.
  if (this == &other) return *this;
  caption = std::move(other.caption);
  separator = other.separator;
  enabled = other.enabled;
  checked = other.checked;
  items = std::move(other.items);
  // The inner exchange takes the other item's reference and leaves it null; the outer one stores
  // it and hands back the old value for release. Each reference thus keeps exactly one owner.
  tlogoobject::Release(std::exchange(instructions_, std::exchange(other.instructions_, nullptr)));
  return *this;
}

tMenuItem::~tMenuItem() { tlogoobject::Release(instructions_); }

void tMenuItem::SetInstructions(tlogoobject* value) { SetRef(instructions_, value); }

namespace {

void ReadItems(tlogoobject* list, std::vector<tMenuItem>& into, int depth);

void ReadProperties(tLogoList* element, tLogoList* properties, tMenuItem& item) {
  int32_t n = 0;
  for (tLogoList* c = properties; c && c->first; c = c->rest) ++n;
  // The pairs are counted as written, before anything is evaluated, so an odd count raises without
  // running any of the values.
  if (n % 2) RaiseValue(erBadStructure, element);
  // The holder keeps the evaluated list alive while the loop borrows names and values from its
  // cells.
  tRefHolder evaluated(EvaluateTemplateValues(properties));
  for (tLogoList* c = tLogoList::Cast(evaluated.get()); c && c->first && c->rest;
       c = c->rest->rest) {
    tlogoobject* name = c->first;
    tlogoobject* value = c->rest->first;
    const std::string word = name->IsWord() ? name->AsText() : std::string();
    if (IsSectionSynonym("param", "enabled_menu", word))
      item.enabled = value->AsBool();
    else if (IsSectionSynonym("param", "checked_menu", word))
      item.checked = value->AsBool();
    else
      RaiseValue(erBadValue, name);
  }
}

tMenuItem ReadItem(tlogoobject* value, int depth) {
  tLogoList* element = tLogoList::Cast(value);
  if (!element) RaiseValue(erExpectList, value);
  tMenuItem item;
  if (element->IsEmpty()) {
    item.caption.assign(1, '-');
    item.separator = true;
    return item;
  }
  item.caption = element->first->DisplayText(false);
  tLogoList* second = element->rest && element->rest->first ? element->rest : nullptr;
  // With a caption alone, the first item serves twice: [Beep] shows Beep and also has it as its
  // instructions.
  item.SetInstructions(second ? second->first : element->first);
  tLogoList* third = second && second->rest && second->rest->first ? second->rest : nullptr;
  if (!third) return item;
  // The submenu's place is fixed, so an item with properties but no submenu needs an empty list
  // here.
  if (!third->first->IsList()) RaiseValue(erExpectList, third->first);
  // The GUI thread builds submenus by recursion: a nesting no user could open is refused.
  if (depth >= kMaxMenuDepth && !third->first->IsEmpty()) RaiseValue(erBadStructure, element);
  ReadItems(third->first, item.items, depth + 1);
  if (third->rest && third->rest->first) ReadProperties(element, third->rest, item);
  return item;
}

void ReadItems(tlogoobject* list, std::vector<tMenuItem>& into, int depth) {
  tLogoList* items = tLogoList::Cast(list);
  if (!items) RaiseValue(erExpectList, list);
  for (tLogoList* c = items; c && c->first; c = c->rest) into.push_back(ReadItem(c->first, depth));
}

void ShapesOf(const std::vector<tMenuItem>& items, std::vector<tMenuShape>& into,
              int32_t& number) {
  for (const tMenuItem& item : items) {
    tMenuShape shape;
    shape.caption = item.caption;
    shape.separator = item.separator;
    shape.enabled = item.enabled;
    shape.checked = item.checked;
    // The number is given before the recursion and the counter is shared by all levels, so a
    // parent precedes its children. For A holding B and C, followed by D, the numbers are 1, 2, 3
    // and 4. Separators are counted too.
    shape.number = ++number;
    ShapesOf(item.items, shape.items, number);
    into.push_back(std::move(shape));
  }
}

const tMenuItem* Numbered(const std::vector<tMenuItem>& items, int32_t wanted, int32_t& number) {
  for (const tMenuItem& item : items) {
    // Counts in the same parent-first order as ShapesOf; a change to one walk must be made in the
    // other, or a number would lead to the wrong item.
    if (++number == wanted) return &item;
    if (const tMenuItem* found = Numbered(item.items, wanted, number)) return found;
  }
  return nullptr;
}

}  // namespace

std::vector<tMenuShape> MenuShapes(const tMenuModel& model) {
  std::vector<tMenuShape> shapes;
  int32_t number = 0;
  ShapesOf(model.items, shapes, number);
  return shapes;
}

// The result points into the model and lasts only as long as its items stay in place. Zero, a
// negative number or one past the last item gives null.
const tMenuItem* MenuItemNumbered(const tMenuModel& model, int32_t number) {
  int32_t n = 0;
  return number > 0 ? Numbered(model.items, number, n) : nullptr;
}

tMenuModel ReadMenuItems(tlogoobject* list) {
  // Reading properties evaluates Logo values, so the list is held until the whole tree has been
  // read.
  tRefHolder hold(list);
  tMenuModel model;
  ReadItems(list, model.items, 0);
  return model;
}
