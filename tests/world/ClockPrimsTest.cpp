/*
 * Runs the clock, timer and process primitives as Logo text against a program whose date, time and
 * tick count stand still until a test moves them. Most tests are tables of a Logo line with the
 * text it must print or the error code it must raise. Units, the century threshold and the
 * regional time settings are shared global state: tests change them midway and TearDown puts them
 * back. The last tests cover launch names, process queries outside a process and the registration
 * of the names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/prims/LogoListPrims.h"
#include "core/prims/LogoWordPrims.h"
#include "core/services/ImageServices.h"
#include "core/tables/PrimTables.h"
#include "tests/world/MainWorldTestSupport.h"
#include "world/prims/ClockPrims.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"

namespace {

// A program whose clocks stand still where the test puts them.
class tFixedClocks : public tProgramServices {
 public:
  tLocalDateTime now;
  uint32_t tick = 0;
  uint32_t TickCount() override { return tick; }
  tLocalDateTime LocalNow() override { return now; }
};
tFixedClocks gClocks;
// A reference into gClocks, so assigning to it moves the very clock that the primitives read.
uint32_t& gFixedTick = gClocks.tick;

// The clock fixed before the world reads it.
class ClockPrimsTest : public MainWorldTest {
 protected:
  void BeforeWorld() override {
    // Saturday 19 December 2026, 13:05:07.996; the 6 is the weekday counted from Sunday as 0. The
    // expected texts of the tests below are worked out from these values.
    gClocks.now = tLocalDateTime{2026, 12, 19, 6, 13, 5, 7, 996};
    gClocks.tick = 1000;
    gProgramServices.Install(&gClocks);
  }
  void TearDown() override {
    MainWorldTest::TearDown();
    // The fixed clocks stay installed until the world is gone.
    gProgramServices.Install(nullptr);
    Environment().ellapseUnit = 0;
    Environment().timeUnit = 0;
    Environment().thresholdY2k = 10;
    ClockPrimsState().intl = tIntlSettings();
  }
};

TEST_F(ClockPrimsTest, DateAndTimeLists) {
  EXPECT_EQ(Eval("date"), "2026 12 19 6");
  EXPECT_EQ(Eval("time"), "13 5 7 996");
  // The unit sets the precision of the last number: 0 gives thousandths, 1 hundredths and 2
  // tenths. Digits are cut and not rounded, so 996 becomes 99 and then 9.
  Environment().timeUnit = 1;
  EXPECT_EQ(Eval("time"), "13 5 7 99");
  Environment().timeUnit = 2;
  EXPECT_EQ(Eval("time"), "13 5 7 9");
}

TEST_F(ClockPrimsTest, DateWordFormatsAndCenturies) {
  // Years below 100 get a century from the threshold, here 10: 0, 5 and 10 become 2000, 2005 and
  // 2010, while 11 and 99 become 1911 and 1999. A year of 120 is taken as written and padded to
  // 0120. Text in single quotes is copied as it stands, so 'dd' prints dd and not the day.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(dateWord)", "19.12.2026"},
      {"(dateWord \"yyyy|-|mm|-|dd)", "2026-12-19"},
      {"(dateWord \"| | [1 1 5])", "01.01.2005"},
      {"(dateWord [] [1 1 5])", "01.01.2005"},
      {"(dateWord \"dd.mm.yyyy [1 1 11])", "01.01.1911"},
      {"(dateWord \"dd.mm.yyyy [1 1 99])", "01.01.1999"},
      {"(dateWord \"dd.mm.yyyy [1 1 10])", "01.01.2010"},
      {"(dateWord \"dd.mm.yyyy [1 1 0])", "01.01.2000"},
      {"(dateWord \"abc [])", "abc"},
      {"(dateWord [d. m. yy] [9 3 1987])", "9. 3. 87"},
      {"(dateWord [dddd ddd mmmm mmm] [19 12 2026 6])", "Saturday Sat December Dec"},
      {"(dateWord \"'dd'|-|dd [29 2 2024])", "dd-29"},
      {"(dateWord \"dd.mm.yyyy [1 1 120])", "01.01.0120"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.first), c.second) << c.first;
  // With the threshold at 50, year 45 falls in the 2000s and 51 in the 1900s.
  Environment().thresholdY2k = 50;
  EXPECT_EQ(Eval("(dateWord \"yyyy [1 1 45])"), "2045");
  EXPECT_EQ(Eval("(dateWord \"yyyy [1 1 51])"), "1951");
}

TEST_F(ClockPrimsTest, DateWordErrors) {
  // A number outside the range of its own field, such as day 32 or month 13, gives erMinMax.
  // Numbers that fit their fields but make no real date, such as 31 February or 29 February 2023,
  // give erBadStructure.
  const std::vector<std::pair<const char*, int>> cases = {
      {"print (dateWord \"x [31 2 2005])", erBadStructure},
      {"print (dateWord \"x [29 2 2023])", erBadStructure},
      {"print (dateWord \"x [1 1])", erBadStructure},
      {"print (dateWord \"x [1 1 2000 3 4])", erBadStructure},
      {"print (dateWord \"x [1 1 -5])", erBadStructure},
      {"print (dateWord \"x [1 1 2000 7])", erMinMax},
      {"print (dateWord \"x [32 1 2000])", erMinMax},
      {"print (dateWord \"x [1 13 2000])", erMinMax},
      {"print (dateWord \"x [1 1 a])", erExpectNumber},
      {"print (dateWord \"x 5)", erExpectList},
      {"print (dateWord \"x [1 1 2000] 3)", erTooManyInputs},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.first), c.second) << c.first;
}

TEST_F(ClockPrimsTest, TimeWordFormats) {
  // Leaving the time out means now, but an empty list as the time gives back the format itself.
  // The default format grows with the list, so [9] prints 09 and [13 5] prints 13:05. One or two h
  // use the twelve-hour clock, where 0 shows as 12, and three or four use the full day. Of a pair
  // of formats the first serves hours before 12 and the second the rest.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(timeWord)", "13:05:07"},
      {"(timeWord \"| |)", "13:05:07.996"},
      {"(timeWord [])", "13:05:07"},
      {"(timeWord \"hh:mm [13 5])", "01:05"},
      {"(timeWord [] [13 5])", "13:05"},
      {"(timeWord [] [9])", "09"},
      {"(timeWord [] [13 5 7 8])", "13:05:07.008"},
      {"(timeWord \"h|-|hhh|-|hhhh [0])", "12-0-00"},
      {"(timeWord \"m|-|s|-|x [1 2 3 4])", "2-3-4"},
      {"(timeWord \"'hh'|-|''|-|hh [3])", "hh-'-03"},
      {"(timeWord \"hh:mm:ss [])", "hh:mm:ss"},
      {"(timeWord [] [])", "hhhh:mm:ss"},
      {"(timeWord \"| | [])", "hhhh:mm:ss.xx"},
      {"(timeWord [['am' h] ['pm' h]] [])", "['am' h] ['pm' h]"},
      {"(timeWord [['am' h] ['pm' h]] [11])", "am 11"},
      {"(timeWord [['am' h] ['pm' h]] [12])", "pm 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.first), c.second) << c.first;
  // In hundredths xx is two digits wide and a missing fraction prints as 00; in tenths, further
  // down, it shrinks to one digit.
  Environment().timeUnit = 1;
  EXPECT_EQ(Eval("(timeWord \"HH:MM\\ XX [13 5])"), "01:05 00");
  EXPECT_EQ(Eval("(timeWord \"| |)"), "13:05:07.99");
  Environment().timeUnit = 2;
  EXPECT_EQ(Eval("(timeWord \"xx [1 2 3 4])"), "4");
}

TEST_F(ClockPrimsTest, TimeWordErrors) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"print (timeWord [] [1 2 3 4 5])", erBadStructure},
      {"print (timeWord [] [25])", erMinMax},
      {"print (timeWord [] [1 60])", erMinMax},
      {"print (timeWord [] [1 2 3 1000])", erMinMax},
      {"print (timeWord \"x 5)", erExpectList},
      {"print (timeWord \"x [] 5)", erTooManyInputs},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.first), c.second) << c.first;
  // The limit of the fourth number follows the unit: 1000 was the first value refused in
  // thousandths, and now it is 100.
  Environment().timeUnit = 1;
  EXPECT_EQ(Run("print (timeWord [] [1 2 3 100])"), erMinMax);
}

TEST_F(ClockPrimsTest, TwelveHourClockFormats) {
  ClockPrimsState().intl.iTime = 0;
  ClockPrimsState().intl.s1159 = "AM";
  ClockPrimsState().intl.s2359 = "PM";
  // The first argument is how many parts the time has and the second an hour that picks the
  // suffix: 0 gives AM and 12 gives PM.
  EXPECT_EQ(DefaultTimeFormat(3, 0), "hh:mm:ss 'AM'");
  EXPECT_EQ(DefaultTimeFormat(2, 12), "hh:mm 'PM'");
  // On a twelve-hour clock the default is a pair of formats, one for each half of the day.
  EXPECT_EQ(Eval("(timeWord [] [])"), "[hh:mm:ss 'AM'] [hh:mm:ss 'PM']");
  EXPECT_EQ(Eval("(timeWord [] [13 5 7])"), "01:05:07 PM");
  EXPECT_EQ(Eval("(timeWord [] [0 5])"), "12:05 AM");
  // Without leading zeros every part of the format shrinks to a single letter.
  ClockPrimsState().intl.iTLZero = 0;
  EXPECT_EQ(DefaultTimeFormat(4, 0), "h:m:s.x 'AM'");
}

TEST_F(ClockPrimsTest, NamedTimersInTheElapseUnit) {
  Run("resettimer");
  // The timer was reset at tick 1000, so 3500 gives 2500 thousandths, then 250 and 25 in the two
  // coarser units.
  gFixedTick = 3500;
  EXPECT_EQ(Eval("timer"), "2500");
  Environment().ellapseUnit = 1;
  EXPECT_EQ(Eval("timer"), "250");
  Environment().ellapseUnit = 2;
  EXPECT_EQ(Eval("timer"), "25");
  Environment().ellapseUnit = 0;
  // A new name starts now; names compare without regard to case.
  EXPECT_EQ(Eval("(timer \"lap)"), "0");
  gFixedTick = 3600;
  EXPECT_EQ(Eval("(timer \"LAP)"), "100");
  ASSERT_EQ(world_->timers.size(), 2u);
  // The timer used without a name is kept in the same list, under the name "0".
  EXPECT_EQ(world_->timers[0].name, "0");
  Run("(resettimer \"Lap)");
  EXPECT_EQ(Eval("(timer \"lap)"), "0");
  // Resetting under another spelling restarts the existing timer and adds no second one.
  EXPECT_EQ(world_->timers.size(), 2u);
  // The tick count wraps without a jump.
  world_->timers[0].start = 0xFFFFFF00u;
  gFixedTick = 0x100;
  // Unsigned subtraction carries over the wrap: 0x100 - 0xFFFFFF00 is 0x200, which is 512.
  EXPECT_EQ(Eval("timer"), "512");
  EXPECT_EQ(Run("print (timer 1 2)"), erTooManyInputs);
  EXPECT_EQ(Run("(resettimer 1 2)"), erTooManyInputs);
}

TEST_F(ClockPrimsTest, LaunchRefusesBadNamesAndInputCounts) {
  // A process name may not be empty, be a list or begin with @. Too few and too many inputs have
  // errors of their own.
  const std::vector<std::pair<const char*, int>> cases = {
      {"(launch [print 1] \"@x)", erBadValue}, {"(launch [print 1] \"||)", erBadValue},
      {"(launch [print 1] [])", erBadValue},   {"(forever [print 1] \"@x)", erBadValue},
      {"(launch)", erNotEnoughInputs},         {"(launch [a] \"b \"c)", erTooManyInputs},
      {"(every 10)", erNotEnoughInputs},       {"(every 10 [a] \"b \"c)", erTooManyInputs},
      {"(after 10 [a] \"@b)", erBadValue},     {"(every \"x [a] \"b)", erExpectNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.first), c.second) << c.first;
}

// Bitmaps of which dormantall releases seven handles.
class tSevenHandles : public tImageServices {
 public:
  int32_t CompactSharedBitmaps() override { return 7; }
};

TEST_F(ClockPrimsTest, ProcessQueriesOutsideProcesses) {
  // A name that no process has counts as done.
  EXPECT_EQ(Eval("done? \"nothing"), "true");
  EXPECT_EQ(Eval("processname"), "");
  // Outside a Logo process there is no process to end.
  EXPECT_EQ(Run("stopme"), -1);
  EXPECT_EQ(Eval("dormantall"), "0");
  // Declared before the scope that installs it, so that the service is taken out again before the
  // object goes.
  tSevenHandles images;
  tScopedService scoped(gImageServices, images);
  EXPECT_EQ(Eval("dormantall"), "7");
}

TEST_F(ClockPrimsTest, EveryKeyOfTheGroupIsRegistered) {
  for (const char* key :
       {"launch", "forever",  "every",      "after",      "cancel",       "stopme",     "stopall",
        "done?",  "bye",      "resettimer", "timer",      "pauseall",     "resumeall",  "date",
        "time",   "dateWord", "timeWord",   "dormantall", "allprocesses", "processname"}) {
    // Each key gets a new table, so nothing registered in an earlier pass can satisfy the lookup.
    tLogoTab scratch(world_);
    RegisterPrimUnit(&scratch, world_, &RegisterClockPrimitives);
    // One key can yield several name codes, and each of them has to be found.
    for (tNameCode c : GetRegistrationCodes(key))
      EXPECT_NE(scratch.Lookup(c), nullptr) << key << " " << GetCodeName(c);
  }
}

}  // namespace
