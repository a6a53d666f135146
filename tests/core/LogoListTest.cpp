#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/processes/ThreadState.h"
#include "core/support/BlockArena.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "tests/core/EvalTestSupport.h"

namespace {

// Counts the values that end.
int gProbesEnded = 0;
class tProbe : public tTabledObject {
 public:
  ~tProbe() override { ++gProbesEnded; }
  std::string DisplayText(bool) override { return "p"; }
};

// Owns one reference for a test's scope.
class Held {
 public:
  explicit Held(tlogoobject* v) : v_(tlogoobject::AddRef(v)) {}
  ~Held() { tlogoobject::Release(v_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  tLogoList* list() const { return tLogoList::Cast(v_); }
  tlogoobject* get() const { return v_; }

 private:
  tlogoobject* v_;
};

tLogoList* Read(const std::string& text) { return tLogoList::CreateFromText(text, false); }
// The single item that a text reads as.
tlogoobject* ReadOne(const std::string& text) {
  tLogoList* list = tlogoobject::AddRef(Read(text));
  tlogoobject* item = tlogoobject::AddRef(list->first);
  tlogoobject::Release(list);
  return tlogoobject::Detach(item);
}

errorConst CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const eLogoException& e) {
    return e.code;
  }
  ADD_FAILURE() << "no error raised";
  return erUnexpected;
}

// Acts as a Logo process thread for its scope.
class ProcessThread {
 public:
  ProcessThread() { CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1); }
  ~ProcessThread() { CurrentThreadState().process = nullptr; }
};

class LogoListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadLogoLanguage("english", false);
    RebuildNameCodes();
  }
  void SetUp() override {
    ValueOptions().strictness = 0;
    gProbesEnded = 0;
  }
  void TearDown() override { ValueOptions().strictness = 0; }
};

TEST_F(LogoListTest, CellsAndTheEmptyList) {
  Held empty(new tLogoList());
  EXPECT_TRUE(empty.list()->IsList());
  EXPECT_TRUE(empty.list()->IsEmpty());
  EXPECT_EQ(empty.list()->rest, nullptr);
  EXPECT_EQ(ListCount(empty.list()), 0);

  tLogoList* fresh = tLogoList::CreateCell(nullptr, nullptr);
  EXPECT_EQ(fresh->RefCount(), 0);
  EXPECT_TRUE(fresh->IsEmpty());
  tlogoobject::Release(tlogoobject::AddRef(fresh));

  auto* a = NewLogoString("a");
  Held tail(tLogoList::CreateCell(a, nullptr));
  Held list(tLogoList::CreateCell(NewLogoString("b"), tail.list()));
  EXPECT_FALSE(list.list()->IsEmpty());
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(tail.get()->RefCount(), 2);
  EXPECT_EQ(ListCount(list.list()), 2);
  EXPECT_EQ(list.list()->DisplayText(true), "[b a]");
  // Lists answer false to every other kind of value.
  EXPECT_FALSE(list.get()->IsWord());
  EXPECT_FALSE(list.get()->IsNumber());
  EXPECT_EQ(CodeOf([&] { list.get()->AsText(); }), erExpectWord);

  Held shared(SharedEmptyList());
  EXPECT_TRUE(shared.list()->IsEmpty());
  EXPECT_EQ(SharedEmptyList(), shared.list());
}

// fput learns a list's length once and keeps it in the cells: a list read from text is counted
// at the first fput, its tails then know theirs, and fput onto any of them counts exactly.
TEST_F(LogoListTest, PrependKeepsTheLengthItLearnt) {
  Held read(Read("a b c d e"));
  EXPECT_EQ(read.list()->KnownLength(), 0u);
  Held one(tLogoList::Prepend(NewLogoString("x"), read.list()));
  EXPECT_EQ(one.list()->KnownLength(), 6u);
  uint32_t expected = 5;
  for (tLogoList* c = read.list(); c; c = c->rest) EXPECT_EQ(c->KnownLength(), expected--);
  // Onto a tail, and onto a list whose upper part was never counted: the count stops at the
  // first cell that knows.
  Held onTail(tLogoList::Prepend(NewLogoString("y"), read.list()->rest->rest));
  EXPECT_EQ(onTail.list()->KnownLength(), 4u);
  Held upper(tLogoList::CreateCell(NewLogoString("u"),
                                   tLogoList::CreateCell(NewLogoString("v"), one.list())));
  Held grown(tLogoList::Prepend(NewLogoString("w"), upper.list()));
  EXPECT_EQ(grown.list()->KnownLength(), 9u);
  EXPECT_EQ(ListCount(grown.list()), 9);
  // The empty list gives a one-item list.
  Held empty(new tLogoList());
  Held first(tLogoList::Prepend(NewLogoString("z"), empty.list()));
  EXPECT_EQ(first.list()->KnownLength(), 1u);
  EXPECT_EQ(first.list()->rest, nullptr);
}

TEST_F(LogoListTest, CreateFromStack) {
  tLogoStack s(4);
  s.Push(NewLogoString("x"));
  Held none(tLogoList::CreateFromStack(s, 0));
  EXPECT_TRUE(none.list()->IsEmpty());
  EXPECT_EQ(s.count, 1);

  s.Push(NewLogoString("a"));
  s.Push(NewLogoString("b"));
  s.Push(NewLogoString("c"));
  tlogoobject* c = s.Peek(0);
  Held abc(tLogoList::CreateFromStack(s, 3));
  EXPECT_EQ(abc.list()->DisplayText(true), "[a b c]");
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(c->RefCount(), 1);  // the reference moved into the list
  EXPECT_EQ(CodeOf([&] { tLogoList::CreateFromStack(s, 2); }), erStackLookstack);
  EXPECT_EQ(s.count, 1);
}

TEST_F(LogoListTest, CreateSentence) {
  struct Case {
    std::vector<std::string> inputs;  // each read as one value
    const char* expected;
  };
  const Case cases[] = {
      {{"a", "[b c]", "[]", "[[d]]"}, "[a b c [d]]"},
      {{"[]", "[]"}, "[]"},
      {{"[]"}, "[]"},
      {{"1", "2"}, "[1 2]"},
      {{"[a]", "[b]", "c"}, "[a b c]"},
  };
  for (const auto& c : cases) {
    tLogoStack s(8);
    std::vector<tlogoobject*> inputs;
    for (const auto& t : c.inputs) {
      Held read(Read(t));
      s.Push(read.list()->first);
      inputs.push_back(read.list()->first);
    }
    Held sentence(tLogoList::CreateSentence(s, int32_t(inputs.size())));
    EXPECT_EQ(sentence.list()->DisplayText(true), c.expected);
    EXPECT_EQ(s.count, 0);
  }
  // The inputs are copied, never changed.
  tLogoStack s(4);
  Held bc(Read("[b c]"));
  s.Push(bc.list()->first);
  s.Push(NewLogoString("z"));
  Held sentence(tLogoList::CreateSentence(s, 2));
  EXPECT_EQ(sentence.list()->DisplayText(true), "[b c z]");
  EXPECT_EQ(bc.list()->DisplayText(true), "[[b c]]");
  EXPECT_EQ(CodeOf([&] { tLogoList::CreateSentence(s, 1); }), erStackLookstack);
}

TEST_F(LogoListTest, CopySharesItemsAndRecordsItsLastCell) {
  Held list(Read("a [b] c"));
  tlogoobject* b = list.list()->rest->first;
  EXPECT_EQ(b->RefCount(), 1);
  tLogoList* last = nullptr;
  Held copy(list.list()->CopyCells(last));
  EXPECT_NE(copy.list(), list.list());
  EXPECT_TRUE(copy.list()->Equals(list.list()));
  EXPECT_EQ(copy.list()->rest->first, b);
  EXPECT_EQ(b->RefCount(), 2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last, copy.list()->rest->rest);
  EXPECT_EQ(last->rest, nullptr);

  Held empty(new tLogoList());
  Held emptyCopy(empty.list()->Copy());
  EXPECT_NE(emptyCopy.list(), empty.list());
  EXPECT_TRUE(emptyCopy.list()->IsEmpty());
}

TEST_F(LogoListTest, Equality) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"[1 [2 3]]", "[1 [2 3]]", true},
      {"[1 2]", "[1 2 3]", false},
      {"[1 2 3]", "[1 2]", false},
      {"[]", "[]", true},
      {"[]", "abc", false},
      {"[a]", "[]", false},
      {"[]", "[a]", false},
      {"[[]]", "[[]]", true},
      {"[a [b [c]] d]", "[a [b [c]] d]", true},
      {"[a [b [c]] d]", "[a [b [x]] d]", false},
      {"[a [b [c]] d]", "[a [b [c] e] d]", false},
      {"[[a] b]", "[a b]", false},
      {"[a b]", "[[a] b]", false},
      {"[1]", "[1.0]", true},
      {"[A]", "[a]", true},
  };
  for (const auto& c : cases) {
    Held a(ReadOne(c.a));
    Held b(ReadOne(c.b));
    EXPECT_EQ(a.get()->Equals(b.get()), c.equal) << c.a << " = " << c.b;
    EXPECT_EQ(a.get()->NotEquals(b.get()), !c.equal) << c.a << " <> " << c.b;
  }
  Held a(ReadOne("[x]"));
  EXPECT_TRUE(a.get()->Equals(a.get()));
  EXPECT_FALSE(a.get()->Equals(nullptr));
}

TEST_F(LogoListTest, PrintedForms) {
  struct Case {
    const char* text;  // read as one list
    const char* display;
    const char* displayBare;
    const char* source;
  };
  const Case cases[] = {
      {"[a [b c] []]", "[a [b c] []]", "a [b c] []", "[a [b c] []]"},
      {"[]", "[]", "", "[]"},
      {"[[]]", "[[]]", "[]", "[[]]"},
      {"[[[a]]]", "[[[a]]]", "[[a]]", "[[[a]]]"},
      {"[|a b| 1.50]", "[a b 1.50]", "a b 1.50", "[|a b| 1.50]"},
      {"[[a] [b] c]", "[[a] [b] c]", "[a] [b] c", "[[a] [b] c]"},
  };
  for (const auto& c : cases) {
    Held list(ReadOne(c.text));
    EXPECT_EQ(list.get()->DisplayText(true), c.display) << c.text;
    EXPECT_EQ(list.get()->DisplayText(false), c.displayBare) << c.text;
    EXPECT_EQ(list.get()->SourceText(true), c.source) << c.text;
  }
  Held probes(tLogoList::CreateCell(new tProbe, tLogoList::CreateCell(new tProbe, nullptr)));
  EXPECT_EQ(probes.list()->DisplayText(true), "[p p]");
}

TEST_F(LogoListTest, AccessorsFollowTheStrictness) {
  Held abc(Read("a b c"));
  EXPECT_EQ(ListFirst(abc.list())->AsText(), "a");
  EXPECT_EQ(ListButFirst(abc.list()), abc.list()->rest);
  Held one(Read("a"));
  Held bf(ListButFirst(one.list()));
  EXPECT_TRUE(bf.list()->IsEmpty());
  EXPECT_EQ(ListCount(abc.list()), 3);

  Held empty(new tLogoList());
  for (uint8_t strict : {0, 1, 2}) {
    ValueOptions().strictness = strict;
    if (strict == 0) {
      Held f(ListFirst(empty.list()));
      Held r(ListButFirst(empty.list()));
      EXPECT_TRUE(f.get()->IsList() && f.get()->IsEmpty());
      EXPECT_TRUE(r.list()->IsEmpty());
      EXPECT_NE(r.list(), empty.list());  // a new empty list
      continue;
    }
    try {
      ListFirst(empty.list());
      ADD_FAILURE() << "no error";
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, erEmptyList);
      EXPECT_EQ(e.value, empty.get());
    }
    EXPECT_EQ(CodeOf([&] { ListButFirst(empty.list()); }), erEmptyList);
  }
}

TEST_F(LogoListTest, TwoItemLists) {
  Held p(MakePointList(3, -4));
  EXPECT_EQ(p.list()->DisplayText(true), "[3 -4]");
  EXPECT_TRUE(p.list()->first->IsInteger());
  Held r(MakeRealPointList(1.5L, -0.25L));
  EXPECT_EQ(r.list()->DisplayText(true), "[1.5 -0.25]");
  EXPECT_EQ(r.list()->rest->first->AsReal(), -0.25L);
  Held q(PointToList(tLogoPoint{7, 8}));
  EXPECT_EQ(q.list()->DisplayText(true), "[7 8]");

  EXPECT_EQ(CheckTwoItemList(p.get()), 2);
  struct Case {
    const char* text;
    errorConst code;
  };
  const Case bad[] = {{"[]", erExpectList2},      {"[1]", erExpectList2},
                      {"[1 2 3]", erExpectList2}, {"[[1 2]]", erExpectList2},
                      {"word", erExpectList},     {"12", erExpectList}};
  for (const auto& c : bad) {
    Held v(ReadOne(c.text));
    try {
      CheckTwoItemList(v.get());
      ADD_FAILURE() << c.text;
    } catch (const eLogoException& e) {
      EXPECT_EQ(e.code, c.code) << c.text;
      EXPECT_EQ(e.value, v.get()) << c.text;
    }
  }
  EXPECT_EQ(CodeOf([] { CheckTwoItemList(nullptr); }), erExpectList);
}

TEST_F(LogoListTest, ListToLines) {
  Held list(Read("a [b c] [] |d e|"));
  EXPECT_EQ(ListToLines(list.list()), "a\r\nb c\r\n\r\nd e\r\n");
  Held empty(new tLogoList());
  EXPECT_EQ(ListToLines(empty.list()), "");
}

// ------------------------------------------------------------------ the cell pool

TEST_F(LogoListTest, GuiThreadCellsNeverEnterThePool) {
  int32_t pool = gListCells.inPool;
  uint64_t allocated = gListCells.allocatedOutside, freed = gListCells.freedOutside;
  tlogoobject::Release(tlogoobject::AddRef(new tLogoList()));
  EXPECT_EQ(gListCells.inPool, pool);
  EXPECT_EQ(gListCells.allocatedOutside, allocated + 1);
  EXPECT_EQ(gListCells.freedOutside, freed + 1);
}

TEST_F(LogoListTest, PoolRunsDryAndOverflowsToTheHeap) {
  ProcessThread process;
  const int32_t available = gListCells.inPool;
  ASSERT_GT(available, 0);
  uint64_t allocated = gListCells.allocatedOutside, freed = gListCells.freedOutside;

  // The last cell given back is the next one taken.
  tLogoList* probe = new tLogoList();
  void* address = probe;
  tlogoobject::Release(tlogoobject::AddRef(probe));
  tLogoList* again = tlogoobject::AddRef(new tLogoList());
  EXPECT_EQ(static_cast<void*>(again), address);
  EXPECT_TRUE(again->IsEmpty());
  EXPECT_EQ(again->RefCount(), 1);
  tlogoobject::Release(again);
  EXPECT_EQ(gListCells.allocatedOutside, allocated);

  // Every pool cell in use: the next cells come from the heap.
  std::vector<tLogoList*> cells;
  for (int32_t i = 0; i < available; ++i) cells.push_back(tlogoobject::AddRef(new tLogoList()));
  EXPECT_EQ(gListCells.inPool, 0);
  EXPECT_EQ(gListCells.allocatedOutside, allocated);
  cells.push_back(tlogoobject::AddRef(new tLogoList()));
  cells.push_back(tlogoobject::AddRef(new tLogoList()));
  EXPECT_EQ(gListCells.allocatedOutside, allocated + 2);
  for (tLogoList* c : cells) tlogoobject::Release(c);
  cells.clear();

  // Cells made on the GUI thread and released here fill the pool; beyond that the heap.
  const int32_t room = kListPoolSize - gListCells.inPool;
  CurrentThreadState().process = nullptr;
  for (int32_t i = 0; i < room + 3; ++i) cells.push_back(tlogoobject::AddRef(new tLogoList()));
  CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1);
  uint64_t freedBefore = gListCells.freedOutside;
  for (tLogoList* c : cells) tlogoobject::Release(c);
  EXPECT_EQ(gListCells.inPool, kListPoolSize);
  EXPECT_EQ(gListCells.freedOutside, freedBefore + 3);
  EXPECT_GE(gListCells.freedOutside, freed + 3);
}

// The pool's stack is written only as cells come back to it: whatever mix of takes and gives,
// no cell is handed out twice while held.
TEST_F(LogoListTest, ThePoolNeverHandsOutAHeldCell) {
  ProcessThread process;
  std::vector<tLogoList*> held;
  for (int32_t i = 0; i < 3; ++i) held.push_back(tlogoobject::AddRef(new tLogoList()));
  tlogoobject::Release(held[1]);
  held.erase(held.begin() + 1);
  while (gListCells.inPool > 0) held.push_back(tlogoobject::AddRef(new tLogoList()));
  for (std::size_t i = 0; i < held.size(); i += 2) tlogoobject::Release(held[i]);
  std::vector<tLogoList*> kept;
  for (std::size_t i = 1; i < held.size(); i += 2) kept.push_back(held[i]);
  while (gListCells.inPool > 0) kept.push_back(tlogoobject::AddRef(new tLogoList()));
  std::set<void*> addresses(kept.begin(), kept.end());
  EXPECT_EQ(addresses.size(), kept.size());
  for (tLogoList* c : kept) {
    EXPECT_TRUE(c->IsEmpty());
    tlogoobject::Release(c);
  }
}

// What .mem reports stays true past the pool: the cells of a list longer than the pool are
// counted in use while it lives (from the pool, then allocated outside it), and its release
// gives every one back.
TEST_F(LogoListTest, TheCellCountersFollowABigListAndItsRelease) {
  ProcessThread process;
  auto inUse = [] {
    return gListCells.allocatedOutside - gListCells.freedOutside +
           uint64_t(kListPoolSize - gListCells.inPool);
  };
  const uint64_t before = inUse();
  const uint64_t allocated = gListCells.allocatedOutside;
  constexpr int32_t kItems = 3 * kListPoolSize;
  tLogoList* list = tlogoobject::AddRef(new tLogoList());
  for (int32_t i = 0; i < kItems; ++i)
    SetRef(list, tLogoList::CreateCell(tLogoInt::Create(i), list));
  EXPECT_EQ(inUse(), before + kItems + 1);
  EXPECT_EQ(gListCells.inPool, 0);
  EXPECT_GE(gListCells.allocatedOutside - allocated, uint64_t(kItems - kListPoolSize));
  tlogoobject::Release(list);
  EXPECT_EQ(inUse(), before);
  EXPECT_EQ(gListCells.inPool, kListPoolSize);
}

// The pool's first cells are not the heap's: one given back to a full pool joins the cell
// blocks, counted as freed outside the pool, and serves again from there (freeing it to the
// heap would corrupt the heap).
TEST_F(LogoListTest, AFirstCellGivenBackToAFullPoolServesFromTheBlocks) {
  ProcessThread process;
  ASSERT_GT(gListCells.inPool, 0);
  tLogoList* first = tlogoobject::AddRef(new tLogoList());  // from the pool
  void* const firstAddress = first;
  // Fill the pool with heap cells made on the GUI thread.
  const int32_t room = kListPoolSize - gListCells.inPool;
  std::vector<tLogoList*> cells;
  CurrentThreadState().process = nullptr;
  for (int32_t i = 0; i < room; ++i) cells.push_back(tlogoobject::AddRef(new tLogoList()));
  CurrentThreadState().process = reinterpret_cast<tLogoprocess*>(1);
  for (tLogoList* c : cells) tlogoobject::Release(c);
  cells.clear();
  ASSERT_EQ(gListCells.inPool, kListPoolSize);
  const uint64_t freed = gListCells.freedOutside;
  tlogoobject::Release(first);
  EXPECT_EQ(gListCells.inPool, kListPoolSize);
  EXPECT_EQ(gListCells.freedOutside, freed + 1);
  // The pool goes on serving, and once it is dry the blocks hand the cell out again.
  for (int32_t i = 0; i < kListPoolSize; ++i) cells.push_back(tlogoobject::AddRef(new tLogoList()));
  EXPECT_EQ(gListCells.inPool, 0);
  tLogoList* outside = tlogoobject::AddRef(new tLogoList());
  EXPECT_TRUE(outside->IsEmpty());
  if (tBlockArena<sizeof(tLogoList)>::kQuarantine == 0) {
    EXPECT_EQ(static_cast<void*>(outside), firstAddress);
  }
  tlogoobject::Release(outside);
  for (tLogoList* c : cells) tlogoobject::Release(c);
  EXPECT_EQ(gListCells.inPool, kListPoolSize);
}

// ------------------------------------------------------------------ size and depth

TEST_F(LogoListTest, AMillionCellsAreBuiltCopiedAndReleased) {
  const int32_t n = 1000000;
  tLogoList* chain = nullptr;
  for (int32_t i = 0; i < n; ++i) chain = tLogoList::CreateCell(new tProbe, chain);
  {
    Held list(chain);
    EXPECT_EQ(ListCount(list.list()), n);
    Held copy(list.list()->Copy());
    EXPECT_EQ(ListCount(copy.list()), n);
    EXPECT_TRUE(copy.list()->Equals(list.list()));
    EXPECT_EQ(list.list()->DisplayText(false).size(), size_t(2 * n - 1));
  }
  EXPECT_EQ(gProbesEnded, n);

  tLogoStack s(1000);
  for (int32_t i = 0; i < n; ++i) s.Push(NewLogoInt(i));
  Held fromStack(tLogoList::CreateFromStack(s, n));
  EXPECT_EQ(ListCount(fromStack.list()), n);
  EXPECT_EQ(fromStack.list()->first->AsInteger(), 0);
}

TEST_F(LogoListTest, DeeplyNestedListsNeedNoRecursion) {
  const int depth = 100000;
  tLogoList* a = new tLogoList();
  tLogoList* b = new tLogoList();
  for (int i = 0; i < depth; ++i) {
    a = tLogoList::CreateCell(a, nullptr);
    b = tLogoList::CreateCell(b, tLogoList::CreateCell(new tProbe, nullptr));
  }
  {
    Held x(a), y(b);
    std::string text = x.get()->DisplayText(true);
    EXPECT_EQ(text.size(), size_t(2 * depth + 2));
    EXPECT_EQ(text, std::string(depth + 1, '[') + std::string(depth + 1, ']'));
    EXPECT_EQ(x.get()->SourceText(false).size(), size_t(2 * depth));
    Held x2(x.list()->Copy());
    EXPECT_TRUE(x.get()->Equals(x2.get()));
    EXPECT_FALSE(x.get()->Equals(y.get()));
    EXPECT_TRUE(y.get()->Equals(y.get()));
    EXPECT_EQ(y.get()->DisplayText(false).size(), size_t(2 * depth + 2 * depth));
  }
  EXPECT_EQ(gProbesEnded, depth);
}

// A list of many lists that end with it works through a worklist of its own.
TEST_F(LogoListTest, AWideListOfListsEndsItemByItem) {
  const int n = 100000;
  tLogoList* chain = nullptr;
  for (int i = 0; i < n; ++i)
    chain = tLogoList::CreateCell(
        tLogoList::CreateCell(new tProbe, tLogoList::CreateCell(new tProbe, nullptr)), chain);
  tlogoobject::Release(tlogoobject::AddRef(chain));
  EXPECT_EQ(gProbesEnded, 2 * n);
}

// ------------------------------------------------------------------ compile and foreach

// Compiling and foreach run through the evaluator; "keep" holds each value it is given.
class LogoListLoopTest : public EvalKeepTest {};

// A compiled block holds a reference to each literal of its list: the literal's count shows
// which blocks are alive.
TEST_F(LogoListLoopTest, CompileCachesOneBlockPerMode) {
  Held list(Read("keep [a b]"));
  tRefHolder literal(list.list()->rest->first);
  const int32_t plain = literal.get()->RefCount();
  tCodeBlock* b0 = list.list()->Compile(kCompileLine);
  EXPECT_EQ(list.list()->Compile(kCompileLine), b0);
  EXPECT_EQ(literal.get()->RefCount(), plain + 1);
  tCodeBlock* b2 = list.list()->Compile(kCompileBody);
  EXPECT_EQ(list.list()->CodeMode(), kCompileBody);
  EXPECT_EQ(list.list()->Code(), b2);
  // Back to a line: the two blocks before went, one holds the literal.
  tCodeBlock* line = list.list()->Compile(kCompileLine);
  EXPECT_EQ(literal.get()->RefCount(), plain + 1);

  // A detached block belongs to the caller: the list forgets it.
  EXPECT_EQ(list.list()->DetachCode(), line);
  EXPECT_EQ(list.list()->Code(), nullptr);
  EXPECT_EQ(literal.get()->RefCount(), plain + 1);
  FreeCodeBlock(line);
  EXPECT_EQ(literal.get()->RefCount(), plain);

  // A list's own block goes with the list.
  tLogoList* other = tlogoobject::AddRef(Read("keep [a b]"));
  tRefHolder inner(other->rest->first);
  other->Compile(kCompileLine);
  EXPECT_EQ(inner.get()->RefCount(), 3);  // the list, its block and the test
  tlogoobject::Release(other);
  EXPECT_EQ(inner.get()->RefCount(), 1);
}

// Past the code slots' room the blocks of further compiled lists wait in a map: every list
// keeps its own block, answers it without compiling again and frees it at its end.
TEST_F(LogoListLoopTest, MoreCompiledListsThanCodeSlots) {
  const int n = 70000;
  std::vector<tLogoList*> lists;
  std::vector<tlogoobject*> literals;
  std::vector<tCodeBlock*> blocks;
  for (int i = 0; i < n; ++i) {
    lists.push_back(tlogoobject::AddRef(Read("keep [a]")));
    literals.push_back(tlogoobject::AddRef(lists.back()->rest->first));
    blocks.push_back(lists.back()->Compile(kCompileLine));
  }
  EXPECT_EQ(lists.back()->codeSlot, kCodeOverflowSlot);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(lists[i]->CompiledAs(kCompileLine), blocks[i]) << i;
    ASSERT_EQ(lists[i]->CodeMode(), kCompileLine) << i;
    ASSERT_EQ(literals[i]->RefCount(), 3) << i;  // the list, its block and the test
  }
  // Another mode replaces the block, in a slot and in the map.
  for (int i : {0, n - 1}) {
    tCodeBlock* other = lists[i]->Compile(kCompileBody);
    EXPECT_EQ(lists[i]->Code(), other);
    EXPECT_EQ(lists[i]->CodeMode(), kCompileBody);
    EXPECT_EQ(lists[i]->CompiledAs(kCompileBody), other);
  }
  for (tLogoList* l : lists) tlogoobject::Release(l);
  int alive = 0;
  for (tlogoobject* literal : literals) alive += literal->RefCount() - 1;
  EXPECT_EQ(alive, 0);
  for (tlogoobject* literal : literals) tlogoobject::Release(literal);
  // Slots given back serve again.
  Held again(Read("keep 1"));
  EXPECT_NE(again.list()->Compile(kCompileLine), nullptr);
  EXPECT_NE(again.list()->codeSlot, kCodeOverflowSlot);
}

TEST_F(LogoListLoopTest, ForEachRunsOncePerItem) {
  Held name(NewLogoString("x"));
  Held body(ReadOne("[keep :x]"));
  Held list(ReadOne("[a [b c] d]"));
  list.get()->ForEach(name.get(), body.get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"a", "[b c]", "d"}));
  EXPECT_EQ(evaltest::tEvalWorld::Eval(":x"), "0");
  evaltest::ReleaseKept();

  // A stop ends the loop; an error ends the loop's local too.
  Held numbers(ReadOne("[1 2 3]"));
  Held stopping(ReadOne("[keep :x if :x = 2 [stop]]"));
  numbers.get()->ForEach(name.get(), stopping.get());
  EXPECT_EQ(evaltest::KeptTexts(), (std::vector<std::string>{"1", "2"}));
  CurrentThreadState().stopFlag = 0;
  evaltest::ReleaseKept();
  Held failing(ReadOne("[keep :x if :x = 2 [print :no]]"));
  EXPECT_EQ(CodeOf([&] { numbers.get()->ForEach(name.get(), failing.get()); }), erNoVal);
  EXPECT_EQ(evaltest::Kept().size(), 2u);
  EXPECT_EQ(evaltest::tEvalWorld::Eval(":x"), "0");
  evaltest::ReleaseKept();

  Held empty(new tLogoList());
  empty.get()->ForEach(name.get(), failing.get());
  EXPECT_TRUE(evaltest::Kept().empty());
  EXPECT_EQ(CodeOf([&] { list.get()->ForEach(body.get(), body.get()); }), erExpectWord);
  EXPECT_TRUE(evaltest::Kept().empty());
  EXPECT_EQ(list.get()->RefCount(), 1);
  EXPECT_EQ(body.get()->RefCount(), 1);
}

}  // namespace
