/*
 * Checks how a property value is chosen for an object being created: from pending properties, from
 * a creation list of keys and values, or from the variables of the object's class. SetUp puts a
 * small dictionary, a thread state with local variables and a stand-alone world service where the
 * helpers look for them, and TearDown clears or restores these globals. The tests pass a list
 * directly or bind it to the creation list's local, then check both the answer and what is left of
 * the list. The last two tests cover the category of a table entry and the code of a class name.
 */
#include <gtest/gtest.h>

#include "tests/core/CoreTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/LogoDialogs.h"
#include "core/services/WorldServices.h"
#include "core/tables/InitLists.h"
#include "core/tables/Locals.h"
#include "core/tables/ObjectCommands.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"

namespace {

const char kDict[] =
    "[system]\n"
    "setfix=set*\n"
    "[dict]\n"
    "colour=colour color\n";

// Every object's class has the tests' class variables.
class tOneClass : public tWorldServices {
 public:
  // Not owned: the fixture's classVars_ owns the table. Null stands for a class without variables.
  tLogoVarTab* classVars = nullptr;
  tLogoVarTab* ClassVarTable(tlogoobject*) override { return classVars; }
};

class InitTest : public ::testing::Test {
 protected:
  // Name codes are freed before the dictionary is installed and before any name is interned, so
  // the codes a test uses belong to the table then in force.
  void SetUp() override {
    gDialogServices.Install(&dialogs_);
    FreeNameCodes();
    FreeLogoDictionary();
    InstallLogoDictionary(DictFromText(kDict), "test");
    savedInitList_ = BuiltinCodes().initList;
    BuiltinCodes().initList = InternName("name.initList");
    // The fixture keeps only a plain pointer to the local table, so locals must not be used once
    // DoneThreadState has run.
    InitThreadState(nullptr, tLogoLocaltab::CreateWithFrame(), nullptr, nullptr);
    locals = CurrentThreadState().locals;
    classVars_ = std::make_unique<tLogoVarTab>(nullptr);
    model_.classVars = classVars_.get();
    gWorldServices.Install(&model_);
    // The property rows are global and SetRow overwrites them, so they are copied before a test
    // can touch them.
    for (int id : {1, 2, 3}) savedRows_[id] = PropertyRows()[id];
  }
  // The world service is uninstalled before classVars_ is reset, because model_ refers to that
  // table by a plain pointer. Name codes go last among the tables, after the rows and variables
  // that use them.
  void TearDown() override {
    for (int id : {1, 2, 3}) PropertyRows()[id] = savedRows_[id];
    ClearPendingProperties();
    gWorldServices.Install(nullptr);
    classVars_.reset();
    DoneThreadState();
    BuiltinCodes().initList = savedInitList_;
    FreeNameCodes();
    FreeLogoDictionary();
    gDialogServices.Install(nullptr);
  }

  // The list a text in brackets reads as, held by the test.
  tlogoobject* List(const std::string& text) {
    // The text is read into an outer list whose first element is the bracketed list itself: "[a
    // 1]" gives a list holding [a 1]. Holding the outer list keeps the inner one alive.
    tLogoList* read = tLogoList::CreateFromText(text, false);
    held_.emplace_back(read);
    return read->first;
  }
  // The creation list of the object being made: a local of the constructing procedure.
  void SetInitList(const std::string& text) {
    locals->SetOrDeclareLocal(BuiltinCodes().initList, List(text));
  }
  // The local is looked up afresh because a removal may bind a different list; a pointer kept from
  // List could still show the old text.
  std::string InitListText() { return locals->Thing(BuiltinCodes().initList)->SourceText(true); }
  static std::string Text(tlogoobject* v) { return v ? v->SourceText(true) : "<nil>"; }
  // The synonyms are matched against pending and given keys, while the main code names the class
  // variable. The row's other fields keep their values.
  void SetRow(int id, const std::string& main, const sstrings& synonyms) {
    PropertyRows()[id].mainCode = InternName(main);
    PropertyRows()[id].synonyms = synonyms;
  }

  // Owns one reference. A move leaves null in the source, so the reference is not given up twice
  // when held_ grows and moves its elements.
  struct tHeld {
    explicit tHeld(tlogoobject* v) : value(tlogoobject::AddRef(v)) {}
    tHeld(tHeld&& o) noexcept : value(o.value) { o.value = nullptr; }
    ~tHeld() { tlogoobject::Release(value); }
    tlogoobject* value;
  };
  // Released when the fixture is destroyed, which is after TearDown, so these values outlive the
  // bindings made in the test.
  std::vector<tHeld> held_;
  tLogoLocaltab* locals = nullptr;
  std::unique_ptr<tLogoVarTab> classVars_;
  tOneClass model_;
  pcrecord savedRows_[4];
  tNameCode savedInitList_ = 0;
  tHeadlessDialogs dialogs_;
};

}  // namespace

// The first match gives the answer, but a removal takes out every pair with that key: b in [b 1 a
// 2 b 3] answers 1 and leaves [a 2].
TEST_F(InitTest, PropListValueFindsAndRemoves) {
  struct Case {
    const char* list;
    const char* key;
    bool remove;
    const char* answer;
    const char* after;
  };
  const Case cases[] = {
      {"[a 1 b 2]", "b", false, "2", "[a 1 b 2]"},
      {"[a 1 b 2]", "b", true, "2", "[a 1]"},
      {"[b 1 a 2 b 3]", "b", true, "1", "[a 2]"},
      {"[a 1 b 2 c 3]", "B", true, "2", "[a 1 c 3]"},  // letter case does not matter
      {"[a 1 b 2]", "c", true, "<nil>", "[a 1 b 2]"},
      {"[]", "a", true, "<nil>", "[]"},
      {"[a 1 b]", "a", false, "1", "[a 1 b]"},  // b is never looked at
      {"[a 1 a 2 b]", "a", true, "1", "[b]"},   // a final key without value ends the removal
      {"[x [1 2] y 3]", "x", false, "[1 2]", "[x [1 2] y 3]"},
  };
  for (const Case& c : cases) {
    tlogoobject* list = List(c.list);
    tlogoobject* answer = PropListValue(c.key, list, nullptr, c.remove);
    EXPECT_EQ(Text(answer), c.answer) << c.list << " " << c.key;
    EXPECT_EQ(Text(list), c.after) << c.list << " " << c.key;
    // A removal can leave list pointing at a new object, so the test takes a reference to it as
    // well.
    if (list != held_.back().value) held_.emplace_back(list);
  }
}

TEST_F(InitTest, PropListValueErrorsAndDefault) {
  tlogoobject* list = List("[a 1 b]");
  // A key without a value raises the error both when it is the key sought and when a search for
  // another key, here c, runs into it.
  EXPECT_EQ(ErrorOf([&] { PropListValue("b", list, nullptr, false); }), erEvenNumber);
  EXPECT_EQ(ErrorOf([&] { PropListValue("c", list, nullptr, false); }), erEvenNumber);
  tlogoobject* word = NewLogoString("abc");
  tHeld holdWord(word);
  EXPECT_EQ(ErrorOf([&] { PropListValue("a", word, nullptr, false); }), erExpectList);
  tlogoobject* deflt = NewLogoString("none");
  tHeld holdDefault(deflt);
  tlogoobject* other = List("[a 1]");
  EXPECT_EQ(PropListValue("z", other, deflt, true), deflt);
  EXPECT_EQ(deflt->RefCount(), 1);  // handed back without a reference of the helper's own
}

TEST_F(InitTest, KeysWithDotReferenceMatchTheLanguagesWord) {
  std::string dotted = std::string(1, char(kMiddleDot)) + "colour";
  tlogoobject* list = List("[" + dotted + " red]");
  EXPECT_EQ(Text(PropListValue("colour", list, nullptr, false)), "red");
  // The keys are alternatives: size is not in the list, but COLOUR matches in spite of its
  // capitals.
  EXPECT_EQ(Text(PropListValueAny({"size", "COLOUR"}, list, nullptr, false)), "red");
  EXPECT_EQ(PropListValueAny({"size"}, list, nullptr, false), nullptr);
}

TEST_F(InitTest, InitListValueShortensTheBinding) {
  SetInitList("[width 10 height 20]");
  tlogoobject* width = InitListValue("width", true);
  EXPECT_EQ(Text(width), "10");  // alive although the former list is gone
  EXPECT_EQ(InitListText(), "[height 20]");
  // The value came back without a reference for the caller. Taking one and dropping it frees the
  // value if nobody else holds it.
  tlogoobject::Release(tlogoobject::AddRef(width));
  EXPECT_EQ(Text(InitListValue("height", false)), "20");
  EXPECT_EQ(InitListText(), "[height 20]");
  EXPECT_EQ(InitListValue("depth", true), nullptr);
  EXPECT_EQ(Text(InitListValueAny({"depth", "height"}, true)), "20");
  EXPECT_EQ(InitListText(), "[]");
  // The creation list without value.
  locals->Make(BuiltinCodes().initList, nullptr, 0);
  // A local that has no value is an error, whereas a list that merely lacks the key answers null.
  EXPECT_EQ(ErrorOf([&] { InitListValue("width", true); }), erNoVal);
}

TEST_F(InitTest, TakeInitOrVarFallsBackOnTheClassVariable) {
  classVars_->Make(InternName("size"), NewLogoInt(5), 0);
  SetInitList("[size 7]");
  EXPECT_EQ(Text(PeekInitOrVar("size")), "7");
  EXPECT_EQ(InitListText(), "[size 7]");
  // Peeking left the pair in place; taking removes it, so the next call finds an empty list and
  // answers the class variable's 5.
  EXPECT_EQ(Text(TakeInitOrVar("size")), "7");
  EXPECT_EQ(InitListText(), "[]");
  EXPECT_EQ(Text(TakeInitOrVar("size")), "5");
  EXPECT_EQ(TakeInitOrVar("neverinterned"), nullptr);
}

TEST_F(InitTest, PendingPropertyOverrulesTheCreationList) {
  SetRow(1, "colour", {"colour", "color"});
  AddPendingProperty("Color", NewLogoString("blue"));
  AddPendingProperty("colour", NewLogoString("green"));  // a second one is consumed too
  AddPendingProperty("other", NewLogoString("x"));
  SetInitList("[colour red]");
  // Color and colour both belong to row 1. The entry added first gives the value, yet both entries
  // and the creation list's pair are used up.
  tlogoobject* v = TakeRowValue(1);
  EXPECT_EQ(Text(v), "blue");
  tlogoobject::Release(tlogoobject::AddRef(v));
  EXPECT_EQ(InitListText(), "[]");
  ASSERT_EQ(PendingProperties().pendingProperties.size(), 1u);
  EXPECT_EQ(PendingProperties().pendingProperties[0].name, PendingPropertyKey("other"));
  // Nothing pending or given: the class's variable of the row's main code.
  classVars_->Make(InternName("colour"), NewLogoString("black"), 0);
  EXPECT_EQ(Text(TakeRowValue(1)), "black");
}

TEST_F(InitTest, TakePropValuePrefersPending) {
  tlogoobject* list = List("[pos [1 2] size 3]");
  AddPendingProperty("size", NewLogoInt(9));
  // The pending 9 wins over the list's 3, but the size pair is still removed so that it cannot be
  // applied later.
  tlogoobject* v = TakePropValue("size", list, nullptr, true);
  EXPECT_EQ(Text(v), "9");
  tlogoobject::Release(tlogoobject::AddRef(v));
  held_.emplace_back(list);
  EXPECT_EQ(Text(list), "[pos [1 2]]");
  EXPECT_TRUE(PendingProperties().pendingProperties.empty());
  EXPECT_EQ(Text(TakePropValue("pos", list, nullptr, false)), "[1 2]");
}

// Each source is tried for all rows before the next source. Within the creation list the order of
// the ids decides, not the order of the text, so position wins for row 1 although xy stands first.
TEST_F(InitTest, TakeFirstRowValueTakesTheFirstGivenRow) {
  SetRow(1, "pos", {"pos", "position"});
  SetRow(2, "xy", {"xy"});
  SetInitList("[xy [3 4] position [1 1]]");
  int32_t which = -1;
  // Row 1 is given as a list as well, so it wins; both rows' pairs go.
  tlogoobject* v = TakeFirstRowValue({1, 2}, which);
  EXPECT_EQ(which, 1);
  EXPECT_EQ(Text(v), "[1 1]");
  tlogoobject::Release(tlogoobject::AddRef(v));
  EXPECT_EQ(InitListText(), "[]");

  // Only the second row given.
  SetInitList("[xy [3 4] a 1]");
  v = TakeFirstRowValue({1, 2}, which);
  EXPECT_EQ(which, 2);
  EXPECT_EQ(Text(v), "[3 4]");
  tlogoobject::Release(tlogoobject::AddRef(v));
  EXPECT_EQ(InitListText(), "[a 1]");

  // A pending entry for row 2 comes first; the class variables come last.
  AddPendingProperty("XY", List("[7 7]"));
  SetInitList("[pos [1 1]]");
  // Row 2 wins through its pending entry, and row 1's pair is dropped from the list without being
  // used.
  v = TakeFirstRowValue({1, 2}, which);
  EXPECT_EQ(which, 2);
  EXPECT_EQ(Text(v), "[7 7]");
  tlogoobject::Release(tlogoobject::AddRef(v));
  EXPECT_EQ(InitListText(), "[]");

  classVars_->Make(InternName("xy"), List("[5 5]"), 0);
  v = TakeFirstRowValue({1, 2}, which);
  EXPECT_EQ(which, 2);
  EXPECT_EQ(Text(v), "[5 5]");

  model_.classVars = nullptr;
  EXPECT_EQ(TakeFirstRowValue({1, 2}, which), nullptr);
  // An answer of null comes with row 0, replacing the 2 left by the previous call.
  EXPECT_EQ(which, 0);
}

namespace {

// Differs from the plain tProcDesc below only in this answer, which is what makes its category
// ecUserProc instead of ecOther.
class tTestUserProc : public tProcDesc {
 public:
  using tProcDesc::tProcDesc;
  bool IsUserProc() const override { return true; }
};

}  // namespace

TEST_F(InitTest, EntryCategories) {
  tNameCode c = InternName("v");
  tNameCode internal = InternName("@hidden");
  // own and common differ only in the third argument, 0 or 1. hidden is built like own, but its
  // name starting with @ puts it in ecOther.
  tLogoVarDesc own(c, 0, 0, nullptr), common(c, 0, 1, nullptr), hidden(internal, 0, 0, nullptr);
  tlogoglobalvardesc global(c, 0, 0, nullptr);
  tlogoeventdesc event(c, 0, 0, nullptr);
  tlogoobjectdesc named(c, 0, 0, nullptr);
  tPseudoVarDesc property(c, 0, 1, nullptr, nullptr, nullptr);
  tPseudoVarPrototype prototype(c, 1, nullptr, nullptr);
  tProcDesc primitive(c, 0, 0, 1);
  tTestUserProc user(c, 0, 0, 1);
  tTabDesc plain(c, 0);
  struct Case {
    tTabDesc* entry;
    int32_t category;
  } cases[] = {{&user, ecUserProc},     {&event, ecEvent},     {&global, ecGlobalVar},
               {&common, ecCommonVar},  {&own, ecOwnVar},      {&property, ecPropertyValue},
               {&named, ecNamedObject}, {&prototype, ecOther}, {&hidden, ecOther},
               {&primitive, ecOther},   {&plain, ecOther}};
  for (const Case& k : cases) EXPECT_EQ(EntryCategory(k.entry), k.category) << k.category;
}

TEST_F(InitTest, ClassNameCodeMapsSynonymsToTheMainName) {
  tNameCode turtle = InternName("turtle");
  tHeld word(NewLogoString("Turtle"));
  EXPECT_EQ(ClassNameCode(word.value), turtle);
  auto savedSynonyms = Names().classSynonyms;
  bool savedHas = Names().hasClassSynonyms;
  // The word turtles now leads to turtle's code. The list and its flag are global, so both are
  // saved first and put back at the end, which is reached even after a failed EXPECT.
  Names().classSynonyms = {{"turtles", 0, turtle}};
  Names().hasClassSynonyms = true;
  tHeld synonym(NewLogoString("TURTLES"));
  EXPECT_EQ(ClassNameCode(synonym.value), turtle);
  EXPECT_EQ(ClassNameCode(word.value), turtle);
  tlogoobject* list = List("[a b]");
  EXPECT_EQ(ErrorOf([&] { ClassNameCode(list); }), erExpectWord);
  Names().classSynonyms = savedSynonyms;
  Names().hasClassSynonyms = savedHas;
}
