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
  e.fileText = "f.lgf";
  const ExpandCase cases[] = {
      {"#H is not between #a and #b", "abc is not between 1 and 15"},
      {"#p in #P line #L", "forward in square line 7"},
      {"#F", "f.lgf"},
      {"#x stays", "#x stays"},
      {"ends with #", "ends with #"},
      {"##H", "##H"},  // "##" is an unknown placeholder: both stay, and H is plain text
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPlaceholders(e, c.templ), c.expected) << c.templ;
}

TEST(ErrorsTest, ValueForms) {
  eLogoException none(erBadValue);
  EXPECT_EQ(ExpandPlaceholders(none, "#H/#c"), "<nil>/<nil>");
  // A place in another object shows that object's name before the place.
  tButtonPlaces places;
  tScopedService scoped(gWorldServices, places);
  none.SetErrorPlace(0, nullptr, 3, ipEvent);
  none.placeName = "onpush";
  none.placeObject = reinterpret_cast<tlogoobject*>(&none);
  EXPECT_EQ(ExpandPlaceholders(none, "#P"), "button1'onpush");
}

TEST(ErrorsTest, ExpansionHappensOnceAndIsNotRecursive) {
  eLogoException e = eLogoException::CreateName(erBadValue, "#p");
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
    EXPECT_EQ(v->refCount, 3);
  }
  EXPECT_EQ(v->refCount, 1);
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
  EXPECT_EQ(int(erStackOverflow), 195);
}

}  // namespace
