// The timeline element catalogue: every entry of the three lists as the table gives it, found by
// id through the index and by name; the property values and their conversions; the index, the
// arithmetic and the font descriptors.
#include <gtest/gtest.h>

#include <set>

#include "media/ElementCatalogue.h"

namespace {

// Times are counted in fine units: the volume test below turns five of these seconds into the text
// 50000000, so one second is 10,000,000 units.
constexpr tMediaTime kSecond = kMediaTimeUnitsPerSecond;

// Brings a real or an integer value to double, so one expected table can serve both kinds. Any
// other alternative, such as text or a boolean, gives -999, a number that no expected row holds,
// so a default of the wrong type fails the comparison instead of slipping through. Booleans have
// to be turned into 0 or 1 by the caller.
double Real(const tPropertyVariant& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* i = std::get_if<int64_t>(&v)) return double(*i);
  return -999;
}

// Two numberings meet here: At counts from 0, while PositionOf counts from 1 and keeps 0 for an id
// that is not in the list. An entry added to a list changes these totals and, for texts and
// transitions, must take the next id at the end.
TEST(Catalogue, TheListsHoldEveryEntryAtItsPosition) {
  const tElementCatalogue c;
  EXPECT_EQ(c.texts.Count(), 22);
  EXPECT_EQ(c.transitions.Count(), 142);
  EXPECT_EQ(c.effects.Count(), 24);
  // Texts and transitions in id order; every id is found where it stands.
  for (int32_t i = 0; i < c.texts.Count(); ++i) {
    EXPECT_EQ(c.texts.At(i).id, i + 1);
    EXPECT_EQ(c.texts.PositionOf(i + 1), i + 1);
  }
  for (int32_t i = 0; i < c.transitions.Count(); ++i) {
    EXPECT_EQ(c.transitions.At(i).id, i + 1);
    // Compares addresses, not contents: ById has to hand out the very entry that stands in the
    // list, not an equal copy.
    EXPECT_EQ(c.transitions.ById(i + 1), &c.transitions.At(i));
  }
  // The effects in the order 1 to 8, the fades, 9 to 15, the audio effects.
  const int32_t order[] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 17, 18, 19, 9, 10, 11, 12, 13, 14, 15,
                           20, 21, 22, 23, 24};
  // For the effects id and position differ, so this is where a mix-up of the two would show. Id 16
  // stands at index 8, for example, and therefore has position 9, while id 9 has been pushed back
  // to position 13.
  for (int32_t i = 0; i < 24; ++i) {
    EXPECT_EQ(c.effects.At(i).id, order[i]);
    EXPECT_EQ(c.effects.PositionOf(order[i]), i + 1);
  }
  // A missing id gives a null pointer from ById and position 0 from PositionOf; neither throws.
  EXPECT_EQ(c.effects.ById(25), nullptr);
  EXPECT_EQ(c.transitions.PositionOf(0), 0);
}

// The order of these lists matters as much as their texts, because elements name their category by
// its place counted from 1. In the effect rows further down, category 4 is Audio and category 2 is
// Fade. A category inserted in the middle would shift the meaning of the numbers behind it.
TEST(Catalogue, Categories) {
  const tElementCatalogue c;
  const TCategoryDescriptions text = {{"Centred", "Basic centred titles"}, {"Edged", "Edge titles"},
                                      {"Flyins", "Fly-ins"}, {"Scrolling", "Scrolling titles"}};
  const TCategoryDescriptions transition = {
      {"Fade", "Fade"},           {"HorzVert", "Horizontal or Vertical"},
      {"Diagonal", "Diagonal"},   {"VW", "V or W Shapes"},
      {"Geometric", "Geometric Shapes"}, {"Radial", "Radial"},
      {"Snakes", "Snakes"},       {"Misc", "Miscellaneous"}};
  const TCategoryDescriptions effect = {{"Color", "Colour"}, {"Alpha", "Fade"},
                                        {"Misc", "Miscellaneous Video"}, {"Audio", "Audio"}};
  auto same = [](const TCategoryDescriptions& a, const TCategoryDescriptions& b) {
    // Has to come first: the loop indexes both lists by the length of a alone.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].key != b[i].key || a[i].caption != b[i].caption) return false;
    return true;
  };
  EXPECT_TRUE(same(c.textCategories, text));
  EXPECT_TRUE(same(c.transitionCategories, transition));
  EXPECT_TRUE(same(c.effectCategories, effect));
}

// Holds each template against one row, looked up by id rather than by position. The row's field cc
// is compared with the description's c.
TEST(Catalogue, TextTemplates) {
  const tElementCatalogue c;
  struct tRow {
    int32_t id, category, code, a, b, cc, d, e;
    double real;
    const char* name;
  };
  const tRow rows[] = {
      {1, 1, 1, 1, 1, 1, 3, 4, 0.5, "Text block in the centre"},
      {2, 1, 100, 1, 1, 1, 0, 15, 0.25, "Simple credits"},
      {3, 1, 104, 1, 1, 1, 0, 7, 0.5, "Multiple credits"},
      {4, 1, 105, 1, 1, 1, 0, 7, 0.5, "Multiple credits, paired centred"},
      {5, 1, 106, 1, 1, 1, 0, 7, 0.5, "Multiple credits, paired, adjusted"},
      {6, 2, 3, 1, 1, 1, 6, 68, 0.5, "Text block left bottom"},
      {7, 2, 3, 1, 1, 1, 8, 68, 0.5, "Text block centre bottom"},
      {8, 2, 3, 1, 1, 1, 7, 68, 0.5, "Text block right bottom"},
      {9, 2, 3, 1, 1, 1, 9, 68, 0.5, "Text block left top"},
      {10, 2, 3, 1, 1, 1, 11, 68, 0.5, "Text block centre top"},
      {11, 2, 3, 1, 1, 1, 10, 68, 0.5, "Text block right top"},
      {12, 3, 100, 2, 1, 1, 0, 47, 0.02, "Simple credits fly-in from left and right"},
      {13, 3, 100, 4, 1, 1, 0, 47, 0.02, "Simple credits fly-in from top and bottom"},
      {14, 3, 1, 2, 3, 1, 3, 36, 0.5, "Text block flies in from left, leaves to the right"},
      {15, 3, 1, 3, 2, 1, 3, 36, 0.5, "Text block flies in from right, leaves to the left"},
      {16, 3, 1, 5, 4, 1, 3, 36, 0.5, "Text block flies in from bottom, leaves at the top"},
      {17, 3, 1, 4, 5, 1, 3, 36, 0.5, "Text block flies in from top, leaves at the bottom"},
      {18, 4, 2, 1, 1, 1, 5, 64, 0.5, "Scrolling text line at the bottom"},
      {19, 4, 2, 1, 1, 1, 4, 64, 0.48, "Scrolling text line at the top"},
      {20, 4, 101, 0, 0, 1, 0, 23, 0.5, "Scrolling credits"},
      {21, 4, 102, 0, 0, 1, 0, 23, 0.5, "Scrolling credits, paired, centred"},
      {22, 4, 103, 0, 0, 1, 0, 23, 0.5, "Scrolling credits, paired, adjusted"},
  };
  for (const tRow& r : rows) {
    const tTextDescription* t = c.texts.ById(r.id);
    // An assertion that ends the test, not just an expectation, since the following lines go
    // through the pointer.
    ASSERT_NE(t, nullptr) << r.id;
    EXPECT_EQ(t->name, r.name);
    EXPECT_EQ(t->category, r.category) << r.id;
    EXPECT_EQ(t->code, r.code) << r.id;
    // Packs the five numbers into vectors so that a mismatch prints both whole sets at once, with
    // the id behind them.
    EXPECT_EQ(std::vector<int>({t->a, t->b, t->c, t->d, t->e}),
              std::vector<int>({r.a, r.b, r.cc, r.d, r.e}))
        << r.id;
    EXPECT_DOUBLE_EQ(t->real, r.real) << r.id;
    EXPECT_FALSE(t->sampleText.empty());
  }
  EXPECT_EQ(c.texts.ById(1)->sampleText,
            "Centred text block of multiple lines. It fades in and fades out.");
  // Without a sample of its own a template shows its name.
  EXPECT_EQ(c.texts.ById(6)->sampleText, "Text block left bottom");
  // The literals are split before each C on purpose. A hex escape runs on for as long as hex
  // digits follow, and C is one, so without the break the escape would swallow the letter. The two
  // bytes C2 B0 are the degree sign in UTF-8.
  EXPECT_EQ(c.texts.ById(19)->sampleText, "London 10\xC2\xB0" "C, Cambridge 9\xC2\xB0" "C");
  // The credits: six lines at CR LF, the second heading after an empty line.
  const std::string& credits = c.texts.ById(2)->sampleText;
  // Twelve characters are the ten of the word and its CR LF, so this also proves that the first
  // line has nothing after the heading.
  EXPECT_EQ(credits.substr(0, 12), "Screenplay\r\n");
  EXPECT_NE(credits.find("\r\n\r\nDirector\r\n"), std::string::npos);
}

// Walks all transitions, picks out those that share the wipe class, and checks the rest by id
// afterwards. The 142 entries are the fade, 133 coded wipes, the random mask, six styled ones and
// Pixelate: 1 + 133 + 1 + 6 + 1.
TEST(Catalogue, TransitionsAndTheirWipes) {
  const tElementCatalogue c;
  // Parsing and printing must round-trip, braces and capitals included, because the later checks
  // compare class ids as text.
  const tGuid wipe = tGuid::FromText("{FF4420AA-4937-4D4A-A27F-63C4B0AF6A6B}");
  EXPECT_EQ(wipe.Text(), "{FF4420AA-4937-4D4A-A27F-63C4B0AF6A6B}");
  EXPECT_TRUE(wipe == SmpteWipeClassId());
  // The wipes of ids 2 to 134 and the random mask, by code.
  const int32_t codes[] = {
      1,   2,   3,   4,   5,   6,   7,   8,   21,  22,  23,  24,  25,  26,  41,  42,  43,  44,
      45,  46,  47,  48,  61,  62,  63,  64,  65,  66,  67,  68,  71,  72,  73,  74,  101, 102,
      103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 119, 120, 121, 122, 123, 124,
      125, 127, 128, 129, 130, 131, 201, 202, 203, 204, 205, 206, 207, 211, 212, 213, 214, 221,
      222, 223, 224, 225, 226, 227, 228, 231, 232, 233, 234, 235, 236, 241, 242, 243, 244, 245,
      246, 251, 252, 253, 254, 261, 262, 263, 264, 301, 302, 303, 304, 305, 306, 310, 311, 312,
      313, 314, 315, 316, 317, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 340, 341, 342,
      343, 344, 345, 350, 351, 352, 353};
  // Ids 2 to 134 are 133 wipes. The table is indexed by id - 2, so a code left out or typed twice
  // would shift all those behind it; this stops the build instead.
  static_assert(sizeof codes / sizeof codes[0] == 133);
  int wipes = 0;
  for (int32_t i = 0; i < c.transitions.Count(); ++i) {
    const tTransitionDescription& t = c.transitions.At(i);
    // Holds for every transition, wipe or not, which is why it stands before the class check that
    // skips the others.
    EXPECT_TRUE((t.flags & kElementTransition) && (t.flags & kElementVideo)) << t.id;
    if (!(t.classId == wipe)) continue;
    ++wipes;
    EXPECT_EQ(t.flags, 15) << t.id;
    // Must end the test on failure, as the next lines index both properties. Their order is fixed:
    // the mask number first, the softness second.
    ASSERT_EQ(t.properties.size(), 2u) << t.id;
    const tElementPropertyDescription& mask = *t.properties[0];
    EXPECT_EQ(mask.transformName, "MaskNum");
    EXPECT_EQ(mask.displayName, "");
    EXPECT_EQ(mask.kind, tPropertyKind::integer);
    EXPECT_EQ(mask.flag, 0);
    const tElementPropertyDescription& soft = *t.properties[1];
    EXPECT_EQ(soft.displayName, "Softness");
    EXPECT_EQ(soft.transformName, "BorderSoftness");
    EXPECT_EQ(soft.intMin, 0);
    EXPECT_EQ(soft.intMax, 100);
    EXPECT_EQ(soft.flag, 1);
    // Variants are equal only if they hold the same alternative as well as the same value, so the
    // cast to int64_t matters: a default stored as the real 25.0 would not match.
    EXPECT_EQ(soft.defaultValue->values[0], tPropertyVariant(int64_t(25)));
    // The class of the default counts, not just its number. Only the softness class rescales the
    // value in Convert; the base class would leave the 25 as it is.
    EXPECT_NE(dynamic_cast<tSoftnessPropertyValue*>(soft.defaultValue.get()), nullptr);
    // The random mask has no place in the code table, so it is checked on its own and leaves the
    // loop body before the table is indexed.
    if (t.id == 135) {
      EXPECT_EQ(SmpteCode(t), 409);
      EXPECT_EQ(t.category, 1);
      continue;
    }
    // These two bounds protect the lookup below. A wipe added with an id above 135 would otherwise
    // read past the end of the table.
    ASSERT_GE(t.id, 2);
    ASSERT_LE(t.id, 134);
    // For example id 10 reads codes[8], which is 21, and id 62 reads codes[60], which is 201.
    EXPECT_EQ(SmpteCode(t), codes[t.id - 2]) << t.id;
    // The limits fall where the codes jump to a new group: id 61 has code 131 and is the last of
    // category 5, id 62 has 201 and opens category 6, and id 101 has 301 and opens category 7.
    const int32_t category = t.id <= 15 ? 2 : t.id <= 23 ? 3 : t.id <= 35 ? 4 : t.id <= 61 ? 5
                             : t.id <= 100 ? 6 : 7;
    EXPECT_EQ(t.category, category) << t.id;
  }
  // Without this count the loop could pass having seen no wipe at all, for instance if the class
  // id changed.
  EXPECT_EQ(wipes, 134);
  EXPECT_EQ(c.transitions.ById(2)->name, "Horizontal");
  EXPECT_EQ(c.transitions.ById(61)->name, "Keyhole");
  EXPECT_EQ(c.transitions.ById(134)->name, "Waterfall, horizontal, right");

  const tTransitionDescription& fade = *c.transitions.ById(1);
  EXPECT_EQ(fade.name, "Fade");
  EXPECT_EQ(fade.flags, 12);
  EXPECT_EQ(fade.classId.Text(), "{16B280C5-EE70-11D1-9066-00C04FD9189D}");
  EXPECT_TRUE(fade.properties.empty());
  // Code 0 is the answer for a transition that is not a wipe and has no mask property to read it
  // from.
  EXPECT_EQ(SmpteCode(fade), 0);
  struct tStyled {
    int32_t id;
    const char* name;
    const char* classId;
    const char* property;
    const char* style;
  };
  // Six entries share only two class ids, three each. What sets the three apart is the default
  // text of their single style property, so that default is part of the entry's identity.
  const tStyled styled[] = {
      {136, "Slide - hide", "{810E402F-056B-11D2-A484-00C04F8EFB69}", "slideStyle", "hide"},
      {137, "Slide - push", "{810E402F-056B-11D2-A484-00C04F8EFB69}", "slideStyle", "push"},
      {138, "Slide - swap", "{810E402F-056B-11D2-A484-00C04F8EFB69}", "slideStyle", "swap"},
      {139, "Stretch - spin", "{7658F2A2-0A83-11D2-A484-00C04F8EFB69}", "stretchStyle", "spin"},
      {140, "Stretch - hide", "{7658F2A2-0A83-11D2-A484-00C04F8EFB69}", "stretchStyle", "hide"},
      {141, "Stretch - push", "{7658F2A2-0A83-11D2-A484-00C04F8EFB69}", "stretchStyle", "push"},
  };
  for (const tStyled& s : styled) {
    const tTransitionDescription& t = *c.transitions.ById(s.id);
    EXPECT_EQ(t.name, s.name);
    EXPECT_EQ(t.category, 8);
    EXPECT_EQ(t.flags, 14);
    EXPECT_EQ(t.classId.Text(), s.classId);
    ASSERT_EQ(t.properties.size(), 1u);
    EXPECT_EQ(t.properties[0]->transformName, s.property);
    EXPECT_EQ(t.properties[0]->kind, tPropertyKind::text);
    EXPECT_EQ(t.properties[0]->defaultValue->values[0], tPropertyVariant(std::string(s.style)));
  }
  const tTransitionDescription& pixelate = *c.transitions.ById(142);
  EXPECT_EQ(pixelate.name, "Pixelate");
  EXPECT_EQ(pixelate.category, 1);
  EXPECT_EQ(pixelate.flags, 12);
  EXPECT_EQ(pixelate.classId.Text(), "{4CCEA634-FBE0-11D1-906A-00C04FD9189D}");
  ASSERT_EQ(pixelate.properties.size(), 1u);
  EXPECT_EQ(pixelate.properties[0]->displayName, "Max. Square Size");
  EXPECT_EQ(pixelate.properties[0]->transformName, "MaxSquare");
  EXPECT_EQ(pixelate.properties[0]->intMin, 2);
  EXPECT_EQ(pixelate.properties[0]->intMax, 50);
  EXPECT_EQ(pixelate.properties[0]->defaultValue->values[0], tPropertyVariant(int64_t(50)));
}

// Describes each effect as a row of plain numbers and texts and compares it property by property,
// in order. Defaults are written as doubles whatever their real type, and the comparison converts
// what the catalogue holds.
TEST(Catalogue, Effects) {
  const tElementCatalogue c;
  struct tProp {
    const char* display;
    const char* transform;
    tPropertyKind kind;
    uint8_t flag;
    double min, max;
    std::vector<tMediaTime> times;
    std::vector<double> values;
  };
  struct tRow {
    int32_t id;
    const char* name;
    int32_t category;
    uint8_t flags, fade;
    const char* classId;
    std::vector<tProp> props;
  };
  using K = tPropertyKind;
  // Shared by the six fades, ids 16 to 21, always as their last property.
  const tProp length{"Length", "*FirstLastTime", K::real, 1, 0.1, 5.0, {0}, {1.5}};
  // Builds a property whose default runs from a at time 0 to b at minus one second. A fade in
  // passes 0 and 1, a fade out 1 and 0; the colour fade in runs its progress the other way, from 1
  // to 0.
  auto keyed = [](const char* d, const char* t, double a, double b) {
    return tProp{d, t, K::real, 0, 0, 1, {0, -kSecond}, {a, b}};
  };
  const char* pixelate = "{4CCEA634-FBE0-11D1-906A-00C04FD9189D}";
  const char* mirror = "{16B280C8-EE70-11D1-9066-00C04FD9189D}";
  const char* alpha = "{506D89AE-909A-44F7-9444-ABD575896E35}";
  const char* balance = "{3EAEFC96-D6DE-4983-9C12-4FD78FC6BD4C}";
  const char* colour = "{7DC190E2-5EC1-4C34-8C20-557802F70FD7}";
  const char* volume = "{5A9C79CA-D283-4114-8BD0-1E6694727052}";
  const tProp colourProp{"Colour", "color", K::colour, 1, 0, 0, {0}, {-1}};
  // The colour fade out is the one row with three keys: its progress reaches 1 at nine tenths of
  // the second and holds it to the end.
  const std::vector<tRow> rows = {
      {1, "Emboss", 3, 8, 0, "{F515306D-0156-11D2-81EA-0000F87557DB}", {}},
      {2, "Engrave", 3, 8, 0, "{F515306E-0156-11D2-81EA-0000F87557DB}", {}},
      {3, "Pixelate dynamic", 3, 9, 0, pixelate,
       {{"Max. Square Size", "MaxSquare", K::integer, 1, 2, 50, {0}, {50}}}},
      {4, "Pixelate static", 3, 8, 0, pixelate,
       {{"Square Size", "MaxSquare", K::integer, 1, 2, 50, {0}, {20}},
        {"", "Progress", K::real, 0, 0, 1, {0}, {1}}}},
      {5, "Mirror", 3, 8, 0, mirror, {{"", "Mirror", K::boolean, 0, 0, 0, {0}, {1}}}},
      {6, "Upside down", 3, 8, 0, mirror, {{"", "Rotation", K::integer, 0, 0, 0, {0}, {2}}}},
      {7, "Black and white", 1, 8, 0, mirror, {{"", "Grayscale", K::boolean, 0, 0, 0, {0}, {1}}}},
      {8, "Adjust Opacity", 2, 10, 0, alpha,
       {{"Transparency", "AlphaRamp", K::real, 1, 0, 1, {0}, {0.5}}}},
      {9, "Darker", 1, 8, 0, balance,
       {{"Darkness", "brightness", K::integer, 0, -128, 128, {0}, {-32}}}},
      {10, "Lighter", 1, 8, 0, balance,
       {{"Brightness", "brightness", K::integer, 0, -128, 128, {0}, {32}}}},
      {11, "Less contrast", 1, 8, 0, balance,
       {{"Contrast", "contrast", K::integer, 0, -128, 128, {0}, {-32}}}},
      {12, "More contrast", 1, 8, 0, balance,
       {{"Contrast", "contrast", K::integer, 0, -128, 128, {0}, {32}}}},
      {13, "Less colour", 1, 8, 0, balance,
       {{"Saturation", "saturation", K::integer, 0, -128, 128, {0}, {-32}}}},
      {14, "More colour", 1, 8, 0, balance,
       {{"Saturation", "saturation", K::integer, 0, -128, 128, {0}, {32}}}},
      {15, "Gargle", 4, 17, 0, "{5DA2164A-15E4-410E-AF7E-70A4AED69F43}",
       {{"Frequency", "freq", K::integer, 1, 1, 500, {0}, {10}},
        {"Wave form", "form", K::choice, 1, 0, 0, {0}, {0}}}},
      {16, "Fade In", 2, 43, kFadeIn, alpha, {keyed("Transparency", "AlphaRamp", 0, 1), length}},
      {17, "Fade Out", 2, 75, kFadeOut, alpha, {keyed("Transparency", "AlphaRamp", 1, 0), length}},
      {18, "Fade In from Colour", 2, 41, kFadeIn, colour,
       {keyed("", "Progress", 1, 0), colourProp, length}},
      {19, "Fade Out to Colour", 2, 73, kFadeOut, colour,
       {{"", "Progress", K::real, 0, 0, 1, {0, -9 * kSecond / 10, -kSecond}, {0, 1, 1}},
        colourProp, length}},
      {20, "Audio fade in", 4, 49, kFadeIn, volume, {keyed("Volume", "multivol", 0, 1), length}},
      {21, "Audio fade out", 4, 81, kFadeOut, volume, {keyed("Volume", "multivol", 1, 0), length}},
      {22, "Lower Volume", 4, 17, 0, volume, {{"Volume", "Vol", K::real, 0, 0, 1, {0}, {0.25}}}},
      {23, "Higher Volume", 4, 17, 0, volume, {{"Volume", "Vol", K::real, 0, 0, 1, {0}, {2}}}},
      {24, "Mute", 4, 17, 0, volume, {{"Volume", "Vol", K::real, 0, 0, 1, {0}, {0}}}},
  };
  for (const tRow& r : rows) {
    // Adds the effect's name to any failure inside the loop, so the checks need not each print it.
    SCOPED_TRACE(r.name);
    const tEffectDescription* e = c.effects.ById(r.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, r.name);
    EXPECT_EQ(e->category, r.category);
    EXPECT_EQ(e->flags, r.flags);
    EXPECT_EQ(e->fadeKind, r.fade);
    EXPECT_EQ(e->classId.Text(), r.classId);
    // An effect has to belong to video or audio; one with neither flag would fit no kind of track
    // these flags describe.
    EXPECT_NE(e->flags & (kElementVideo | kElementAudio), 0);
    ASSERT_EQ(e->properties.size(), r.props.size());
    for (size_t i = 0; i < r.props.size(); ++i) {
      const tElementPropertyDescription& p = *e->properties[i];
      const tProp& want = r.props[i];
      EXPECT_EQ(p.displayName, want.display);
      EXPECT_EQ(p.transformName, want.transform);
      EXPECT_EQ(p.kind, want.kind);
      EXPECT_EQ(p.flag, want.flag);
      // Ranges are compared only for integers and reals. For the other kinds the zeros in the rows
      // are fillers and are not checked.
      if (want.kind == K::integer) {
        EXPECT_EQ(p.intMin, int32_t(want.min));
        EXPECT_EQ(p.intMax, int32_t(want.max));
      }
      if (want.kind == K::real) {
        EXPECT_DOUBLE_EQ(p.realMin, want.min);
        EXPECT_DOUBLE_EQ(p.realMax, want.max);
      }
      EXPECT_EQ(p.defaultValue->times, want.times);
      // The sizes must agree before the loop below indexes both lists by the same k.
      ASSERT_EQ(p.defaultValue->values.size(), want.values.size());
      for (size_t k = 0; k < want.values.size(); ++k) {
        const tPropertyVariant& v = p.defaultValue->values[k];
        // Booleans are handled here because Real knows only reals and integers and would give -999
        // for them.
        const double got = std::holds_alternative<bool>(v) ? (std::get<bool>(v) ? 1 : 0) : Real(v);
        EXPECT_DOUBLE_EQ(got, want.values[k]) << i << " " << k;
      }
      if (want.times.size() > 1) {
        EXPECT_EQ(p.defaultValue->keyed, 1);
      }
    }
  }
  EXPECT_EQ(c.effects.ById(15)->properties[1]->choices,
            (std::vector<std::string>{"Triangle", "Square"}));
  // Lower Volume holds a single constant, yet its default must still be of the volume class, so
  // that keys set on it later can be turned into text by Convert.
  EXPECT_NE(dynamic_cast<tVolumePropertyValue*>(c.effects.ById(22)->properties[0]->defaultValue.get()),
            nullptr);
}

// The setters report whether anything changed: the first call with a value gives true, the same
// call again false. Setting keys replaces the constant, after which IsConstant is false.
TEST(Catalogue, PropertyValuesAndTheirConversions) {
  tElementPropertyValue v;
  EXPECT_TRUE(v.SetConstant(int64_t(3)));
  EXPECT_FALSE(v.SetConstant(int64_t(3)));
  EXPECT_TRUE(v.IsConstant());
  EXPECT_TRUE(v.SetKeyed({0, -kSecond}, {0.0, 1.0}, 1));
  EXPECT_FALSE(v.SetKeyed({0, -kSecond}, {0.0, 1.0}, 1));
  EXPECT_FALSE(v.IsConstant());

  tSoftnessPropertyValue soft;
  // Convert takes the percentage to a scale of 0 to 255 and drops the fraction: 25 * 255 / 100 is
  // 63.75 and becomes 63, and 100 becomes 255. It overwrites the value in place, so the constant
  // is set anew before the second conversion.
  soft.SetConstant(int64_t(25));
  soft.Convert(0);
  EXPECT_EQ(soft.values[0], tPropertyVariant(int64_t(63)));
  soft.SetConstant(int64_t(100));
  soft.Convert(0);
  EXPECT_EQ(soft.values[0], tPropertyVariant(int64_t(255)));

  // Two keys become one text: the times moved by the element's start, then the values.
  tVolumePropertyValue volume;
  volume.SetKeyed({0, -kSecond}, {0.0, 1.0}, 1);
  // With a start of five seconds the keys at 0 and -1 second become 50000000 and 40000000,
  // followed by their values 0 and 1. The result is a single text at time 0, so the value is no
  // longer keyed by its times list.
  volume.Convert(5 * kSecond);
  ASSERT_EQ(volume.times, std::vector<tMediaTime>{0});
  EXPECT_EQ(volume.values[0], tPropertyVariant(std::string("50000000 40000000 0 1")));
  // Other shapes stay.
  tVolumePropertyValue one;
  // A single real has no two keys to join and stays a real.
  one.SetConstant(0.25);
  one.Convert(kSecond);
  EXPECT_EQ(one.values[0], tPropertyVariant(0.25));
  // The base leaves values alone.
  tElementPropertyValue plain;
  plain.SetConstant(int64_t(7));
  plain.Convert(kSecond);
  EXPECT_EQ(plain.values[0], tPropertyVariant(int64_t(7)));
  // Cloning must keep the derived class; a copy cut down to the base would lose its own Convert.
  auto copy = volume.Clone();
  EXPECT_NE(dynamic_cast<tVolumePropertyValue*>(copy.get()), nullptr);
}

// A name is matched without regard to case, outer spaces or the length of inner runs of spaces,
// but it must be complete, and a tab does not count as a space. A number sign followed by digits
// looks up the id instead, with no space, leading zero or other character allowed.
TEST(Catalogue, NamesFindEntries) {
  const tElementCatalogue c;
  struct tCase {
    const char* name;
    int32_t id;
  };
  const tCase cases[] = {
      {"Fade", 1},
      {"  fADE ", 1},
      {"Barn  doors,   vertical", 10},
      {"#135", 135},
      {"# 135", 0},
      {"#0", 0},
      {"#0135", 0},
      {"#143", 0},
      {"#1234567890", 0},
      {"#12a", 0},
      {"", 0},
      {"   ", 0},
      {"Fad", 0},
      {"Fade\t", 0},
      {"\x7F", 0},
      {"Radial, 12 + 6 o'clock", 66},
  };
  for (const tCase& k : cases) {
    const tTransitionDescription* t = c.transitions.FindByName(k.name);
    // No id is 0, so 0 can stand for a null result in the table.
    EXPECT_EQ(t ? t->id : 0, k.id) << k.name;
  }
  // Overlong input is simply not found.
  EXPECT_EQ(c.transitions.FindByName(std::string(201, 'a')), nullptr);
  EXPECT_EQ(c.effects.FindByName("black AND white")->id, 7);
  EXPECT_EQ(c.texts.FindByName("simple credits")->id, 2);
  // Effect differs from FindByName in its failure: it returns a reference, so an unknown name has
  // to throw where the other gives null.
  EXPECT_EQ(&c.Effect("Mute"), c.effects.ById(24));
  EXPECT_THROW(c.Effect("Sparkle"), std::runtime_error);
}

TEST(Catalogue, TheFontDescriptors) {
  const tElementCatalogue c;
  EXPECT_DOUBLE_EQ(c.titleFont.Size(), 0.06);
  EXPECT_EQ(c.titleFont.FontName(), "Tahoma");
  EXPECT_EQ(c.titleFont.TextColour(), 0xFFFFFFFFu);
  EXPECT_EQ(c.titleFont.BackColour(), 0x00000000u);
  EXPECT_EQ(c.titleFont.Flag(), 1);
  EXPECT_DOUBLE_EQ(c.smallTitleFont.Size(), 0.05);
  EXPECT_EQ(c.smallTitleFont.FontName(), "Tahoma");
  EXPECT_EQ(c.smallTitleFont.Flag(), 0);
  tTextClipFontDescriptor font;
  int changes = 0;
  // Only real changes may call back. Of the six actions below three count: the first size, the
  // font name and the first Assign. Repeating a size or an Assign is silent, and Assign reports
  // once however many fields it alters.
  font.OnChange = [&](tTextClipFontDescriptor&) { ++changes; };
  font.SetSize(0.1);
  font.SetSize(0.1);
  font.SetFontName("Sans");
  font.Assign(c.titleFont);
  font.Assign(c.titleFont);
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(font.FontName(), "Tahoma");
}

// Pointers into the catalogue stay good across a second build, since the owner keeps the same
// object.
TEST(Catalogue, ASecondBuildWhileTheFirstLivesDoesNothing) {
  std::unique_ptr<tElementCatalogue> owner;
  BuildElementCatalogue(owner);
  const tElementCatalogue* first = owner.get();
  ASSERT_NE(first, nullptr);
  BuildElementCatalogue(owner);
  EXPECT_EQ(owner.get(), first);
}

TEST(Indexes, GrowingReplacingAndFinding) {
  TIndexes index(true);
  EXPECT_TRUE(index.Flag());
  EXPECT_EQ(index.SlotCount(), 16);
  // The table may fill to four fifths, rounded down: 16 * 4 / 5 gives 12 and 32 * 4 / 5 gives 25.
  EXPECT_EQ(index.Capacity(), 12);
  // Starts at -40000 and turns positive from k = 6, so keys of both signs are stored and must
  // survive the growth.
  for (int32_t k = 0; k < 12; ++k) index.Put(k * 7919 - 40000, k);
  EXPECT_EQ(index.SlotCount(), 16);
  // The 13th key doubles the table.
  index.Put(123456789, 12);
  EXPECT_EQ(index.SlotCount(), 32);
  EXPECT_EQ(index.Capacity(), 25);
  EXPECT_EQ(index.Count(), 13);
  for (int32_t k = 0; k < 12; ++k) {
    // Starts at a value that was never stored, so a Find that reports success without writing its
    // result is caught.
    TIndexes::tValue v = -1;
    ASSERT_TRUE(index.Find(k * 7919 - 40000, v));
    EXPECT_EQ(v, k);
  }
  // An existing key takes the new value without a new item.
  index.Put(7919 - 40000, 99);
  EXPECT_EQ(index.Count(), 13);
  TIndexes::tValue v = 0;
  EXPECT_TRUE(index.Find(7919 - 40000, v));
  EXPECT_EQ(v, 99);
  EXPECT_FALSE(index.Find(5, v));
  // Keys that fold to the same slot all stay apart; many of them grow it further.
  std::set<int32_t> keys;
  // Each key is a multiple of 65536 with its low 16 bits zero; the largest, 999 * 65536, still
  // fits into 32 bits.
  for (int32_t k = 0; k < 1000; ++k) keys.insert(k << 16);
  for (int32_t k : keys) index.Put(k, k);
  for (int32_t k : keys) ASSERT_TRUE(index.Find(k, v) && v == k);
  EXPECT_LE(index.Count(), index.Capacity());
  index.Clear();
  EXPECT_EQ(index.Count(), 0);
  // Clear also gives up the grown table and returns to the starting size.
  EXPECT_EQ(index.SlotCount(), 16);
}

// The first line is the sum behind the capacity of a 16-slot index. A zero divisor yields 0 rather
// than a fault, and ColourWithAlpha replaces the top byte, so the 7F in the last case is dropped.
TEST(Indexes, Arithmetic) {
  EXPECT_EQ(MulDiv64(16, 4, 5), 12);
  EXPECT_EQ(MulDiv64(-16, 4, 5), -12);  // truncated toward zero
  EXPECT_EQ(MulDiv64(2000000000, 3, 4), 1500000000);  // the product does not overflow
  EXPECT_EQ(MulDiv64(1, 2, 0), 0);
  EXPECT_EQ(ColourWithAlpha(0xFFFFFF, 255), 0xFFFFFFFFu);
  EXPECT_EQ(ColourWithAlpha(0x123456, 0x80), 0x80123456u);
  EXPECT_EQ(ColourWithAlpha(0x7F123456, 0), 0x00123456u);
}

}  // namespace
