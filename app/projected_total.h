// The projected total of a statistic: the sum of all expected values if
// every missing one equalled the statistic.
#pragma once

#include "app/run_state.h"
#include "textout/printing.h"

namespace korvanex {

// floor((expectedCount - valueCount) * statistic + valueSum + 0.5) in
// Wide, stored as a Single, as number text without its leading blanks.
//   expected 10, 4 values of sum 10, statistic 2.5 -> "25"
TempText projectedTotalText(TextStorage& texts, const RunState& s, Single statistic);

}  // namespace korvanex
