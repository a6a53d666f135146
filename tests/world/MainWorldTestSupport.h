// The real world on a thread acting as a Logo process: the fixture the world's primitive groups
// test against, with the world model installed into the core. A suite installs fakes of other
// services in SetUp/TearDown around the base's, or in BeforeWorld when they must be in place
// while the world is created.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/prims/LogoWordPrims.h"
#include "tests/world/WorldTestSupport.h"
#include "world/prims/MainObj.h"
#include "world/services/WorldModel.h"

namespace worldtest {

// What a suite of the real world needs once: the language and the value classes' tables.
inline void PrepareMainWorldSuite() {
  LoadEnglishForObjects();
  RegisterWordPrimitives();
  RegisterListPrimitives();
}

}  // namespace worldtest

class MainWorldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { worldtest::PrepareMainWorldSuite(); }
  void SetUp() override {
    gWorldServices.Install(&WorldModel());
    InitThreadState(reinterpret_cast<tLogoprocess*>(1), nullptr, nullptr, nullptr);
    FillValuePools();
    BeforeWorld();
    world_ = CreateMainObject();
    CurrentThreadState().currentObject = world_;
  }
  void TearDown() override {
    DestroyMainObject();
    ClearPendingProperties();
    CurrentThreadState().process = nullptr;
    DoneThreadState();
    gWorldServices.Install(nullptr);
  }
  // Runs after the thread state is ready and before the world is created.
  virtual void BeforeWorld() {}

  static std::string Eval(const std::string& text) { return evaltest::tEvalWorld::Eval(text); }
  // The Logo error raised by the text, -1 when none.
  static int Run(const std::string& text) { return evaltest::tEvalWorld::RunCatching(text); }
  // Runs text that must succeed.
  static void Ok(const std::string& text) {
    const int code = Run(text);
    ASSERT_EQ(code, -1) << "error " << code << " (" << ErrorConstName(code) << ") from: " << text;
  }
  tmultiobject* Obj(const std::string& name) const { return world_->LookupChild(InternName(name)); }

  tMainLogoObject* world_ = nullptr;
};
