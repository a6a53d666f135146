/*
 * Checks the tables that map name codes to entries: their cell windows, the hash a compact table
 * can hold instead, the links that keep insertion order, the table kinds for variables, events,
 * objects and pages, registration under dictionary words, and the saved text. The fixture rebuilds
 * the name codes and the dictionary before a test, and tests then intern enough names for the
 * codes they use. Small fakes stand in for entries, values, procedures and the save world; they
 * record calls and destructions in shared globals or in their own members, which the tests read
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/errors/Errors.h"
#include "core/names/LangDict.h"
#include "core/names/LangDictTab.h"
#include "core/names/LangUI.h"
#include "core/services/WorldServices.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/services/LogoDialogs.h"
#include "core/tables/NameTables.h"
#include "core/tables/SaveText.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/core/CoreTestSupport.h"

namespace {

// A key stands on the left and its words on the right, separated by spaces, so "first" has two
// synonyms. The [set] and [get] sections give extra words used for setter and getter registration.
// Tests depend on what is absent too: there is no "own" under [param], which makes
// DeclarationPrefixText fall back to the key.
const char kDict[] =
    "[system]\n"
    "setfix=set*\n"
    "[class]\n"
    "main=main\n"
    "[param]\n"
    "common=common\n"
    "event=event\n"
    "define=define\n"
    "[dict]\n"
    "make=make\n"
    "deepreplace=deepreplace\n"
    ".loadimage=.loadimage\n"
    "first=first fst\n"
    "size=size\n"
    "heading=heading\n"
    "[set]\n"
    "size=grow\n"
    "[get]\n"
    "heading=direction\n";

// Entries that count their ends and note the order.
std::vector<tNameCode>* gEndedCodes = nullptr;
// Writes its code to the vector gEndedCodes points at when it is destroyed, and does nothing while
// that pointer is null. The vector has to outlive the table holding such entries, so tests declare
// the vector first and the table after it.
class tNotingEntry : public tTabDesc {
 public:
  using tTabDesc::tTabDesc;
  ~tNotingEntry() override {
    if (gEndedCodes) gEndedCodes->push_back(code);
  }
};

// Counts destroyed tTestValue objects across the whole process; SetUp sets it back to 0, so a test
// reads just its own count.
int gValuesEnded = 0;
// A value whose text is its name and which counts the calls made on it. The image switch lets a
// test pass it off as a picture, and the marked and walked counters show whether a table handed
// the call on to the object.
class tTestValue : public tTabledObject {
 public:
  explicit tTestValue(std::string aName = "v") : name(std::move(aName)) {}
  ~tTestValue() override { ++gValuesEnded; }
  std::string SourceText(bool) override { return name; }
  std::string AsText() override { return name; }
  bool IsImage() override { return image; }
  std::string name;
  bool image = false;
  int marked = 0;
  int walked = 0;
  void MarkForSave() override { ++marked; }
  void ForEachProcedureBody(tBodyCallback, void*) override { ++walked; }
};

class TabTest : public ::testing::Test {
 protected:
  // Name codes are dropped before the dictionary is installed again, so the codes a test gets
  // don't depend on the tests that ran before it.
  void SetUp() override {
    gDialogServices.Install(&dialogs_);
    FreeNameCodes();
    FreeLogoDictionary();
    InstallLogoDictionary(DictFromText(kDict), "test");
    gValuesEnded = 0;
  }
  // Puts the process-wide switches back even when a test stopped early at a failed ASSERT. By now
  // the locals of the test body are gone, so pointers to them, such as gEndedCodes and saveWorld,
  // must be cleared before anything else can follow them. The dialogs are taken out because
  // dialogs_ ends with the fixture.
  void TearDown() override {
    Registration().startupRegistering = false;
    SaveWorldState().saveWorld = nullptr;
    gEndedCodes = nullptr;
    FreeNameCodes();
    FreeLogoDictionary();
    gDialogServices.Install(nullptr);
  }

  // Names interned up to a count, so tables may hold codes that high.
  static void InternUpTo(size_t n) {
    // Starts at the current count, so a second call in one test adds just the names still lacking.
    // The loop counts names tried, not codes gained: a "name<i>" that had been interned before
    // would leave the count short.
    for (size_t i = InternedNameCount(); i < n; ++i) InternName("name" + std::to_string(i));
  }
  static std::vector<tNameCode> InsertionOrder(const tLogoTab& t) {
    std::vector<tNameCode> codes;
    for (tTabDesc* e = t.head; e; e = e->next) codes.push_back(e->code);
    return codes;
  }
  // Follows the prev links from the tail and inserts at the front, so the result reads from first
  // to last. Comparing it with InsertionOrder shows that both link directions describe the same
  // chain.
  static std::vector<tNameCode> ReverseOrder(const tLogoTab& t) {
    std::vector<tNameCode> codes;
    for (tTabDesc* e = t.tail; e; e = e->prev) codes.insert(codes.begin(), e->code);
    return codes;
  }
  // Runs f and returns a copy of the error it raised, so that a test can look at both code and
  // word. If nothing is raised, the test is marked failed and a placeholder error comes back,
  // which lets the remaining checks run. Exceptions of other types pass through.
  template <class F>
  eLogoException Raised(F&& f) {
    try {
      f();
    } catch (const eLogoException& e) {
      return e;
    }
    ADD_FAILURE() << "no error raised";
    return eLogoException(erUnexpected);
  }

  tHeadlessDialogs dialogs_;
};

// --- the window ---

TEST_F(TabTest, WindowGrowthSequence) {
  InternUpTo(5000);
  tLogoTab t(nullptr);
  // A new table has no cells and a window of 0..0; the first entry creates the window.
  EXPECT_EQ(t.cells, nullptr);
  EXPECT_EQ(t.low, 0u);
  EXPECT_EQ(t.high, 0u);
  struct Step {
    tNameCode code, low, high;
  };
  // Traces the growth: 300 opens 300 - 256 to 300 + 256. 600 is 44 above 556, so the window grows
  // by a step of 512 to 1068. 5000 is further away than a step, so the window ends exactly there.
  // 10 is 34 below 44, and a full step down is cut off at 1. 3000 lies inside and changes nothing.
  const Step steps[] = {
      {300, 44, 556}, {600, 44, 1068}, {5000, 44, 5000}, {10, 1, 5000}, {3000, 1, 5000}};
  for (const Step& s : steps) {
    t.Replace(new tTabDesc(s.code, 0));
    EXPECT_EQ(t.low, s.low) << s.code;
    EXPECT_EQ(t.high, s.high) << s.code;
  }
  // Runs after all the growth, so it shows that entries placed early were carried over to their
  // new cells. With low at 1 by then, the index of a code is code - 1.
  for (const Step& s : steps) {
    int64_t i;
    ASSERT_TRUE(t.IndexOf(s.code, i)) << s.code;
    EXPECT_EQ(i, int64_t(s.code) - 1);
    EXPECT_EQ(t.At(i)->code, s.code);
    EXPECT_EQ(t.At(i)->owner, &t);
  }
  EXPECT_EQ(t.entryCount, 5);
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{300, 600, 5000, 10, 3000}));
}

TEST_F(TabTest, FirstWindows) {
  InternUpTo(1000);
  struct Case {
    tNameCode code, low, high;
  };
  // A first window has 513 cells with the code in the middle, unless that would reach below 1: 100
  // and 257 both give 1..513, and 258 is the first code to move it, to 2..514. The top may lie
  // beyond the interned names: 900 gives 1156 with 1000 names.
  const Case cases[] = {{100, 1, 513}, {1, 1, 513}, {257, 1, 513}, {258, 2, 514}, {900, 644, 1156}};
  for (const Case& c : cases) {
    tLogoTab t(nullptr);
    t.Replace(new tTabDesc(c.code, 0));
    EXPECT_EQ(t.low, c.low) << c.code;
    EXPECT_EQ(t.high, c.high) << c.code;
    // Both ends belong to the window, hence the + 1.
    EXPECT_EQ(t.CellCount(), int64_t(c.high - c.low + 1));
  }
}

TEST_F(TabTest, GrowingDownFarGoesToTheCode) {
  InternUpTo(3000);
  tLogoTab t(nullptr);
  // 2900 - 256 and 2900 + 256. The next code lies 644 below this low end, more than a step of 512,
  // while the one after that is near enough for the step: 2000 - 512 = 1488.
  t.Replace(new tTabDesc(2900, 0));  // 2644..3156
  t.Replace(new tTabDesc(2000, 0));  // 644 below: exactly the code
  EXPECT_EQ(t.low, 2000u);
  t.Replace(new tTabDesc(1600, 0));  // 400 below: a step of 512
  EXPECT_EQ(t.low, 1488u);
  EXPECT_EQ(t.high, 3156u);
  for (tNameCode c : {2900u, 2000u, 1600u}) EXPECT_NE(t.Lookup(c), nullptr) << c;
}

TEST_F(TabTest, ABigWindowGrowsByAQuarterOfItsSize) {
  InternUpTo(20000);
  tLogoTab t(nullptr);
  // Gives 1..513, from which 8000 is far beyond one step. The window then has 8000 cells, so a
  // quarter of it, 2000, is the step for 8001. At 10000 cells the step is 2500, and 12600 lies
  // 2600 above, just too far for it.
  t.Replace(new tTabDesc(1, 0));
  t.Replace(new tTabDesc(8000, 0));  // far above: exactly the code
  EXPECT_EQ(t.high, 8000u);
  t.Replace(new tTabDesc(8001, 0));  // 8000 cells: a step of 2000
  EXPECT_EQ(t.high, 10000u);
  t.Replace(new tTabDesc(12600, 0));  // 10000 cells, 2600 above: exactly the code
  EXPECT_EQ(t.high, 12600u);
  for (tNameCode c : {1u, 8000u, 8001u, 12600u}) EXPECT_NE(t.Lookup(c), nullptr) << c;
}

TEST_F(TabTest, IndexOfAlwaysComputesTheIndex) {
  InternUpTo(400);
  tLogoTab t(nullptr);
  // Starts with a value no call here should produce, so a call that left i untouched would show
  // up.
  int64_t i = 99;
  EXPECT_FALSE(t.IndexOf(5, i));
  EXPECT_EQ(i, 5);  // empty table: low 0
  t.Replace(new tTabDesc(300, 0));
  // The index is code - low whether or not there is an entry: with low at 44, code 0 gives -44 and
  // 301 gives 257. The result is false both outside the window and at an empty cell, so callers
  // can't use i as a cell number on the strength of its being set.
  EXPECT_FALSE(t.IndexOf(0, i));
  EXPECT_EQ(i, -44);
  EXPECT_FALSE(t.IndexOf(301, i));  // inside the window, empty cell
  EXPECT_EQ(i, 257);
  EXPECT_FALSE(t.IndexOf(100000, i));
  EXPECT_TRUE(t.IndexOf(300, i));
  EXPECT_EQ(i, 256);
}

TEST_F(TabTest, CodesNoNameHasNeverSizeAWindow) {
  InternUpTo(600);
  gEndedCodes = new std::vector<tNameCode>;
  // Owns the vector from here on. It is declared before t, so it still exists when t ends its
  // entries.
  std::unique_ptr<std::vector<tNameCode>> ended(gEndedCodes);
  tLogoTab t(nullptr);
  // Covers zero, values round the top of the signed and unsigned ranges, and 601, the first code
  // past the 600 interned names. Sizing a window from one of the huge ones would ask for an
  // enormous allocation.
  const tNameCode refused[] = {0, 0x7FFFFFFF, 0x7FFFFFFF + 5u, 0xFFFFFFFF, 601, 1000000};
  for (tNameCode c : refused) {
    // Replace takes ownership of the entry even when it refuses the code; the count of ended
    // entries below depends on that, since the test deletes none itself.
    eLogoException e = Raised([&] { t.Replace(new tNotingEntry(c, 0)); });
    EXPECT_EQ(e.code, erInternLogoTab) << c;
    EXPECT_EQ(t.cells, nullptr) << c;  // nothing allocated
    EXPECT_EQ(t.Lookup(c), nullptr);
    EXPECT_EQ(t.FindOrNil(c), nullptr);
  }
  EXPECT_EQ(ended->size(), std::size(refused));  // each refused entry was destroyed
  // Inside an existing window any code is fine; beyond it only interned ones.
  t.Replace(new tTabDesc(300, 0));
  // 550 lies inside the 44..556 that 300 opened, so the window stays as it is. 700 would have to
  // widen it but has no name, and the window must be unchanged after the error.
  t.Replace(new tTabDesc(550, 0));
  EXPECT_EQ(t.high, 556u);
  EXPECT_EQ(Raised([&] { t.Replace(new tTabDesc(700, 0)); }).code, erInternLogoTab);
  EXPECT_EQ(t.high, 556u);
  EXPECT_EQ(Raised([&] { t.Replace(new tTabDesc(0, 0)); }).code, erInternLogoTab);
  EXPECT_EQ(t.low, 44u);
  // The variable tables refuse before making an entry.
  tLogoVarTab vars(nullptr);
  tTestValue* v = new tTestValue;
  // The test holds its own reference, so the value outlives both refused calls. A count of 1
  // afterwards means neither call kept a reference to it.
  tlogoobject::AddRef(v);
  EXPECT_EQ(Raised([&] { vars.Make(0x7FFFFFFF + 1u, v, 0); }).code, erInternLogoTab);
  EXPECT_EQ(Raised([&] { vars.Define(5000, v); }).code, erInternLogoTab);
  EXPECT_EQ(v->RefCount(), 1);
  tlogoobject::Release(v);
}

TEST_F(TabTest, DestroyingErasesInCodeOrder) {
  InternUpTo(600);
  std::vector<tNameCode> ended;
  gEndedCodes = &ended;
  {
    tLogoTab t(nullptr);
    // Added out of order on purpose: destruction must follow the codes and not the order of
    // insertion.
    for (tNameCode c : {500u, 20u, 300u, 7u}) t.Replace(new tNotingEntry(c, 0));
  }
  EXPECT_EQ(ended, (std::vector<tNameCode>{7, 20, 300, 500}));
}

// --- compact tables (an object's own) ---

// A few codes far apart take no window; lookups, replacing, erasing and walks in code order
// work on the hash as on a window, and the codes no name has are refused all the same.
TEST_F(TabTest, ACompactTableKeepsFarCodesInAHash) {
  InternUpTo(20000);
  std::vector<tNameCode> ended;
  gEndedCodes = &ended;
  {
    tLogoVarTab t(nullptr);
    // Set while the table is still empty, before the first entry would open a window.
    t.compact = 1;
    // Five codes spread over almost 19000. A window over them would consist nearly wholly of empty
    // cells, so cells stays null and low stays 0 while the entries are found through the hash.
    const tNameCode codes[] = {19000, 7, 4000, 12000, 300};
    for (tNameCode c : codes) t.Replace(new tNotingEntry(c, 0));
    EXPECT_EQ(t.cells, nullptr);
    EXPECT_EQ(t.low, 0u);
    EXPECT_EQ(t.entryCount, 5);
    for (tNameCode c : codes) {
      ASSERT_NE(t.Lookup(c), nullptr) << c;
      EXPECT_EQ(t.Lookup(c)->owner, &t);
      int64_t i;
      ASSERT_TRUE(t.IndexOf(c, i));
      // The index from IndexOf must lead At to the same entry that Lookup finds, although there is
      // no cell array to index.
      EXPECT_EQ(t.At(i), t.Lookup(c));
    }
    for (tNameCode c : {0u, 8u, 299u, 19001u, 0xFFFFFFFFu}) EXPECT_EQ(t.Lookup(c), nullptr) << c;
    std::vector<tNameCode> walked;
    // The hash has no order of its own, yet the walk must hand out ascending codes, as a walk over
    // a window does.
    t.ForEachEntry([&](tTabDesc* e) { walked.push_back(e->code); });
    EXPECT_EQ(walked, (std::vector<tNameCode>{7, 300, 4000, 12000, 19000}));
    EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{19000, 7, 4000, 12000, 300}));
    // Replacing ends the old entry and moves the code last; erasing takes it out.
    t.Replace(new tNotingEntry(4000, kHidden));
    EXPECT_EQ(ended, (std::vector<tNameCode>{4000}));
    EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{19000, 7, 12000, 300, 4000}));
    t.Erase(7);
    EXPECT_EQ(t.Lookup(7), nullptr);
    EXPECT_EQ(t.entryCount, 4);
    EXPECT_EQ(Raised([&] { t.Erase(7); }).code, erNoVal);
    // A walk may erase the entries it is given.
    t.ForEachEntry([&](tTabDesc* e) {
      // At 300 the walk still has 12000 ahead of it. Taking that entry out now means the walk has
      // to notice that it is gone instead of using a destroyed entry.
      if (e->code == 300) t.Erase(12000);
    });
    EXPECT_EQ(t.Lookup(12000), nullptr);
    // 25000 lies past the 20000 interned names. The hash has no window to size, but it must refuse
    // the same codes, or a later move into a window would meet a code without a name.
    EXPECT_EQ(Raised([&] { t.Replace(new tNotingEntry(25000, 0)); }).code, erInternLogoTab);
    EXPECT_EQ(Raised([&] { t.Replace(new tNotingEntry(0, 0)); }).code, erInternLogoTab);
    // Make and Thing as on any variable table.
    tTestValue* v = new tTestValue("x");
    EXPECT_FALSE(t.Make(15000, v, 0));
    EXPECT_EQ(t.Thing(15000), v);
    EXPECT_EQ(t.cells, nullptr);
    // Drops the codes noted so far, so the check below sees just what the table's end destroys.
    // The variable at 15000 is an ordinary entry that notes nothing, which is why its value is
    // counted instead.
    ended.clear();
  }
  // The table's end erases what is left in code order (the variable at 15000 with its value).
  EXPECT_EQ(ended, (std::vector<tNameCode>{300, 4000, 19000}));
  EXPECT_EQ(gValuesEnded, 1);
}

// Entries dense enough for a window move into one; a window that would grow mostly empty goes
// back to the hash. Every entry stays found through both moves.
TEST_F(TabTest, ACompactTableTakesAWindowWhenDense) {
  InternUpTo(40000);
  tLogoTab t(nullptr);
  t.compact = 1;
  // Adds 1000, 1004 and so on up to 1248, which makes 63 entries.
  for (tNameCode c = 1000; c < 1252; c += 4) t.Replace(new tTabDesc(c, 0));
  EXPECT_EQ(t.cells, nullptr);  // 63 entries: still the hash
  t.Replace(new tTabDesc(1252, 0));
  ASSERT_NE(t.cells, nullptr);  // 64 entries over 253 codes
  // The window taken over from the hash begins at the lowest code, 1000, and not 256 below a code
  // as a table's first window otherwise does.
  EXPECT_EQ(t.low, 1000u);
  for (tNameCode c = 1000; c <= 1252; c += 4) EXPECT_NE(t.Lookup(c), nullptr) << c;
  // A code far above: a window to it would be almost empty.
  t.Replace(new tTabDesc(39000, 0));
  EXPECT_EQ(t.cells, nullptr);
  EXPECT_EQ(t.entryCount, 65);
  for (tNameCode c = 1000; c <= 1252; c += 4) EXPECT_NE(t.Lookup(c), nullptr) << c;
  EXPECT_NE(t.Lookup(39000), nullptr);
  int64_t walked = 0;
  // Counts through the walk as well as through entryCount, so an entry lost or doubled while
  // moving back to the hash would show.
  t.ForEachEntry([&](tTabDesc*) { ++walked; });
  EXPECT_EQ(walked, 65);
}

// --- entries and their order ---

TEST_F(TabTest, ReplaceMovesTheCodeToTheEnd) {
  InternUpTo(50);
  tLogoTab t(nullptr);
  for (tNameCode c : {10u, 20u, 30u}) t.Replace(new tTabDesc(c, 0));
  tTabDesc* fresh = new tTabDesc(10, kHidden);
  t.Replace(fresh);
  EXPECT_EQ(t.Find(10), fresh);
  // The old entry for 10 leaves the chain and the fresh one joins at the tail, so a replaced code
  // does not keep its place.
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{20, 30, 10}));
  EXPECT_EQ(ReverseOrder(t), InsertionOrder(t));
  EXPECT_EQ(t.entryCount, 3);
  // Takes out a middle entry, then the head, then the last one left, which covers the cases where
  // head, tail or both have to change.
  t.Erase(30);
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{20, 10}));
  EXPECT_EQ(ReverseOrder(t), InsertionOrder(t));
  t.Erase(20);
  t.Erase(10);
  EXPECT_EQ(t.head, nullptr);
  EXPECT_EQ(t.tail, nullptr);
  EXPECT_EQ(t.entryCount, 0);
  t.EraseIfPresent(10);  // nothing
}

TEST_F(TabTest, PutAtOnAFullCellReplacesTheEntry) {
  InternUpTo(50);
  std::vector<tNameCode> ended;
  gEndedCodes = &ended;
  tLogoTab t(nullptr);
  t.Replace(new tNotingEntry(10, 0));
  int64_t i;
  // PutAt wants a cell index and not a code, so the index is worked out first.
  t.IndexOf(10, i);
  t.PutAt(i, new tNotingEntry(10, kBuried));
  EXPECT_EQ(ended, (std::vector<tNameCode>{10}));
  EXPECT_TRUE(IsBuried(t.Find(10)));
  EXPECT_EQ(t.entryCount, 1);
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{10}));
}

TEST_F(TabTest, NotFoundByTableKind) {
  InternUpTo(50);
  struct Case {
    std::unique_ptr<tLogoTab> table;
    errorConst onFind, onErase;
  };
  // Filled with push_back because the cases hold unique_ptr members, which can't be copied out of
  // an initializer list.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<tLogoTab>(nullptr), erDoNotKnowHowTo, erDoNotKnowHowTo});
  cases.push_back({std::make_unique<tLogoVarTab>(nullptr), erNoVal, erNoVal});
  // The error for a failed Find and the one for a failed Erase are chosen separately: event,
  // object and page tables have their own error for finding but share erNoVal for erasing.
  cases.push_back({std::make_unique<tLogoEventTab>(nullptr), erUnDefEvenet, erNoVal});
  cases.push_back({std::make_unique<tLogoGlobalVarTab>(nullptr), erNoVal, erNoVal});
  cases.push_back({std::make_unique<tLogoObjectsTab>(nullptr), erNoObject, erNoVal});
  cases.push_back({std::make_unique<tLogoPagesTab>(nullptr), erPageNotExist, erNoVal});
  for (Case& c : cases) {
    eLogoException e = Raised([&] { c.table->Find(42); });
    EXPECT_EQ(e.code, c.onFind);
    EXPECT_EQ(e.word, 42u);
    e = Raised([&] { c.table->Erase(42); });
    EXPECT_EQ(e.code, c.onErase);
    EXPECT_EQ(e.word, 42u);
    EXPECT_EQ(c.table->FindOrNil(42), nullptr);
    // The name is looked up as in Find, so an unknown one raises the find error of that table
    // kind.
    EXPECT_EQ(Raised([&] { c.table->SetBuriedByName("nowhere", true); }).code, c.onFind);
  }
}

TEST_F(TabTest, LabelsByKind) {
  EXPECT_EQ(tLogoTab(nullptr).Label(), GetUIString("commandsLabel"));
  EXPECT_EQ(tLogoVarTab(nullptr).Label(), GetUIString("variablesLabel"));
  EXPECT_EQ(tLogoEventTab(nullptr).Label(), GetUIString("EventsLabel"));
  EXPECT_EQ(tLogoGlobalVarTab(nullptr).Label(), GetUIString("GlobalsLabel"));
  EXPECT_EQ(tLogoObjectsTab(nullptr).Label(), GetUIString("ObjectsLabel"));
  EXPECT_EQ(tLogoPagesTab(nullptr).Label(), GetUIString("PagesLabel"));
  tTestValue owner;
  tLogoTab t(&owner);
  EXPECT_EQ(t.ownerObject, &owner);
  EXPECT_EQ(t.shared, 0);
  EXPECT_EQ(t.boundary, 0);
}

TEST_F(TabTest, EraseAllExceptKeepsBuiltins) {
  InternUpTo(50);
  tLogoTab t(nullptr);
  // Entries added while this switch is on count as built in, and EraseAllExcept spares them; 3, 4
  // and 5 come after it is off again.
  Registration().startupRegistering = true;
  t.Replace(new tTabDesc(1, 0));
  t.Replace(new tTabDesc(2, 0));
  Registration().startupRegistering = false;
  for (tNameCode c : {3u, 4u, 5u}) t.Replace(new tTabDesc(c, 0));
  t.EraseAllExcept(4);
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{1, 2, 4}));
  // No entry can have code 0, so this spares nothing beyond the built-in entries.
  t.EraseAllExcept(0);
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{1, 2}));
}

TEST_F(TabTest, BuriedAndHiddenByName) {
  tLogoTab t(nullptr);
  const tNameCode c = InternName("hideme");
  t.Replace(new tTabDesc(c, 0));
  // The setters return the state before the call: false the first time, true the second, and true
  // again when SetBuriedAt clears the mark.
  EXPECT_FALSE(t.SetBuriedByName("hideme", true));
  EXPECT_TRUE(t.SetBuriedByName("hideme", true));
  EXPECT_TRUE(t.SetBuriedAt(c, false));
  EXPECT_FALSE(IsBuried(t.Find(c)));
  EXPECT_FALSE(t.SetHiddenByName("hideme", true));
  // Compares the whole flag byte, so a buried bit left over from above would fail here.
  EXPECT_EQ(t.Find(c)->flags, kHidden);
  EXPECT_TRUE(t.SetHiddenByName("hideme", false));
  EXPECT_EQ(t.Find(c)->flags, 0);
  EXPECT_EQ(t.FindName("hideme"), t.Find(c));
  EXPECT_EQ(t.FindNameOrNil("unheard"), nullptr);
  EXPECT_NE(FindNameCode("unheard"), 0u);  // interned by the lookup
  // Goes through the interface to show that the call reaches the same lookup.
  INameTable& iface = t;
  EXPECT_EQ(iface.FindName("hideme"), t.Find(c));
}

TEST_F(TabTest, WalksInCodeOrderAndInsertionOrder) {
  InternUpTo(50);
  tLogoTab t(nullptr);
  for (tNameCode c : {30u, 10u, 20u}) t.Replace(new tTabDesc(c, 0));
  std::vector<tNameCode> seen;
  t.ForEach(
      [](void* o, tTabDesc* e) { static_cast<std::vector<tNameCode>*>(o)->push_back(e->code); },
      &seen);
  EXPECT_EQ(seen, (std::vector<tNameCode>{10, 20, 30}));
  seen.clear();
  t.ForEachInOrder(
      [](void* o, tTabDesc* e) { static_cast<std::vector<tNameCode>*>(o)->push_back(e->code); },
      &seen);
  EXPECT_EQ(seen, (std::vector<tNameCode>{30, 10, 20}));
  // The method may erase the entry it is given.
  struct Ctx {
    tLogoTab* t;
    std::vector<tNameCode> seen;
  } ctx{&t, {}};
  t.ForEachInOrder(
      [](void* o, tTabDesc* e) {
        auto* c = static_cast<Ctx*>(o);
        c->seen.push_back(e->code);
        // The entry is destroyed inside the callback, so the walk must have read its next link
        // before calling.
        c->t->Erase(e->code);
      },
      &ctx);
  EXPECT_EQ(ctx.seen, (std::vector<tNameCode>{30, 10, 20}));
  EXPECT_EQ(t.entryCount, 0);
  EXPECT_EQ(t.head, nullptr);
}

TEST_F(TabTest, PrivateLinksKeepTheOrder) {
  InternUpTo(50);
  tLogoVarTab t(nullptr);
  t.privateLinks = 1;
  for (tNameCode c : {5u, 9u, 7u}) t.Make(c, nullptr, 0);
  // From 5, 9, 7 the replacement gives 9, 7, 5, and erasing the head 9 leaves 7, 5.
  t.Replace(new tLogoVarDesc(5, 0, 0, nullptr));
  t.Erase(9);
  EXPECT_EQ(InsertionOrder(t), (std::vector<tNameCode>{7, 5}));
  EXPECT_EQ(ReverseOrder(t), InsertionOrder(t));
}

TEST_F(TabTest, EntriesMadeAndEndedOnDifferentThreads) {
  InternUpTo(300);
  std::unique_ptr<tLogoVarTab> made;
  std::thread maker([&] {
    made = std::make_unique<tLogoVarTab>(nullptr);
    for (tNameCode c = 1; c <= 200; ++c) made->Make(c, nullptr, 0);
    tLogoVarTab churn(nullptr);  // entries ended here go back to this thread's free list
    // Makes and ends one entry over and over, so that entries pass many times through the free
    // list of this thread.
    for (int i = 0; i < 3000; ++i) {
      churn.Make(10, nullptr, 0);
      churn.Erase(10);
    }
  });
  // Joining makes the finished table visible here and ends the other thread before its entries are
  // destroyed on this one.
  maker.join();
  EXPECT_EQ(made->entryCount, 200);
  made.reset();  // ended on this thread
  tLogoVarTab again(nullptr);
  // Makes more entries than the 200 just ended, and with values this time; a mistake in handling
  // entries ended on a foreign thread could show up as a mixed-up value.
  for (tNameCode c = 1; c <= 250; ++c) again.Make(c, NewLogoInt(int32_t(c)), 0);
  EXPECT_EQ(again.Thing(250)->AsInteger(), 250);
  EXPECT_EQ(again.Thing(1)->AsInteger(), 1);
}

// --- variable tables ---

TEST_F(TabTest, MakeAndDefine) {
  InternUpTo(50);
  tLogoVarTab vars(nullptr);
  EXPECT_FALSE(vars.Make(10, NewLogoString("a"), 0));
  EXPECT_FALSE(vars.Define(11, NewLogoString("b")));
  // These pointers stay good through the calls below, because Make and Define on an existing
  // variable change its entry in place and don't replace it. That is also what lets the test watch
  // flags and common.
  auto* own = static_cast<tLogoVarDesc*>(vars.Find(10));
  auto* common = static_cast<tLogoVarDesc*>(vars.Find(11));
  EXPECT_EQ(own->common, 0);
  EXPECT_EQ(common->common, 1);
  // existing entries: 0x04 cleared, flags added, common flag kept
  own->flags = kDoNotSaveNow | kHidden;
  // kDoNotSaveNow | kHidden turns into kHidden | kDoNotSavePerm: one bit is cleared, the hidden
  // bit stays and the passed bit is added.
  EXPECT_TRUE(vars.Make(10, NewLogoString("c"), kDoNotSavePerm));
  EXPECT_EQ(own->flags, kHidden | kDoNotSavePerm);
  EXPECT_EQ(vars.Thing(10)->AsText(), "c");
  common->flags = kDoNotSaveNow;
  EXPECT_TRUE(vars.Make(11, NewLogoString("d"), 0));
  EXPECT_EQ(common->common, 1);
  EXPECT_EQ(common->flags, 0);
  // Define returns true for an existing variable and sets its value, but it doesn't turn an own
  // variable into a common one.
  EXPECT_TRUE(vars.Define(10, NewLogoString("e")));
  EXPECT_EQ(own->common, 0);
  EXPECT_EQ(vars.Thing(10)->AsText(), "e");
  // new entries with flags
  vars.Make(12, NewLogoString("f"), kDoNotSavePerm | kDoNotSaveNow);
  EXPECT_EQ(vars.Find(12)->flags, kDoNotSavePerm | kDoNotSaveNow);
}

TEST_F(TabTest, ThingAndValueOrNil) {
  InternUpTo(50);
  tLogoVarTab vars(nullptr);
  EXPECT_EQ(vars.ValueOrNil(10), nullptr);
  eLogoException e = Raised([&] { vars.Thing(10); });
  EXPECT_EQ(e.code, erNoVal);
  EXPECT_EQ(e.word, 10u);
  // The entry exists from here on, but with a null value: Thing still raises erNoVal while Find
  // succeeds. Contains on the globals table below likewise asks for the entry and not for a value.
  vars.Make(10, nullptr, 0);  // a variable without value
  EXPECT_EQ(vars.ValueOrNil(10), nullptr);
  EXPECT_EQ(Raised([&] { vars.Thing(10); }).code, erNoVal);
  EXPECT_EQ(vars.Find(10)->GetText(), GetUIString("novalue"));
  vars.Make(10, NewLogoInt(12), 0);
  EXPECT_EQ(vars.Thing(10)->AsInteger(), 12);
  EXPECT_EQ(vars.ValueOrNil(10)->AsInteger(), 12);
  EXPECT_EQ(vars.Find(10)->GetText(), "12");
  tLogoGlobalVarTab globals(nullptr);
  EXPECT_FALSE(globals.Contains(10));
  globals.Make(10, nullptr, 0);
  EXPECT_TRUE(globals.Contains(10));
}

// A property entry: no value of its own; reading runs a getter, writing a setter.
class tFakeProperty : public tLogoVarDesc {
 public:
  tFakeProperty(tNameCode c, int32_t aRow) : tLogoVarDesc(c, 0, 0, nullptr), row(aRow) {}
  // Counts reads together with GetText, so the number in the text tells how many getter runs came
  // before. CodeOrderAndPropertyKeys relies on this.
  tlogoobject* GetValue() override { return NewLogoString("got" + std::to_string(++reads)); }
  std::string GetText() override { return "\"" + std::to_string(++reads); }
  void SetValue(tlogoobject* v) override {
    flags &= ~kDoNotSaveNow;
    // Takes hold of the incoming value for the length of the call, so a value nobody else refers
    // to is ended on return and doesn't leak.
    tRefHolder hold(v);
    set.push_back(v ? v->AsText() : "<nil>");
  }
  int32_t PropertyRow() const override { return row; }
  int32_t row;
  int reads = 0;
  std::vector<std::string> set;
};

TEST_F(TabTest, PropertyEntryReadsThroughGetterAndWritesThroughSetter) {
  InternUpTo(50);
  tLogoVarTab vars(nullptr);
  auto* p = new tFakeProperty(20, 3);
  vars.Replace(p);
  {
    // The getter makes a new value that no variable holds, so the caller has to hold and release
    // it.
    tRefHolder v(vars.Thing(20));
    EXPECT_EQ(v.get()->AsText(), "got1");
  }
  // Make returns true because the entry exists, and hands the value to SetValue. The value field
  // stays null, since the value belongs to whatever lies behind the property.
  EXPECT_TRUE(vars.Make(20, NewLogoString("x"), 0));
  EXPECT_EQ(p->set, (std::vector<std::string>{"x"}));
  EXPECT_EQ(p->value, nullptr);
}

TEST_F(TabTest, MakeIfChangedComparesCaseSensitively) {
  InternUpTo(50);
  tLogoVarTab vars(nullptr);
  vars.MakeIfChanged(10, NewLogoString("abc"));
  // Keeps the address to tell whether the value was replaced. The later comparison is reliable
  // because the new "ABC" is created while the old value is still alive, so the two can't share an
  // address.
  tlogoobject* stored = vars.Thing(10);
  vars.MakeIfChanged(10, NewLogoString("abc"));
  EXPECT_EQ(vars.Thing(10), stored);  // equal: left alone
  vars.MakeIfChanged(10, NewLogoString("ABC"));
  EXPECT_NE(vars.Thing(10), stored);
  EXPECT_EQ(vars.Thing(10)->AsText(), "ABC");
  // A Make would clear this flag, so finding it still set proves that an equal value skips the
  // Make altogether.
  vars.Find(10)->flags = kDoNotSaveNow;
  vars.MakeIfChanged(10, NewLogoString("ABC"));
  EXPECT_EQ(vars.Find(10)->flags, kDoNotSaveNow);  // no make happened
}

TEST_F(TabTest, PoolBornValuesAreStoredAsCopiesAndOverwrittenInPlace) {
  InternUpTo(50);
  tLogoVarTab vars(nullptr);
  tLogoInt* first = NewLogoInt(1);
  first->poolBorn = 1;
  // The test's own reference keeps the pool-born value alive after the call, so its address can be
  // compared with what the table stored.
  tlogoobject::AddRef(first);
  vars.Make(10, first, 0);
  tlogoobject* stored = vars.Thing(10);
  EXPECT_NE(stored, first);
  EXPECT_EQ(stored->poolBorn, 0);
  EXPECT_EQ(stored->AsInteger(), 1);
  tLogoInt* second = NewLogoInt(2);
  second->poolBorn = 1;
  tlogoobject::AddRef(second);
  vars.Make(10, second, 0);
  EXPECT_EQ(vars.Thing(10), stored);  // the variable kept its own value object
  EXPECT_EQ(stored->AsInteger(), 2);
  // Just the reference of the test is left: the number 2 was copied into the stored object, and
  // the variable holds no part of the pool-born one.
  EXPECT_EQ(second->RefCount(), 1);
  first->poolBorn = second->poolBorn = 0;  // no pool here: end them plainly
  tlogoobject::Release(first);
  tlogoobject::Release(second);
}

TEST_F(TabTest, CopyVarDesc) {
  tTestValue* v = new tTestValue;
  tLogoVarDesc original(10, kHidden, 1, v);
  // The copy takes over code, common flag and value but not the flags: kHidden is dropped. Both
  // entries refer to the same value, hence the count of 2 until the copy ends.
  std::unique_ptr<tLogoVarDesc> copy(CopyVarDesc(&original));
  EXPECT_EQ(copy->code, 10u);
  EXPECT_EQ(copy->flags, 0);
  EXPECT_EQ(copy->common, 1);
  EXPECT_EQ(copy->value, v);
  EXPECT_EQ(v->RefCount(), 2);
  copy.reset();
  EXPECT_EQ(v->RefCount(), 1);
}

TEST_F(TabTest, ObjectsTable) {
  InternUpTo(50);
  tLogoObjectsTab objects(nullptr);
  auto* a = new tTestValue("a");
  auto* b = new tTestValue("b");
  auto* c = new tTestValue("c");
  EXPECT_FALSE(objects.Make(10, a, 0));
  EXPECT_FALSE(objects.Make(11, b, kDoNotSavePerm));
  EXPECT_FALSE(objects.Make(12, c, 0));
  EXPECT_TRUE(objects.Make(10, a, 0));  // the same object again: a new entry, last
  // The object is held by its old entry alone while it is stored again, so it must gain the new
  // reference before the old entry lets go. Released first, it would have been destroyed here.
  EXPECT_EQ(gValuesEnded, 0);
  EXPECT_EQ(InsertionOrder(objects), (std::vector<tNameCode>{11, 12, 10}));
  EXPECT_EQ(a->RefCount(), 1);
  objects.MarkObjectsForSave();
  EXPECT_EQ(a->marked, 1);
  // b was stored with kDoNotSavePerm, so it is passed over both when marking for saving and when
  // walking the bodies.
  EXPECT_EQ(b->marked, 0);
  EXPECT_EQ(c->marked, 1);
  std::vector<std::string> visited;
  objects.ForEachObjectBody(
      nullptr, nullptr,
      [](void* d, tlogoobject* o) {
        static_cast<std::vector<std::string>*>(d)->push_back(o->AsText());
      },
      &visited);
  // The table order is b, c, a; with b left out, the visits follow that insertion order.
  EXPECT_EQ(visited, (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(c->walked, 1);
  EXPECT_EQ(b->walked, 0);
  // EraseAllExcept destroys the objects through the object model, which may take their
  // entries out itself (else the table does).
  struct tDestroyingModel : tWorldServices {
    tLogoObjectsTab* container = nullptr;
    // Chooses between the two ways an object can end: the model removes the table entry itself, or
    // leaves the entry for the table to remove.
    bool takesEntryOut = false;
    std::vector<std::string> destroyed;
    void DestroyNamedObject(tlogoobject* o) override {
      destroyed.push_back(o->AsText());
      if (!takesEntryOut) return;
      tNameCode code = 0;
      // Finds the code by comparing values, and erases after the walk is over. If no entry holds
      // o, the code stays 0 and erasing it does nothing.
      container->ForEachEntry([&](tTabDesc* e) {
        if (static_cast<tLogoVarDesc*>(e)->value == o) code = e->code;
      });
      container->EraseIfPresent(code);  // the last use of o
    }
  } model;
  model.container = &objects;
  tScopedService scoped(gWorldServices, model);
  const std::vector<std::string>& destroyed = model.destroyed;
  auto* d = new tTestValue("d");
  objects.Make(13, d, 0);
  // Built-in 12 and the excepted 11 survive the call below, so a and d are the objects destroyed.
  objects.Find(12)->flags |= kBuiltin;
  objects.EraseAllExcept(11);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "d"}));
  EXPECT_EQ(InsertionOrder(objects), (std::vector<tNameCode>{11, 12}));
  EXPECT_EQ(gValuesEnded, 2);
  EXPECT_EQ(Raised([&] { objects.Find(10); }).code, erNoObject);
  // and one whose destruction takes the entry out itself
  objects.Make(14, new tTestValue("e"), 0);
  // Makes 11 built in as well, so that excepting nobody leaves 14 as the one object to end. A
  // count of 3 afterwards shows it ended once, although model and table both deal with its entry.
  objects.Find(11)->flags |= kBuiltin;
  model.takesEntryOut = true;
  objects.EraseAllExcept(0);
  EXPECT_EQ(destroyed.back(), "e");
  EXPECT_EQ(gValuesEnded, 3);
  EXPECT_EQ(InsertionOrder(objects), (std::vector<tNameCode>{11, 12}));
}

TEST_F(TabTest, PagesOrder) {
  InternUpTo(50);
  tLogoPagesTab pages(nullptr);
  for (tNameCode c : {10u, 11u, 12u}) pages.Make(c, nullptr, 0);
  // Positions count from 1, and -1 means no such page.
  EXPECT_EQ(pages.PositionOf(11), 2);
  EXPECT_EQ(pages.PositionOf(13), -1);
  pages.MoveTo(12, 1);
  EXPECT_EQ(InsertionOrder(pages), (std::vector<tNameCode>{12, 10, 11}));
  // A position past the end means last, and 0 further down is taken as first. In between, the
  // number is the place the page has after the move: moving 10 to 2 in 10, 11, 12 gives 11, 10,
  // 12.
  pages.MoveTo(12, 99);
  EXPECT_EQ(InsertionOrder(pages), (std::vector<tNameCode>{10, 11, 12}));
  pages.MoveTo(10, 2);
  EXPECT_EQ(InsertionOrder(pages), (std::vector<tNameCode>{11, 10, 12}));
  pages.MoveTo(12, 0);
  EXPECT_EQ(InsertionOrder(pages), (std::vector<tNameCode>{12, 11, 10}));
  pages.MoveTo(13, 1);  // no such page: nothing
  pages.MoveTo(11, 2);  // already there
  EXPECT_EQ(InsertionOrder(pages), (std::vector<tNameCode>{12, 11, 10}));
  EXPECT_EQ(ReverseOrder(pages), InsertionOrder(pages));
  // replacing a page moves it last
  pages.Replace(new tLogoVarDesc(12, 0, 0, nullptr));
  EXPECT_EQ(pages.PositionOf(12), 3);
}

// --- procedure bodies ---

class tFakeUserProc : public tProcDesc {
 public:
  // Holds a reference to the body until its destructor. With an empty source, saving has to fall
  // back on AsList, which returns a fixed list whatever the body is; the Procedures test uses both
  // forms.
  tFakeUserProc(tNameCode c, tlogoobject* aBody, std::string aSource = {})
      : tProcDesc(c, 0, 0, 0, 0), source(std::move(aSource)) {
    SetRefInit(body, aBody);
    tailcallable = 1;
  }
  ~tFakeUserProc() override { tlogoobject::Release(body); }
  bool IsUserProc() const override { return true; }
  std::string StoredSource() const override { return source; }
  tlogoobject* UserBody() const override { return body; }
  tlogoobject* AsList() override { return tLogoList::CreateFromText("[] [print 1]", false); }
  tlogoobject* body = nullptr;
  std::string source;
};

TEST_F(TabTest, ProcedureBodiesInInsertionOrder) {
  InternUpTo(50);
  tTestValue owner;
  tLogoTab procs(&owner);
  // Code 20 goes in before code 10, so the first block handed over tells insertion order from code
  // order.
  procs.Replace(new tFakeUserProc(20, tLogoList::CreateFromText("[print 2]", false)));
  procs.Replace(new tProcDesc(15, 0, 0, 0, 0));  // a primitive: not handed over
  procs.Replace(new tFakeUserProc(10, tLogoList::CreateFromText("[print 1]", false)));
  struct Seen {
    std::vector<tCodeBlock*> blocks;
    std::vector<tlogoobject*> owners;
  } seen;
  procs.ForEachProcedureBody(
      [](void* d, tCodeBlock* b, tlogoobject* o) {
        static_cast<Seen*>(d)->blocks.push_back(b);
        static_cast<Seen*>(d)->owners.push_back(o);
      },
      &seen);
  ASSERT_EQ(seen.blocks.size(), 2u);
  auto* p20 = static_cast<tFakeUserProc*>(procs.Find(20));
  // Compiling the body again must return the very block that was handed over, so the walk can't
  // have made a separate copy.
  EXPECT_EQ(seen.blocks[0], p20->body->Compile(2));  // the cached body block
  EXPECT_EQ(seen.owners[0], &owner);
  EXPECT_EQ(seen.owners[1], &owner);

  tLogoEventTab events(&owner);
  events.Make(30, tLogoList::CreateFromText("print 3", false), 0);
  // An event without a value has nothing to compile and is skipped, so one block is expected from
  // two entries.
  events.Make(31, nullptr, 0);
  seen = {};
  events.ForEachProcedureBody(
      [](void* d, tCodeBlock* b, tlogoobject*) { static_cast<Seen*>(d)->blocks.push_back(b); },
      &seen);
  ASSERT_EQ(seen.blocks.size(), 1u);
  EXPECT_EQ(seen.blocks[0], events.Thing(30)->Compile(0));
}

// --- the value root's table operations ---

TEST_F(TabTest, RootTableOperations) {
  InternUpTo(50);
  auto* cls = new tLogoTab(nullptr);
  // Marks the table as not belonging to v, which would otherwise delete it at its own end; owned
  // does that.
  cls->shared = 1;
  std::unique_ptr<tLogoTab> owned(cls);
  cls->Replace(new tProcDesc(10, 0, 0, 0, 0));
  cls->Replace(new tLogoVarDesc(11, 0, 0, nullptr));
  tTestValue v;
  v.table = cls;
  int32_t level = 5;
  EXPECT_EQ(v.FindMethod(10, level), cls->Find(10));
  EXPECT_EQ(level, 5);
  EXPECT_EQ(v.LookupMethod(10, level), cls->Find(10));
  // The entry exists but is a variable. LookupMethod answers null for that just as for a code that
  // is missing, whereas FindEntry below returns entries of either sort.
  EXPECT_EQ(v.LookupMethod(11, level), nullptr);  // not a procedure
  EXPECT_EQ(v.LookupMethod(12, level), nullptr);
  EXPECT_EQ(Raised([&] { v.FindMethod(12, level); }).code, erDoNotKnowHowTo);
  EXPECT_EQ(Raised([&] { v.FindUsualMethod(level, 10); }).code, erUsual);
  tTabDesc* entry = nullptr;
  EXPECT_TRUE(v.FindEntry(11, entry));
  EXPECT_EQ(entry, cls->Find(11));
  // A miss also sets the out parameter to null, so the entry found before doesn't linger.
  EXPECT_FALSE(v.FindEntry(12, entry));
  EXPECT_EQ(entry, nullptr);
  v.EraseMethod(11);
  EXPECT_EQ(cls->FindOrNil(11), nullptr);
  // With a table, erasing a missing entry raises an error; without one, the same call does
  // nothing, as shown below.
  EXPECT_EQ(Raised([&] { v.EraseEntry(11); }).code, erDoNotKnowHowTo);
  v.table = nullptr;
  EXPECT_EQ(Raised([&] { v.FindMethod(10, level); }).code, erDoNotKnowHowTo);
  EXPECT_EQ(v.LookupMethod(10, level), nullptr);
  EXPECT_FALSE(v.FindEntry(10, entry));
  v.EraseEntry(10);  // nothing
  tStringStream out;
  v.SaveToStream(out, 0);
  EXPECT_EQ(out.data, "");
}

TEST_F(TabTest, ValueFreesItsOwnTableButNotASharedOne) {
  InternUpTo(50);
  std::vector<tNameCode> ended;
  gEndedCodes = &ended;
  auto* own = new tLogoTab(nullptr);
  own->Replace(new tNotingEntry(5, 0));
  auto* shared = new tLogoTab(nullptr);
  shared->shared = 1;
  shared->Replace(new tNotingEntry(6, 0));
  {
    tTestValue a, b;
    a.table = own;
    // After this block a has ended its own table along with entry 5, while the shared table is
    // still whole and has to be deleted by hand.
    b.table = shared;
  }
  EXPECT_EQ(ended, (std::vector<tNameCode>{5}));
  delete shared;
  EXPECT_EQ(ended, (std::vector<tNameCode>{5, 6}));
}

// --- registration ---

class tSetterDesc : public tProcDesc {
 public:
  tSetterDesc(tNameCode c, int32_t aDefpar, const std::vector<uint8_t>& ids)
      : tProcDesc(c, 0, 0, 0, aDefpar), rows(ids) {}
  std::vector<uint8_t> rows;
};
class tNamedDesc : public tProcDesc {
 public:
  explicit tNamedDesc(tNameCode c) : tProcDesc(c, 0, 1, 0, 1) { controlkind = 1; }
};

TEST_F(TabTest, RegistrationUnderEverySynonym) {
  tLogoTab t(nullptr);
  RegisterProc<tProcDesc>(&t, "first", 0, 1, 2);
  auto* d1 = static_cast<tProcDesc*>(t.FindName("first"));
  auto* d2 = static_cast<tProcDesc*>(t.FindName("fst"));
  // Each synonym gets an entry of its own, because an entry carries a single code and belongs to
  // one place in the table.
  EXPECT_NE(d1, d2);
  EXPECT_EQ(d1->varpar, 1);
  EXPECT_EQ(d2->defpar, 2);
  // "+" is no key in the dictionary; this call takes the name itself and looks up no synonyms.
  RegisterProcName<tProcDesc>(&t, "+", 4, 0, 2);
  EXPECT_EQ(static_cast<tProcDesc*>(t.FindName("+"))->funtype, 4);
  RegisterPlainProc<tProcDesc>(&t, "heading", 0);
  auto* h = static_cast<tProcDesc*>(t.FindName("heading"));
  EXPECT_EQ(h->funtype, 0);
  EXPECT_EQ(h->varpar, 0);
  RegisterNamed<tNamedDesc>(&t, "size");
  EXPECT_EQ(static_cast<tProcDesc*>(t.FindName("size"))->controlkind, 1);
  // set*: the setter forms of the key's words, then the [set] entry's words
  RegisterSetterVarPar<tSetterDesc>(&t, "set*size", 1, {3, 4});
  auto* s = static_cast<tSetterDesc*>(t.FindName("setsize"));
  EXPECT_EQ(s->varpar, 1);
  EXPECT_EQ(s->rows, (std::vector<uint8_t>{3, 4}));
  EXPECT_NE(t.FindNameOrNil("grow"), nullptr);
  // *: the key's words and the getter names
  RegisterProc<tProcDesc>(&t, "*heading", 0, 0, 0);
  EXPECT_NE(t.FindNameOrNil("direction"), nullptr);
  // re-registration replaces and moves to the end
  RegisterProc<tProcDesc>(&t, "first", 0, 0, 1);
  EXPECT_EQ(static_cast<tProcDesc*>(t.FindName("first"))->defpar, 1);
  // Both synonyms are replaced in the order the dictionary lists them, so "fst" ends up last.
  EXPECT_EQ(t.tail->code, InternName("fst"));
}

TEST_F(TabTest, RegisteredDuringStartupAreBuiltin) {
  tLogoTab t(nullptr);
  Registration().startupRegistering = true;
  RegisterProc<tProcDesc>(&t, "first", 0, 0, 1);
  // The built-in mark depends on this switch at the moment of adding. "later" therefore doesn't
  // get it, and erasing leaves the two entries for "first" and "fst".
  Registration().startupRegistering = false;
  RegisterProcName<tProcDesc>(&t, "later", 0, 0, 1);
  EXPECT_TRUE(t.FindName("fst")->flags & kBuiltin);
  EXPECT_FALSE(t.FindName("later")->flags & kBuiltin);
  t.EraseAllExcept(0);
  EXPECT_EQ(t.entryCount, 2);
}

// --- saving ---

TEST_F(TabTest, WriteLine) {
  tStringStream s;
  WriteLine(s, 0, "a b");
  WriteLine(s, 1, "c");
  // The level is a switch and not a depth: 7 gives one tab, just as 1 does. A line consisting of
  // the 0x1A character gets no tab at all, and an empty text writes nothing, not even a line end.
  WriteLine(s, 7, "d");
  WriteLine(s, 1, "\x1A");
  WriteLine(s, 0, "");
  EXPECT_EQ(s.data, "a b\r\n\tc\r\n\td\r\n\x1A\r\n");
  // read back
  s.Seek(0, kSeekBegin);
  char buf[4] = {};
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "a b");
}

TEST_F(TabTest, DeclarationPrefixes) {
  EXPECT_EQ(DeclarationPrefixText(0), "");
  EXPECT_EQ(DeclarationPrefixText(1), "common'");
  EXPECT_EQ(DeclarationPrefixText(2), "event'");
  EXPECT_EQ(DeclarationPrefixText(4), "define'");
  EXPECT_EQ(DeclarationPrefixText(8), "own'");  // key missing in the dictionary: the key
  // 12 is 4 and 8 together. The kinds can't be combined, so it yields no prefix.
  EXPECT_EQ(DeclarationPrefixText(12), "");
}

class SaveTest : public TabTest {
 protected:
  // Puts one variable into a fresh table, saves it in the given mode and returns the text. The
  // table ends on return and releases the value, so a value the caller holds no reference to is
  // gone afterwards and can't be passed again.
  std::string SaveVar(tlogoobject* value, int32_t mode, uint8_t common = 0,
                      const std::string& name = "x", uint8_t flags = 0) {
    tLogoVarTab vars(nullptr);
    const tNameCode c = InternName(name);
    if (common)
      vars.Define(c, value);
    else
      vars.Make(c, value, 0);
    // Overwrites the flags after the variable is made, so the entry has exactly the flags the case
    // asks for.
    vars.Find(c)->flags = flags;
    tStringStream s;
    vars.SaveAll(s, 0, mode);
    return s.data;
  }
};

TEST_F(SaveTest, GlobalVariables) {
  struct Case {
    tlogoobject* value;
    std::string line;
  };
  const Case cases[] = {
      {NewLogoString("abc"), "make \"x \"abc\r\n"},
      {NewLogoInt(12), "make \"x 12\r\n"},
      {NewLogoString("12"), "make \"x 12\r\n"},
      {tLogoList::CreateFromText("1 2", false), "make \"x [1 2]\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveVar(c.value, kSaveGlobals), c.line);
  EXPECT_EQ(SaveVar(NewLogoString("a"), kSaveGlobals, 0, "two words"),
            "make \"" + QuoteWord("two words") + " \"a\r\n");
}

TEST_F(SaveTest, ModesOfObjectVariables) {
  struct Case {
    int32_t mode;
    uint8_t common;
    std::string text;
  };
  // A common variable gets its prefix among the own variables but is left out in the classless
  // mode. The procedures mode writes no variables.
  const Case cases[] = {
      {kSaveOwnVars, 0, "\tx 5\r\n"},      {kSaveOwnVars, 1, "\tcommon'x 5\r\n"},
      {kSaveEvents, 0, "\tevent'x 5\r\n"}, {kSaveClasslessVars, 0, "\tx 5\r\n"},
      {kSaveClasslessVars, 1, ""},         {kSaveProcedures, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaveVar(NewLogoInt(5), c.mode, c.common), c.text) << c.mode << int(c.common);
}

TEST_F(SaveTest, EntriesLeftOut) {
  // A name starting with @ keeps a variable out of the file, as do both do-not-save flags. Being
  // hidden or buried does not.
  EXPECT_EQ(SaveVar(NewLogoInt(1), kSaveGlobals, 0, "@hidden"), "");
  EXPECT_EQ(SaveVar(NewLogoInt(1), kSaveGlobals, 0, "x", kDoNotSaveNow), "");
  EXPECT_EQ(SaveVar(NewLogoInt(1), kSaveGlobals, 0, "x", kDoNotSavePerm), "");
  EXPECT_EQ(SaveVar(NewLogoInt(1), kSaveGlobals, 0, "x", kHidden | kBuried), "make \"x 1\r\n");
  EXPECT_EQ(SaveVar(nullptr, kSaveGlobals), "");  // no value: nothing that reads back
  EXPECT_EQ(SaveVar(nullptr, kSaveOwnVars), "");
  // An entry direct (not through SaveAll) checks the flags itself.
  tLogoVarDesc e(InternName("y"), kDoNotSaveNow, 0, NewLogoInt(3));
  tStringStream s;
  e.SaveToStream(s, 0, kSaveGlobals);
  EXPECT_EQ(s.data, "");
}

TEST_F(SaveTest, DoNotSaveNowClearedByMake) {
  tLogoGlobalVarTab globals(nullptr);
  const tNameCode c = InternName("g");
  globals.Make(c, NewLogoInt(1), 0);
  globals.Find(c)->flags |= kDoNotSaveNow;
  tStringStream s;
  globals.SaveAll(s, 0, kSaveGlobals);
  EXPECT_EQ(s.data, "");
  globals.Make(c, NewLogoInt(2), 0);
  // The first save wrote nothing to s, so the text below comes from this one alone.
  globals.SaveAll(s, 0, kSaveGlobals);
  EXPECT_EQ(s.data, "make \"g 2\r\n");
}

TEST_F(SaveTest, CodeOrderAndPropertyKeys) {
  tLogoVarTab vars(nullptr);
  // Interned as b, a, p, so b has the lowest code and is saved first although a comes first in the
  // alphabet.
  const tNameCode b = InternName("b"), a = InternName("a"), p = InternName("p");
  vars.Make(b, NewLogoInt(2), 0);
  vars.Make(a, NewLogoInt(1), 0);
  auto* prop = new tFakeProperty(p, 17);
  vars.Replace(prop);
  tStringStream s0;
  vars.SaveAll(s0, 0, kSaveOwnVars);
  // level 0: a property is written under its id; its getter runs for the value and the text
  EXPECT_EQ(s0.data, "\tb 2\r\n\ta 1\r\n\t17 \"2\r\n");
  tStringStream s1;
  vars.SaveAll(s1, 1, kSaveOwnVars);
  // The second save runs the getter twice more, once for the value and once for the text, which
  // takes reads from 2 to 4. At level 1 the property is written under its name.
  EXPECT_EQ(s1.data, "\tb 2\r\n\ta 1\r\n\tp \"4\r\n");
}

// Stands in for the world being saved. Image searches follow a script: a step says that searching
// the list "from" finds "image" at "path" and leaves the list "to", in which that image is
// replaced. Lists are matched by address, so a test has to pass the very objects it put in the
// steps.
class tFakeWorld : public tSaveWorld {
 public:
  tlogoobject* turtle = nullptr;
  std::vector<tlogoobject*> images;
  std::vector<std::vector<int32_t>> refs;
  int32_t entryNumber = 0;
  struct Step {
    tlogoobject *from, *to, *image;
    std::vector<int32_t> path;
  };
  std::vector<Step> steps;

  bool IsDefaultTurtleImage(tlogoobject* image) override { return image == turtle; }
  // Numbers images from 1 and returns the old number for an image it has seen, so saving a picture
  // twice refers to one stored image.
  int32_t AddSaveImage(tlogoobject* image) override {
    for (size_t i = 0; i < images.size(); ++i)
      if (images[i] == image) return int32_t(i) + 1;
    images.push_back(image);
    return int32_t(images.size());
  }
  void AppendImageRef(const std::vector<int32_t>& numbers) override { refs.push_back(numbers); }
  int32_t SaveEntryNumber() override { return entryNumber; }
  void IncrementSaveEntryNumber() override { ++entryNumber; }
  bool ContainsImage(tlogoobject* list) override {
    for (const Step& s : steps)
      if (s.from == list) return true;
    return false;
  }
  tlogoobject* FindFirstImage(tlogoobject* list, tlogoobject*& image,
                              std::vector<int32_t>& path) override {
    for (const Step& s : steps)
      if (s.from == list) {
        image = s.image;
        path = s.path;
        return s.to;
      }
    image = nullptr;
    return nullptr;
  }
};

TEST_F(SaveTest, ImagesAndEntryNumbers) {
  tFakeWorld world;
  SaveWorldState().saveWorld = &world;
  tTestValue turtle("turtle"), picture("picture");
  turtle.image = picture.image = true;
  // The two values live on the stack, so a count falling to 0 in a table's release would delete
  // them wrongly; this extra reference prevents that.
  tlogoobject::AddRef(&turtle);  // held by the test, never ended by a release
  tlogoobject::AddRef(&picture);
  world.turtle = &turtle;
  world.entryNumber = 3;
  // The default turtle picture needs no stored image: the text is an empty list and no reference
  // is recorded, but the entry still uses up number 3.
  EXPECT_EQ(SaveVar(&turtle, kSaveOwnVars), "\tx []\r\n");
  EXPECT_TRUE(world.refs.empty());
  EXPECT_EQ(world.entryNumber, 4);
  EXPECT_EQ(SaveVar(&picture, kSaveOwnVars), "\tx []\r\n");
  // Image 1 belongs to entry 4, the number that was current before this entry moved it on to 5.
  EXPECT_EQ(world.refs, (std::vector<std::vector<int32_t>>{{1, 4}}));
  EXPECT_EQ(world.entryNumber, 5);
  // Among the globals an image is loaded by an expression in the text and no reference is
  // recorded. Number 0 stands for the default turtle picture; the other picture keeps the number 1
  // it got above.
  EXPECT_EQ(SaveVar(&turtle, kSaveGlobals), "make \"x ( main'.loadimage 0 )\r\n");
  EXPECT_EQ(SaveVar(&picture, kSaveGlobals), "make \"x ( main'.loadimage 1 )\r\n");
  EXPECT_EQ(world.refs.size(), 1u);
  // nil values and skipped common variables
  world.entryNumber = 0;
  SaveVar(nullptr, kSaveOwnVars);
  EXPECT_EQ(world.entryNumber, 0);
  // A common variable skipped in this mode still advances the entry number, whereas the variable
  // without a value before it did not. Image references carry these numbers, so the two cases must
  // stay distinct.
  EXPECT_EQ(SaveVar(NewLogoInt(1), kSaveClasslessVars, 1), "");
  EXPECT_EQ(world.entryNumber, 1);
  // The world ends with this test body, before TearDown runs, so the pointer to it is cleared
  // here.
  SaveWorldState().saveWorld = nullptr;
}

TEST_F(SaveTest, ListsHoldingImages) {
  tFakeWorld world;
  SaveWorldState().saveWorld = &world;
  tTestValue img1("i1"), img2("i2");
  img1.image = img2.image = true;
  tlogoobject::AddRef(&img1);
  tlogoobject::AddRef(&img2);
  tRefHolder l0(tLogoList::CreateFromText("a i1 [i2 b]", false));
  tRefHolder l1(tLogoList::CreateFromText("a [] [i2 b]", false));
  tRefHolder l2(tLogoList::CreateFromText("a [] [[] b]", false));
  // First i1 is found at place 2 of l0, then i2 in the list that is left, at place 1 of element 3.
  world.steps = {{l0.get(), l1.get(), &img1, {2}}, {l1.get(), l2.get(), &img2, {3, 1}}};
  world.entryNumber = 7;
  // Read from the inside out: the inner deepreplace puts image 1 back at [2] of the emptied list,
  // and the outer one puts image 2 back at [3 1].
  EXPECT_EQ(SaveVar(l0.get(), kSaveGlobals),
            "make \"x deepreplace [3 1] deepreplace [2] [a [] [[] b]] ( main'.loadimage 1 ) "
            "( main'.loadimage 2 )\r\n");
  EXPECT_TRUE(world.refs.empty());
  // Set again so that the references below don't depend on whether the save above advanced the
  // number.
  world.entryNumber = 7;
  EXPECT_EQ(SaveVar(l0.get(), kSaveOwnVars), "\tx [a [] [[] b]]\r\n");
  // A reference is the image number, the entry number and then the path: {2, 7, 3, 1} is image 2,
  // entry 7, path 3 1. Both images sit in one variable and so share entry 7.
  EXPECT_EQ(world.refs, (std::vector<std::vector<int32_t>>{{1, 7, 2}, {2, 7, 3, 1}}));
  SaveWorldState().saveWorld = nullptr;
}

TEST_F(SaveTest, Procedures) {
  tLogoTab procs(nullptr);
  procs.Replace(new tFakeUserProc(InternName("sq"), tLogoList::CreateFromText("", false),
                                  "to sq :n\r\n output :n * :n\r\nend"));
  procs.Replace(new tFakeUserProc(InternName("built"), tLogoList::CreateFromText("", false)));
  procs.Replace(new tFakeUserProc(InternName("@inner"), tLogoList::CreateFromText("", false)));
  procs.Replace(new tProcDesc(InternName("prim"), 0, 0, 0, 0));
  tStringStream s;
  procs.SaveAll(s, 1, kSaveProcedures);
  // A procedure with stored source is written as one quoted word, and one without it as its list.
  // The name starting with @ and the primitive are left out.
  EXPECT_EQ(s.data, "\tdefine'sq " + QuoteWord("to sq :n\r\n output :n * :n\r\nend") +
                        "\r\n\tdefine'built [[] [print 1]]\r\n");
  // the value root writes its table in the procedures mode
  tTestValue v;
  v.table = &procs;
  tStringStream s2;
  v.SaveToStream(s2, 0);
  // v would delete the table at its end, as the table isn't marked shared, but procs is a local
  // variable; so v has to let go of it first.
  v.table = nullptr;
  EXPECT_EQ(s2.data, s.data);
}

}  // namespace

// A lookup is one unsigned comparison of code - low with the cell count: codes below the
// window wrap round beyond it, and a table without cells finds nothing.
TEST_F(TabTest, LookupsStayInsideTheWindow) {
  InternUpTo(600);
  tLogoTab t(nullptr);
  for (tNameCode c : {0u, 1u, 300u, 0xFFFFFFFFu}) EXPECT_EQ(t.Lookup(c), nullptr) << c;
  t.Replace(new tTabDesc(300, 0));
  ASSERT_NE(t.cells, nullptr);
  EXPECT_EQ(t.cellSpan, uint32_t(t.high - t.low + 1));
  // Copied before entries go in at both edges, so the checks below use the original ends, 44 and
  // 556.
  const tNameCode low = t.low, high = t.high;
  // Every cell of the window is reachable, and nothing beyond either end.
  t.Replace(new tTabDesc(low, 0));
  t.Replace(new tTabDesc(high, 0));
  EXPECT_NE(t.Lookup(low), nullptr);
  EXPECT_NE(t.Lookup(high), nullptr);
  EXPECT_NE(t.Lookup(300), nullptr);
  // The last value is low with the top bit flipped: a comparison done in signed numbers could take
  // its distance from low for a negative one and let it through.
  for (tNameCode c : {0u, low - 1, high + 1, 0xFFFFFFFFu, low + 0x80000000u})
    EXPECT_EQ(t.Lookup(c), nullptr) << c;
  int64_t i;
  EXPECT_FALSE(t.IndexOf(low - 1, i));
  EXPECT_EQ(i, -1);
  EXPECT_TRUE(t.IndexOf(high, i));
  EXPECT_EQ(i, int64_t(high - low));
}
