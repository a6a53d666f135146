// The drawing order of a page's sprites: reorder, bringing one to the front or the back, the
// floating picture on top, and the names in drawing order the project writer records.
#include <memory>

#include "tests/screens/PagesFixture.h"

namespace {

using pagetest::ScreenOf;

struct tNamedSprite : tScreenSprite {
  explicit tNamedSprite(Kind k) { kind = k; }
};

// Sprites A, B, C, D from bottom to top on page p1, owned by objects of those names.
class SpriteOrderTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    NewPage("p1");
    screen = ScreenOf(Obj("p1"));
    Ok("newclass [] \"thing []");
    for (const char* name : {"A", "B", "C", "D"}) Add(name);
  }
  void TearDown() override {
    {
      tSpriteListLock list(screen->Sprites());
      list.items.clear();
    }
    PagesTest::TearDown();
  }
  tScreenSprite* Add(const std::string& name, tScreenSprite::Kind kind = tScreenSprite::kTurtle) {
    // Owners stand on the page, as turtles do.
    if (!Obj(name)) Ok("new \"thing [name " + name + " myPlace p1]");
    sprites.push_back(std::make_unique<tNamedSprite>(kind));
    tScreenSprite* s = sprites.back().get();
    s->owner = Obj(name);
    s->bounds = QRect(10, 10, 20, 20);
    screen->AddSprite(s);
    return s;
  }
  tScreenSprite* Sprite(const std::string& name) {
    for (auto& s : sprites)
      if (AsMultiObject(s->owner)->name == name) return s.get();
    return nullptr;
  }
  // The owners' names from bottom to top.
  std::string Order() {
    std::string text;
    tSpriteListLock list(screen->Sprites());
    for (tScreenSprite* s : list.items) text += AsMultiObject(s->owner)->name;
    return text;
  }
  // Puts A, B, C, D back into their creation order.
  void Restore() {
    tSpriteListLock list(screen->Sprites());
    for (size_t i = 0; i < 4; ++i) list.items[i] = sprites[i].get();
  }

  tgrScreen* screen = nullptr;
  std::vector<std::unique_ptr<tScreenSprite>> sprites;
};

TEST_F(SpriteOrderTest, ANameOnTopIsLeftThereUnlessASpriteBelowHasItToo) {
  const int64_t before = screen->UpdateRequests();
  ASSERT_EQ(AskRun("p1", "reorder [[] D]"), -1);
  EXPECT_EQ(Order(), "ABCD");
  EXPECT_EQ(screen->UpdateRequests(), before) << "nothing changed";
  // A second sprite of D's object on top: the name is first found on the lower one, which
  // goes to the top.
  tScreenSprite* second = Add("D");
  ASSERT_EQ(AskRun("p1", "reorder [[] D]"), -1);
  tSpriteListLock list(screen->Sprites());
  ASSERT_EQ(list.items.size(), 5u);
  EXPECT_EQ(list.items[3], second);
  EXPECT_EQ(list.items[4], Sprite("D"));
}

TEST_F(SpriteOrderTest, ReorderByWordsAndRuns) {
  struct tCase {
    const char* order;
    const char* result;
  };
  const tCase cases[] = {
      {"\"C", "CABD"},         {"[C A]", "CABD"},       {"[[] A]", "BCDA"},
      {"[D [B C] A]", "DBCA"}, {"[B [D]]", "ACBD"},     {"[D [B]]", "ADBC"},
      {"\"a", "ABCD"},         {"[]", "ABCD"},          {"[A B C D]", "ABCD"},
      {"[d c b a]", "DCBA"},   {"[[B C]]", "ABCD"},     {"[[C B] A]", "BCAD"},
  };
  for (const tCase& c : cases) {
    Restore();
    const int64_t before = screen->UpdateRequests();
    ASSERT_EQ(AskRun("p1", std::string("reorder ") + c.order), -1) << c.order;
    EXPECT_EQ(Order(), c.result) << c.order;
    // Only a changed order repaints.
    EXPECT_EQ(screen->UpdateRequests() > before, std::string(c.result) != "ABCD") << c.order;
  }
}

TEST_F(SpriteOrderTest, AFailedReorderChangesNothing) {
  struct tCase {
    const char* order;
    int error;
  };
  const tCase cases[] = {
      {"[Z]", erTurtleUnknown},        {"\"Z", erTurtleUnknown},
      {"[B [A] [C]]", erBadStructure}, {"[[A] D [C]]", erBadStructure},
      {"[A [B Z]]", erTurtleUnknown},  {"[C A Z]", erTurtleUnknown},
  };
  for (const tCase& c : cases) {
    Restore();
    const int64_t before = screen->UpdateRequests();
    EXPECT_EQ(AskRun("p1", std::string("reorder ") + c.order), c.error) << c.order;
    EXPECT_EQ(Order(), "ABCD") << c.order;
    EXPECT_EQ(screen->UpdateRequests(), before) << c.order;
  }
}

TEST_F(SpriteOrderTest, TheFloatingPictureStaysOnTop) {
  Add("F", tScreenSprite::kFloatingPicture);
  screen->SpriteToFront(Sprite("A"));
  EXPECT_EQ(Order(), "BCDAF");
  screen->SpriteToBack(Sprite("D"));
  EXPECT_EQ(Order(), "DBCAF");
  Ok("ask \"p1 [reorder [A [] ]]");
  EXPECT_EQ(Order(), "ADBCF");
  // It takes no part in reordering: its name is unknown there.
  EXPECT_EQ(AskRun("p1", "reorder \"F"), erTurtleUnknown);
  // Brought forward itself it is the top one.
  {
    tSpriteListLock list(screen->Sprites());
    std::rotate(list.items.begin(), list.items.end() - 1, list.items.end());
  }
  EXPECT_EQ(Order(), "FADBC");
  screen->SpriteToFront(Sprite("F"));
  EXPECT_EQ(Order(), "ADBCF");
}

TEST_F(SpriteOrderTest, ZOrderNamesOnlyOnceTheOrderChanged) {
  std::vector<std::string> names;
  EXPECT_FALSE(screen->ZOrderNames(0, names));
  EXPECT_FALSE(layer_.ZOrderNames(Obj("p1"), 0, names));
  Add("F", tScreenSprite::kFloatingPicture);
  EXPECT_FALSE(screen->ZOrderNames(0, names));
  screen->SpriteToBack(Sprite("D"));
  ASSERT_TRUE(layer_.ZOrderNames(Obj("p1"), 1, names));
  EXPECT_EQ(names, (std::vector<std::string>{"D", "A", "B", "C"}));
  // A numbered object is written by its number at the top level.
  Obj("B")->saveNumber = 7;
  ASSERT_TRUE(screen->ZOrderNames(0, names));
  EXPECT_EQ(names, (std::vector<std::string>{"D", "A", "#7", "C"}));
  ASSERT_TRUE(screen->ZOrderNames(1, names));
  EXPECT_EQ(names, (std::vector<std::string>{"D", "A", "B", "C"}));
}

TEST_F(SpriteOrderTest, AllTurtlesAndOverlappedPosFollowTheDrawingOrder) {
  // Turtles are listed only while their object has a place; text boxes never.
  Ok("newclass [] \"N []");
  Add("N");
  Add("T", tScreenSprite::kTextBox);
  Sprite("D")->bounds = QRect(0, 0, 5, 5);
  Ok("ask \"p1 [reorder [C B A]]");
  EXPECT_EQ(Ask("p1", "allturtles"), "C B A D");
  // Pixel (20, 20) is Logo (-378, 229) on the default page: under all but D (moved) and the
  // text box.
  EXPECT_EQ(Ask("p1", "overlappedpos [-378 229]"), "C B A N");
  EXPECT_EQ(Ask("p1", "overlappedpos [0 0]"), "");
}

}  // namespace
