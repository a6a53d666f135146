// Media time: a signed count of 100-nanosecond units, the unit of every position, length and
// key time of the media graphs, timelines and their elements.
#pragma once
#include <cstdint>

using tMediaTime = int64_t;
constexpr tMediaTime kMediaTimeUnitsPerSecond = 10000000;
// A stop time meaning the end of the media.
constexpr tMediaTime kStopAtEnd = -3;
