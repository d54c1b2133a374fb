// The run from start to end: banner, start values, the stages in order.
#pragma once

#include "app/run_state.h"

namespace korvanex {

inline constexpr const char* kVersion = "1.04";

// Clears the screen and prints the three banner lines.
void printBanner(RunState& s);
// The whole run; ends through endRun, failRun or breakRun, never returns.
[[noreturn]] void runKorvanex(RunState& s);

}  // namespace korvanex
