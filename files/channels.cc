#include "files/channels.h"

#include "files/run_end.h"

namespace korvanex {

// Placeholder until the channel table exists: no channel is ever open.
void openChannel(std::string_view, int, std::string_view, int) { failRun(53); }
void closeChannels(std::initializer_list<int>) {}
int32_t fileLength(int) { failRun(52); }
int16_t atEndOfFile(int) { failRun(52); }
void selectOutputChannel(int) { failRun(52); }
Channel& inputChannel(int) { failRun(52); }
bool readChannelByte(Channel&, uint8_t*) { return false; }
void unreadChannelByte(Channel&) {}
void writeChannelByte(Channel&, uint8_t) {}
void resetChannels() {}

}  // namespace korvanex
