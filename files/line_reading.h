// Lines of the input files.
#pragma once

#include <string>

namespace korvanex {

// Reads the next line of the input channel into target, without its line
// end. CR LF, LF, CR and LF CR each end one line; NUL bytes and a
// byte-order mark at the start of the file are passed over (the channel
// does that). Channel 0, above 255 or not open: error 52. An output
// channel, or no data left: error 62. A line over 32,766 bytes: error 5.
void readLine(int channel, std::string& target);
// As readLine, for a line whose bytes nobody needs: the same errors, in the
// same place, without keeping the line.
void skipLine(int channel);

}  // namespace korvanex
