// Menus on Qt built from the plain copy of a menu model (world/prims/LMenuItems.h): the menu bar
// of a Logo window (tmymainmenu, setmenu) and the pop-up menu of popup (tmypopupmenu). The
// model is read on the Logo process; here only captions, flags and item numbers are used,
// never a Logo value. A choice answers the item's number.
#pragma once
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <unordered_map>
#include <vector>

#include "world/prims/LMenuItems.h"

// The item numbers of a built menu's actions.
using tMenuActions = std::unordered_map<QAction*, int32_t>;

// Adds the items to the menu: separators, submenus (owned by the menu), enabled and checked
// flags; captions converted from the code page. Records each action's item number.
void FillMenu(QMenu& menu, const std::vector<tMenuShape>& items, tMenuActions& actions);

// A window's menu bar: a click on an item without submenu calls clicked with its number. A
// checked item stays as the list says (a click does not toggle it).
class tmymainmenu : public QMenuBar {
 public:
  tmymainmenu(const std::vector<tMenuShape>& items, QWidget* owner,
              std::function<void(int32_t)> clicked);
  // The item number of an action, 0 for none.
  int32_t NumberOf(QAction* action) const;

 private:
  tMenuActions actions_;
};

// The pop-up menu: Choose runs it at the point until it closes and answers the chosen item's
// number, 0 when nothing was chosen.
class tmypopupmenu : public QMenu {
 public:
  explicit tmypopupmenu(const std::vector<tMenuShape>& items);
  int32_t Choose(const QPoint& at);

 private:
  tMenuActions actions_;
};
