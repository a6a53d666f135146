// Media time: a signed count of 100-nanosecond units, the unit of every position, length and
// key time of the media graphs, timelines and their elements.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

using tMediaTime = int64_t;
constexpr tMediaTime kMediaTimeUnitsPerSecond = 10000000;
// A stop time meaning the end of the media.
constexpr tMediaTime kStopAtEnd = -3;

// A time for a message: seconds to three figures ("2.5 s").
inline std::string MediaSecondsText(tMediaTime t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", double(t) / double(kMediaTimeUnitsPerSecond));
  return text;
}
