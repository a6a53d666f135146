// Small helpers shared by the core tests.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/errors/Errors.h"
#include "core/names/LangDictTab.h"

// A dictionary parsed from text, complete.
inline std::unique_ptr<TDTables> DictFromText(const std::string& text) {
  auto d = std::make_unique<TDTables>();
  d->LoadFromText(text.data(), text.size());
  d->Finish();
  return d;
}

// The four bytes of a 32-bit field, least significant first, as the file formats store them.
inline std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
  return s;
}

// Runs fn, which must raise the code; answers the error.
inline eLogoException ExpectError(const std::function<void()>& fn, errorConst code) {
  try {
    fn();
  } catch (const eLogoException& e) {
    EXPECT_EQ(e.code, code) << ErrorConstName(e.code);
    return e;
  }
  ADD_FAILURE() << "no error, expected " << ErrorConstName(code);
  return eLogoException(erUnexpected);
}

// The code of the Logo error fn raises; erUnexpected when it raises none.
template <class F>
errorConst ErrorOf(F&& fn) {
  try {
    fn();
  } catch (const eLogoException& e) {
    return e.code;
  }
  return erUnexpected;
}
