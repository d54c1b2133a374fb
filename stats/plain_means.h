// The arithmetic mean, the harmonic mean and the mean of the positive
// values, from the running sums that value reading leaves.
#pragma once

#include "app/run_state.h"

namespace korvanex {

// Turns the running sums into the means and prints each mean's report line
// right after computing it; a mean whose condition fails keeps its sum (0).
void computePlainMeans(RunState& s);

}  // namespace korvanex
