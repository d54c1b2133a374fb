#include "files/line_reading.h"

#include <cstdint>

#include "files/channels.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

constexpr size_t kWorkArea = 255;
constexpr size_t kMaxLine = 32766;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

}  // namespace

void readLine(int channel, std::string& target) {
  Channel& c = inputChannel(channel);
  uint8_t byte;
  if (!readChannelByte(c, &byte)) failOnChannel(c, 62, "input past end of file");
  // Gathered in a small work area that is joined to the line when full, so
  // a short line costs one allocation.
  std::string line;
  char area[kWorkArea];
  size_t used = 0;
  for (;;) {
    if (byte == kCr || byte == kLf) {
      // The other line-end byte directly behind belongs to this line end.
      const uint8_t partner = byte == kCr ? kLf : kCr;
      if (readChannelByte(c, &byte) && byte != partner) unreadChannelByte(c);
      break;
    }
    if (used == kWorkArea) {
      line.append(area, used);
      used = 0;
    }
    area[used++] = static_cast<char>(byte);
    if (line.size() + used > kMaxLine) failRun(5);
    if (!readChannelByte(c, &byte)) break;
  }
  line.append(area, used);
  target = std::move(line);
}

}  // namespace korvanex
