// The geometric mean by merging the values two at a time, each merge a
// weighted geometric mean stored as a Single.
#pragma once

#include "app/run_state.h"

namespace korvanex {

// With at least one positive value: geometricMean and its report line.
void computeGeometricMean(RunState& s);

}  // namespace korvanex
