// Menus built on Qt from the plain menu model, and the pop-up menu run and closed by keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "controls/LMenu.h"
#include "controls/QtControls.h"
#include "core/values/LogoWord.h"
#include "tests/platform/QtTestApp.h"

namespace {

QApplication* App() { return TestApplication(); }

tMenuItem Item(const char* caption, const char* instructions = nullptr) {
  tMenuItem item;
  item.caption = caption;
  // Without instructions the item is left as it was made, as for the title of a submenu.
  if (instructions) item.SetInstructions(tLogoString::Create(instructions));
  return item;
}

tMenuItem Separator() {
  tMenuItem item;
  item.caption = "-";
  item.separator = true;
  return item;
}

// File > (Open, separator, Quit checked), Help disabled.
tMenuModel FileMenu() {
  tMenuModel model;
  // The model holds é as the single byte E9; the test below expects the action's text to be the
  // same letter, written there as the UTF-8 bytes C3 A9.
  tMenuItem file = Item("Caf\xE9");
  file.items.push_back(Item("Open", "openfile"));
  file.items.push_back(Separator());
  tMenuItem quit = Item("Quit", "bye");
  quit.checked = true;
  file.items.push_back(std::move(quit));
  // file is moved away here, so its submenu has to be complete before this line.
  model.items.push_back(std::move(file));
  tMenuItem help = Item("Help", "help");
  help.enabled = false;
  model.items.push_back(std::move(help));
  return model;
}

// Presses the keys in the pop-up menu once it is open.
void PressInPopup(std::vector<Qt::Key> keys) {
  // The timer fires only once an event loop runs, so this must be called before the menu opens and
  // blocks. The keys are captured by value because the function has returned by then.
  QTimer::singleShot(0, [keys] {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) return;
    for (Qt::Key key : keys) QTest::keyClick(popup, key);
  });
}

TEST(LMenu, TheModelBecomesActionsSeparatorsAndSubmenus) {
  App();
  const tMenuModel model = FileMenu();
  QMenu menu;
  tMenuActions actions;
  FillMenu(menu, MenuShapes(model), actions);
  ASSERT_EQ(menu.actions().size(), 2);
  QAction* file = menu.actions()[0];
  EXPECT_EQ(file->text(), QString::fromUtf8("Caf\xC3\xA9"));
  ASSERT_NE(file->menu(), nullptr);
  const QList<QAction*> inner = file->menu()->actions();
  ASSERT_EQ(inner.size(), 3);
  EXPECT_EQ(inner[0]->text(), QStringLiteral("Open"));
  EXPECT_TRUE(inner[1]->isSeparator());
  EXPECT_TRUE(inner[2]->isChecked());
  EXPECT_FALSE(menu.actions()[1]->isEnabled());
  // Compares addresses: the number stored for an action must lead back to the very item in the
  // model, not to an equal copy.
  EXPECT_EQ(MenuItemNumbered(model, actions.at(inner[2])), &model.items[0].items[2]);
}

TEST(LMenu, AMenuBarAnswersTheNumberOfTheItemClickedAndKeepsItsChecks) {
  App();
  const tMenuModel model = FileMenu();
  std::vector<int32_t> clicked;
  tmymainmenu bar(MenuShapes(model), nullptr, [&](int32_t n) { clicked.push_back(n); });
  ASSERT_EQ(bar.actions().size(), 2);
  const QList<QAction*> inner = bar.actions()[0]->menu()->actions();
  inner[2]->trigger();
  inner[0]->trigger();
  bar.actions()[0]->trigger();  // a submenu's title runs nothing
  // Items are numbered from 1 in depth-first order, with titles and separators counted: File 1,
  // Open 2, separator 3, Quit 4. The title's trigger adds no entry.
  EXPECT_EQ(clicked, (std::vector<int32_t>{4, 2}));
  // Triggering a checkable action normally toggles it, yet Quit must still show the model's check
  // after its click.
  EXPECT_TRUE(inner[2]->isChecked());
  EXPECT_EQ(MenuItemNumbered(model, clicked[0])->caption, "Quit");
}

TEST(LMenu, APopupAnswersTheItemChosenAndNothingWhenClosed) {
  App();
  tMenuModel model;
  model.items.push_back(Item("a", "1"));
  model.items.push_back(Item("b", "2"));
  // The first Down highlights a, the second b, and Return chooses it.
  PressInPopup({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  const tMenuItem* chosen = QtControls().ShowPopupMenu(model, 10, 10);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->caption, "b");
  PressInPopup({Qt::Key_Escape});
  EXPECT_EQ(QtControls().ShowPopupMenu(model, 10, 10), nullptr);
}

}  // namespace
