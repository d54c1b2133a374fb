#include "files/line_reading.h"

#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

constexpr size_t kMaxLine = 32766;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

// Takes the next line of the channel up to and with its line end, into
// target unless that is null. The bytes come from the channel's buffer in
// runs; a line over kMaxLine bytes ends the run with error 5.
void takeLine(int channel, std::string* target) {
  Channel& c = inputChannel(channel);
  uint8_t byte;
  if (!readChannelByte(c, &byte)) failOnChannel(c, 62, "input past end of file");
  // Into the target's own storage, which a reader of many lines keeps.
  if (target != nullptr) target->clear();
  size_t length = 0;
  for (;;) {
    if (byte == kCr || byte == kLf) {
      // The other line-end byte directly behind belongs to this line end.
      const uint8_t partner = byte == kCr ? kLf : kCr;
      if (readChannelByte(c, &byte) && byte != partner) unreadChannelByte(c);
      return;
    }
    // The byte and the ordinary bytes behind it in one piece; the rest
    // byte by byte.
    const std::string_view run = takeOrdinaryBytes(c);
    if (target != nullptr) {
      target->push_back(static_cast<char>(byte));
      target->append(run);
    }
    length += 1 + run.size();
    if (length > kMaxLine) failRun(5);
    if (!readChannelByte(c, &byte)) return;
  }
}

}  // namespace

void readLine(int channel, std::string& target) { takeLine(channel, &target); }

void skipLine(int channel) { takeLine(channel, nullptr); }

}  // namespace korvanex
