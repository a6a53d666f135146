// The turtles tests' set-up: the English dictionaries, a thread state, the value tables, and
// small helpers over pictures.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "core/errors/Errors.h"
#include "core/eval/Evaluator.h"
#include "core/names/LangDict.h"
#include "core/names/NameCodes.h"
#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/processes/ThreadState.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/turtles/ImageFixtures.h"
#include "turtles/LogoImage.h"

namespace turtlestest {

class tTurtlesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(LoadLogoLanguage("english", false));
    RebuildNameCodes();
    InitThreadState(nullptr, nullptr, nullptr, nullptr);
    RegisterWordPrimitives();
    RegisterListPrimitives();
    RegisterImagePrimitives();
  }
};

inline const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Pixels equal, ignoring the alpha byte.
inline bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

// Whether the mask hides the pixel (white, 1).
inline bool Hidden(const QImage& mask, int x, int y) {
  return !mask.isNull() && (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

// A value held for a test's scope.
template <class T>
class tHeld {
 public:
  explicit tHeld(T* v) : v_(tlogoobject::AddRef(v)) {}
  ~tHeld() { tlogoobject::Release(v_); }
  tHeld(const tHeld&) = delete;
  T* operator->() const { return v_; }
  T* get() const { return v_; }

 private:
  T* v_;
};

}  // namespace turtlestest
