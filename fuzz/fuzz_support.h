// What every fuzz target shares: a fresh fake platform with a run on it for
// every input, and a way to run a piece of the program that may end the run.
#pragma once

#include <functional>

#include "app/run.h"
#include "platform/fake_platform.h"

namespace korvanex {

// A fresh fake platform with redirected output and a fresh run on it, with
// the report and options given; both live until the next call.
Run& freshRun(MakeReport make = makeGermanReport, RunOptions options = {});

}  // namespace korvanex
