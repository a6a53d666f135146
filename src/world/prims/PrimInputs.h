// The inputs of a variable-input routine, taken off the value stack at once (first input
// first), each holding its reference until the routine ends.
#pragma once
#include <cstdint>
#include <vector>

#include "core/errors/Errors.h"
#include "core/values/LogoObject.h"
#include "core/values/LogoStack.h"

class tPoppedInputs {
 public:
  tPoppedInputs(tLogoStack& stack, int32_t count) : values_(size_t(count > 0 ? count : 0)) {
    for (size_t i = values_.size(); i-- > 0;) values_[i] = stack.PopKeep();
  }
  ~tPoppedInputs() {
    for (tlogoobject* v : values_) tlogoobject::Release(v);
  }
  tPoppedInputs(const tPoppedInputs&) = delete;
  tPoppedInputs& operator=(const tPoppedInputs&) = delete;

  // Input i as it was passed (nil where a command's missing result stands).
  tlogoobject* operator[](size_t i) const { return values_[i]; }
  // Input i; erNoVal (24) for a missing one.
  tlogoobject* At(size_t i) const {
    if (!values_[i]) RaiseCode(erNoVal);
    return values_[i];
  }
  size_t size() const { return values_.size(); }
  int32_t Count() const { return int32_t(values_.size()); }
  // erNotEnoughInputs (27) below lo, erTooManyInputs (38) above hi.
  void CountBetween(size_t lo, size_t hi) const {
    if (values_.size() < lo) RaiseCode(erNotEnoughInputs);
    if (values_.size() > hi) RaiseCode(erTooManyInputs);
  }

 private:
  std::vector<tlogoobject*> values_;
};
