// The projected total of a statistic: the sum of all expected values if
// every missing one equalled the statistic.
#pragma once

#include "app/run_state.h"
#include "textout/printing.h"

namespace korvanex {

// floor((expectedCount - valueCount) * statistic + valueSum + 0.5) in
// Wide, stored as a Single: expected 10, 4 values of sum 10, statistic 2.5
// -> 25. Fails as the Wide arithmetic does (error 6 for a total beyond the
// range of a Single).
Single projectedTotal(const RunState& s, Single statistic);
// A projected total as number text without its leading blanks: 25 -> "25".
TempText totalText(TextStorage& texts, Single total);
// projectedTotal as that text.
TempText projectedTotalText(TextStorage& texts, const RunState& s, Single statistic);

}  // namespace korvanex
