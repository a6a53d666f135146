// What the GUI thread reads of an object without the lock: the mask of the events that have a
// handler and whether the object accepts tools, kept by the lock holder through every change
// of handlers, links and the variable acceptsTools.
#include <gtest/gtest.h>

#include "tests/world/MainWorldTestSupport.h"
#include "world/objects/Container.h"

namespace {

class GuiMaskTest : public MainWorldTest {
 protected:
  bool Handles(const std::string& object, tNameCode event) { return Obj(object)->MayHandle(event); }
  bool Accepts(const std::string& object) { return Obj(object)->AcceptsToolsMark(); }
};

TEST_F(GuiMaskTest, TheMaskFollowsTheHandlersOfTheObjectItsClassesAndBehaviours) {
  const tNameCode click = BuiltinCodes().onClick, drag = BuiltinCodes().onDrag;
  Ok("newclass \"main \"dog []");
  Ok("new \"dog [name rex]");
  Ok("new \"main [name helper]");
  EXPECT_FALSE(Handles("rex", click));
  // A class's handler reaches its instances; an empty one is no handler.
  Ok("ask \"dog [setevent \"onClick [print 1]]");
  EXPECT_TRUE(Handles("rex", click));
  Ok("ask \"rex [setevent \"onDrag []]");
  EXPECT_FALSE(Handles("rex", drag));
  // A behaviour's handler, while the object's own empty one does not shadow it.
  Ok("ask \"helper [setevent \"onDrag [print 2]]");
  Ok("ask \"rex [addBehaviour \"helper]");
  EXPECT_FALSE(Handles("rex", drag));
  Ok("ask \"rex [eraseevent \"onDrag]");
  EXPECT_TRUE(Handles("rex", drag));
  Ok("ask \"rex [removeBehaviour \"helper]");
  EXPECT_FALSE(Handles("rex", drag));
  Ok("ask \"dog [eraseevent \"onClick]");
  EXPECT_FALSE(Handles("rex", click));
  // A handler given at creation, and one given by setstate.
  Ok("new \"dog [name fido onDrag [print 3]]");
  EXPECT_TRUE(Handles("fido", drag));
  Ok("ask \"fido [setstate [onClick [print 4]]]");
  EXPECT_TRUE(Handles("fido", click));
  // A word that is no event has no bit.
  EXPECT_FALSE(Obj("fido")->MayHandle(InternName("print")));
}

TEST_F(GuiMaskTest, AcceptingToolsFollowsTheVariableAlsoThroughThePlace) {
  Ok("new \"main [name page1]");
  Ok("new \"main [name b1]");
  EXPECT_FALSE(Accepts("page1"));
  Ok("ask \"page1 [haveown \"acceptsTools \"true]");
  EXPECT_TRUE(Accepts("page1"));
  // Only a true boolean accepts.
  Ok("ask \"page1 [setacceptsTools 1]");
  EXPECT_FALSE(Accepts("page1"));
  Ok("ask \"page1 [setacceptsTools \"true]");
  EXPECT_TRUE(Accepts("page1"));
  // An object placed there reads the place's variable.
  Obj("b1")->SetPlace(Obj("page1"));
  EXPECT_TRUE(Accepts("b1"));
  Ok("ask \"page1 [setacceptsTools \"false]");
  EXPECT_FALSE(Accepts("b1"));
  Ok("ask \"page1 [setacceptsTools \"true]");
  EXPECT_TRUE(Accepts("b1"));
  Obj("b1")->SetPlace(nullptr);
  EXPECT_FALSE(Accepts("b1"));
}

TEST_F(GuiMaskTest, AnEndedObjectHasNoHandlerForTheProcessesStartedForIt) {
  Ok("new \"main [name rex onClick [print 1]]");
  tmultiobject* rex = Obj("rex");
  tRefHolder keep(rex);
  EXPECT_NE(WorldServices().EventHandler(rex, BuiltinCodes().onClick), nullptr);
  Ok("eraseobject \"rex");
  EXPECT_EQ(WorldServices().EventHandler(rex, BuiltinCodes().onClick), nullptr);
}

}  // namespace
