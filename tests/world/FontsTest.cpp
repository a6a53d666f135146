#include <string>
#include <vector>

#include "tests/core/CoreTestSupport.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/Fonts.h"

namespace {

class FontsTest : public MainWorldTest {
 protected:
  // The record read from Logo text over the start.
  static LogoFontRec Read(const std::string& text, const LogoFontRec& start) {
    tLogoList* read = tLogoList::CreateFromText(text, false);
    tRefHolder hold(read);
    return FontFromValue(read->first, start);
  }
  static std::string Shown(const LogoFontRec& font) {
    tlogoobject* list = FontToList(font);
    tRefHolder hold(list);
    return list->DisplayText(true);
  }
  static LogoFontRec Start() {
    LogoFontRec f;
    f.size = 20;
    f.style = LogoFontRec::kBold | LogoFontRec::kUnderline;
    f.charset = 238;
    f.face = "Courier New";
    f.flags = LogoFontRec::kBaseline;
    return f;
  }
};

TEST_F(FontsTest, TheDefaultRecordsLogoForm) {
  EXPECT_EQ(Shown(DefaultFontRec()), "[[System] [0 400 0 0 0 1]]");
  EXPECT_EQ(Shown(Start()), "[[Courier New] [20 700 2 0 1 238]]");
}

TEST_F(FontsTest, ReadingOverAStartingRecord) {
  struct Case {
    const char* text;  // one Logo value
    int32_t size;
    uint8_t style;
    uint8_t charset;
    const char* face;
    uint8_t flags;
  };
  const uint8_t B = LogoFontRec::kBold, I = LogoFontRec::kItalic, U = LogoFontRec::kUnderline,
                S = LogoFontRec::kStrikeout, O = LogoFontRec::kOpaque,
                L = LogoFontRec::kBaseline;
  const std::vector<Case> cases = {
      // A word changes the face only.
      {"Arial", 20, B | U, 238, "Arial", L},
      // The Part's example: every field given.
      {"[[Times New Roman] [12 700 1 1 0 238]]", 12, B | I, 238, "Times New Roman", O},
      // An empty number list, or none, changes the face only.
      {"[Arial []]", 20, B | U, 238, "Arial", L},
      {"[Arial]", 20, B | U, 238, "Arial", L},
      {"[Arial 12]", 20, B | U, 238, "Arial", L},
      // An empty name keeps the face.
      {"[[] [10]]", 10, B | U, 238, "Courier New", L},
      // Weight 0 keeps bold, 1..599 clears it, 600..900 sets it.
      {"[[] [[] 0]]", 20, B | U, 238, "Courier New", L},
      {"[[] [[] 599]]", 20, U, 238, "Courier New", L},
      {"[[] [[] 1]]", 20, U, 238, "Courier New", L},
      {"[[] [[] 600 0]]", 20, B, 238, "Courier New", L},
      // The style number sets and clears italic, underline and strikeout.
      {"[[] [[] [] 7]]", 20, B | I | U | S, 238, "Courier New", L},
      {"[[] [[] [] 4]]", 20, B | S, 238, "Courier New", L},
      // Opaque and baseline are set and cleared; empty items are skipped.
      {"[[] [[] [] [] 1 0]]", 20, B | U, 238, "Courier New", O},
      {"[[] [[] [] [] [] [] 0]]", 20, B | U, 0, "Courier New", L},
      // The bounds themselves are accepted.
      {"[[] [16384 900 7 1 1 255]]", 16384, B | I | U | S, 255, "Courier New", O | L},
      // Items after the sixth are ignored, whatever they hold.
      {"[X [1 400 0 0 0 2 99999 junk []]]", 1, 0, 2, "X", 0},
      // A list name is its words without brackets.
      {"[[[Sans] Serif] [8]]", 8, B | U, 238, "[Sans] Serif", L},
  };
  for (const Case& c : cases) {
    const LogoFontRec f = Read(c.text, Start());
    EXPECT_EQ(f.size, c.size) << c.text;
    EXPECT_EQ(f.style, c.style) << c.text;
    EXPECT_EQ(f.charset, c.charset) << c.text;
    EXPECT_EQ(f.face, c.face) << c.text;
    EXPECT_EQ(f.flags, c.flags) << c.text;
    EXPECT_EQ(f.spare, 0) << c.text;
  }
}

TEST_F(FontsTest, EmptyValuesGiveTheDefaultWhateverTheStart) {
  EXPECT_EQ(FontFromValue(nullptr, Start()), DefaultFontRec());
  EXPECT_EQ(Read("[]", Start()), DefaultFontRec());
  EXPECT_EQ(Read("||", Start()), DefaultFontRec());
}

TEST_F(FontsTest, TheFaceIsCutTo31Bytes) {
  const std::string longName(40, 'a');
  EXPECT_EQ(Read(longName, Start()).face, std::string(31, 'a'));
  EXPECT_EQ(Read("[[" + longName + "] []]", Start()).face, std::string(31, 'a'));
  EXPECT_EQ(Read(std::string(31, 'b'), Start()).face, std::string(31, 'b'));
}

TEST_F(FontsTest, FieldsOutOfRangeAndWrongValues) {
  const std::vector<std::pair<const char*, errorConst>> cases = {
      {"[A [16385]]", erMinMax},        {"[A [-1]]", erMinMax},
      {"[A [[] 901]]", erMinMax},       {"[A [[] -1]]", erMinMax},
      {"[A [[] [] 8]]", erMinMax},      {"[A [[] [] -1]]", erMinMax},
      {"[A [[] [] [] 2]]", erMinMax},   {"[A [[] [] [] [] 2]]", erMinMax},
      {"[A [[] [] [] [] [] 256]]", erMinMax}, {"[A [big]]", erMinMax},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Read(c.first, Start()); }), c.second) << c.first;
  // The start is never changed by a failed read.
  LogoFontRec start = Start();
  ErrorOf([&] { Read("[B [5 700 7 1 1 256]]", start); });
  EXPECT_EQ(start, Start());
  // Neither a word nor a list: an object.
  EXPECT_EQ(ErrorOf([&] { FontFromValue(world_, Start()); }), erExpectList);
}

TEST_F(FontsTest, TheLogoFormReadsBackAsTheSameRecord) {
  std::vector<LogoFontRec> records = {DefaultFontRec(), Start()};
  LogoFontRec f;
  f.size = 16384;
  f.style = LogoFontRec::kItalic | LogoFontRec::kStrikeout;
  f.charset = 0;
  f.face = "DejaVu Sans Mono";
  f.flags = LogoFontRec::kOpaque | LogoFontRec::kBaseline;
  records.push_back(f);
  f.face = "odd[face";  // does not read as Logo text: kept as one word
  records.push_back(f);
  for (const LogoFontRec& r : records) {
    tlogoobject* list = FontToList(r);
    tRefHolder hold(list);
    EXPECT_EQ(FontFromValue(list, LogoFontRec()), r) << list->DisplayText(true);
  }
}

TEST(RotatePoint, QuarterTurnsAreExactAndOthersRound) {
  struct Case {
    tLogoPoint p;
    long double angle;
    tLogoPoint want;
  };
  const std::vector<Case> cases = {
      {{10, 0}, 90, {0, -10}},  {{0, 16}, -90, {-16, 0}}, {{10, 0}, 45, {7, -7}},
      {{0, 16}, 90, {16, 0}},   {{10, 3}, 180, {-10, -3}}, {{10, 3}, 270, {-3, 10}},
      {{10, 3}, 0, {10, 3}},    {{10, 3}, 360, {10, 3}},  {{3, 4}, -450, {-4, 3}},
  };
  for (const Case& c : cases) {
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
