// The run of --accurate: the values read as binary64 numbers, as many as
// memory holds, and every statistic of them in binary64 (binary64Stats),
// told to the report in the order and on the conditions of the run's own
// statistics, each projected total exact and rounded once, and the result
// files written by the same rules from those numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/activity.h"
#include "app/input_files.h"
#include "app/report.h"
#include "app/result_files.h"
#include "app/statistics.h"
#include "app/statistics_report.h"
#include "files/binary64_values.h"
#include "stats/binary64_stats.h"
#include "stats/exact_numbers.h"
#include "platform/platform.h"
#include "stats/poll.h"

namespace korvanex {

// What an --accurate run carries from stage to stage.
struct AccurateRun {
  bool valuesRead = false;
  HeldValues values;  // in file order, then sorted
  Binary64Counts counts;
  Binary64Stats stats;
  // The statistics as the result files take them: one that has no line
  // in the report keeps its start value (0; the geometric mean 1).
  std::array<double, kStatisticCount> results{};
  // The expected total and the exact sum that the projected totals take:
  // as they stand during the report, then adjusted for a missing total.
  double expectedCount = 0;
  DoubleSum sum;
  double sumShown = 0;  // the sum rounded once, as KORVANEX.SUM holds it
};

// The keyboard poll of a long run, which shows on standard error, where a
// person sees it as it is written (Platform::showsProgress), a line of what
// the run is doing once it has taken half a second: the values read so
// far, or the values being sorted and summed; at most ten times a second.
class ProgressLine final : public Poll {
 public:
  ProgressLine(Poll& keyboard, Platform& platform, const Activity& activity);
  void operator()() override;
  // The line goes again, where it was shown.
  void erase();

 private:
  Poll& keyboard_;
  Platform& platform_;
  const Activity& activity_;
  bool shows_;
  int64_t start_;
  int64_t shown_ = -1;  // when it was last written; -1: never
};

// Reads the values as binary64 into a (the report told their number),
// with the findings of the reading on standard error. A selection that
// keeps no value takes the no-values path: false, and the run ends there.
// The faults are those of readBinary64Values.
bool readAccurateValues(const InputStage& r, AccurateRun& a, ProgressLine& progress);
// Every statistic of the values, sorted in place, told to the report as
// the run tells its own, each followed by its projected total; the
// accurate statistics to a report that asks for them, first; then the sum.
// A statistic or total beyond the binary64 range ends the run with error 6
// where it is told, the square root of a negative product of the extreme
// trimmed means with error 5 before the trimmed means are told.
void reportAccurateStatistics(const StatisticsStage& run, AccurateRun& a,
                              const RunOptions& options, ProgressLine& progress);
// Without an expected total the projected totals become the rounded
// statistics: the sum 0 and the expected total the count + 1.
void adjustAccurateTotals(AccurateRun& a, Poll& poll);
// The line of a result file, without its line end, from a: "25", " 4 ".
// A projected total beyond the binary64 range: error 6.
std::string accurateResultText(const AccurateRun& a, const ResultFile& file);
// The lines of every result file, in the order of resultFiles.
std::vector<std::string> accurateResultTexts(const AccurateRun& a);

}  // namespace korvanex
