#include "files/line_reading.h"

#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "files/line_rule.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

// Adds n bytes to the length of the line; a line over kLongestLine bytes,
// NUL bytes included, ends the run with error 5.
void addToLength(size_t& length, size_t n) {
  length += n;
  if (length > kLongestLine) failRun(5);
}

// Takes the next line of the channel up to and with its line end, into
// target unless that is null. The bytes come from the channel's buffer in
// runs; the NUL bytes among them are not kept, but count toward the
// line's length. kLiteral: every byte on its own, without taking the
// ordinary bytes in one piece, which takes the same bytes the same way.
template <bool kLiteral>
void takeLine(Channels& channels, int channel, std::string* target) {
  Channel& c = channels.input(channel);
  uint8_t byte;
  if (!peekChannelByte(c, &byte)) channels.failOnChannel(c, 62, "input past end of file");
  // Into the target's own storage, which a reader of many lines keeps.
  if (target != nullptr) target->clear();
  size_t length = 0;
  for (;;) {
    // The NULs in front of the byte; after a run longer than any line the
    // byte is a 0 that this ends on.
    addToLength(length, takePassedNuls(c));
    takeChannelByte(c);
    if (isLineEnd(byte)) {
      // The other line-end byte directly behind belongs to this line end,
      // and so do the NULs in between; NULs before any other byte belong to
      // the next line.
      const uint8_t partner = lineEndPartner(byte);
      if (peekChannelByte(c, &byte) && byte == partner) {
        takeChannelByte(c);
        takePassedNuls(c);
      }
      return;
    }
    // The byte and the ordinary bytes behind it in one piece; the rest
    // byte by byte.
    const std::string_view run = kLiteral ? std::string_view() : takeOrdinaryBytes(c);
    if (target != nullptr) {
      target->push_back(static_cast<char>(byte));
      target->append(run);
    }
    addToLength(length, 1 + run.size());
    if (!peekChannelByte(c, &byte)) {
      addToLength(length, takePassedNuls(c));  // NULs at the end of the last line
      return;
    }
  }
}

}  // namespace

void readLine(Channels& channels, int channel, std::string& target) {
  takeLine<false>(channels, channel, &target);
}

void readLineByteByByte(Channels& channels, int channel, std::string& target) {
  takeLine<true>(channels, channel, &target);
}

void skipLine(Channels& channels, int channel) { takeLine<false>(channels, channel, nullptr); }

void skipLineByteByByte(Channels& channels, int channel) {
  takeLine<true>(channels, channel, nullptr);
}

}  // namespace korvanex
