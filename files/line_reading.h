// Lines of the input files and the numbers on them.
#pragma once

#include <string>
#include <string_view>

namespace korvanex {

// Reads the next line of the input channel into target, without its line
// end. CR LF, LF, CR and LF CR each end one line; NUL bytes are dropped.
// No data left: error 62. A line over 32,766 bytes: error 5.
void readLine(int channel, std::string& target);

// The number at the front of text, as a binary64 value; a text without a
// number gives 0.
//   "2.5E3" -> 2500   "1,5" -> 1   "&HFFFF" -> -1   "abc" -> 0
// A value too large for binary64: error 6; a type mark that does not fit
// its number: error 13.
double parseNumber(std::string_view text);

}  // namespace korvanex
