/*
 * Feeds a small table of probe rows to RegisterPrimUnit and checks what comes out: the descriptors
 * found by name code, and the results of Logo text evaluated through them. Each row wraps one or
 * two plain functions in a template such as Fixed, Varying or Bound, and some of these functions
 * leave a trace in gSeen. That record is global, so SetUp replaces it before each test. A test
 * that evaluates a probe name has to register the rows first. The last test hands the same rows to
 * a collector instead, which leaves the name table untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/names/LangDict.h"
#include "core/tables/ObjectCommands.h"
#include "core/tables/PrimTables.h"
#include "tests/core/EvalTestSupport.h"

namespace {

// What the routines saw: the object they ran with, and which routine ran.
struct tSeen {
  void* object = nullptr;
  std::vector<std::string> calls;
};
tSeen gSeen;

tlogoobject* Echo(void* object, tlogoobject* a) {
  gSeen.object = object;
  gSeen.calls.push_back("echo");
  return a;
}
bool IsEmptyWord(void*, tlogoobject* a) { return a && a->AsText().empty(); }
int32_t Seven(void*) { return 7; }
tlogoobject* AsCommand(void*, tlogoobject*) {
  gSeen.calls.push_back("command");
  return nullptr;
}
tlogoobject* AsValue(void*, tlogoobject* a) {
  gSeen.calls.push_back("value");
  return a;
}
tlogoobject* CountInputs(void*, tLogoStack& stack, int32_t count) {
  stack.DropN(count);
  return NewLogoInt(count);
}
// Returns nothing, so unlike CountInputs it must push its own result after dropping its inputs.
// One input gives 101.
void BoundCount(void* object, int32_t count) {
  gSeen.object = object;
  tLogoStack& stack = CurrentValueStack();
  stack.DropN(count);
  stack.Push(NewLogoInt(100 + count));
}
tlogoobject* One(void*) { return NewLogoInt(1); }
tlogoobject* Two(void*) { return NewLogoInt(2); }

// Order matters for the two pdup rows, since the later one ends up owning the name.
const tPrimEntry kProbeRows[] = {
    {0, "sentence", Fixed<&Echo>},
    {0, "pbool", Fixed<&IsEmptyWord>, etFun, kAsWritten},
    {0, "pint", Fixed<&Seven>, etFun, kAsWritten},
    {0, "pvalue", FixedWithValue<&AsCommand, &AsValue>, etFun, kAsWritten},
    {0, "pvarying", Varying<&CountInputs, 2>, etFun, kAsWritten},
    {0, "pbound", Bound<&BoundCount, 1>, etFun, kAsWritten},
    {0, "pdup", Fixed<&One>, etFun, kAsWritten},
    {0, "pdup", Fixed<&Two>, etFun, kAsWritten},
};

void RegisterProbeRows(tPrimRegistrar& registrar) { registrar.Add(kProbeRows); }

class PrimTablesTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    gSeen = tSeen();
  }
  tProcDesc* Desc(tNameCode code) { return static_cast<tProcDesc*>(W().Table()->Lookup(code)); }
  // Only its address is used: it is registered as the unit's object and compared with what the
  // routines received.
  int tag_ = 0;
};

TEST_F(PrimTablesTest, AKeyGetsADescriptorOfItsShapeUnderEveryCode) {
  RegisterPrimUnit(W().Table(), &tag_, &RegisterProbeRows);
  const std::vector<tNameCode> codes = GetRegistrationCodes("sentence");
  ASSERT_EQ(codes.size(), 2u);  // sentence and se
  EXPECT_NE(Desc(codes[0]), Desc(codes[1]));
  for (tNameCode c : codes) {
    auto* d = dynamic_cast<tMainPasProcDesc1p*>(Desc(c));
    ASSERT_NE(d, nullptr) << GetCodeName(c);
    EXPECT_EQ(d->defpar, 1);
    EXPECT_EQ(d->varpar, 0);
    EXPECT_EQ(d->routine.object, &tag_);
  }
  EXPECT_EQ(W().Eval("se \"abc"), "abc");
  EXPECT_EQ(gSeen.object, &tag_);
  // Written keys are one name in every language, and nothing else.
  EXPECT_EQ(PrimEntryCodes(kProbeRows[1]), std::vector<tNameCode>{InternName("pbool")});
}

TEST_F(PrimTablesTest, ShapesRunTheirRoutinesAsDeclared) {
  RegisterPrimUnit(W().Table(), &tag_, &RegisterProbeRows);
  EXPECT_EQ(W().Eval("pbool \"||"), "true");
  EXPECT_EQ(W().Eval("pbool \"a"), "false");
  EXPECT_EQ(W().Eval("pint"), "7");
  EXPECT_EQ(W().Eval("pvalue 5"), "5");
  // Run as a command, the same row now reaches AsCommand, so the calls read "value" and then
  // "command".
  EXPECT_EQ(W().RunCatching("pvalue 5"), -1);
  EXPECT_EQ(gSeen.calls, (std::vector<std::string>{"value", "command"}));
  // Without parentheses the call takes the two declared inputs; parentheses let it gather all
  // four.
  EXPECT_EQ(W().Eval("pvarying 1 2"), "2");
  EXPECT_EQ(W().Eval("(pvarying 1 2 3 4)"), "4");
  EXPECT_EQ(W().Eval("pbound 1"), "101");
  EXPECT_EQ(gSeen.object, &tag_);
  EXPECT_NE(dynamic_cast<tObjProcDesc*>(Desc(InternName("pbound"))), nullptr);
}

TEST_F(PrimTablesTest, ALaterRowTakesANameFromAnEarlierOne) {
  RegisterPrimUnit(W().Table(), &tag_, &RegisterProbeRows);
  EXPECT_EQ(W().Eval("pdup"), "2");
}

TEST_F(PrimTablesTest, ACollectorKeepsTheRowsAndRegistersNothing) {
  const uint64_t before = ProcEpoch();
  tPrimCollector collector;
  RegisterProbeRows(collector);
  EXPECT_EQ(ProcEpoch(), before);
  ASSERT_EQ(collector.entries.size(), std::size(kProbeRows));
  // Compares addresses: the collector points into the table itself, so the table must outlive it.
  for (size_t i = 0; i < collector.entries.size(); ++i)
    EXPECT_EQ(collector.entries[i], &kProbeRows[i]);
  EXPECT_EQ(W().Table()->Lookup(InternName("pdup")), nullptr);
}

}  // namespace
