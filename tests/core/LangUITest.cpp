/*
 * Exercises the lookup of user-interface texts by section and key, and the error captions and
 * messages built from them. The lookups share one dictionary, reached through UIDictionary(), and
 * a found flag in the thread state. The language comes from the world service, so a test installs
 * its own service and sets the language on freshly reset strings before it looks anything up. The
 * last test stands apart: it checks the list of sections derived from a form's class names.
 */
#include <gtest/gtest.h>

#include "core/errors/Errors.h"
#include "core/names/LangDictTab.h"
#include "core/names/LangUI.h"
#include "core/processes/ThreadState.h"
#include "core/services/LogoDialogs.h"
#include "core/services/WorldServices.h"
#include "core/values/LogoWord.h"

namespace {

// Resets the shared dictionary on both sides of a test, so a language block or hand-made table
// installed by one test cannot answer the lookups of the next.
class LangUITest : public ::testing::Test {
 protected:
  void SetUp() override { ResetUIStrings(); }
  void TearDown() override { ResetUIStrings(); }
};

TEST_F(LangUITest, EnglishIsTheFirstBlock) {
  std::vector<std::string> names = UIBlockNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "english");
}

TEST_F(LangUITest, EveryErrorIdentifierHasAText) {
  for (int code = 0; code < kErrorConstCount; ++code) {
    // Cleared before each lookup, so a true left by the previous code cannot pass for a hit.
    CurrentThreadState().uiStringFound = false;
    std::string text = GetUISectionString("errors", ErrorConstName(code));
    EXPECT_TRUE(UIStringFound()) << ErrorConstName(code);
    EXPECT_FALSE(text.empty()) << ErrorConstName(code);
  }
}

TEST_F(LangUITest, CaptionsForEveryProcessKind) {
  EXPECT_FALSE(GetUISectionString("ErrorCaptions", "Error").empty());
  EXPECT_FALSE(GetUISectionString("ErrorCaptions", "errorinproc").empty());
  for (int k = ipNone; k <= ipLoadFile; ++k)
    EXPECT_FALSE(GetUISectionString("ErrorCaptions", InprocTypeName(tInprocType(k))).empty())
        << InprocTypeName(tInprocType(k));
  for (int b = 0; b < mbButtonCount; ++b)
    EXPECT_FALSE(GetUISectionString("buttonNames", ButtonName(tMsgButton(b))).empty());
}

TEST_F(LangUITest, CaptionFollowsTheKindOfPlace) {
  eLogoException e(erBadValue);
  e.placeName = "square";
  e.placeLine = 3;
  e.placeKind = ipNone;
  // With ipNone the caller's own text is the caption and #P in it turns into placeName; the other
  // kinds below ignore the "x" passed in and use an ErrorCaptions entry.
  EXPECT_EQ(e.ErrorCaption("plain #P"), "plain square");
  e.placeKind = ipProc;
  std::string inProc = e.ErrorCaption("x");
  EXPECT_EQ(inProc, ExpandPlaceholders(e, GetUISectionString("ErrorCaptions", "ipProc")));
  e.placeLine = -1;
  // A negative line turns ipProc's caption into the errorinproc entry. The line stays -1 for the
  // event case below, which still gets ipEvent's own entry.
  EXPECT_EQ(e.ErrorCaption("x"),
            ExpandPlaceholders(e, GetUISectionString("ErrorCaptions", "errorinproc")));
  e.placeKind = ipEvent;
  EXPECT_EQ(e.ErrorCaption("x"),
            ExpandPlaceholders(e, GetUISectionString("ErrorCaptions", "ipEvent")));
}

TEST_F(LangUITest, MissingEntriesAreEmptyAndTellSo) {
  CurrentThreadState().uiStringFound = false;
  EXPECT_EQ(GetUISectionString("errors", "noSuchKey"), "");
  EXPECT_FALSE(UIStringFound());
  EXPECT_EQ(GetUIStringFromSections({"nosuchsection", "errors"}, "erMinMax"),
            GetUISectionString("errors", "erMinMax"));
  EXPECT_TRUE(UIStringFound());
  // The flag is true from the lookup above, so this miss has to clear it itself.
  EXPECT_EQ(GetUIStringFromSections({"nosuchsection"}, "erMinMax"), "");
  EXPECT_FALSE(UIStringFound());
}

TEST_F(LangUITest, ErrorMessagesComeFromTheDictionary) {
  eLogoException e = eLogoException::CreateValueNumbers(erMinMax, NewLogoString("20"), 0, 15);
  EXPECT_EQ(e.message, GetUISectionString("errors", "erMinMax"));
  // Until this call the message is the raw dictionary text; the offending value 20 and the limit
  // 15 come in with the expansion.
  e.ExpandMessage();
  EXPECT_NE(e.message.find("20"), std::string::npos) << e.message;
  EXPECT_NE(e.message.find("15"), std::string::npos) << e.message;
}

TEST_F(LangUITest, FormatReplacesTheFirstPlaceholderAsText) {
  std::string t = FormatUIString("anistanceof", "%s%d");
  EXPECT_NE(t.find("%s%d"), std::string::npos) << t;  // the argument is not formatted again
}

// A project whose language the world answers.
struct tProjectLanguage : tWorldServices {
  std::string language;
  std::string UILanguage() override { return language; }
};

TEST_F(LangUITest, UnknownLanguageFallsBackToEnglish) {
  tProjectLanguage world;
  tScopedService scoped(gWorldServices, world);
  world.language = "klingon";
  EXPECT_FALSE(GetUISectionString("errors", "erMinMax").empty());
  EXPECT_EQ(UIDictionary().bitmapPrefix, "");
  // Drops the dictionary chosen for klingon; otherwise the lookup for * could be answered from it.
  ResetUIStrings();
  world.language = "*";
  EXPECT_FALSE(GetUISectionString("errors", "erMinMax").empty());
}

TEST_F(LangUITest, SevenBlocksInTheirOrder) {
  EXPECT_EQ(UIBlockNames(),
            (std::vector<std::string>{"english", "czech", "portuguese", "hungarian", "polish",
                                      "portugues_brasil", "slovak"}));
}

TEST_F(LangUITest, TheProjectsLanguagePicksItsBlock) {
  struct tCase {
    const char* language;
    const char* divisionByZero;  // the block's text of erDiv0
    const char* prefix;
  };
  // Accented letters are raw code page bytes: \xEC is ě in the Czech text (windows-1250), \xE3 is
  // ã in the Portuguese ones (windows-1252).
  const tCase cases[] = {
      {"slovak", "#p: delenie nulou.", ""},
      {"SLOVAK", "#p: delenie nulou.", ""},  // block names compare in capitals
      {"czech", "#p: d\xEClen\xED nulou.", ""},
      {"portuguese", "#p: divis\xE3o por zero.", "Portuguese"},  // the third block's bitmaps
      {"portugues_brasil", "#p: divis\xE3o por zero.", ""},
      {"klingon", "#p: division by zero.", ""},  // no block of its own: the English one
      {"", "#p: division by zero.", ""},
  };
  tProjectLanguage world;
  tScopedService scoped(gWorldServices, world);
  for (const tCase& c : cases) {
    ResetUIStrings();
    world.language = c.language;
    EXPECT_EQ(GetUISectionString("errors", "erDiv0"), c.divisionByZero) << c.language;
    EXPECT_EQ(UIDictionary().bitmapPrefix, c.prefix) << c.language;
  }
}

// The picture formats' descriptions: every block words the metafiles with its own "meta"
// compound, the enhanced ones with the same word in it.
TEST_F(LangUITest, MetafilesAreNamedAsSuchInEveryBlock) {
  tProjectLanguage world;
  tScopedService scoped(gWorldServices, world);
  for (const std::string& language : UIBlockNames()) {
    ResetUIStrings();
    world.language = language;
    const std::string metafiles = GetUISectionString("GraphicFileFormats", "Metafiles");
    const std::string enhanced = GetUISectionString("GraphicFileFormats", "EnhMetafiles");
    EXPECT_EQ(metafiles.substr(0, 4), "Meta") << language << ": " << metafiles;
    std::string lowered = metafiles;
    lowered[0] = 'm';
    EXPECT_TRUE(enhanced.find(metafiles) != std::string::npos ||
                enhanced.find(lowered) != std::string::npos)
        << language << ": " << enhanced;
  }
}

TEST_F(LangUITest, LineBreakMarkersBecomeCrLf) {
  auto d = std::make_unique<TDTables>();
  // The literal is split after \xB6 because b is a hex digit and would be read as part of the
  // escape.
  std::string text = "[strings]\nx=a\xB6" "b\n";
  d->LoadFromText(text.data(), text.size());
  d->Finish();
  // The field is a raw pointer: the old table is freed here and release() hands over the new one.
  // Setting loaded then keeps the lookup on this table rather than on a language block.
  delete UIDictionary().dictionary;
  UIDictionary().dictionary = d.release();
  UIDictionary().loaded = true;
  EXPECT_EQ(GetUIString("x"), "a\r\nb");
}

}  // namespace

namespace {

// The class names run from the form's own class upwards. Each loses its T until TLangForm ends the
// walk; TForm behind it adds nothing, and $common closes the list.
TEST(FormSectionsTest, OwnClassUpwardsThenCommon) {
  EXPECT_EQ(BuildFormSectionList({"TFontSet", "TLangForm", "TForm"}),
            (std::vector<std::string>{"FontSet", "$common"}));
  EXPECT_EQ(BuildFormSectionList({"TColorChooser", "TSimpleChooser", "TLangForm"}),
            (std::vector<std::string>{"ColorChooser", "SimpleChooser", "$common"}));
  EXPECT_EQ(BuildFormSectionList({"TLangForm"}), (std::vector<std::string>{"$common"}));
}

}  // namespace
