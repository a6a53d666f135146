/*
 * Runs Logo code in real processes and checks that printed text and errors reach the commander
 * given to that process. Start creates a process from source text, WaitEnded lets it finish, and
 * only then are the collected text and error count compared.
 */
#include <mutex>
#include <string>

#include "core/tables/PrimTables.h"
#include "tests/core/ProcessTestSupport.h"
#include "world/prims/FilePrims.h"

namespace {

// Keeps what a process prints.
class tTextCommander : public Icommander {
 public:
  void ShowError(const std::exception&) override { ++errors_; }
  void PrintText(const std::string& text) override {
    // The process may print while the test's thread reads, so both sides take the lock.
    std::lock_guard<std::mutex> guard(lock_);
    text_ += text;
  }
  void ShowStatus(const std::string&) override {}
  void ReadLine(int, std::string&, void (*)(tlogoobject*), tlogoobject*) override {}
  void ClearText() override {}
  bool HidesProgress() override { return true; }
  void AbortInput() override {}

  std::string Text() {
    std::lock_guard<std::mutex> guard(lock_);
    return text_;
  }
  int Errors() const { return errors_; }

 private:
  std::mutex lock_;
  std::string text_;
  std::atomic<int> errors_{0};
};

// Printing in real processes, each with its own commander.
class FilePrimsProcessTest : public ProcessTest {
 protected:
  void SetUp() override {
    ProcessTest::SetUp();
    RegisterPrimUnit(W().Table(), World(), &RegisterFilePrimitives);
  }
  tProcessRef Start(const std::string& name, const std::string& text, Icommander* commander) {
    // Code(text) and the creation of the process both happen under the interpreter lock.
    tInterpreterLockGuard lock;
    return tLogoprocess::Create(name, 0, ipLaunch, nullptr, tDoneCallback{}, commander, nullptr,
                                nullptr, World(), Code(text));
  }
};

TEST_F(FilePrimsProcessTest, EachProcessPrintsThroughItsOwnCommander) {
  // Declared before the processes that use them, so they are destroyed last.
  tTextCommander first, second;
  tProcessRef a = Start("first", "print [a b] type \"c show [d]", &first);
  tProcessRef b = Start("second", "(printline [x y] \"z)", &second);
  ASSERT_TRUE(WaitEnded(a));
  ASSERT_TRUE(WaitEnded(b));
  // "type" adds no line end, so "c" and the list from "show", which keeps its brackets, share a
  // line.
  EXPECT_EQ(first.Text(), "a b\r\nc[d]\r\n");
  EXPECT_EQ(second.Text(), "x\r\ny\r\nz\r\n");
  EXPECT_EQ(first.Errors(), 0);
  EXPECT_EQ(second.Errors(), 0);
}

TEST_F(FilePrimsProcessTest, TheStreamPrimitivesNeedTheWorld) {
  tTextCommander c;
  tProcessRef p = Start("streams", "printto \"clipboard", &c);
  ASSERT_TRUE(WaitEnded(p));
  EXPECT_EQ(c.Errors(), 1);
  EXPECT_EQ(c.Text(), "");
}

}  // namespace
