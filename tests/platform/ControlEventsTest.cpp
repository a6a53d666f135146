// Control objects on real widgets: the properties and commands of the control prototypes, and
// the events bridge driven by mouse events (replay while busy, tool actions, double clicks,
// move, resize, autoDrag, erasing while a handler runs).
#include <gtest/gtest.h>

#include "tests/platform/ControlTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// --- properties and commands ---

TEST_F(ControlsTest, PositionsSizesAndTheirErrors) {
  QWidget* k1 = MakeKnob("k1");
  ASSERT_NE(k1, nullptr);
  // Without aPos or pos a control stands at its place's Logo origin.
  EXPECT_EQ(k1->pos(), QPoint(controltest::kOriginX, controltest::kOriginY));
  EXPECT_EQ(Print("ask \"k1 [pos]"), "0 0");
  Ok("ask \"k1 [.setapos [10 20]]");
  EXPECT_EQ(k1->pos(), QPoint(10, 20));
  EXPECT_EQ(Print("ask \"k1 [aPos]"), "10 20");
  Ok("ask \"k1 [setsize [100 50]]");
  EXPECT_EQ(k1->geometry(), QRect(10, 20, 100, 50));
  EXPECT_EQ(Print("ask \"k1 [size]"), "100 50");
  // pos is in the place's Logo coordinates: [0 0] is the place's centre.
  Ok("ask \"k1 [setpos [0 0]]");
  EXPECT_EQ(k1->pos(), QPoint(controltest::kOriginX, controltest::kOriginY));
  EXPECT_EQ(Print("ask \"k1 [pos]"), "0 0");
  // Logo points round to whole pixels half away from zero.
  Ok("ask \"k1 [.setpos [-19.5 10]]");
  EXPECT_EQ(k1->pos(), QPoint(controltest::kOriginX - 19, controltest::kOriginY - 10));
  EXPECT_EQ(Print("ask \"k1 [pos]"), "-19 10");
  // Created with aPos it stands at those pixels, with pos at that Logo point.
  EXPECT_EQ(MakeKnob("k2", "aPos [5 6]")->pos(), QPoint(5, 6));
  EXPECT_EQ(MakeKnob("k3", "pos [10 -10]")->pos(),
            QPoint(controltest::kOriginX + 10, controltest::kOriginY + 10));

  const QRect before = k1->geometry();
  const std::vector<std::pair<std::string, int>> errors = {
      {"ask \"k1 [setpos [1 2 3]]", erExpectList2},
      {"ask \"k1 [setpos \"a]", erExpectList2},
      {"ask \"k1 [.setapos [1]]", erExpectList2},
      {"ask \"k1 [setsize []]", erExpectList2},
      {"ask \"k1 [setpos [x 2]]", erExpectNumber},
      // A typo never asks for a giant window: the control stays as it is.
      {"ask \"k1 [setsize [40000 10]]", erMinMax},
      {"ask \"k1 [setsize [10 -1]]", erMinMax},
      {"ask \"k1 [.setapos [0 32768]]", erMinMax},
      {"ask \"k1 [setpos [1e9 0]]", erMinMax},
      {"new \"Knob [name k4 myPlace p1 aPos [1 2 3]]", erExpectList2},
      {"new \"Knob [name k5 myPlace p1 pos [99999 0]]", erMinMax},
      // The class object has no parameter object.
      {"ask \"Knob [ignore size]", erInitGraphic},
      {"ask \"Knob [showme]", erInitGraphic},
      // A name another object of the container has.
      {"ask \"k1 [setstate [name k2]]", erObjNameDuplicate},
  };
  for (const auto& [text, code] : errors) EXPECT_EQ(Run(text), code) << text;
  EXPECT_EQ(k1->geometry(), before);
  EXPECT_EQ(Obj("k4"), nullptr);
  EXPECT_EQ(Print("ask \"k1 [myname]"), "k1");
}

TEST_F(ControlsTest, HintsEnabledShownAndFrozen) {
  QWidget* k1 = MakeKnob("k1");
  ASSERT_NE(k1, nullptr);
  Ok("ask \"k1 [sethint word \"tip char 0]");
  EXPECT_EQ(Print("ask \"k1 [hint]"), "tip");
  EXPECT_EQ(k1->toolTip(), "tip");
  // An empty hint has no hint window, unless the kind always shows one.
  Ok("ask \"k1 [sethint \"]");
  EXPECT_EQ(Print("ask \"k1 [empty? hint]"), "true");
  EXPECT_FALSE(KnobParams("k1")->Control()->HintEnabled());
  knob_->hintAlwaysShown = true;
  Ok("ask \"k1 [sethint \"]");
  EXPECT_TRUE(KnobParams("k1")->Control()->HintEnabled());

  Ok("ask \"k1 [disable]");
  EXPECT_FALSE(k1->isEnabled());
  EXPECT_EQ(Print("ask \"k1 [enabled]"), "false");
  Ok("ask \"k1 [setenabled \"true]");
  EXPECT_TRUE(k1->isEnabled());

  Ok("ask \"k1 [hideme]");
  EXPECT_TRUE(k1->isHidden());
  EXPECT_EQ(Print("ask \"k1 [shown]"), "false");
  // shown is the control's own flag: true while its place is hidden.
  Ok("ask \"k1 [showme] ask \"p1 [hideme]");
  EXPECT_EQ(Print("ask \"k1 [shown]"), "true");
  Ok("ask \"p1 [showme]");
  EXPECT_FALSE(MakeKnob("k2", "shown false")->isVisible());

  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "false");
  Ok("ask \"p1 [freezeme]");
  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "true");
  EXPECT_EQ(Print("ask \"k1 [frozen]"), "false");
  Ok("ask \"p1 [unfreezeme] ask \"k1 [freezeme]");
  EXPECT_EQ(Print("ask \"k1 [list frozen isfrozen?]"), "true true");
}

TEST_F(ControlsTest, TheFrozenWalkReadsThePropertyUpThePlaces) {
  MakeKnob("k1");
  Ok("new \"main [name plain]");
  Ok("ask \"p1 [freezeme]");
  {
    tInterpreterLockGuard lock;
    // k1 stands in a plain object, which lends its place's variables.
    Obj("plain")->SetPlace(Obj("p1"));
    Obj("k1")->SetPlace(Obj("plain"));
  }
  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "true");
  EXPECT_TRUE(KnobParams("k1")->IsFrozen());
  // Where the chain meets an object without the property the walk ends.
  {
    tInterpreterLockGuard lock;
    Obj("plain")->SetPlace(world_);
  }
  EXPECT_EQ(Print("ask \"k1 [isfrozen?]"), "false");
}

TEST_F(ControlsTest, ToAbsoluteAndToCartesianUseTheObjectsOwnCoordinates) {
  EXPECT_EQ(Print("ask \"p1 [toabsolute [10 20]]"), "210 130");
  EXPECT_EQ(Print("ask \"p1 [tocartesian [210 130]]"), "10 20");
  EXPECT_EQ(Run("ask \"p1 [ignore toabsolute [1 2 3]]"), erExpectList2);
  // A knob lends its place's conversion; one in the world has none.
  MakeKnob("k1");
  EXPECT_EQ(Print("ask \"k1 [toabsolute [1 2]]"), "201 148");
  Ok("new \"Knob [name k2]");
  EXPECT_EQ(Run("ask \"k2 [ignore toabsolute [1 2]]"), erInitGraphic);
}

}  // namespace
