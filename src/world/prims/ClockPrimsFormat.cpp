// The clock, and dates and times as text.
#include <chrono>

#include "world/prims/ClockPrims.h"
#include "world/prims/Environment.h"
#include "world/services/ProgramServices.h"

// The starting point of a steady clock is unspecified, so a single reading means nothing by
// itself: use only the difference between two. Changes to the system date or time do not disturb
// it.
int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// As milliseconds in 32 bits the count wraps after about 49.7 days. Subtracting two readings as
// unsigned values still gives the right interval across one wrap, while comparing them with < does
// not.
uint32_t TickCount32() { return ProgramServices().TickCount(); }

tLocalDateTime LocalNow() { return ProgramServices().LocalNow(); }

namespace {

// Changes ASCII letters only and ignores the locale, so bytes of accented characters pass through
// untouched.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The width counts digits, not the sign: -5 at width 2 gives "-05". A longer number is never cut.
std::string Padded(int64_t value, int32_t width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  while (static_cast<int32_t>(digits.size()) < width) digits.insert(0, 1, '0');
  return value < 0 ? "-" + digits : digits;
}

const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Letters of either case count as one run, so "dD" has length 2. The index must lie inside the
// text; the answer is then at least 1, which keeps the loop in FormatDateDepth moving.
size_t RunLength(const std::string& text, size_t i) {
  const char c = Upper(text[i]);
  size_t n = 1;
  while (i + n < text.size() && Upper(text[i + n]) == c) ++n;
  return n;
}

// A run of five d inserts the profile's short date, six or more the long date, by calling itself
// with that format. The depth stops a profile format that contains such a run from recursing for
// ever: calls happen at depths 0 and 1, and at depth 2 the run adds nothing.
std::string FormatDateDepth(const std::string& format, int32_t year, int32_t month, int32_t day,
                            int32_t weekday, int depth) {
  std::string out;
  // Out-of-range values are replaced only for indexing the name tables. The numeric forms below
  // still print the day and month as they were given.
  const int32_t wd = (weekday >= 0 && weekday <= 6) ? weekday : 0;
  const int32_t mo = (month >= 1 && month <= 12) ? month : 1;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // Either quote character opens literal text, and only the same character closes it. Without a
    // closing quote the rest of the format is taken literally.
    if (c == '\'' || c == '"') {
      const size_t end = format.find(c, i + 1);
      const size_t stop = end == std::string::npos ? format.size() : end;
      out += format.substr(i + 1, stop - i - 1);
      i = end == std::string::npos ? format.size() : end + 1;
      continue;
    }
    const size_t n = RunLength(format, i);
    switch (Upper(c)) {
      case 'D':
        if (n == 1)
          out += std::to_string(day);
        else if (n == 2)
          out += Padded(day, 2);
        else if (n == 3)
          out += kShortDays[wd];
        else if (n == 4)
          out += kLongDays[wd];
        else if (depth < 2)
          out += FormatDateDepth(
              n == 5 ? ClockPrimsState().intl.sShortDate : ClockPrimsState().intl.sLongDate, year,
              month, day, weekday, depth + 1);
        break;
      case 'M':
        if (n == 1)
          out += std::to_string(month);
        else if (n == 2)
          out += Padded(month, 2);
        else if (n == 3)
          out += kShortMonths[mo - 1];
        else
          out += kLongMonths[mo - 1];
        break;
      case 'Y':
        // One or two letters give the last two digits, so 2005 becomes "05"; three or more give at
        // least four digits, "2005".
        out += n <= 2 ? Padded(year % 100, 2) : Padded(year, 4);
        break;
      default:
        // Separators and unknown letters are copied from the format itself, so their case is kept.
        out += format.substr(i, n);
        break;
    }
    i += n;
  }
  return out;
}

// Only the text is raised to upper case, so the word must already be in capitals. The length is
// tested before each character, which lets a placeholder be tried right at the end of the format.
bool MatchesNoCase(const std::string& text, size_t at, const char* word) {
  for (size_t k = 0; word[k]; ++k)
    if (at + k >= text.size() || Upper(text[at + k]) != word[k]) return false;
  return true;
}

}  // namespace

std::string FormatDate(const std::string& format, int32_t year, int32_t month, int32_t day,
                       int32_t weekday) {
  return FormatDateDepth(format, year, month, day, weekday, 0);
}

std::string FormatTime(const std::string& format, const int32_t fields[4]) {
  const int32_t hour = fields[0], minute = fields[1], second = fields[2], fraction = fields[3];
  // Maps 0..23 to a 12-hour dial without a zero: 0 gives 11 % 12 + 1 = 12, 12 gives 23 % 12 + 1 =
  // 12, and 13 gives 24 % 12 + 1 = 1.
  const int32_t hour12 = (hour + 11) % 12 + 1;
  // The width follows the time unit, so that the leading zeros of the fraction are kept: 7 prints
  // as "007", "07" or "7".
  const int32_t fractionWidth = Environment().timeUnit == 0   ? 3
                                : Environment().timeUnit == 1 ? 2
                                                              : 1;
  struct tPlaceholder {
    const char* text;
    std::string value;
  };
  // The first match wins, so longer placeholders must stand before their own prefixes; with "H"
  // first, "HHHH" would print four hours. Three or four letters mean the 24-hour clock, one or two
  // the 12-hour clock.
  const tPlaceholder placeholders[] = {{"HHHH", Padded(hour, 2)},
                                       {"HHH", std::to_string(hour)},
                                       {"HH", Padded(hour12, 2)},
                                       {"H", std::to_string(hour12)},
                                       {"MM", Padded(minute, 2)},
                                       {"M", std::to_string(minute)},
                                       {"SS", Padded(second, 2)},
                                       {"S", std::to_string(second)},
                                       {"XX", Padded(fraction, fractionWidth)},
                                       {"X", std::to_string(fraction)}};
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] == '\'') {
      // A doubled quote outside quoted text stands for one quote character. This test must come
      // before the search for a closing quote, which would read the pair as an empty literal.
      if (i + 1 < format.size() && format[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      const size_t end = format.find('\'', i + 1);
      const size_t stop = end == std::string::npos ? format.size() : end;
      out += format.substr(i + 1, stop - i - 1);
      i = end == std::string::npos ? format.size() : end + 1;
      continue;
    }
    bool replaced = false;
    for (const tPlaceholder& p : placeholders) {
      if (MatchesNoCase(format, i, p.text)) {
        out += p.value;
        i += std::char_traits<char>::length(p.text);
        replaced = true;
        break;
      }
    }
    if (!replaced) out += format[i++];
  }
  return out;
}

std::string DefaultTimeFormat(int32_t shownFields, int32_t hour) {
  const bool zeros = ClockPrimsState().intl.iTLZero == 1;
  const bool clock24 = ClockPrimsState().intl.iTime == 1;
  // The number of h letters picks the placeholder in FormatTime: "hhhh" or "hhh" for the 24-hour
  // clock with or without a leading zero, "hh" or "h" for the 12-hour clock.
  std::string format(static_cast<size_t>(1 + (zeros ? 1 : 0) + 2 * (clock24 ? 1 : 0)), 'h');
  if (shownFields >= 2) format += ClockPrimsState().intl.sTime + (zeros ? "mm" : "m");
  if (shownFields >= 3) format += ClockPrimsState().intl.sTime + (zeros ? "ss" : "s");
  // The fraction follows a fixed point, not the profile's time separator.
  if (shownFields >= 4) format += std::string(".") + (zeros ? "xx" : "x");
  // The 24-hour clock shares the afternoon text as its suffix. The quotes make FormatTime copy the
  // text as it is; otherwise the M of a designator such as "PM" would be replaced by the minutes.
  if (clock24 || hour > 11) {
    if (!ClockPrimsState().intl.s2359.empty()) format += " '" + ClockPrimsState().intl.s2359 + "'";
  } else if (!ClockPrimsState().intl.s1159.empty()) {
    format += " '" + ClockPrimsState().intl.s1159 + "'";
  }
  return format;
}
