// The command line a program sees: built Windows-style from the program's
// path and its arguments, and split back into items the same way.
#pragma once

#include <string>
#include <vector>

#include "values/text.h"

namespace arbor {

// The program as it was given, then each argument, separated by spaces. An
// argument that is empty or holds a space, a control character or a
// quotation mark is put in quotation marks, with each of its own quotation
// marks doubled; so CommandLineItem gives every argument back as it was.
std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& arguments);

// The absolute form of the program's path; the path itself when it has none.
std::string FullProgramPath(const std::string& program);

// Item n (0-based) of a command line: items are separated by bytes 1..32
// outside quotation marks and end at a zero byte. Quotation marks group and
// are removed; inside a quoted part, two of them stand for one. Past the
// last item (or for a negative n) the empty text.
Text CommandLineItem(const Text& line, int n);

}  // namespace arbor
