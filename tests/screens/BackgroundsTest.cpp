// Background pictures of pages and panes from Logo text on the image layer: putpicture's
// styles and options, takepicture's modes, loadbgpicture and the background picture property,
// savebgpicture, their errors, and far rectangles. Pixels are read back with dotcolourat.
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/services/ImageServices.h"
#include "screens/ScreenPictureServices.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/screens/PagesFixture.h"
#include "turtles/LogoImage.h"
#include "turtles/LogoImageServices.h"
#include "turtles/ScreenPictures.h"
#include "world/prims/MainObj.h"

namespace {

using pagetest::ScreenOf;

class BackgroundsTest : public PagesTest {
 protected:
  void BeforeWorld() override {
    PagesTest::BeforeWorld();
    images_.emplace(gImageServices, LogoImageServices());
    pictures_.emplace(ScreenPictureServicesSlot(), LogoScreenPictureServices());
    LogoImageServices().RegisterPrimitives();
  }
  void TearDown() override {
    PagesTest::TearDown();
    pictures_.reset();
    images_.reset();
  }
  // Page p1 (796 x 499, white) with :pic, a 4 x 2 red picture whose last pixel is blue, taken
  // opaque from its top-left corner.
  void MakePicture() {
    NewPage("p1");
    Ok("make \"imode 1");
    Ok("ask \"p1 [setbgLineColour [255 0 0] bgfilledrectangle [0 0 4 2]]");
    Ok("ask \"p1 [setbgLineColour [0 0 255] bgline [3 1 3 1]]");
    Ok("make \"pic ask \"p1 [takepicture [[-398 249] [-394 247]]]");
    Ok("ask \"p1 [cleanbgpicture]");
  }
  // The colour of a bitmap pixel of p1, as dotcolourat answers it.
  static std::string Pixel(int x, int y) {
    return Ask("p1", "dotcolourat [" + std::to_string(x - 398) + " " + std::to_string(249 - y) +
                         "]");
  }

  std::optional<tScopedService<tImageServices>> images_;
  std::optional<tScopedService<tScreenPictureServices>> pictures_;
};

// Palette numbers, as dotcolourat answers the palette's colours.
const std::string kRed = "12", kBlue = "9", kWhite = "15", kGreen = "10";

TEST_F(BackgroundsTest, TheTakenPictureHasTheRectanglesSizeAndPixels) {
  MakePicture();
  EXPECT_EQ(Eval("imagesize :pic"), "4 2");
  EXPECT_EQ(Eval("hotspot :pic"), "2 1");
  Ok("ask \"p1 [putpicture :pic [apos [10 20]]]");
  EXPECT_EQ(Pixel(10, 20), kRed);
  EXPECT_EQ(Pixel(13, 21), kBlue);
  EXPECT_EQ(Pixel(14, 21), kWhite);
  EXPECT_EQ(Pixel(10, 22), kWhite);
}

TEST_F(BackgroundsTest, WherePutpictureDraws) {
  MakePicture();
  struct tCase {
    const char* options;
    std::vector<std::pair<int, int>> red, white;
  };
  const std::vector<tCase> cases = {
      // No options: centred on the whole bitmap, (796 - 4) / 2, (499 - 2) / 2.
      {"[]", {{396, 248}, {398, 249}}, {{395, 248}, {400, 248}, {396, 250}}},
      // Only a position: the corner on the Logo origin, unstretched.
      {"[pos [0 0]]", {{398, 249}, {400, 250}}, {{397, 249}, {402, 249}, {398, 251}}},
      // Tiled over the whole bitmap from its top-left corner.
      {"[style tile]", {{0, 0}, {4, 2}, {794, 498}}, {}},
      // Stretched into a rectangle of pixels.
      {"[style stretch arect [100 100 40 20]]", {{100, 100}, {129, 119}}, {{99, 100}, {100, 120}}},
      // A rectangle wholly outside draws nothing.
      {"[style stretch arect [900 10 50 50]]", {}, {{795, 10}, {0, 10}}},
      {"[arect [-50 -50 10 10]]", {}, {{0, 0}}},
  };
  for (const tCase& c : cases) {
    Ok("ask \"p1 [cleanbgpicture]");
    Ok(std::string("ask \"p1 [putpicture :pic ") + c.options + "]");
    for (auto [x, y] : c.red) EXPECT_EQ(Pixel(x, y), kRed) << c.options << " " << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_EQ(Pixel(x, y), kWhite) << c.options << " " << x << "," << y;
  }
  // The tiles' blue pixels repeat every 4 and 2 pixels.
  Ok("ask \"p1 [cleanbgpicture putpicture :pic [style tile]]");
  EXPECT_EQ(Pixel(3, 1), kBlue);
  EXPECT_EQ(Pixel(7, 3), kBlue);
  EXPECT_EQ(Pixel(6, 3), kRed);
  // Options may be templates.
  Ok("make \"where [5 6]");
  Ok("ask \"p1 [cleanbgpicture putpicture :pic [apos :where]]");
  EXPECT_EQ(Pixel(5, 6), kRed);
}

TEST_F(BackgroundsTest, TakenModes) {
  MakePicture();
  Ok("ask \"p1 [bgfilledrectangle [0 0 10 10]]");
  struct tCase {
    const char* imode;
    const char* size;
    const char* hotspot;
  };
  for (const tCase& c : std::vector<tCase>{{"1", "796 499", "398 249"},
                                          {"3", "796 499", "0 0"},
                                          {"0", "796 499", "398 249"},
                                          {"2", "796 499", "0 0"},
                                          {"7", "796 499", "398 249"},
                                          {"x", "796 499", "398 249"}}) {
    Ok(std::string("make \"imode ") + (c.imode[0] == 'x' ? "\"x" : c.imode));
    Ok("make \"all ask \"p1 [takepicture []]");
    EXPECT_EQ(Eval("imagesize :all"), c.size) << c.imode;
    EXPECT_EQ(Eval("hotspot :all"), c.hotspot) << c.imode;
  }
  // Mode 0: the background colour is transparent, so a picture of a plain background puts
  // nothing.
  Ok("make \"imode 0");
  Ok("make \"plain ask \"p1 [takepicture [[100 100] [120 80]]]");
  EXPECT_EQ(Eval("imagesize :plain"), "20 20");
  Ok("ask \"p1 [setbgcolour [0 255 0] putpicture :plain [apos [0 0]]]");
  EXPECT_EQ(Pixel(0, 0), kGreen);
  EXPECT_EQ(Pixel(19, 19), kGreen);
  // Opaque, the same picture covers.
  Ok("make \"imode 1");
  Ok("make \"green ask \"p1 [takepicture [[100 100] [120 80]]]");
  Ok("ask \"p1 [setbgcolour [255 255 255] putpicture :green [apos [0 0]]]");
  EXPECT_EQ(Pixel(19, 19), kGreen);
}

TEST_F(BackgroundsTest, LoadingAPictureResizesTheScreenToIt) {
  MakePicture();
  tlogopane* pane = NewPane("q", "p1");
  ASSERT_EQ(ScreenOf(pane)->size(), QSize(100, 100));
  Ok("ask \"q [loadbgpicture :pic]");
  EXPECT_EQ(ScreenOf(pane)->size(), QSize(4, 2));
  EXPECT_EQ(Ask("q", "upperleft"), "-50 50");  // the origin stays
  EXPECT_EQ(Ask("q", "imagesize bgPicture"), "4 2");
  EXPECT_EQ(Ask("q", "dotcolourat [-47 49]"), kBlue);
  // The property does the same; a picture of the screen's size leaves it as it is.
  Ok("ask \"p1 [setbgPicture :pic]");
  EXPECT_EQ(ScreenOf(Obj("p1"))->size(), QSize(4, 2));
  Ok("ask \"q [setbgPicture ask \"q [bgPicture]]");
  EXPECT_EQ(ScreenOf(pane)->size(), QSize(4, 2));
}

TEST_F(BackgroundsTest, EmptyValuesAreIgnoredOnlyWhileAProjectLoads) {
  NewPage("p1");
  EXPECT_EQ(AskRun("p1", "setbgPicture []"), erExpectImage);
  EXPECT_EQ(AskRun("p1", "loadbgpicture []"), erExpectImage);
  ++ValueOptions().projectLoadDepth;
  EXPECT_EQ(AskRun("p1", "setbgPicture []"), -1);
  EXPECT_EQ(AskRun("p1", "loadbgpicture \"||"), -1);
  --ValueOptions().projectLoadDepth;
  EXPECT_EQ(ScreenOf(Obj("p1"))->size(), QSize(796, 499));
}

TEST_F(BackgroundsTest, Errors) {
  MakePicture();
  const std::vector<std::pair<std::string, int>> cases = {
      {"putpicture :pic \"word", erExpectList},
      {"putpicture [] []", erExpectImage},
      // A number is a word, so the name of a picture that is nowhere.
      {"putpicture 5 []", erNoEmbeddedFilePlugin},
      {"putpicture :pic [style]", erExpectWord},
      {"putpicture :pic [style wobbly]", erExpectWord},
      {"putpicture :pic [colour red]", erExpectWord},
      {"putpicture :pic [pos 5]", erExpectList2},
      {"putpicture :pic [size [1 2 3]]", erExpectList2},
      {"putpicture :pic [rect [1 2 3 4 5]]", erBadStructure},
      {"print takepicture [1 2 3 4 5]", erBadStructure},
      {"print takepicture \"x", erExpectList},
      {"savebgpicture \"picture.bmp", erNoSave},
      {"loadbgpicture \"nosuchpicture.bmp", erNoEmbeddedFilePlugin},
  };
  for (const auto& [command, code] : cases)
    EXPECT_EQ(AskRun("p1", command), code) << command;
  // The class object has no screen.
  EXPECT_EQ(AskRun("page", "print bgPicture"), erInitPane);
  EXPECT_EQ(AskRun("page", "putpicture :pic []"), erInitPane);
}

TEST_F(BackgroundsTest, ThePropertyIsEmptyWhileAProjectIsSavedWithoutItsBackground) {
  tlogopage* page = NewPage("p1");
  tmultiobject* cls = Obj("page");
  ASSERT_NE(cls, nullptr);
  auto* world = dynamic_cast<tMainLogoObject*>(ObjectModel().mainObject);
  auto picture = [&] {
    tRefHolder v(LogoScreenPictureServices().BackgroundPicture(*ScreenParamsOf(page), page));
    return v.get()->IsImage() ? std::string("image") : v.get()->DisplayText(true);
  };
  cls->DefineVar(BuiltinCodes().savePicture, NewLogoBool(false));
  EXPECT_EQ(picture(), "image");  // no save in progress
  SetRef(world->saveImages, static_cast<tlogoobject*>(new tLogoList()));
  EXPECT_EQ(picture(), "[]");
  cls->DefineVar(BuiltinCodes().savePicture, NewLogoBool(true));
  EXPECT_EQ(picture(), "image");
  SetRef(world->saveImages, static_cast<tlogoobject*>(nullptr));
}

TEST_F(BackgroundsTest, ATurtlesPictureAroundAPoint) {
  MakePicture();
  Ok("ask \"p1 [putpicture :pic [apos [100 50]]]");
  tgrScreen* screen = ScreenOf(Obj("p1"));
  tScreenUse use(ScreenParamsOf(Obj("p1")));
  auto around = [&](const std::string& extents) {
    tLogoList* list = tLogoList::CreateFromText(extents, false);
    tRefHolder hold(list);
    return TakeImageAtPoint(*screen, tIntPoint{101, 51}, list->first);
  };
  {
    tRefHolder image(around("[1 1 2 0]"));
    auto* taken = static_cast<tLogoImage*>(image.get());
    EXPECT_EQ(taken->PictureSize(ImageFrameIndex{}), QSize(4, 2));
    EXPECT_EQ(taken->PictureHotspot(ImageFrameIndex{}), QPoint(1, 1));
    EXPECT_EQ(taken->PictureAtIndex(ImageFrameIndex{})->Image().pixel(3, 1) & 0xFFFFFF, 0x0000FFu);
  }
  EXPECT_EQ(ErrorOf([&] { tRefHolder h(around("[1 2 3]")); }), erBadStructure);
  EXPECT_EQ(ErrorOf([&] { tRefHolder h(around("5")); }), erExpectList);
  // Exact rectangles beyond the picture limits are refused.
  EXPECT_EQ(ErrorOf([&] { tRefHolder h(around("[20000 0 0 0]")); }), erMinMax);
}

TEST_F(BackgroundsTest, FarRectanglesDrawOnlyWhatShows) {
  NewPage("p1");
  Ok("ask \"p1 [setbgLineColour [255 0 0] bgline [0 0 0 0]]");
  Ok("make \"imode 1");
  Ok("make \"dot ask \"p1 [takepicture [[-398 249] [-397 248]]]");
  EXPECT_EQ(Eval("imagesize :dot"), "1 1");
  // A 1 x 1 tile over a rectangle of 4 * 10^18 pixels: only the visible ones are drawn.
  Ok("ask \"p1 [cleanbgpicture putpicture :dot [style tile arect [-1000000000 -1000000000 "
     "2000000000 2000000000]]]");
  EXPECT_EQ(Pixel(795, 498), kRed);
  EXPECT_EQ(Pixel(400, 200), kRed);
  // Random extreme rectangles, positions and sizes in every style, of an opaque and a masked
  // picture, neither crash nor hang (run under ASan too); numbers beyond 32 bits are refused.
  Ok("make \"imode 0");
  Ok("ask \"p1 [bgline [10 10 12 10]]");
  Ok("make \"masked ask \"p1 [takepicture [[-398 249] [-382 241]]]");
  std::mt19937 random(20);
  const std::vector<std::string> extremes = {
      std::to_string(INT32_MIN), std::to_string(INT32_MIN + 1), "-1000000000", "-1", "0", "1",
      "398", "1000000000", std::to_string(INT32_MAX - 1), std::to_string(INT32_MAX),
      "4294967296", "-1e300"};
  const char* styles[] = {"upperleft", "center", "tile", "stretch"};
  const char* pictures[] = {":dot", ":masked"};
  for (int i = 0; i < 400; ++i) {
    auto pick = [&] { return extremes[random() % extremes.size()]; };
    auto pair = [&] { return "[" + pick() + " " + pick() + "]"; };
    std::string place;
    switch (random() % 4) {
      case 0: place = "arect [" + pick() + " " + pick() + " " + pick() + " " + pick() + "]"; break;
      case 1: place = "rect [" + pair() + " " + pair() + "]"; break;
      case 2: place = "apos " + pair() + " size " + pair(); break;
      default: place = "pos " + pair() + " size " + pair(); break;
    }
    const std::string command = std::string("putpicture ") + pictures[random() % 2] +
                                " [style " + styles[random() % 4] + " " + place + "]";
    const int code = AskRun("p1", command);
    EXPECT_TRUE(code == -1 || code == erMinMax) << command << ": " << code;
  }
}

}  // namespace
