// The ends of a run: the message texts, the place in the source that a
// message line names, the exit statuses, and the end of a start that had
// no memory. The ending itself is the run's (Run::fail, breakOff, end).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korvanex {

// Message ids of the texts the ending itself uses.
inline constexpr uint16_t kMessageNoText = 0x10FF;
inline constexpr uint16_t kMessageKeyPrompt = 0x8007;
inline constexpr uint16_t kMessageBreak = 0x800D;
inline constexpr uint16_t kMessageStartupMemory = 0x9802;
// The reason of an end that the run refuses to go on with (--strict); it
// has no text and shows none.
inline constexpr uint16_t kMessageRefused = 0xFFFE;

// Exit statuses: a failed run must not look like a good one to a script.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupFailure = 7;
inline constexpr int kExitBreak = 130;

// The message id of an error: 1..255 become 1001..10FF, a message id
// stays as it is.
constexpr uint16_t messageIdOf(uint16_t error) { return error < 256 ? 0x1000 + error : error; }
// The text of a message id in code page 437, or the text of 10FF when the
// id has none.
std::string_view errorText(uint16_t id);
// "XXXX:XXXX": the place in the source, the same in every build of it.
void formatLocation(const char* file, unsigned line, char out[10]);

// Makes the active run the end of every fault and of a failed allocation,
// with a reserve of memory for the ending, which *memoryReserve receives.
void installRunEnd(void** memoryReserve);

// A start without memory for the run (the command line, the run itself):
// the message line of 9802 on standard output, status 7. Never returns.
[[noreturn]] void failStartup(Platform& platform);

}  // namespace korvanex
