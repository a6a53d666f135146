// Named critical sections and runcritical.
#include <gtest/gtest.h>

#include <string>

#include "Critical.h"
#include "ErrorPrims.h"
#include "EvalTestSupport.h"

namespace {

using evaltest::tEvalWorld;

class CriticalTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    RegisterCriticalPrimitives(W().Table());
    RegisterErrorPrimitives(W().Table());
  }
};

TEST(CriticalSection, AutoResetEventCreatedFree) {
  tLogoCriticalSection section;
  EXPECT_TRUE(section.TryAcquire());
  EXPECT_FALSE(section.TryAcquire());  // taken: a successful wait resets it
  section.Release();
  section.Acquire();  // free again: does not wait
  EXPECT_FALSE(section.TryAcquire());
  section.Release();
  section.Release();  // freeing twice frees once
  EXPECT_TRUE(section.TryAcquire());
  EXPECT_FALSE(section.TryAcquire());
  section.Release();
  EXPECT_EQ(section.Waiting(), 0);
}

TEST(CriticalSection, NamesCompareAsLogoNames) {
  tLogoCriticalSection* music = FindNamedSection("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(FindNamedSection("MUSIC"), music);
  EXPECT_EQ(FindNamedSection("music"), music);
  EXPECT_NE(FindNamedSection("Musik"), music);
  EXPECT_NE(FindNamedSection("Music "), music);
  // Kept for the whole run: asking again makes no new record.
  const int32_t count = NamedSectionCount();
  EXPECT_EQ(FindNamedSection("mUsIc"), music);
  EXPECT_EQ(NamedSectionCount(), count);
  EXPECT_NE(FindNamedSection(""), music);
  EXPECT_EQ(FindNamedSection(""), FindNamedSection(""));
}

TEST_F(CriticalTest, RunsTheInstructionsAndFreesTheSection) {
  RunText("runcritical \"Alpha [print 1 print 2]");
  EXPECT_EQ(Printed(), "1\n2\n");
  tLogoCriticalSection* section = FindNamedSection("alpha");
  EXPECT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, ValuePositionAnswersTheValue) {
  RunText("print runcritical \"beta [3 + 4] print runcritical \"BETA [[a b]]");
  EXPECT_EQ(Printed(), "7\na b\n");
  EXPECT_EQ(tEvalWorld::Eval("runcritical \"beta [\"x]"), "x");
  tLogoCriticalSection* section = FindNamedSection("Beta");
  EXPECT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, TheSectionIsFreedAfterAnError) {
  EXPECT_EQ(tEvalWorld::RunCatching("runcritical \"gamma [print 1 print 1 / 0 print 2]"), erDiv0);
  EXPECT_EQ(Printed(), "1\n");
  tLogoCriticalSection* section = FindNamedSection("Gamma");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
  // A later runcritical of the name proceeds at once, also after an error caught around it.
  RunText("catch \"error [runcritical \"GAMMA [throwerror \"no 1]] runcritical \"gamma [print 3]");
  EXPECT_EQ(Printed(), "1\n3\n");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, TheSectionIsFreedAfterThrowsQuietEndsOutputAndStop) {
  W().Prim("raisestopped", etFun, 0, 0, [](tLogoStack& stack, int32_t count) {
    stack.DropN(count);
    throw eTerminateException(0);
  });
  W().Define("five", {}, "runcritical \"delta [output 5]\r\nprint \"not");
  W().Define("halt", {}, "runcritical \"delta [stop]\r\nprint \"not");
  W().Define("seven", {}, "runcritical \"delta [apply \"output [7]]\r\nprint \"not");
  RunText("print five halt print seven");
  RunText("catch \"t [runcritical \"delta [throw \"t]]");
  EXPECT_THROW(RunText("runcritical \"delta [raisestopped]"), eTerminateException);
  EXPECT_EQ(Printed(), "5\n7\n");
  tLogoCriticalSection* section = FindNamedSection("delta");
  ASSERT_TRUE(section->TryAcquire());
  section->Release();
}

TEST_F(CriticalTest, AnyValueNamesASectionByItsPrintedForm) {
  RunText("runcritical [Two Words] [print 1] runcritical 12 [print 2]");
  EXPECT_EQ(Printed(), "1\n2\n");
  const int32_t count = NamedSectionCount();
  FindNamedSection("two WORDS");
  FindNamedSection("12");
  EXPECT_EQ(NamedSectionCount(), count);
}

TEST_F(CriticalTest, DifferentNamesNest) {
  RunText("runcritical \"outer [runcritical \"inner [print 1]]");
  EXPECT_EQ(Printed(), "1\n");
  for (const char* name : {"outer", "inner"}) {
    tLogoCriticalSection* section = FindNamedSection(name);
    ASSERT_TRUE(section->TryAcquire()) << name;
    section->Release();
  }
}

TEST_F(CriticalTest, RegistrationIsAFixedTwoInputCommandWithAValueForm) {
  tLogoTab tab(nullptr);
  RegisterCriticalPrimitives(&tab);
  const std::vector<tNameCode> codes = GetRegistrationCodes("runcritical");
  ASSERT_FALSE(codes.empty());
  for (tNameCode c : codes) {
    auto* d = dynamic_cast<tMainPasProcDesc2pF*>(tab.Lookup(c));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->defpar, 2);
    EXPECT_EQ(d->varpar, 0);
    EXPECT_EQ(d->funtype, etFun);
  }
}

}  // namespace
