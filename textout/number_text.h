// The one text form of a number: a sign position (blank or minus) and at
// most seven significant digits, fixed or exponent notation.
//   2.5 -> " 2.5"   0.05 -> " .05"   -1 -> "-1"   1E7 -> " 1E+07"
#pragma once

#include "stats/numeric.h"
#include "textout/printing.h"

namespace korvanex {

// The number text of x, without a trailing blank.
TempText numberText(Single x);
// The text without its leading blanks (byte 32 only).
TempText trimLeadingBlanks(TextArg text);
// The printed form (number text and one blank) as one item; no new line.
void printNumber(Single x);
// As printNumber, then the new line that ends the print statement.
void printNumberLine(Single x);

}  // namespace korvanex
