#include <gtest/gtest.h>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/services/LogoDialogs.h"
#include "core/services/WorldServices.h"
#include "core/values/LogoWord.h"

namespace {

// Every object of the place is "button1".
class tButtonPlaces : public tWorldServices {
 public:
  std::string PlaceObjectName(tlogoobject* o) override { return o ? "button1" : ""; }
};

struct ExpandCase {
  const char* templ;
  const char* expected;
};

TEST(ErrorsTest, ExpandsEveryPlaceholderOnce) {
  eLogoException e = eLogoException::CreateValueNumbers(erMinMax, NewLogoString("abc"), 1, 15);
  e.procName = "forward";
  e.placeName = "square";
  e.placeLine = 7;
  const ExpandCase cases[] = {
      {"#H is not between #a and #b", "abc is not between 1 and 15"},
      {"#p in #P line #L", "forward in square line 7"},
      {"[#F]", "[]"},  // no error names a file this way
      {"#x stays", "#x stays"},
      {"ends with #", "ends with #"},
      {"##H", "##H"},  // "##" is an unknown placeholder: both stay, and H is plain text
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPlaceholders(e, c.templ), c.expected) << c.templ;
}

TEST(ErrorsTest, ValueForms) {
  eLogoException none(erBadValue);
  // A missing value is worded in general terms, with a capital at the start.
  EXPECT_EQ(ExpandPlaceholders(none, "#H/#c"), "Nothing/nothing");
  eLogoException empty = eLogoException::CreateValueText(erBadValue, "");
  EXPECT_EQ(ExpandPlaceholders(empty, "#p likes #H"), "This instruction likes the empty word");
  // A place in another object shows that object's name before the place.
  tButtonPlaces places;
  tScopedService scoped(gWorldServices, places);
  none.SetErrorPlace(0, nullptr, 3, ipEvent);
  none.placeName = "onpush";
  none.placeObject = reinterpret_cast<tlogoobject*>(&none);
  EXPECT_EQ(ExpandPlaceholders(none, "#P"), "button1'onpush");
}

// Every message, with its procedure, its value or both missing, names no "<nil>" and leaves
// no gap where a subject would stand.
TEST(ErrorsTest, NoMessageShowsAMissingSubject) {
  for (int code = 0; code < kErrorConstCount; ++code) {
    for (int missing = 1; missing <= 3; ++missing) {
      eLogoException e(static_cast<errorConst>(code));
      if (!(missing & 1)) e.procName = "forward";
      if (!(missing & 2)) e.SetValue(NewLogoString("abc"));
      e.ExpandMessage();
      SCOPED_TRACE(std::string(ErrorConstName(code)) + " missing " + std::to_string(missing));
      EXPECT_EQ(e.message.find("<nil>"), std::string::npos) << e.message;
      EXPECT_EQ(e.message.find("  "), std::string::npos) << e.message;
      EXPECT_FALSE(e.message.empty());
      EXPECT_NE(e.message.front(), ' ') << e.message;
      EXPECT_NE(e.message.front(), ':') << e.message;
      EXPECT_EQ(e.message.find("()"), std::string::npos) << e.message;
    }
  }
}

TEST(ErrorsTest, MessagesWordedForTheirSituation) {
  struct Case {
    eLogoException e;
    const char* expected;
  };
  eLogoException emptyName = eLogoException::CreateValueWord(erNoVal, InternName(""));
  eLogoException named = eLogoException::CreateValueWord(erNoVal, InternName("size"));
  eLogoException unused = eLogoException::CreateVariant(erWhatToDo, "output", NewLogoString("6"));
  unused.procName = "random";
  eLogoException atEnd = eLogoException::CreateVariant(erWrongSequence, "endInput", nullptr);
  atEnd.procName = "+";
  const Case cases[] = {
      {emptyName, "A : must be followed by the name of a variable."},
      {named, "size has no value."},
      {eLogoException(erUnexpected), "Unexpected error."},
      {unused, "You don't say what to do with 6, which random outputs."},
      {atEnd, "The instructions end where + needs an input."},
      // A wording the dictionary lacks is the identifier's own.
      {eLogoException::CreateVariant(erDiv0, "nosuch", nullptr), "This instruction: division by zero."},
  };
  for (const Case& c : cases) {
    eLogoException e = c.e;
    e.ExpandMessage();
    EXPECT_EQ(e.message, c.expected);
  }
}

TEST(ErrorsTest, ExpansionHappensOnceAndIsNotRecursive) {
  eLogoException e = eLogoException::CreateValueText(erBadValue, "#p");
  e.procName = "x";
  e.message = "value #H";
  e.ExpandMessage();
  EXPECT_EQ(e.message, "value #p");  // a "#" produced by a replacement stays
  e.ExpandMessage();
  EXPECT_EQ(e.message, "value #p");
}

TEST(ErrorsTest, FirstPlaceAndFirstProcedureWin) {
  eLogoException e(erBadValue);
  e.SetErrorPlace(0, nullptr, 4, ipProc);  // no name: kind and line only
  EXPECT_EQ(e.placeLine, 4);
  e.placeName = "inner";
  e.SetErrorPlace(0, nullptr, 9, ipEvent);
  EXPECT_EQ(e.placeLine, 4);
  EXPECT_EQ(e.placeKind, ipProc);
  e.procName = "first";
  e.SetErrorWord(0);
  EXPECT_EQ(e.procName, "first");
}

TEST(ErrorsTest, CopiesHoldTheirOwnReference) {
  tLogoString* v = NewLogoString("held");
  tlogoobject::AddRef(v);
  {
    eLogoException a = eLogoException::CreateValue(erBadValue, v);
    eLogoException b(a);
    EXPECT_EQ(v->RefCount(), 3);
  }
  EXPECT_EQ(v->RefCount(), 1);
  tlogoobject::Release(v);
}

TEST(ErrorsTest, MessageWithSeparator) {
  eLogoException e(erBadValue);
  e.message = "first\r\nsecond\r\nthird";
  EXPECT_EQ(e.MessageWithSeparator(" - "), "first - second\r\nthird");
  e.message = "single";
  EXPECT_EQ(e.MessageWithSeparator(" - "), "single");
}

TEST(ErrorsTest, ThrowCarriesTheTag) {
  ethrow t("MyTag");
  EXPECT_EQ(t.code, erNoCatch);
  EXPECT_EQ(t.tag, "mytag");
  ASSERT_NE(t.value, nullptr);
  EXPECT_EQ(t.value->AsText(), "MyTag");
}

TEST(ErrorsTest, DefaultCommander) {
  tHeadlessDialogs rec;
  gDialogServices.Install(&rec);
  eLogoException e(erBadValue);
  e.message = "line one\r\nline two";
  DefaultCommander().ShowError(e);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].message, "line one\r\n\r\nline two");
  EXPECT_EQ(rec.messages[0].icon, diExclamation);
  EXPECT_EQ(rec.messages[0].buttons, Btn(mbOK));
  std::string line;
  try {
    DefaultCommander().ReadLine(0, line, nullptr, nullptr);
    FAIL();
  } catch (const eLogoException& le) {
    EXPECT_EQ(le.code, erNoTextInput);
  }
  EXPECT_TRUE(DefaultCommander().HidesProgress());
  gDialogServices.Install(nullptr);
}

TEST(ErrorsTest, NoSaveAndNoPrint) {
  EXPECT_THROW(RaiseNoSave(), eLogoException);
  try {
    RaiseNoPrint();
  } catch (const eLogoException& le) {
    EXPECT_EQ(le.code, erNoPrint);
  }
}

TEST(ErrorsTest, IdentifierNames) {
  EXPECT_STREQ(ErrorConstName(erMinMax), "erMinMax");
  EXPECT_STREQ(ErrorConstName(194), "erMissingRBracket");
  EXPECT_STREQ(ErrorConstName(197), "errrr");
  EXPECT_STREQ(ErrorConstName(198), "");
}

}  // namespace

// Outside text echoed in a message: control bytes and the bytes its encoding calls invalid are
// escaped, characters are kept whole, and the quote is cut after 200 bytes.
TEST(ErrorsTest, EchoedTextEscapesControlAndInvalidBytes) {
  struct Case {
    std::string text;
    tEchoedKind kind;
    const char* expected;
  };
  tLogoLanguage& language = LogoLanguage();
  const int saved = language.codePage;
  language.codePage = 1252;
  const Case cases[] = {
      {"a\tb\nc\rd\x01\x7f", tEchoedKind::logoText, "a\\tb\\nc\\rd\\x01\\x7f"},
      // Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; 0x9B and 0xE9 are letters.
      {"\x81\x8d\x8f\x90\x9d", tEchoedKind::logoText, "\\x81\\x8d\\x8f\\x90\\x9d"},
      {"\x9b\xe9", tEchoedKind::logoText, "\x9b\xe9"},
      // UTF-8: whole printable sequences stay; a C1 control, a lone or cut sequence, an
      // overlong form and a surrogate are bytes.
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", tEchoedKind::utf8,
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc2\x9b\x9b\xc3", tEchoedKind::utf8, "\\xc2\\x9b\\x9b\\xc3"},
      {"\xc0\xaf\xed\xa0\x80", tEchoedKind::utf8, "\\xc0\\xaf\\xed\\xa0\\x80"},
      {"\x1b[2J", tEchoedKind::utf8, "\\x1b[2J"},
  };
  for (const Case& c : cases) EXPECT_EQ(EchoedText(c.text, c.kind), c.expected) << c.expected;
  // Windows-1250 has other gaps: 0x83, 0x88 and 0x98 are undefined, 0x8D is a letter.
  language.codePage = 1250;
  EXPECT_EQ(EchoedText("\x83\x88\x98\x8d"), "\\x83\\x88\\x98\x8d");
  // Text that came in UTF-8 and was kept so: a well-formed sequence is one character, kept
  // whole though a byte of it is undefined in the code page; other bytes are the code page's.
  language.codePage = 1252;
  EXPECT_EQ(EchoedText("prin\xc4\x8d"), "prin\xc4\\x8d");
  language.utf8Kept = true;
  EXPECT_EQ(EchoedText("prin\xc4\x8d"), "prin\xc4\x8d");
  EXPECT_EQ(EchoedText("\xc4z\x8d\xc2\x9b\x01"), "\xc4z\\x8d\xc2\x9b\\x01");
  EXPECT_EQ(EchoedText(std::string(199, 'a') + "\xc4\x8d"), std::string(199, 'a') + "...");
  language.utf8Kept = false;
  language.codePage = saved;
  // The cut: 200 bytes, a character never split.
  EXPECT_EQ(EchoedText(std::string(250, 'a')), std::string(200, 'a') + "...");
  EXPECT_EQ(EchoedText(std::string(199, 'a') + "\xc3\xa9", tEchoedKind::utf8),
            std::string(199, 'a') + "...");
  EXPECT_EQ(EchoedText(std::string(198, 'a') + "\xc3\xa9", tEchoedKind::utf8),
            std::string(198, 'a') + "\xc3\xa9");
}
