// The world's process, timer and clock primitives.
#pragma once
#include <cstdint>
#include <string>

class tLogoTab;
class tlogoobject;
class tPrimRegistrar;

// The unit's table of the world's library. Also installs the environment hooks and builds the
// file-kind table when it is missing.
void RegisterClockPrimitives(tPrimRegistrar& registrar);

// dormantall: re-shares every registered bitmap and answers how many handles that released
// (the turtle layer; nil: 0).
extern int32_t (*gCompactSharedBitmapsHook)();
// bye, run in the GUI thread: the program closes its main form (stand-alone) or does nothing
// (hosted). Nil (the headless runner): bye ends the program at once, status 0 unless an
// error reached the top.
extern void (*gByeHook)();

// Milliseconds of a monotonic clock; the timers keep its low 32 bits.
int64_t MonotonicMs();
uint32_t TickCount32();
// Tests may fix the tick count (nil: the clock).
extern uint32_t (*gTickCountHook)();

struct tLocalDateTime {
  int32_t year = 2000, month = 1, day = 1, weekday = 6;  // weekday 0 Sunday .. 6 Saturday
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};
// The local date and time now; tests may fix it through the hook (nil: the system clock).
tLocalDateTime LocalNow();
extern bool (*gLocalNowHook)(tLocalDateTime& now);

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
extern tIntlSettings gIntl;

// The date formatted with a system date format (d, dd, ddd, dddd, m ... mmmm, yy, yyyy,
// quoted text), letters compared without regard to case.
std::string FormatDate(const std::string& format, int32_t year, int32_t month, int32_t day,
                       int32_t weekday);
// fields: hours, minutes, seconds, fraction (in the time unit gTimeUnit).
std::string FormatTime(const std::string& format, const int32_t fields[4]);
// The system's time format for the shown fields (1..4: up to hours, minutes, seconds,
// fraction) and the hour (which selects the designator).
std::string DefaultTimeFormat(int32_t shownFields, int32_t hour);
