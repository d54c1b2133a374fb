// The numbers on the lines of the input files.
#pragma once

#include <string_view>

namespace korvanex {

// The number at the front of text, as a binary64 value; a text without a
// number gives 0. Blanks, tabs, LFs and CRs are ignored in a decimal
// number; the first byte that fits no number ends it.
//   "2.5E3" -> 2500   "2.5d-1" -> 0.25   "1 2 3" -> 123   "1,5" -> 1
//   "1.2.3" -> 1.2    "&HFFFF" -> -1     "&HFFFF&" -> 65535   "abc" -> 0
// A value of (2 - 2^-53) * 2^1023 or more: error 6. A type mark that does
// not fit its number ("1.5%", "70000%", "%"): error 13.
double parseNumber(std::string_view text);

}  // namespace korvanex
