// The world's process, timer and clock primitives.
#include "world/prims/ClockPrims.h"

#include <climits>
#include <string>
#include <vector>

#include "core/errors/Errors.h"
#include "core/eval/CodeBlock.h"
#include "core/names/NameCodes.h"
#include "core/names/NameCompare.h"
#include "core/processes/Processes.h"
#include "core/processes/ThreadState.h"
#include "core/services/ImageServices.h"
#include "core/tables/Descriptors.h"
#include "core/tables/Locals.h"
#include "core/tables/NameTables.h"
#include "core/tables/PrimTables.h"
#include "core/values/LogoList.h"
#include "core/values/LogoStack.h"
#include "core/values/LogoWord.h"
#include "world/prims/Environment.h"
#include "world/prims/MainObj.h"
#include "world/prims/PrimInputs.h"

namespace {

// Turns a missing input into erNoVal and hands back the same pointer, so it can wrap an input
// inside an expression.
tlogoobject* Present(tlogoobject* v) {
  if (!v) RaiseCode(erNoVal);
  return v;
}

// Uses the displayed text, so a list can serve as a name as well as a word.
std::string ProcessNameOf(tlogoobject* name) { return Present(name)->DisplayText(false); }

// A name a program may give a process: not empty and not one of the system's "@" names.
void CheckProcessName(tlogoobject* name) {
  // Only the launching primitives go through this check; cancel and done? call ProcessNameOf
  // directly and so accept "@" names too.
  const std::string text = ProcessNameOf(name);
  if (text.empty() || text[0] == '@') RaiseValue(erBadValue, name);
}

// Selects the process class in StartProcess; only every and after carry an interval from the
// program, the other two pass 0.
enum class tLaunchKind { launch, forever, every, after };

// Everything a launched process takes from its launcher.
void StartProcess(tLaunchKind how, tlogoobject* nameValue, tlogoobject* code, int32_t interval) {
  ThreadState& state = CurrentThreadState();
  tLogoprocess* caller = CurrentProcess();
  // Code running outside any process has no commander to hand on, so the new process gets null.
  Icommander* commander = caller ? caller->commander : nullptr;
  // The new process gets its own copy of the ask list and a snapshot of the locals, so it does not
  // share the launcher's lists, which may be freed or changed while it runs.
  AskList* askList = CopyAskList(state.askList);
  tLogoLocaltab* locals = nullptr;
  try {
    locals = tLogoLocaltab::SnapshotLocals(state.locals);
  } catch (...) {
    // At this point the copied ask list has no other owner, so a failed snapshot must free it here
    // before the error goes on.
    FreeAskList(askList);
    throw;
  }
  // The context table and current object are passed as the launcher's own pointers, without a copy
  // made here.
  tLogoTab* table = state.contextTable;
  tlogoobject* object = state.currentObject;
  tProcessLaunch launch{.askList = askList,
                        .commander = commander,
                        .locals = locals,
                        .table = table,
                        .object = object,
                        .code = code,
                        .nameValue = nameValue,
                        .interval = interval};
  // launch.kind is set just for launch and forever, before Create reads the launch; every and
  // after are told apart by their class alone.
  switch (how) {
    case tLaunchKind::launch:
      launch.kind = ipLaunch;
      tLogouserProcess::Create(launch);
      break;
    case tLaunchKind::forever:
      launch.kind = ipForever;
      tLogoForeverProcess::Create(launch);
      break;
    case tLaunchKind::every:
      tLogoEveryProcess::Create(launch);
      break;
    case tLaunchKind::after:
      tLogoAfterProcess::Create(launch);
      break;
  }
}

// Takes the code and an optional name. With one input, in[0] is also the last one, so the code's
// own text becomes the process name: a list holding fd 10 starts a process that cancel finds by
// that text.
void LaunchFrom(tLaunchKind how, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(1, 2);
  tlogoobject* name = in[in.size() - 1];
  CheckProcessName(name);
  StartProcess(how, name, Present(in[0]), 0);
}

// The order is interval, code, optional name. With two inputs the last is the code, which then
// also gives the name, as in LaunchFrom.
void TimedFrom(tLaunchKind how, tLogoStack& stack, int32_t count) {
  // The inputs are taken over before the count is checked, so a wrong count raises its error
  // without leaving them on the stack.
  tPoppedInputs in(stack, count);
  in.CountBetween(2, 3);
  tlogoobject* name = in[in.size() - 1];
  CheckProcessName(name);
  const int32_t interval = Present(in[0])->AsInteger();
  StartProcess(how, name, Present(in[1]), interval);
}

tlogoobject* Launch(void*, tLogoStack& stack, int32_t count) {
  LaunchFrom(tLaunchKind::launch, stack, count);
  return nullptr;
}
tlogoobject* Forever(void*, tLogoStack& stack, int32_t count) {
  LaunchFrom(tLaunchKind::forever, stack, count);
  return nullptr;
}
tlogoobject* Every(void*, tLogoStack& stack, int32_t count) {
  TimedFrom(tLaunchKind::every, stack, count);
  return nullptr;
}
tlogoobject* After(void*, tLogoStack& stack, int32_t count) {
  TimedFrom(tLaunchKind::after, stack, count);
  return nullptr;
}

// A process can be cancelled from its own code: when StopByName answers true and a process is
// running, the exception unwinds that process instead of returning to it. Outside a process the
// call just returns.
tlogoobject* Cancel(void*, tlogoobject* name) {
  if (AllThreads().StopByName(ProcessNameOf(name)) && CurrentProcess())
    throw eTerminateException(1);
  return nullptr;
}

// Does nothing outside a process, where there is no process to end.
tlogoobject* StopMe(void*) {
  if (CurrentProcess()) throw eTerminateException(1);
  return nullptr;
}

tlogoobject* StopAll(void*) {
  // The other processes must be dealt with first, because the throw below leaves this routine when
  // it is called from a process.
  AllThreads().StopAll(false);
  if (CurrentProcess()) throw eTerminateException(0);
  return nullptr;
}

// A name that was never launched also counts as done, since the test is only that no process bears
// it now.
bool IsDone(void*, tlogoobject* name) { return !AllThreads().NameExists(ProcessNameOf(name)); }

tlogoobject* AllProcesses(void*) { return AllThreads().NameList(); }

// Outside a process the answer is an empty word, not an error.
tlogoobject* ProcessName(void*) {
  tLogoprocess* p = CurrentProcess();
  return tLogoString::Create(p ? p->name : std::string());
}

tlogoobject* PauseAll(void*) {
  AllThreads().PauseAll();
  return nullptr;
}

tlogoobject* ResumeAll(void*) {
  AllThreads().ResumeAll();
  return nullptr;
}

// bye takes any number of inputs and removes them unread.
tlogoobject* Bye(void*, tLogoStack& stack, int32_t count) {
  { tPoppedInputs in(stack, count); }
  // The inner block above ends the life of the popped inputs, so they are gone even if this call
  // does not come back.
  ProgramServices().Bye();
  return nullptr;
}

int32_t DormantAll(void*) { return ImageServices().CompactSharedBitmaps(); }

// --- timers ---

tMainLogoObject* WorldOf(void* object) {
  // The routines receive the world as a void*, which must have been made from a tlogoobject*. The
  // timers live in the world, so any other object raises erUnexpected.
  auto* world = dynamic_cast<tMainLogoObject*>(static_cast<tlogoobject*>(object));
  if (!world) RaiseCode(erUnexpected);
  return world;
}

// Finds a timer by gCompareNames or adds one that starts now, so asking for an unknown timer
// starts it and reads about 0. Use the returned reference at once: adding another timer may move
// the entries. Nothing here removes a timer.
timerdesc& TimerNamed(tMainLogoObject* world, const std::string& name) {
  for (timerdesc& t : world->timers)
    if (gCompareNames(t.name, name) == 0) return t;
  world->timers.push_back(timerdesc{name, TickCount32()});
  return world->timers.back();
}

// Without an input the timer is named "0", so a bare timer and one given 0 read the same entry.
std::string TimerName(tPoppedInputs& in) {
  return in.size() == 0 ? std::string("0") : Present(in[0])->AsText();
}

tlogoobject* ResetTimer(void* object, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(0, 1);
  TimerNamed(WorldOf(object), TimerName(in)).start = TickCount32();
  return nullptr;
}

tlogoobject* Timer(void* object, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(0, 1);
  // The start is copied before the clock is read below. In the other order a timer created here
  // could start just after the reading, and the unsigned difference would wrap to about 49 days.
  const uint32_t start = TimerNamed(WorldOf(object), TimerName(in)).start;
  // Unsigned 32-bit subtraction stays right when the tick count wraps: a start of 4294967290 and a
  // count of 10 give 16 ms. An elapsed time past 2^32 ms, about 49.7 days, starts again from 0.
  const int64_t ms = static_cast<uint32_t>(TickCount32() - start);
  int64_t units = ms;
  // Unit 1 gives hundredths of a second and unit 2 tenths, both rounded to the nearest: 1250 ms
  // becomes 125 or 13. Other settings leave milliseconds.
  if (Environment().ellapseUnit == 1) units = (ms + 5) / 10;
  if (Environment().ellapseUnit == 2) units = (ms + 50) / 100;
  // Only milliseconds can get this large, after about 24.8 days; a real keeps the value from
  // overflowing the integer type.
  if (units > INT32_MAX) return tLogoReal::Create(static_cast<treal>(units));
  return tLogoInt::Create(static_cast<int32_t>(units));
}

// --- date and time ---

tlogoobject* NumberList(std::initializer_list<int32_t> numbers) {
  const std::vector<int32_t> items(numbers);
  tLogoList* head = nullptr;
  // Cells are made from the last number to the first, as each needs its rest ready. The test
  // before the decrement ends the loop without the unsigned index passing below zero.
  for (size_t i = items.size(); i-- > 0;)
    head = tLogoList::CreateCell(tLogoInt::Create(items[i]), head);
  return head ? head : new tLogoList();
}

tlogoobject* Date(void*) {
  const tLocalDateTime now = LocalNow();
  return NumberList({now.year, now.month, now.day, now.weekday});
}

tlogoobject* Time(void*) {
  // One reading of the clock supplies every field, so the hour, minute and second belong to the
  // same moment.
  const tLocalDateTime now = LocalNow();
  return NumberList(
      {now.hour, now.minute, now.second,
       static_cast<int32_t>(MsToElapseUnits(now.millisecond, Environment().timeUnit))});
}

// Gives an empty vector for a value that is not a list as well as for an empty list, which is a
// cell without a first item. No references are added, so the pointers hold only as long as the
// list does.
std::vector<tlogoobject*> ItemsOf(tlogoobject* list) {
  std::vector<tlogoobject*> items;
  for (auto* cell = dynamic_cast<tLogoList*>(list); cell && cell->first; cell = cell->rest)
    items.push_back(cell->first);
  return items;
}

// Empty text counts as blank; only spaces are skipped, so a tab makes the text a real format.
bool IsBlank(const std::string& text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

bool IsLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; DateWord checks that before calling.
int32_t DaysInMonth(int32_t y, int32_t m) {
  static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// Zeller-style day of the week, 0 Sunday.
int32_t WeekdayOf(int32_t y, int32_t m, int32_t d) {
  static const int32_t offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day affects only the dates after
  // it. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 is 5, Friday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

// The inputs are an optional format and an optional date list of day, month, year and perhaps
// weekday. The date is checked before the format, so if both are bad the error is about the date.
tlogoobject* DateWord(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(0, 2);
  // The date.
  bool haveDate = true;
  tLocalDateTime date = LocalNow();
  if (in.size() == 2) {
    tlogoobject* given = Present(in[1]);
    if (!given->IsList()) RaiseValue(erExpectList, given);
    const std::vector<tlogoobject*> items = ItemsOf(given);
    if (items.empty()) {
      haveDate = false;
    } else {
      if (items.size() < 3 || items.size() > 4) RaiseValue(erBadStructure, given);
      const int32_t day = items[0]->AsIntegerInRange(1, 31);
      const int32_t month = items[1]->AsIntegerInRange(1, 12);
      int32_t year = items[2]->AsInteger();
      // The weekday is only checked for range; the one used is worked out from the date below, so
      // a wrong weekday in the list has no effect.
      if (items.size() == 4) items[3]->AsIntegerInRange(0, 6);
      // With a threshold of 30, year 25 becomes 2025 and year 31 becomes 1931. Years of three or
      // more digits are kept.
      if (year >= 0 && year <= 99) year += year <= Environment().thresholdY2k ? 2000 : 1900;
      // This must follow the year's expansion, because the length of February depends on the full
      // year: 29 2 24 passes as 2024, while 29 2 23 is refused.
      if (year < 1 || year > 9999 || day > DaysInMonth(year, month))
        RaiseValue(erBadStructure, given);
      date.year = year;
      date.month = month;
      date.day = day;
      date.weekday = WeekdayOf(year, month, day);
    }
  }
  // The format.
  std::string format = ClockPrimsState().intl.sLongDate;
  if (in.size() >= 1) {
    tlogoobject* f = Present(in[0]);
    // A blank word and a blank list mean different things: the word selects the short date format,
    // the list the long one, which is also the default without inputs.
    if (f->IsWord()) {
      const std::string text = f->AsText();
      format = IsBlank(text) ? ClockPrimsState().intl.sShortDate : text;
    } else if (f->IsList()) {
      const std::string text = f->DisplayText(false);
      format = IsBlank(text) ? ClockPrimsState().intl.sLongDate : text;
    } else {
      RaiseValue(erBadStructure, f);
    }
  }
  // An empty date list answers the format itself.
  if (!haveDate) return tLogoString::Create(format);
  return tLogoString::Create(FormatDate(format, date.year, date.month, date.day, date.weekday));
}

// The format goes in as a single word, so spaces inside it do not split it into several items.
tlogoobject* OneItemList(const std::string& text) {
  return tLogoList::CreateCell(tLogoString::Create(text), nullptr);
}

// Mirrors DateWord with an optional format and an optional time list. The time is settled first,
// since its hour may choose between two formats and its length decides how many fields a default
// format shows.
tlogoobject* TimeWord(void*, tLogoStack& stack, int32_t count) {
  tPoppedInputs in(stack, count);
  in.CountBetween(0, 2);
  // The time.
  bool haveTime = true;
  int32_t fields[4] = {0, 0, 0, 0};
  int32_t shown = 4;
  if (in.size() == 2) {
    tlogoobject* given = Present(in[1]);
    if (!given->IsList()) RaiseValue(erExpectList, given);
    const std::vector<tlogoobject*> items = ItemsOf(given);
    if (items.empty()) {
      haveTime = false;
    } else {
      // One to four items are allowed; those left out stay 0. A list of 9 and 30 gives the fields
      // 9, 30, 0, 0 with shown set to 2. The limit also keeps the loop below inside the
      // four-element arrays.
      if (items.size() > 4) RaiseValue(erBadStructure, given);
      // The fourth field is in the environment's time unit: thousandths for 0, hundredths for 1,
      // otherwise tenths. The current time is converted to the same unit further down.
      const int32_t fractionMax = Environment().timeUnit == 0   ? 999
                                  : Environment().timeUnit == 1 ? 99
                                                                : 9;
      const int32_t highs[4] = {24, 59, 59, fractionMax};
      for (size_t i = 0; i < items.size(); ++i) fields[i] = items[i]->AsIntegerInRange(0, highs[i]);
      shown = static_cast<int32_t>(items.size());
    }
  } else {
    const tLocalDateTime now = LocalNow();
    fields[0] = now.hour;
    fields[1] = now.minute;
    fields[2] = now.second;
    fields[3] = static_cast<int32_t>(MsToElapseUnits(now.millisecond, Environment().timeUnit));
  }
  // The format: given, the short form or the default form.
  enum class tForm { given, shortForm, defaultForm } form = tForm::defaultForm;
  std::string format;
  if (in.size() >= 1) {
    tlogoobject* f = Present(in[0]);
    if (f->IsWord()) {
      format = f->AsText();
      form = IsBlank(format) ? tForm::shortForm : tForm::given;
    } else if (f->IsList()) {
      const std::vector<tlogoobject*> items = ItemsOf(f);
      tlogoobject* chosen = f;
      // Two inner lists are a morning and an afternoon format: hour 9 takes the first, hour 15 the
      // second. Two plain words do not qualify and are read as one format.
      if (items.size() == 2 && items[0]->IsList() && items[1]->IsList()) {
        // Without a time there is no hour to choose by, so the pair itself is the answer.
        if (!haveTime) return f;
        chosen = items[fields[0] < 12 ? 0 : 1];
      }
      format = chosen->DisplayText(false);
      // A blank list means the default form, while a blank word above means the short form.
      form = IsBlank(format) ? tForm::defaultForm : tForm::given;
    } else {
      RaiseValue(erBadStructure, f);
    }
  }
  // The current time in the default form shows hours, minutes and seconds.
  if (form == tForm::defaultForm && in.size() <= 1) shown = 3;
  // An empty time list answers the format: the default as a word, or a morning and afternoon pair
  // in 12-hour mode.
  if (!haveTime) {
    if (form == tForm::given) return tLogoString::Create(format);
    // With no time given there are no fields to count, so the form alone sets the number: four for
    // the short form, three for the default.
    const int32_t fieldsShown = form == tForm::shortForm ? 4 : 3;
    if (ClockPrimsState().intl.iTime == 1)
      return tLogoString::Create(DefaultTimeFormat(fieldsShown, 0));
    // Hours 0 and 12 stand for any morning and any afternoon hour. The afternoon cell is made
    // first because it is the rest of the morning one; the result has the same shape that the
    // format input accepts as a pair.
    tLogoList* pair =
        tLogoList::CreateCell(OneItemList(DefaultTimeFormat(fieldsShown, 12)), nullptr);
    return tLogoList::CreateCell(OneItemList(DefaultTimeFormat(fieldsShown, 0)), pair);
  }
  // Without a given format, the default for the fields shown.
  if (form != tForm::given) format = DefaultTimeFormat(shown, fields[0]);
  return tLogoString::Create(FormatTime(format, fields));
}

}  // namespace

namespace {

// Place in the world's registration order, key, shape; the routines run on the world.
const tPrimEntry kClockPrims[] = {
    {161, "launch", Varying<&Launch, 1>},
    {162, "forever", Varying<&Forever, 1>},
    {163, "every", Varying<&Every, 2>},
    {164, "after", Varying<&After, 2>},
    {165, "cancel", Fixed<&Cancel>},
    {166, "stopme", Fixed<&StopMe>},
    {167, "stopall", Fixed<&StopAll>},
    {168, "done?", Fixed<&IsDone>},
    {169, "bye", Varying<&Bye, 0>},
    {307, "resettimer", Varying<&ResetTimer, 0>},
    {308, "timer", Varying<&Timer, 0>},
    {326, "pauseall", Fixed<&PauseAll>},
    {327, "resumeall", Fixed<&ResumeAll>},
    {335, "date", Fixed<&Date>},
    {336, "time", Fixed<&Time>},
    {337, "dateWord", Varying<&DateWord, 0>},
    {338, "timeWord", Varying<&TimeWord, 0>},
    {339, "dormantall", Fixed<&DormantAll>},
    {341, "allprocesses", Fixed<&AllProcesses>},
    {342, "processname", Fixed<&ProcessName>},
};

}  // namespace

void RegisterClockPrimitives(tPrimRegistrar& registrar) {
  // The setup comes before the table is added and is skipped once pathsReady is set.
  if (!Environment().pathsReady) InitFileKinds();
  registrar.Add(kClockPrims);
}
