#include "controls/LMenu.h"

#include <QAction>

#include "core/processes/GuiCall.h"
#include "platform/CodePage.h"

void FillMenu(QMenu& menu, const std::vector<tMenuItem>& items, tMenuActions& actions) {
  for (const tMenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (!item.items.empty()) {
      QMenu* sub = menu.addMenu(ToUnicode(item.caption));
      FillMenu(*sub, item.items, actions);
      action = sub->menuAction();
    } else {
      action = menu.addAction(ToUnicode(item.caption));
    }
    action->setEnabled(item.enabled);
    if (item.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    actions[action] = &item;
  }
}

const tMenuItem* TQtControls::ShowPopupMenu(const tMenuModel& model, int32_t x, int32_t y) {
  const tMenuItem* chosen = nullptr;
  CallInGuiThread([&] {
    QMenu menu;
    tMenuActions actions;
    FillMenu(menu, model.items, actions);
    // A click only records the item: the caller answers its instructions.
    QAction* clicked = menu.exec(QPoint(x, y));
    auto at = clicked ? actions.find(clicked) : actions.end();
    if (at != actions.end() && at->second->items.empty()) chosen = at->second;
  });
  return chosen;
}

tControlServices& QtControls() {
  // Never destroyed: threads abandoned at program end may still ask it.
  static TQtControls* controls = new TQtControls;
  return *controls;
}
