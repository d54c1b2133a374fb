// The two kinds of report line: a plain line (label and number) and a
// statistic line (label, statistic and its projected total in parentheses).
#pragma once

#include <string_view>

#include "app/run_state.h"
#include "textout/printing.h"

namespace korvanex {

// The projected total of the statistic, floor((expectedCount -
// valueCount) * statistic + valueSum + 0.5) in Wide, stored as a Single:
// the sum of all expected values if every missing one equalled the
// statistic; as number text without its leading blanks.
TempText projectedTotalText(const RunState& s, Single statistic);
// Label, statistic in its printed form, "(total)" and the new line.
void printReportLine(const RunState& s, std::string_view label, Single statistic);
// Label and number in its printed form, then the new line.
void printPlainLine(std::string_view label, Single number);

}  // namespace korvanex
