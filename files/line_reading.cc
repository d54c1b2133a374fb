#include "files/line_reading.h"

#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

// Adds n bytes to the length of the line; a line over kLongestLine bytes,
// NUL bytes included, ends the run with error 5.
void addToLength(size_t& length, size_t n) {
  length += n;
  if (length > kLongestLine) failRun(5);
}

// Takes the next line of the channel up to and with its line end, into
// target unless that is null. The bytes come from the channel's buffer in
// runs; the NUL bytes among them are not kept, but count toward the
// line's length.
void takeLine(Channels& channels, int channel, std::string* target) {
  Channel& c = channels.input(channel);
  // A line that stands whole in the block read ahead, its line end and the
  // byte behind that included, and holds no NUL: taken in one step, as the
  // steps below would take it.
  if (!c.atEnd && c.passedNuls == 0) {
    const uint8_t* b = c.buffer.data();
    const uint32_t from = c.position;
    // The line is the bytes up to the first NUL, line end or Ctrl-Z, or
    // else up to the end of the block (the test below then fails, and the
    // steps take it).
    const uint32_t end = ordinaryRunEnd(b, from, c.count);
    if (end + 1 < c.count && (b[end] == kCr || b[end] == kLf) && b[end + 1] != 0 &&
        end - from <= kLongestLine) {
      if (target != nullptr) target->assign(reinterpret_cast<const char*>(b) + from, end - from);
      const uint8_t partner = b[end] == kCr ? kLf : kCr;
      c.position = end + (b[end + 1] == partner ? 2 : 1);
      return;
    }
  }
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
    if (byte == kCr || byte == kLf) {
      // The other line-end byte directly behind belongs to this line end,
      // and so do the NULs in between; NULs before any other byte belong to
      // the next line.
      const uint8_t partner = byte == kCr ? kLf : kCr;
      if (peekChannelByte(c, &byte) && byte == partner) {
        takeChannelByte(c);
        takePassedNuls(c);
      }
      return;
    }
    // The byte and the ordinary bytes behind it in one piece; the rest
    // byte by byte.
    const std::string_view run = takeOrdinaryBytes(c);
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
  takeLine(channels, channel, &target);
}

void skipLine(Channels& channels, int channel) { takeLine(channels, channel, nullptr); }

}  // namespace korvanex
