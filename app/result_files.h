// The last stage: the sum line, the adjustment for a missing expected
// total, and the fifteen one-line result files.
#pragma once

#include "app/run_state.h"

namespace korvanex {

void printSumLine(const RunState& s);
// Without an expected total (0) the projected totals become the rounded
// statistics: valueSum = 0 and expectedCount = valueCount + 1.
void adjustForMissingTotal(RunState& s);
// Row 0..14 of the result files.
void writeResultFile(const RunState& s, int row);
void writeResultFiles(const RunState& s);

}  // namespace korvanex
