#include "files/line_reading.h"

#include <cstdlib>
#include <string>

#include "files/channels.h"
#include "files/run_end.h"

namespace korvanex {

// Provisional until the channel layer exists.
void readLine(int channel, std::string& target) {
  Channel& c = inputChannel(channel);
  uint8_t b;
  if (!readChannelByte(c, &b)) failRun(62);
  target.clear();
  do {
    if (b == 13) {
      if (readChannelByte(c, &b) && b != 10) unreadChannelByte(c);
      return;
    }
    target.push_back(static_cast<char>(b));
  } while (readChannelByte(c, &b));
}

double parseNumber(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

}  // namespace korvanex
