/*
 * Turns a tree of plain menu items into Qt actions and maps each leaf action to its item number,
 * which the menu bar hands to its callback on a click and the pop-up returns from its modal run.
 */
#include "controls/LMenu.h"

#include <QAction>

#include "platform/CodePage.h"
#include "platform/ModalDialogDriver.h"

namespace {

// A menu and a menu bar take actions and submenus alike.
template <class M>
void AddItems(M& menu, const std::vector<tMenuShape>& items, tMenuActions& actions) {
  for (const tMenuShape& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (!item.items.empty()) {
      QMenu* sub = menu.addMenu(ToUnicode(item.caption));
      AddItems(*sub, item.items, actions);
      // The flags below then act on the submenu's entry in its parent; it stays out of the map, so
      // its lookup gives 0.
      action = sub->menuAction();
    } else {
      action = menu.addAction(ToUnicode(item.caption));
      actions[action] = item.number;
    }
    action->setEnabled(item.enabled);
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
}

int32_t NumberIn(const tMenuActions& actions, QAction* action) {
  auto at = action ? actions.find(action) : actions.end();
  return at == actions.end() ? 0 : at->second;
}

}  // namespace

void FillMenu(QMenu& menu, const std::vector<tMenuShape>& items, tMenuActions& actions) {
  AddItems(menu, items, actions);
}

tmymainmenu::tmymainmenu(const std::vector<tMenuShape>& items, QWidget* owner,
                         std::function<void(int32_t)> clicked)
    : QMenuBar(owner) {
  setObjectName("mainmenu");
  AddItems(*this, items, actions_);
  for (const auto& [action, number] : actions_)
    connect(action, &QAction::triggered, this, [action = action, number = number, clicked] {
      // Qt flips a checkable action before emitting triggered, so this flips it back; setChecked
      // does not emit triggered, so nothing recurses.
      if (action->isCheckable()) action->setChecked(!action->isChecked());
      if (clicked) clicked(number);
    });
}

int32_t tmymainmenu::NumberOf(QAction* action) const { return NumberIn(actions_, action); }

tmypopupmenu::tmypopupmenu(const std::vector<tMenuShape>& items) {
  AddItems(*this, items, actions_);
}

int32_t tmypopupmenu::Choose(const QPoint& at) {
  // A run without a person drives the menu as it drives the dialogs, or it would wait forever.
  DriveOnceShown(this);
  // exec blocks until the menu closes and returns null when dismissed, which gives 0, the same as
  // an item numbered 0.
  return NumberIn(actions_, exec(at));
}
