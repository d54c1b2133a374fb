// The values file, read twice: once to count its lines and size the values
// array, once to read the values and every running sum.
#pragma once

#include "app/run_state.h"

namespace korvanex {

// valueCount = number of lines; values allocated 0..valueCount. 16,384 lines
// or more: error 9; 32,768 or more: error 6.
void countValueLines(RunState& s);
// values(1..n), valueSum, the running sums of the means, the counts; then
// the "Messwerte:" line.
void readValues(RunState& s);

}  // namespace korvanex
