/*
 * Turns short Logo texts into lists and checks the points, rectangles or error codes that the
 * readers make of them. Four numbers mean a corner and a size, while two sublists mean two
 * corners. ListToRect keeps corners in the order given, ListToNormalRect sorts them, and
 * RectFromList can also convert Logo coordinates to bitmap ones, depending on its mode.
 */
#include <gtest/gtest.h>

#include "core/values/LogoList.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoWord.h"
#include "screens/ScreenReaders.h"
#include "tests/core/CoreTestSupport.h"

namespace {

// The list read from Logo text, held for the test.
struct tListValue {
  // Takes one reference, which the destructor gives back, so the list lives exactly as long as
  // this holder.
  explicit tListValue(const std::string& text)
      : list(tlogoobject::AddRef(tLogoList::CreateFromText(text, false))) {}
  ~tListValue() { tlogoobject::Release(list); }
  tLogoList* list;
};

// The result is returned by value, so it stays valid after the list is released.
tIntRect Rect(const std::string& text) {
  tListValue v(text);
  return ListToRect(v.list);
}

errorConst RectError(const std::string& text) {
  tListValue v(text);
  return ErrorOf([&] { ListToRect(v.list); });
}

TEST(ScreenReaders, ListToRectFourNumbersAreXYWidthHeight) {
  EXPECT_EQ(Rect("10 20 30 40"), (tIntRect{10, 20, 40, 60}));
  EXPECT_EQ(Rect("10 10 0 5"), (tIntRect{10, 10, 10, 15}));
  // A negative size is not sorted: 5 - 10 = -5 and 5 - 2 = 3 put the second corner left of and
  // above the first.
  EXPECT_EQ(Rect("5 5 -10 -2"), (tIntRect{5, 5, -5, 3}));
}

TEST(ScreenReaders, ListToRectTwoPointsKeepTheirCorners) {
  EXPECT_EQ(Rect("[10 10] [0 0]"), (tIntRect{10, 10, 0, 0}));
  tListValue v("[10 10] [0 0]");
  EXPECT_EQ(ListToNormalRect(v.list), (tIntRect{0, 0, 10, 10}));
}

TEST(ScreenReaders, ListToRectErrors) {
  struct Case {
    const char* text;
    errorConst code;
  } cases[] = {
      {"1 2 3", erExpectRect},          {"1 2 3 4 5", erExpectRect},  {"", erExpectRect},
      {"[1 2] [3 4 5]", erExpectPoint}, {"[1] [3 4]", erExpectPoint}, {"5 [3 4]", erExpectList},
  };
  // The item count decides first: neither two nor four items is no rectangle. With two items each
  // must be a list, and then a list of exactly two numbers.
  for (const Case& c : cases) EXPECT_EQ(RectError(c.text), c.code) << c.text;
  tRefHolder word(NewLogoInt(5));
  EXPECT_EQ(ErrorOf([&] { ListToRect(word.get()); }), erExpectList);
}

TEST(ScreenReaders, ListToPoint) {
  tListValue v("3 -4");
  EXPECT_EQ(ListToPoint(v.list), (tIntPoint{3, -4}));
  tListValue three("1 2 3");
  EXPECT_EQ(ErrorOf([&] { ListToPoint(three.list); }), erExpectPoint);
  tRefHolder word(NewLogoInt(5));
  EXPECT_EQ(ErrorOf([&] { ListToPoint(word.get()); }), erExpectList);
}

TEST(ScreenReaders, RectFromListModes) {
  // The Logo origin is at (398, 249) of a 796 x 499 bitmap, and Logo's y grows upwards. In modes 1
  // and 2 the point 5 5 becomes 398 + 5 = 403 and 249 - 5 = 244. Mode 0 leaves numbers as they
  // are. Mode 2 also sorts the corners and lets a missing size reach the bitmap's far edges. In
  // mode 0 one zero side collapses the other as well.
  const tRectFrame frame{398, 249, 796, 499};
  struct Case {
    const char* text;
    int mode;
    tIntRect want;
  } cases[] = {
      {"", 0, {0, 0, 0, 0}},
      {"", 2, {0, 0, 796, 499}},
      {"5 5", 2, {403, 244, 796, 499}},
      {"5 5", 0, {5, 5, 5, 5}},
      {"1 2 3 4", 0, {1, 2, 4, 6}},
      {"1 2 3 4", 1, {399, 247, 402, 251}},
      {"[1 2] [3 4]", 1, {399, 247, 401, 245}},
      {"[1 2] [3 4]", 2, {399, 245, 401, 247}},
      {"1 2 [3 4]", 0, {1, 2, 3, 4}},
      {"10 10 0 5", 0, {10, 10, 10, 10}},
      {"10 10 5 0", 0, {10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    tListValue v(c.text);
    EXPECT_EQ(RectFromList(v.list, c.mode, frame), c.want) << c.text << " mode " << c.mode;
  }
}

TEST(ScreenReaders, RectFromListErrors) {
  const tRectFrame frame{0, 0, 10, 10};
  struct Case {
    const char* text;
    errorConst code;
  } cases[] = {
      {"1 2 3 4 5", erBadStructure}, {"1 2 3", erBadStructure},  {"[1 2] [3 4] 5", erBadStructure},
      {"1", erExpectPoint},          {"[1] 2 3", erExpectPoint},
  };
  // After a leading point, one lone number or anything beyond the second part is a structure
  // error, while an incomplete first point is reported as a point error.
  for (const Case& c : cases) {
    tListValue v(c.text);
    EXPECT_EQ(ErrorOf([&] { RectFromList(v.list, 0, frame); }), c.code) << c.text;
  }
  tRefHolder word(NewLogoInt(5));
  EXPECT_EQ(ErrorOf([&] { RectFromList(word.get(), 2, frame); }), erExpectList);
}

TEST(ScreenReaders, ExtremeCornersClampInsteadOfWrapping) {
  // 2147483647 + 10 would overflow and stays at the maximum, while 0 - 2147483648 just fits. The
  // minimum is written as a subtraction because 2147483648 itself is too large for an int.
  EXPECT_EQ(Rect("2147483647 0 10 -2147483648"),
            (tIntRect{2147483647, 0, 2147483647, -2147483647 - 1}));
  // Halves move away from zero in both directions, and values beyond the int range stop at its
  // limit.
  EXPECT_EQ(RoundHalfAwayInt(1.5L), 2);
  EXPECT_EQ(RoundHalfAwayInt(-2.5L), -3);
  EXPECT_EQ(RoundHalfAwayInt(1e30L), 2147483647);
}

}  // namespace
