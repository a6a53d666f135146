// The root of the media objects: a duration and a change event. Players (GraphObject.h) cannot
// have their duration set; the elements of a timeline (Timeline.h) can.
#pragma once
#include <cstdint>
#include <functional>

#include "media/MediaTime.h"

class tBaseVideoObject {
 public:
  using tChangeEvent = std::function<void(tBaseVideoObject&)>;
  tChangeEvent OnChange;

  virtual ~tBaseVideoObject() = default;

  virtual tMediaTime GetDuration() { return duration_; }
  // std::runtime_error "Cannot Set duration for " and the class name when CanSetDuration is
  // false; else stores the value and, when it differs from the stored one, calls Changed.
  virtual void SetDuration(tMediaTime duration);
  virtual bool CanSetDuration() { return true; }
  // Calls the change event when assigned.
  void DoChange();
  // What a new duration does to the object; nothing here.
  virtual void Changed() {}
  tMediaTime GetLength() { return GetDuration(); }
  virtual tMediaTime GetStart() { return 0; }
  int32_t ZeroQuery() { return 0; }
  virtual const char* ClassName() const { return "tBaseVideoObject"; }

 protected:
  tMediaTime duration_ = 0;
};
