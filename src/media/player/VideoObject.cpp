/*
 * Stores a duration and keeps two hooks apart: SetDuration calls the virtual Changed, DoChange the
 * assigned OnChange event.
 */
#include "media/player/VideoObject.h"

#include <stdexcept>
#include <string>

void tBaseVideoObject::SetDuration(tMediaTime duration) {
  if (!CanSetDuration())
    throw std::runtime_error(std::string("Cannot Set duration for ") + ClassName());
  if (duration == duration_) return;
  duration_ = duration;
  Changed();
}

void tBaseVideoObject::DoChange() {
  if (OnChange) OnChange(*this);
}
