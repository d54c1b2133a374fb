// The three ways a run ends: normally, by a fatal error, by a break from the
// keyboard. Every fault of the program goes through failRun (stats/fault.h)
// with its number; the run's end installs itself as its handler. Nothing is
// returned to a caller; the process ends only through the platform's exit
// call.
#pragma once

#include <cstdint>
#include <string_view>

#include "stats/fault.h"
#include "stats/poll.h"

namespace korvanex {

// Message ids of the texts the ending itself uses.
inline constexpr uint16_t kMessageNoText = 0x10FF;
inline constexpr uint16_t kMessageKeyPrompt = 0x8007;
inline constexpr uint16_t kMessageBreak = 0x800D;
inline constexpr uint16_t kMessageStartupMemory = 0x9802;

// Exit statuses: a failed run must not look like a good one to a script.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupFailure = 7;
inline constexpr int kExitBreak = 130;

// The handler of failRun: writes the message line of error (a number
// 1..255, or a message id), closes every channel, shows the key prompt on
// the console and exits with the number of the first error that ended the
// run. Never returns.
[[noreturn]] void endByFault(uint16_t error, const char* file, unsigned line);
// Writes "*Unterbrochen*" where the output stands and ends the run with
// status 130. Never returns.
[[noreturn]] void breakRun();
// The normal end: closes every channel and exits with status 0.
[[noreturn]] void endRun();
// The start-up failure: message line of 9802, no prompt, status 7.
[[noreturn]] void failStartup();
// The run proper begins: a failed allocation is error 7 of the run from
// here on, and the start-up failure before.
void beginRun();

// The text of a message id in code page 437, or the text of 10FF when the
// id has none.
std::string_view errorText(uint16_t id);
// "XXXX:XXXX": the place in the source, the same in every build of it.
void formatLocation(const char* file, unsigned line, char out[10]);

// Runs before every elementary step: a pending break ends the run, a pause
// holds it until another key (a break during a pause only ends the pause).
void keyboardPoll();
// The keyboard poll as the statistics are handed it.
class KeyboardPoll : public Poll {
 public:
  void operator()() override { keyboardPoll(); }
};

// Back to the state at program start (for tests, which run many times);
// installs endByFault as the handler of every fault and of a failed
// allocation, and keyboardPoll as the poll of long reads (setReadPoll).
void resetRunEnd();

}  // namespace korvanex
