// The run from start to end: banner, start values, the stages in order.
#pragma once

#include "app/run_state.h"
#include "platform/platform.h"

namespace korvanex {

inline constexpr const char* kVersion = "1.04";

// Makes p the platform of the run and puts printing, the channels and the
// run's end into the state of a fresh start.
void startRun(Platform& p);
// The whole run; ends through endRun, failRun or breakRun, never returns.
[[noreturn]] void runKorvanex(RunState& s);

}  // namespace korvanex
