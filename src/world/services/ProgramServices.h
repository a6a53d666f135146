// What the world asks of the program around it: bye, fatal messages, the archive's entries and
// the package's second scan at start-up, the restart into another language, the clocks and the
// timed waits of sounds. The program's wiring installs its implementation; logo-run keeps the
// absent answers, and tests fix the clocks, run the waits on a clock of their own or catch
// fatal messages.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/services/Service.h"
#include "world/WorldParts.h"

class tLogoEvent;

struct tLocalDateTime {
  int32_t year = 2000, month = 1, day = 1, weekday = 6;  // weekday 0 Sunday .. 6 Saturday
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
};

class tProgramServices {
 public:
  virtual ~tProgramServices() = default;

  // bye on the calling process. The program closes its main form (stand-alone) or does
  // nothing (hosted). Absent: the program ends at once (quick exit, status 0 unless an error
  // reached the top).
  virtual void Bye();
  // A fatal problem of the archive: shows the message and ends the program. When it returns
  // (tests), the scan fails as a non-fatal one does. Absent: the message, then exit status 1.
  virtual void Fatal(const std::string& message);
  // Reads an archive entry whole; false when it cannot be opened. Absent: false.
  virtual bool ReadArchiveEntry(const std::string& name, std::string& bytes);
  // The package mode's second scan of the package file (fatal problems halt). Absent: nothing.
  virtual void ScanPackage(const std::string& fileName);
  // The runtime starts itself again with these arguments ([0] the program) and ends; false
  // when it could not. Absent: false (the caller refuses the restart with erSwitchLanguage).
  virtual bool RestartSelf(const std::vector<std::string>& args);
  // The program's own path. Absent: argument 0 of the command line ("logo" without one).
  virtual std::string ProgramPath();
  // Milliseconds of a monotonic clock, its low 32 bits (the timers). Absent: the system's.
  virtual uint32_t TickCount();
  // The local date and time now. Absent: the system clock.
  virtual tLocalDateTime LocalNow();
  // Waits for the first of the events, at most ms milliseconds of the program's clock (negative:
  // no limit); answers the index of the event found set, -1 when the time was over. The sound
  // waits (notes, rests, wave and media files) wait here. Absent: tLogoEvent::WaitAny.
  virtual int WaitForEvents(const std::vector<tLogoEvent*>& events, int64_t ms);
  // Runs the routine once, ms milliseconds from now, on a thread of its own that holds no lock.
  // Absent: a helper thread sleeps that long.
  virtual void RunLater(int32_t ms, std::function<void()> routine);
};

inline constexpr tWorldServiceSlot<tProgramServices, kPartProgramServices> gProgramServices{};
inline tProgramServices& ProgramServices() { return gProgramServices.Get(); }
