// The median with its lower and upper neighbours, and the two quartiles,
// read from the sorted values by position.
#pragma once

#include "app/run_state.h"

namespace korvanex {

void computeMedians(RunState& s);
// Sets the quartiles, then prints the five median and quartile lines.
void computeQuartiles(RunState& s);

}  // namespace korvanex
