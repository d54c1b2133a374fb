// Lines of the input files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/channels.h"

namespace korvanex {

// Reads the next line of the input channel into target, without its line
// end. CR LF, LF, CR and LF CR each end one line; a byte-order mark at the
// start of the file is passed over, and so are NUL bytes, which are not
// kept but count toward the length of the line they stand in (NULs between
// the two bytes of a line end belong to no line, nor do NULs after the
// last line). Channel 0, above 255 or not open: error 52. An output
// channel, or no data left: error 62. A line over 32,766 bytes, NULs
// included: error 5.
void readLine(Channels& channels, int channel, std::string& target);
// readLine taking every byte on its own: the literal reading that the
// reading of whole lines and runs of bytes is held to.
void readLineByteByByte(Channels& channels, int channel, std::string& target);
// As readLine, for a line whose bytes nobody needs: the same errors, in the
// same place, without keeping the line.
void skipLine(Channels& channels, int channel);
// skipLine taking every byte on its own, as readLineByteByByte does.
void skipLineByteByByte(Channels& channels, int channel);

}  // namespace korvanex
