// Drawing lists in tests: the English dictionary with its drawing commands, a thread that acts
// as a Logo process, and lists read from Logo text and held for the test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/values/LogoList.h"
#include "tests/core/EvalTestSupport.h"
#include "turtles/base/DrawingList.h"
#include "world/prims/Environment.h"

inline void PrintTo(const RealPoint& p, std::ostream* os) {
  *os << "(" << double(p.x) << ", " << double(p.y) << ")";
}

namespace drawingtest {

class tDrawingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    evaltest::tEvalWorld::LoadEnglish();
    RegisterDrawingCommands();
  }
  void SetUp() override { world_ = std::make_unique<evaltest::tEvalWorld>(); }
  void TearDown() override {
    held_.Clear();
    world_.reset();
  }

  // The value a Logo text reads as (its first value), held for the test.
  tlogoobject* V(const std::string& text) { return held_.Read(text); }

  // The error code of a compilation that must fail.
  static int CompileError(tDrawingList& list, tlogoobject* drawing, std::string* proc = nullptr) {
    try {
      list.Compile(drawing, nullptr, DefaultFontRec());
    } catch (const eLogoException& e) {
      if (proc) *proc = e.procName;
      return e.code;
    }
    ADD_FAILURE() << "no error";
    return -1;
  }

 private:
  std::unique_ptr<evaltest::tEvalWorld> world_;
  evaltest::tHeldValues held_;
};

}  // namespace drawingtest
