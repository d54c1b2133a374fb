// File channels: every file the program touches is opened on a numbered
// channel (1..255) in mode "I" (input), "O" (output) or "R" (read-write),
// read or written through a fixed-size buffer and closed again. Every error
// ends the run through failRun; nothing is returned to the caller.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvanex {

inline constexpr uint8_t kEndOfData = 26;  // Ctrl-Z

enum class ChannelMode : uint8_t { kInput, kOutput, kReadWrite };

struct Channel;

// Opens name on channel number in mode ("I", "O" or "R"; record length -1
// means none). "O" and "R" create a missing file; "O" empties an existing
// one at its first write-out.
void openChannel(std::string_view mode, int number, std::string_view name,
                 int recordLength = -1);
// Closes the listed channels; an empty list closes every open channel.
void closeChannels(std::initializer_list<int> numbers);
// The file's size in bytes; an output channel is written out first.
int32_t fileLength(int number);
// -1 at the end of the data (physical end or Ctrl-Z), else 0.
int16_t atEndOfFile(int number);
// The file open on channel number receives the current print statement.
void selectOutputChannel(int number);

// Byte access for line reading: the open channel of that number, or error
// 52; an output channel is error 62 for readLine.
Channel& inputChannel(int number);
// Delivers the next byte into *byte, or returns false at the end.
bool readChannelByte(Channel& channel, uint8_t* byte);
void unreadChannelByte(Channel& channel);
void writeChannelByte(Channel& channel, uint8_t byte);

// Forgets every channel without closing it (for tests between runs).
void resetChannels();

}  // namespace korvanex
