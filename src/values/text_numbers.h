// Numbers measured from texts: length, value, search position, first
// character code and line count.
#pragma once

namespace arbor {

double TextLength();
double TextValue();
double TextFind();
double CharCode();
double LineCount();

}  // namespace arbor
