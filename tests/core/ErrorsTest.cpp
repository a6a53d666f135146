#include <gtest/gtest.h>

#include "core/errors/Errors.h"
#include "core/names/LangUI.h"
#include "core/names/NameCodes.h"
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
