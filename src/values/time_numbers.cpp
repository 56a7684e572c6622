#include "values/time_numbers.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <climits>
#include <ctime>

#include "interp/run.h"
#include "values/number_convert.h"

namespace arbor {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// algorithm: the year counted from March, in 400-year eras).
constexpr std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

constexpr std::int64_t kEpochDays = DaysFromCivil(1601, 1, 1);  // relative to 1970

// Whole seconds of a file time, as Unix time.
std::int64_t UnixSecondsOf(std::int64_t file_time) {
  return file_time / kFileTimeTicksPerSecond - kUnixEpochSeconds;
}

// The operand as a file time.
std::int64_t FileTimeOperand() { return ToFileTime(NextNumber()); }

}  // namespace

bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(std::int64_t year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

CalendarTime SplitFileTime(std::int64_t file_time) {
  file_time = std::max<std::int64_t>(file_time, 0);
  CalendarTime t;
  t.millisecond = static_cast<int>(file_time / 10'000 % 1000);
  const std::int64_t seconds = file_time / kFileTimeTicksPerSecond;
  const std::int64_t days = seconds / kSecondsPerDay;
  const std::int64_t in_day = seconds % kSecondsPerDay;
  t.hour = static_cast<int>(in_day / 3600);
  t.minute = static_cast<int>(in_day / 60 % 60);
  t.second = static_cast<int>(in_day % 60);
  t.weekday = static_cast<int>((days + 1) % 7);  // 1601-01-01 was a Monday
  std::int64_t year;
  CivilFromDays(days + kEpochDays, year, t.month, t.day);
  t.year = static_cast<int>(year);  // at most 30828
  return t;
}

// To the nearest millisecond first. A present-day time kept as a double is
// exact to a microsecond or two only (its 100-ns count needs more than 53
// bits), so truncating its file time gives 997 as the millisecond of a
// time made with 998.
CalendarTime SplitTimeNumber(double seconds) {
  constexpr std::int64_t kTicksPerMs = 10'000;
  const double ms = std::nearbyint(seconds * 1000.0);
  if (!(ms > 0)) return SplitFileTime(0);
  if (ms >= static_cast<double>(INT64_MAX / kTicksPerMs)) return SplitFileTime(INT64_MAX);
  return SplitFileTime(static_cast<std::int64_t>(ms) * kTicksPerMs);
}

std::optional<std::int64_t> FileTimeOfCalendar(const CalendarTime& t) {
  if (t.year < 1601 || t.year > 30827) return std::nullopt;
  if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
      t.millisecond < 0 || t.millisecond > 999)
    return std::nullopt;
  const std::int64_t days = DaysFromCivil(t.year, t.month, t.day) - kEpochDays;
  const std::int64_t seconds = days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
  return seconds * kFileTimeTicksPerSecond + std::int64_t{t.millisecond} * 10'000;
}

std::int64_t ZoneOffsetAt(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

ClockState g_clock;

namespace {

// The host's local clock in milliseconds since 1601.
std::int64_t HostLocalMs() {
  using namespace std::chrono;
  const std::int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms + ZoneOffsetAt(FloorDiv(ms, 1000)) * 1000 + kUnixEpochSeconds * 1000;
}

}  // namespace

std::int64_t LocalFileTimeNow() {
  const std::int64_t ms = HostLocalMs() + g_clock.offset_ms;
  return ms < 0 ? 0 : ms * 10'000;
}

void SetClock() {
  const CalendarTime wanted = SplitTimeNumber(NextNumber());
  const std::optional<std::int64_t> file_time = FileTimeOfCalendar(wanted);
  if (!file_time) return;
  g_clock.offset_ms = *file_time / 10'000 - HostLocalMs();
}

// The program's local clock at millisecond resolution.
double Now() { return FileTimeToNumber(LocalFileTimeNow()); }

// Each instant takes the zone's offset of its own date, so a summer date
// converts with the summer offset whatever the season is now. A local time
// that a clock change skips or repeats gets one of the two offsets around
// the change.
double LocalToUniversal() {
  const std::int64_t file_time = FileTimeOperand();
  const std::int64_t local = UnixSecondsOf(file_time);
  std::int64_t offset = ZoneOffsetAt(local);
  offset = ZoneOffsetAt(local - offset);
  return FileTimeToNumber(file_time) - static_cast<double>(offset);
}

double UniversalToLocal() {
  const std::int64_t file_time = FileTimeOperand();
  return FileTimeToNumber(file_time) + static_cast<double>(ZoneOffsetAt(UnixSecondsOf(file_time)));
}

// Year, month, day, hour, minute, second, millisecond, each clamped; a day
// past the month's end comes down a day at a time to 28. The operands come
// as a chain: missing ones count 0 (so month and day become 1), extra ones
// are evaluated and dropped.
double MakeTime() {
  static constexpr std::int32_t kMin[7] = {1601, 1, 1, 0, 0, 0, 0};
  static constexpr std::int32_t kMax[7] = {9999, 12, 31, 23, 59, 59, 999};
  const std::int32_t count = OwnItem().param1 + 1;
  std::array<std::int32_t, 7> field{};
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t value = RoundToInt32(NextNumber());
    if (i < 7) field[static_cast<std::size_t>(i)] = value;
  }
  for (std::size_t i = 0; i < 7; ++i) field[i] = std::clamp(field[i], kMin[i], kMax[i]);
  CalendarTime t{field[0], field[1], field[2], 0, field[3], field[4], field[5], field[6]};
  while (t.day > 28 && t.day > DaysInMonth(t.year, t.month)) --t.day;
  const std::optional<std::int64_t> file_time = FileTimeOfCalendar(t);
  return file_time ? FileTimeToNumber(*file_time) : 0;
}

double YearOf() { return SplitTimeNumber(NextNumber()).year; }
double MonthOf() { return SplitTimeNumber(NextNumber()).month; }
double DayOf() { return SplitTimeNumber(NextNumber()).day; }
double WeekdayOf() { return SplitTimeNumber(NextNumber()).weekday; }
double HourOf() { return SplitTimeNumber(NextNumber()).hour; }
double MinuteOf() { return SplitTimeNumber(NextNumber()).minute; }
double SecondOf() { return SplitTimeNumber(NextNumber()).second; }
double MillisecondOf() { return SplitTimeNumber(NextNumber()).millisecond; }

// A monotonic clock: it never goes back, whatever happens to the wall clock.
double PreciseTime() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace arbor
