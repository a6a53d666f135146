#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/values/LogoList.h"
#include "core/values/LogoWord.h"
#include "screens/ScreenPictureReaders.h"
#include "tests/core/CoreTestSupport.h"

namespace {

class ScreenPictureReaders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
  }
  // A 796 x 499 page with its origin in the middle.
  static constexpr tRectFrame kPage{398, 249, 796, 499};

  static tPutPictureOptions Options(const std::string& text) {
    tLogoList* list = tLogoList::CreateFromText(text, false);
    tRefHolder hold(list);
    return ReadPutPictureOptions(list, kPage);
  }
  static tRect64 Placed(const std::string& text, int32_t pw, int32_t ph) {
    const tPutPictureOptions o = Options(text);
    return PlacedPicture(o.style, PutPictureRect(o, kPage.width, kPage.height), pw, ph);
  }
  static errorConst OptionsError(const std::string& text) {
    return ErrorOf([&] { Options(text); });
  }
};

TEST_F(ScreenPictureReaders, WhereAPictureGoes) {
  struct Case {
    const char* options;
    tPutStyle style;
    tRect64 placed;  // of a 20 x 10 picture
  };
  const std::vector<Case> cases = {
      // No options: centred on the whole bitmap.
      {"", psCentre, {388, 244, 408, 254}},
      // Only a position: the corner on the Logo point, unstretched.
      {"pos [0 0]", psUpperLeft, {398, 249, 418, 259}},
      {"apos [5 6]", psUpperLeft, {5, 6, 25, 16}},
      {"apos [5 6] style center", psCentre, {390, 247, 410, 257}},
      {"style centre apos [5 6]", psCentre, {390, 247, 410, 257}},
      {"style tile", psTile, {0, 0, 796, 499}},
      {"style stretch arect [10 10 100 50]", psStretch, {10, 10, 110, 60}},
      // A Logo rectangle; its height reaches downwards.
      {"style stretch rect [[-10 10] [10 -10]]", psStretch, {388, 239, 408, 259}},
      {"style stretch apos [10 20] size [-5 -5]", psStretch, {5, 15, 10, 20}},
      // An empty size reaches to the bitmap's edges.
      {"style stretch apos [700 400]", psStretch, {700, 400, 796, 499}},
      {"scale 2 apos [1 1]", psUpperLeft, {1, 1, 21, 11}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Options(c.options).style, c.style) << c.options;
    const tRect64 p = Placed(c.options, 20, 10);
    EXPECT_EQ(p, c.placed) << c.options << ": " << p.left << " " << p.top << " " << p.right << " "
                           << p.bottom;
  }
  const tPutPictureOptions scaled = Options("scale [-2 3]");
  EXPECT_EQ(scaled.scaleX, 2);
  EXPECT_EQ(scaled.scaleY, 3);
  tRefHolder word(NewLogoInt(1));
  EXPECT_EQ(ErrorOf([&] { ReadPutPictureOptions(word.get(), kPage); }), erExpectList);
  EXPECT_EQ(ReadPutPictureOptions(nullptr, kPage).style, psCentre);
}

TEST_F(ScreenPictureReaders, OptionErrors) {
  const std::vector<std::pair<const char*, errorConst>> cases = {
      {"style", erExpectWord},          {"pos [1 2] size", erExpectWord},
      {"colour red", erExpectWord},     {"style wobbly", erExpectWord},
      {"[pos] [1 2]", erExpectWord},    {"pos 5", erExpectList2},
      {"pos [1 2 3]", erExpectList2},   {"size [1]", erExpectList2},
      {"scale [1 2 3]", erExpectList2}, {"rect [1 2 3 4 5]", erBadStructure},
      {"arect 7", erExpectList},        {"pos [a 1]", erExpectNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(OptionsError(c.first), c.second) << c.first;
}

TEST_F(ScreenPictureReaders, FarRectanglesNeitherWrapNorReachTheBitmap) {
  // Corners far outside the 32-bit range stay ordered.
  tPutPictureOptions o;
  o.x = -1000000000;
  o.y = -1000000000;
  o.width = 2000000000;
  o.height = 2000000000;
  const tRect64 r = PutPictureRect(o, 796, 499);
  EXPECT_EQ(r, (tRect64{-1000000000, -1000000000, 1000000000, 1000000000}));
  EXPECT_EQ(PutPictureClip(r, 796, 499), (tRect64{0, 0, 796, 499}));
  const tRect64 centred = PlacedPicture(psCentre, tRect64{INT32_MAX - 1, 0, 2LL * INT32_MAX, 10},
                                        3, 3);
  EXPECT_GT(centred.left, int64_t(INT32_MAX));
  // A rectangle wholly outside has an empty clip.
  EXPECT_TRUE(PutPictureClip(tRect64{800, 0, 900, 10}, 796, 499).Empty());
  EXPECT_TRUE(PutPictureClip(tRect64{-50, -50, 0, 0}, 796, 499).Empty());
  // The clip takes one pixel more to the right and bottom, within the bitmap.
  EXPECT_EQ(PutPictureClip(tRect64{10, 20, 30, 40}, 796, 499), (tRect64{10, 20, 31, 41}));
  EXPECT_EQ(PutPictureClip(tRect64{10, 20, 900, 900}, 796, 499), (tRect64{10, 20, 796, 499}));
}

TEST_F(ScreenPictureReaders, OnlyTilesMeetingTheClipAreVisited) {
  std::vector<std::pair<int64_t, int64_t>> tiles;
  auto collect = [&](int64_t x, int64_t y) { tiles.emplace_back(x, y); };
  // A 1 x 1 tile over a huge rectangle: exactly the visible pixels.
  const tRect64 huge{-1000000000, -1000000000, 1000000000, 1000000000};
  ForEachTile(huge, tRect64{0, 0, 796, 499}, 1, 1, collect);
  EXPECT_EQ(tiles.size(), 796u * 499u);
  EXPECT_EQ(tiles.front(), (std::pair<int64_t, int64_t>{0, 0}));
  EXPECT_EQ(tiles.back(), (std::pair<int64_t, int64_t>{795, 498}));
  // Tiles keep their grid from the rectangle's corner.
  tiles.clear();
  ForEachTile(tRect64{-15, 3, 40, 30}, tRect64{0, 0, 20, 499}, 8, 16, collect);
  const std::vector<std::pair<int64_t, int64_t>> want = {{-7, 3}, {1, 3}, {9, 3}, {17, 3},
                                                         {-7, 19}, {1, 19}, {9, 19}, {17, 19}};
  EXPECT_EQ(tiles, want);
  // The last tiles start inside the rectangle, even when they overhang it.
  tiles.clear();
  ForEachTile(tRect64{0, 0, 9, 5}, tRect64{0, 0, 796, 499}, 8, 8, collect);
  EXPECT_EQ(tiles, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {8, 0}}));
  tiles.clear();
  ForEachTile(tRect64{0, 0, 9, 5}, tRect64{}, 8, 8, collect);
  EXPECT_TRUE(tiles.empty());
}

TEST_F(ScreenPictureReaders, TakenRectangles) {
  tRect64 r;
  // Clamped and sorted; an empty result is the whole bitmap.
  ASSERT_TRUE(TakePictureRect(tRect64{-5, 600, 10, 20}, 0, 796, 499, r));
  EXPECT_EQ(r, (tRect64{0, 20, 10, 499}));
  ASSERT_TRUE(TakePictureRect(tRect64{}, 1, 796, 499, r));
  EXPECT_EQ(r, (tRect64{0, 0, 796, 499}));
  ASSERT_TRUE(TakePictureRect(tRect64{900, 0, 1000, 10}, 3, 796, 499, r));
  EXPECT_EQ(r, (tRect64{0, 0, 796, 499}));
  // Exact: as given, and empty means the empty image.
  ASSERT_TRUE(TakePictureRect(tRect64{-5, -5, 5, 5}, 4, 796, 499, r));
  EXPECT_EQ(r, (tRect64{-5, -5, 5, 5}));
  EXPECT_FALSE(TakePictureRect(tRect64{5, 5, 5, 9}, 4, 796, 499, r));
}

TEST_F(ScreenPictureReaders, RectanglesAroundAPoint) {
  auto around = [](const std::string& text, int32_t& l, int32_t& u) {
    tLogoList* list = tLogoList::CreateFromText(text, false);
    tRefHolder hold(list);
    return RectAroundPoint(tIntPoint{100, 50}, list->first, 796, 499, l, u);
  };
  int32_t l = 0, u = 0;
  EXPECT_EQ(around("[10 5 3 2]", l, u), (tRect64{90, 45, 104, 53}));
  EXPECT_EQ(l, 10);
  EXPECT_EQ(u, 5);
  // Extents that make a side empty reach to the edge, sorted.
  EXPECT_EQ(around("[0 0 -1 4]", l, u), (tRect64{100, 50, 796, 55}));
  EXPECT_EQ(around("[-1 0 -3 4]", l, u), (tRect64{98, 50, 101, 55}));
  EXPECT_EQ(ErrorOf([&] { around("[1 2 3]", l, u); }), erBadStructure);
  EXPECT_EQ(ErrorOf([&] { around("[1 2 3 4 5]", l, u); }), erBadStructure);
  EXPECT_EQ(ErrorOf([&] { around("7", l, u); }), erExpectList);
}

}  // namespace
