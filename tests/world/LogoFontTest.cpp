// Font records: their Logo form, reading them from Logo values, and turning points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/EvalTestSupport.h"
#include "world/prims/LogoFont.h"

namespace {

class LogoFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { evaltest::tEvalWorld::LoadEnglish(); }
  void SetUp() override { world_ = std::make_unique<evaltest::tEvalWorld>(); }
  void TearDown() override {
    held_.Clear();
    world_.reset();
  }
  tlogoobject* V(const std::string& text) { return held_.Read(text); }
  std::unique_ptr<evaltest::tEvalWorld> world_;
  // The record read from the text, from the start, as its Logo form and face.
  std::string Read(const std::string& text, const LogoFontRec& start) {
    try {
      const LogoFontRec font = FontFromValue(V(text), start);
      tRefHolder list(FontToList(font));
      return list.get()->SourceText(true);
    } catch (const eLogoException& e) {
      return "error " + std::to_string(e.code);
    }
  }

 private:
  evaltest::tHeldValues held_;
};

TEST_F(LogoFont, ReadFromValues) {
  LogoFontRec start;
  start.size = 10;
  start.style = LogoFontRec::kBold | LogoFontRec::kUnderline;
  start.charset = 238;
  start.face = "Courier";
  start.flags = LogoFontRec::kBaseline;
  struct tCase {
    const char* value;
    const char* font;
  } const cases[] = {
      {"[]", "[[System] [0 400 0 0 0 1]]"},
      {"Arial", "[[Arial] [10 700 2 0 1 238]]"},
      {"[[Times New Roman] [12 700 1 1 0 238]]", "[[Times New Roman] [12 700 1 1 0 238]]"},
      {"[Arial []]", "[[Arial] [10 700 2 0 1 238]]"},
      {"[[] [12]]", "[[Courier] [12 700 2 0 1 238]]"},
      {"[Arial [[] 0 [] 1]]", "[[Arial] [10 700 2 1 1 238]]"},
      {"[Arial [10 599]]", "[[Arial] [10 400 2 0 1 238]]"},
      {"[Arial [10 600 7 1 0 0 99 abc]]", "[[Arial] [10 700 7 1 0 0]]"},
      // The face keeps 31 characters.
      {"[[abcdefghij abcdefghij abcdefghij xyz]]",
       "[[abcdefghij abcdefghij abcdefghi] [10 700 2 0 1 238]]"},
      {"[Arial [16385]]", "error 26"},
      {"[Arial [10 901]]", "error 26"},
      {"[Arial [10 400 8]]", "error 26"},
      {"[Arial [10 400 0 2]]", "error 26"},
      {"[Arial [10 400 0 0 2]]", "error 26"},
      {"[Arial [10 400 0 0 0 256]]", "error 26"},
      {"[Arial [-1]]", "error 26"},
      {"[Arial [x]]", "error 26"},
      {"[Arial [[] -1]]", "error 26"},
      {"[Arial [[] [] -1]]", "error 26"},
      // An empty word is the default too; a word is cut like a name.
      {"||", "[[System] [0 400 0 0 0 1]]"},
      {"abcdefghijabcdefghijabcdefghijabcdefghij",
       "[[abcdefghijabcdefghijabcdefghija] [10 700 2 0 1 238]]"},
      // Without a list of numbers only the face changes.
      {"[Arial]", "[[Arial] [10 700 2 0 1 238]]"},
      {"[Arial 12]", "[[Arial] [10 700 2 0 1 238]]"},
      // Weight 1 clears bold; the style number sets and clears each of its bits.
      {"[[] [[] 1]]", "[[Courier] [10 400 2 0 1 238]]"},
      {"[[] [[] [] 4]]", "[[Courier] [10 700 4 0 1 238]]"},
      {"[[] [[] [] [] [] [] 0]]", "[[Courier] [10 700 2 0 1 0]]"},
      // The bounds themselves are taken.
      {"[[] [16384 900 7 1 1 255]]", "[[Courier] [16384 700 7 1 1 255]]"},
      // A list name is its words without the outer brackets.
      {"[[[Sans] Serif] [8]]", "[[[Sans] Serif] [8 700 2 0 1 238]]"},
  };
  for (const tCase& c : cases) EXPECT_EQ(Read(c.value, start), c.font) << c.value;
}

TEST_F(LogoFont, TheDefault) {
  tRefHolder list(FontToList(DefaultFontRec()));
  EXPECT_EQ(list.get()->SourceText(true), "[[System] [0 400 0 0 0 1]]");
  EXPECT_EQ(FontFromValue(nullptr, LogoFontRec{12}), DefaultFontRec());
  const LogoFontRec read = FontFromValue(V("[[Times New Roman] [12 700 1 1 0 238]]"), DefaultFontRec());
  EXPECT_EQ(read.size, 12);
  EXPECT_EQ(read.style, LogoFontRec::kBold | LogoFontRec::kItalic);
  EXPECT_EQ(read.flags, LogoFontRec::kOpaque);
  EXPECT_EQ(read.charset, 238);
  EXPECT_EQ(read.face, "Times New Roman");
}

TEST_F(LogoFont, NeitherWordNorList) {
  EXPECT_EQ(ErrorOf([&] { FontFromValue(world_->world, DefaultFontRec()); }), erExpectList);
}

TEST_F(LogoFont, TheLogoFormReadsBackAsTheSameRecord) {
  LogoFontRec full;
  full.size = 16384;
  full.style = LogoFontRec::kItalic | LogoFontRec::kStrikeOut;
  full.charset = 0;
  full.face = "DejaVu Sans Mono";
  full.flags = LogoFontRec::kOpaque | LogoFontRec::kBaseline;
  LogoFontRec odd = full;
  odd.face = "odd[face";  // does not read as Logo text: kept as one word
  for (const LogoFontRec& r : {DefaultFontRec(), full, odd}) {
    tRefHolder list(FontToList(r));
    EXPECT_EQ(FontFromValue(list.get(), LogoFontRec()), r) << list.get()->SourceText(true);
  }
}

TEST_F(LogoFont, RotatePoint) {
  struct tCase {
    tLogoPoint p;
    treal angle;
    tLogoPoint want;
  } const cases[] = {
      {{10, 0}, 90, {0, -10}},  {{0, 16}, -90, {-16, 0}},  {{10, 0}, 45, {7, -7}},
      {{3, 4}, 180, {-3, -4}},  {{10, 3}, 270, {-3, 10}},  {{10, 3}, 0, {10, 3}},
      {{10, 3}, 360, {10, 3}},  {{3, 4}, -450, {-4, 3}},
  };
  for (const tCase& c : cases) {
    const tLogoPoint r = RotatePoint(c.p, c.angle);
    EXPECT_EQ(r.x, c.want.x) << c.p.x << "," << c.p.y << " by " << double(c.angle);
    EXPECT_EQ(r.y, c.want.y) << c.p.x << "," << c.p.y << " by " << double(c.angle);
  }
  // Far points saturate instead of wrapping.
  const tLogoPoint far = RotatePoint({INT32_MAX, INT32_MAX}, 45);
  EXPECT_EQ(far.x, INT32_MAX);
  EXPECT_EQ(far.y, 0);
}

}  // namespace
