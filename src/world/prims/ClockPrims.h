// The world's process, timer and clock primitives.
#pragma once
#include <cstdint>
#include <string>

#include "world/WorldParts.h"
#include "world/services/ProgramServices.h"

class tLogoTab;
class tlogoobject;
class tPrimRegistrar;

// The unit's table of the world's library. Also builds the file-kind table when it is
// missing.
void RegisterClockPrimitives(tPrimRegistrar& registrar);

// Milliseconds of a monotonic clock; the timers keep the low 32 bits of the program's clock
// (ProgramServices().TickCount, which tests fix).
int64_t MonotonicMs();
uint32_t TickCount32();
// The local date and time now (ProgramServices().LocalNow).
tLocalDateTime LocalNow();

// The date and time values of the system profile, fixed to the original's defaults.
struct tIntlSettings {
  std::string sShortDate = "dd.mm.yyyy";
  std::string sLongDate = "dd.mm.yyyy";
  int32_t iTime = 1;    // 1: 24-hour clock
  int32_t iTLZero = 1;  // 1: leading zeros
  std::string sTime = ":";
  std::string s1159;
  std::string s2359;
};
struct tClockPrimsState : tStatePart {
  tIntlSettings intl;
};

inline tClockPrimsState& ClockPrimsState() { return WorldPart<tClockPrimsState>(kPartClockPrims); }

// The date formatted with a system date format (d, dd, ddd, dddd, m ... mmmm, yy, yyyy,
// quoted text), letters compared without regard to case.
std::string FormatDate(const std::string& format, int32_t year, int32_t month, int32_t day,
                       int32_t weekday);
// fields: hours, minutes, seconds, fraction (in the time unit Environment().timeUnit).
std::string FormatTime(const std::string& format, const int32_t fields[4]);
// The system's time format for the shown fields (1..4: up to hours, minutes, seconds,
// fraction) and the hour (which selects the designator).
std::string DefaultTimeFormat(int32_t shownFields, int32_t hour);
