// The one text form of a number: a sign position (blank or minus) and at
// most seven significant digits, in fixed notation while that needs at most
// seven digits before and seven after the point, else with an exponent.
#pragma once

#include <string>

#include "stats/accurate_stats.h"
#include "stats/numeric.h"
#include "textout/printing.h"

namespace korvanex {

// The number text of x: the sign position and the body, no trailing blank.
// The 16 correctly rounded significant digits of x are cut to 7 by the 8th
// digit alone (5 or more rounds up, carrying), trailing zeros are dropped.
//   0 -> " 0"   -0 -> " 0"   -1 -> "-1"   0.5 -> " .5"   2/3 -> " .6666667"
//   1234567.5 -> " 1234568"   9999999 -> " 9999999"   1E7 -> " 1E+07"
//   0.00001 -> " .00001"   1.5E-7 -> " 1.5E-07"   -2.5E-12 -> "-2.5E-12"
//   infinity -> " 1.#INF"   FFC00000 -> "-1.#IND"   other NaN -> " 1.#NAN"
// Fails only as every temporary text does (errors 14 and 16).
TempText numberText(TextStorage& storage, Single x);
// The text without its leading blanks (byte 32 only; a tab stays).
//   " 25" -> "25"   "-2" -> "-2"   "   " -> ""
TempText trimLeadingBlanks(TextStorage& storage, TextArg text);
// The number text without its sign position's blank, as a number stands
// on its own: 2.5 -> "2.5"   -1 -> "-1"
std::string trimmedNumberText(TextStorage& storage, Single x);
// The printed form of x as bytes, as a result file holds it before its
// line end: 4 -> " 4 "   -1 -> "-1 "
std::string printedNumberText(Single x);
// The printed form (number text and one blank) as one print item under the
// fit rule; no new line, the print statement goes on.
//   2.5 -> " 2.5 "   -1 -> "-1 "
void printNumber(PrintTarget& target, TextStorage& storage, Single x);
// As printNumber, then the new line that ends the print statement.
void printNumberLine(PrintTarget& target, TextStorage& storage, Single x);
// A binary64 number by the same rule, from its own 16 digits, rounded once
// to seven: 67.61500212550163 -> " 67.615 " (through a Single it would be
// 67.61500549316406 and " 67.61501 "); then the new line.
void printAccurateNumberLine(PrintTarget& target, TextStorage& storage, double x);
// The same without the new line, and the number text alone (the sign
// position and the body): 67.61500212550163 -> " 67.615"   -2E9 -> "-2E+09"
void printAccurateNumber(PrintTarget& target, TextStorage& storage, double x);
std::string accurateNumberText(double x);
// Without the sign position's blank, as a number stands on its own:
// 0.31532508 -> ".3153251"   -2.5 -> "-2.5"   2E7 -> "2E+07"   25 -> "25"
std::string trimmedAccurateNumberText(double x);
// A percentage in its digits as written, with a 0 before a point that
// would begin it:   {"999", 1} -> "99.9"   {"5", 1} -> "0.5"   {"95", 0} -> "95"
std::string percentageText(const Percentage& p);

}  // namespace korvanex
