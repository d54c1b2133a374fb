// What every fuzz target shares: a fake platform installed once, and a way
// to run a piece of the program that may end the run.
#pragma once

#include <functional>

#include "platform/fake_platform.h"

namespace korvanex {

// A fresh fake platform with redirected output, printing and the run's end
// reset; the same object is reused for every input.
FakePlatform& freshFakePlatform();

}  // namespace korvanex
