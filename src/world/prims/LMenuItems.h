// Menus described by Logo lists, read into a plain model on the Logo process. The pop-up menu
// of popup and the menu bars of Logo windows (src/controls/lmenu*) are both built from it, on
// the GUI thread, without touching a Logo value there.
//
// An item list holds one element per item:
//   []                                    a separator ("-")
//   [caption]                             its instructions are the caption itself
//   [caption instructions]
//   [caption instructions subitems]       subitems: an item list of a submenu
//   [caption instructions subitems name value ...]  "enabled_menu" / "checked_menu" of
//                                         section param, their values evaluated first
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tlogoobject;

struct tMenuItem {
  std::string caption;  // the display text of the first element; "-" for a separator
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  std::vector<tMenuItem> items;  // the submenu's items

  tMenuItem() = default;
  tMenuItem(tMenuItem&& other) noexcept;
  tMenuItem& operator=(tMenuItem&& other) noexcept;
  tMenuItem(const tMenuItem&) = delete;
  tMenuItem& operator=(const tMenuItem&) = delete;
  // Releases the instructions: under the interpreter lock, as every Logo value.
  ~tMenuItem();

  // What a click runs (a main menu) or what popup answers; nil for a separator.
  tlogoobject* Instructions() const { return instructions_; }
  void SetInstructions(tlogoobject* value);

 private:
  tlogoobject* instructions_ = nullptr;  // one reference
};

struct tMenuModel {
  std::vector<tMenuItem> items;
};

// Submenus nest at most this deep; a deeper list is erBadStructure (10).
constexpr int kMaxMenuDepth = 32;

// Reads an item list; erExpectList (6) for a list or element that is no list, erBadStructure
// (10) naming the element for a name without a value, erBadValue (9) naming a name that is
// neither enabled_menu nor checked_menu, erBadStructure naming the element for a submenu deeper
// than kMaxMenuDepth. What was read before an error is freed.
tMenuModel ReadMenuItems(tlogoobject* list);

// The plain copy the GUI thread builds a menu from: captions and flags, every item numbered from
// 1 in reading order, depth first. A menu bar outlives the process that set it, so it keeps
// numbers, never items: a click's number is turned back into its item on the Logo side.
struct tMenuShape {
  std::string caption;
  bool separator = false;
  bool enabled = true;
  bool checked = false;
  int32_t number = 0;
  std::vector<tMenuShape> items;
};
std::vector<tMenuShape> MenuShapes(const tMenuModel& model);
// The item of a number MenuShapes gave the model; nil for none.
const tMenuItem* MenuItemNumbered(const tMenuModel& model, int32_t number);
