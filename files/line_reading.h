// Lines of the input files and the numbers on them.
#pragma once

#include <string>
#include <string_view>

namespace korvanex {

// Reads the next line of the input channel into target, without its line
// end. CR LF, LF, CR and LF CR each end one line; NUL bytes and a
// byte-order mark at the start of the file are passed over (the channel
// does that). Channel 0, above 255 or not open: error 52. An output
// channel, or no data left: error 62. A line over 32,766 bytes: error 5.
void readLine(int channel, std::string& target);

// The number at the front of text, as a binary64 value; a text without a
// number gives 0. Blanks, tabs, LFs and CRs are ignored in a decimal
// number; the first byte that fits no number ends it.
//   "2.5E3" -> 2500   "2.5d-1" -> 0.25   "1 2 3" -> 123   "1,5" -> 1
//   "1.2.3" -> 1.2    "&HFFFF" -> -1     "&HFFFF&" -> 65535   "abc" -> 0
// A value of (2 - 2^-53) * 2^1023 or more: error 6. A type mark that does
// not fit its number ("1.5%", "70000%", "%"): error 13.
double parseNumber(std::string_view text);

}  // namespace korvanex
