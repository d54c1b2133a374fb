#include "files/line_reading.h"

#include <cstdint>

#include "files/channels.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

constexpr size_t kMaxLine = 32766;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

}  // namespace

void readLine(int channel, std::string& target) {
  Channel& c = inputChannel(channel);
  uint8_t byte;
  if (!readChannelByte(c, &byte)) failOnChannel(c, 62, "input past end of file");
  // Into the target's own storage, which a reader of many lines keeps.
  target.clear();
  for (;;) {
    if (byte == kCr || byte == kLf) {
      // The other line-end byte directly behind belongs to this line end.
      const uint8_t partner = byte == kCr ? kLf : kCr;
      if (readChannelByte(c, &byte) && byte != partner) unreadChannelByte(c);
      break;
    }
    target.push_back(static_cast<char>(byte));
    // The ordinary bytes behind it in one piece; the rest byte by byte.
    target.append(takeOrdinaryBytes(c));
    if (target.size() > kMaxLine) failRun(5);
    if (!readChannelByte(c, &byte)) break;
  }
}

}  // namespace korvanex
