// Menus read from Logo item lists into the plain model the GUI thread builds menus from.
#include <gtest/gtest.h>

#include <string>

#include "core/values/LogoList.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/LMenuItems.h"

namespace {

class LMenuItemsTest : public MainWorldTest {
 protected:
  // The text needs its own outer brackets, because the reader is handed the first value of the
  // list made from it. The holder lets that list go on return, so the model has to keep for itself
  // whatever the tests look at later.
  static tMenuModel Read(const std::string& text) {
    tRefHolder list(tLogoList::CreateFromText(text, false));
    return ReadMenuItems(tLogoList::Cast(list.get())->first);
  }
  // Answers the code of the error raised, or -1 when the text reads without one.
  static int ReadError(const std::string& text) {
    try {
      Read(text);
    } catch (const eLogoException& e) {
      return e.code;
    }
    return -1;
  }
};

TEST_F(LMenuItemsTest, AMenuWithASubmenuASeparatorAndACheckedItem) {
  // An item is caption, instructions, submenu, then pairs of property and value. Quit therefore
  // carries an empty submenu to reach its fourth place, and an empty item stands for a separator.
  const tMenuModel menu =
      Read("[[File [] [[Open [openfile]] [] [Quit [bye] [] checked true]]]]");
  ASSERT_EQ(menu.items.size(), 1u);
  const tMenuItem& file = menu.items[0];
  EXPECT_EQ(file.caption, "File");
  ASSERT_EQ(file.items.size(), 3u);
  EXPECT_EQ(file.items[0].caption, "Open");
  EXPECT_EQ(file.items[0].Instructions()->DisplayText(true), "[openfile]");
  EXPECT_TRUE(file.items[1].separator);
  EXPECT_EQ(file.items[1].caption, "-");
  EXPECT_EQ(file.items[1].Instructions(), nullptr);
  EXPECT_EQ(file.items[2].caption, "Quit");
  EXPECT_TRUE(file.items[2].checked);
  EXPECT_TRUE(file.items[2].enabled);
}

TEST_F(LMenuItemsTest, AnItemOfACaptionAloneRunsItsCaption) {
  const tMenuModel menu = Read("[[hello] [[two words]]]");
  EXPECT_EQ(menu.items[0].Instructions()->DisplayText(true), "hello");
  EXPECT_EQ(menu.items[1].caption, "two words");
  EXPECT_EQ(menu.items[1].Instructions()->DisplayText(true), "[two words]");
}

// The value of a property is evaluated as Logo, so the variable has to exist before the menu is
// read.
TEST_F(LMenuItemsTest, PropertiesAreEvaluatedAndMayDisable) {
  Ok("make \"allowed \"false");
  const tMenuModel menu = Read("[[Save [save] [] enabled :allowed checked true]]");
  EXPECT_FALSE(menu.items[0].enabled);
  EXPECT_TRUE(menu.items[0].checked);
}

TEST_F(LMenuItemsTest, MalformedListsAreRefused) {
  // The pairs run from a wrong shape (a word where a list belongs) through a property without its
  // value to a name that is unknown or no word.
  const std::pair<const char*, int> cases[] = {
      {"[\"File]", erExpectList},
      {"[[File [] open]]", erExpectList},
      {"[[File [] [a]]]", erExpectList},
      {"[[Save [save] [] enabled]]", erBadStructure},
      {"[[Save [save] [] enabled_menu true]]", erBadValue},
      {"[[Save [save] [] [enabled] true]]", erBadValue},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(ReadError(text), code) << text;
  EXPECT_EQ(ReadError("\"File"), erExpectList);
}

TEST_F(LMenuItemsTest, SubmenusNestedDeeperThanThirtyTwoLevelsAreRefused) {
  // Each round wraps the list as the submenu of a new item, so nested(32) puts x below 32
  // submenus, the deepest that is taken.
  auto nested = [](int levels) {
    std::string list = "[[x]]";
    for (int i = 0; i < levels; ++i) list = "[[m [] " + list + "]]";
    return list;
  };
  EXPECT_EQ(ReadError(nested(100)), erBadStructure);
  EXPECT_EQ(ReadError(nested(33)), erBadStructure);
  EXPECT_EQ(ReadError(nested(32)), -1);
}

// Separators and items with submenus use up numbers too: File 1, Open 2, the separator 3, Quit 4,
// Help 5. Zero and 6 lie outside and find nothing.
TEST_F(LMenuItemsTest, ShapesNumberTheItemsInReadingOrderAndFindThemBack) {
  const tMenuModel menu = Read("[[File [] [[Open [openfile]] [] [Quit [bye]]]] [Help [help]]]");
  const std::vector<tMenuShape> shapes = MenuShapes(menu);
  ASSERT_EQ(shapes.size(), 2u);
  ASSERT_EQ(shapes[0].items.size(), 3u);
  EXPECT_EQ(shapes[0].number, 1);
  EXPECT_EQ(shapes[0].items[2].caption, "Quit");
  EXPECT_EQ(shapes[0].items[2].number, 4);
  EXPECT_EQ(shapes[1].number, 5);
  EXPECT_EQ(MenuItemNumbered(menu, 4), &menu.items[0].items[2]);
  EXPECT_EQ(MenuItemNumbered(menu, 5), &menu.items[1]);
  EXPECT_EQ(MenuItemNumbered(menu, 0), nullptr);
  EXPECT_EQ(MenuItemNumbered(menu, 6), nullptr);
}

}  // namespace
