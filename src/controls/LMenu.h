// Menus on Qt built from the plain menu model (world/prims/LMenuItems.h): the pop-up menu of
// popup now, and the menu bars of Logo windows (tmymainmenu) on the same builder. The model is
// read on the Logo process; here only its captions and flags are used, never a Logo value.
#pragma once
#include <QMenu>
#include <unordered_map>
#include <vector>

#include "world/prims/LMenuItems.h"
#include "world/services/ControlServices.h"

// The actions of a built menu and the items they stand for.
using tMenuActions = std::unordered_map<QAction*, const tMenuItem*>;

// Adds the items to the menu: separators, submenus (owned by the menu), enabled and checked
// flags; captions converted from the code page. Records each action's item.
void FillMenu(QMenu& menu, const std::vector<tMenuItem>& items, tMenuActions& actions);

// The controls on Qt. Only the pop-up menu is built yet; the choosers keep their absent answers.
class TQtControls : public tControlServices {
 public:
  // On the GUI thread: the menu runs at (x, y) until it closes and is freed at once.
  const tMenuItem* ShowPopupMenu(const tMenuModel& menu, int32_t x, int32_t y) override;
};

// The one instance, for the program's wiring to install.
tControlServices& QtControls();
