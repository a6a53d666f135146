// Font records: their Logo form, reading them from Logo values, and turning points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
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
  std::unique_ptr<evaltest::tEvalWorld> world_;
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

TEST_F(LogoFont, RotatePoint) {
  EXPECT_EQ(RotatePoint({10, 0}, 90).x, 0);
  EXPECT_EQ(RotatePoint({10, 0}, 90).y, -10);
  EXPECT_EQ(RotatePoint({0, 16}, -90).x, -16);
  EXPECT_EQ(RotatePoint({0, 16}, -90).y, 0);
  EXPECT_EQ(RotatePoint({10, 0}, 45).x, 7);
  EXPECT_EQ(RotatePoint({10, 0}, 45).y, -7);
  EXPECT_EQ(RotatePoint({3, 4}, 180).x, -3);
  EXPECT_EQ(RotatePoint({3, 4}, 180).y, -4);
}

}  // namespace
