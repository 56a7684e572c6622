// Time numbers: a point in time is a number of seconds since 1601-01-01
// 00:00 (the file-time epoch), local or universal as the program keeps it.
// The calendar is the proleptic Gregorian one; splitting a time into fields
// applies no time zone. The zone conversions use the host's zone (TZ).
#pragma once

#include <cstdint>
#include <optional>

namespace arbor {

struct CalendarTime {
  int year = 1601;  // 1601 .. 30828
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int weekday = 1;  // 0 = Sunday .. 6 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

inline constexpr std::int64_t kFileTimeTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

bool IsLeapYear(std::int64_t year);
int DaysInMonth(std::int64_t year, int month);  // 0 for a month outside 1..12

// A file time (negative counts as 0) split into calendar fields.
CalendarTime SplitFileTime(std::int64_t file_time);
// A time number split as the component functions and the date texts do:
// taken to the nearest millisecond (a double holds a present-day time to
// about a microsecond only); a negative time gives 1601-01-01.
CalendarTime SplitTimeNumber(double seconds);
// The file time of calendar fields (weekday ignored); empty when the date
// does not exist or lies before 1601.
std::optional<std::int64_t> FileTimeOfCalendar(const CalendarTime& time);

// The host zone's offset from universal time at a universal instant, in
// seconds (east positive); 0 when the host cannot tell.
std::int64_t ZoneOffsetAt(std::int64_t unix_seconds);

// The program's clock: the host's local time moved by what the program
// set. Setting the clock never changes the system's.
struct ClockState {
  std::int64_t offset_ms = 0;
  void Reset() { *this = ClockState{}; }
};
extern ClockState g_clock;

// The program's local time as a file time.
std::int64_t LocalFileTimeNow();
// The SetClock command: the program's clock shows this local time from
// now on; a time that is no date leaves it alone.
void SetClock();

// Number run functions.
double Now();
double LocalToUniversal();
double UniversalToLocal();
double MakeTime();
double YearOf();
double MonthOf();
double DayOf();
double WeekdayOf();
double HourOf();
double MinuteOf();
double SecondOf();
double MillisecondOf();
double PreciseTime();

}  // namespace arbor
