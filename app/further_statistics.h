// The statistics that options add after the report: the values beyond the
// fences, each with its line (--outliers), and the comparison of the
// values with a second set of values (--compare), which is read by the
// rules and options of the values file, through the same reader.
#pragma once

#include <optional>

#include "app/input_files.h"
#include "app/reading_findings.h"
#include "app/report.h"
#include "app/statistics_report.h"

namespace korvanex {

// --compare: reads the second set of values on channel 1 into
// state.compared by the options of the values file (its lines counted
// first, or a selection in one pass), with its limits, faults and
// findings. A file of fewer than two values ends the run (status 65) after
// a line on standard error.
void readComparedValues(const InputStage& r);
// --outliers: keeps the values in the order read, before they are sorted.
void keepValuesAsRead(RunState& s);

// What the options asked for, kept from the sorted values (before the
// geometric mean merges them away) until the report is told them.
struct FurtherStatistics {
  std::optional<OutlierFindings> outliers;
  std::optional<Comparison> comparison;
};
void takeFurtherStatistics(const StatisticsStage& run, const RunOptions& options,
                           FurtherStatistics& into);
// After the sum and the picture: the outliers, then the comparison.
void reportFurtherStatistics(const StatisticsStage& run, const FurtherStatistics& further);

}  // namespace korvanex
