// Date and time texts. A time number is split into calendar fields as it
// stands (a local time stays local); the four-digit append clips years past
// 9999.
#include "interp/run.h"
#include "values/text_functions.h"
#include "values/time_numbers.h"

namespace arbor {
namespace {

CalendarTime NextTime() { return SplitTimeNumber(NextNumber()); }

}  // namespace

void DateText(Text& out) {
  const CalendarTime t = NextTime();
  out.Empty();
  out.AppendTwoDigitsSpace(t.day);
  out.Append('.');
  out.AppendTwoDigits(t.month);
  out.Append('.');
  out.AppendFourDigits(t.year);
}

void DateTextSlash(Text& out) {
  const CalendarTime t = NextTime();
  out.Empty();
  out.AppendTwoDigitsSpace(t.month);
  out.Append('/');
  out.AppendTwoDigits(t.day);
  out.Append('/');
  out.AppendFourDigits(t.year);
}

void DateTextDash(Text& out) {
  const CalendarTime t = NextTime();
  out.Empty();
  out.AppendFourDigits(t.year);
  out.Append('-');
  out.AppendTwoDigits(t.month);
  out.Append('-');
  out.AppendTwoDigits(t.day);
}

void TimeText(Text& out) {
  const CalendarTime t = NextTime();
  out.Empty();
  out.AppendTwoDigitsSpace(t.hour);
  out.Append(':');
  out.AppendTwoDigits(t.minute);
  out.Append(':');
  out.AppendTwoDigits(t.second);
}

void TimeText12(Text& out) {
  const CalendarTime t = NextTime();
  const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  out.Empty();
  out.AppendTwoDigitsSpace(hour);
  out.Append(':');
  out.AppendTwoDigits(t.minute);
  out.Append(':');
  out.AppendTwoDigits(t.second);
  out.Append(t.hour < 12 ? 'a' : 'p');
}

}  // namespace arbor
