// Text run functions: constants, joining, conversions from numbers, case,
// parts of texts, date and time texts and the command line. Each assigns
// its result to the text its caller made. Where a function takes numbers and
// a text, the numbers come first and the text last.
#pragma once

#include "values/text.h"

namespace arbor {

// Constants.
void EmptyTextConst(Text& out);
void NewLine(Text& out);  // CR LF

// Building texts.
void Concat(Text& out);      // two or more text operands; param1 = operands after the first
void SingleText(Text& out);  // one text operand, passed through
void NumToText(Text& out);
void CharFromCode(Text& out);  // the code's low byte; 0 gives the empty text
void TwoDigits(Text& out);     // 00..99, clipped
void HexText(Text& out);       // eight upper-case digits
void LowerCase(Text& out);
void UpperCase(Text& out);

// Parts of texts; positions and counts are clipped to the text.
void TextLeft(Text& out);   // n, text
void TextFrom(Text& out);   // n, text
void TextMid(Text& out);    // start, count, text
void TextLine(Text& out);   // n, text
void TextBlock(Text& out);  // line1, column1, line2, column2, text

// Date and time texts of a time number (seconds since 1601-01-01), taken
// as it is, without a time-zone conversion.
void DateText(Text& out);       // " 5.03.2001"
void DateTextSlash(Text& out);  // " 3/05/2001"
void DateTextDash(Text& out);   // "2001-03-05"
void TimeText(Text& out);       // " 9:07:03"
void TimeText12(Text& out);     // " 9:07:03p"

// The command line of the run and the program's own path.
void CommandLine(Text& out);
void CommandLineParam(Text& out);  // item n, 0-based; item 0 is the program
void ProgramFile(Text& out);

}  // namespace arbor
