/*
 * Takes a run through its stages in order and leaves it through end(). RunState carries the data
 * from stage to stage, while the report and the keyboard poll are handed along with it. The order
 * matters: sorting and the geometric mean change the stored values in place, so whatever needs
 * them as read, or sorted but whole, is taken before. --accurate branches off to a path that never
 * comes back.
 */
#include "app/run.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "app/further_statistics.h"
#include "app/accurate_stage.h"
#include "app/input_files.h"
#include "app/result_files.h"
#include "app/run_end.h"
#include "app/statistics_report.h"
#include "app/value_reading.h"
#include "stats/fault.h"
#include "stats/geometric_mean.h"
#include "stats/level_sums.h"
#include "stats/sort.h"

namespace korvanex {

Run* Run::active_ = nullptr;

Run::Run(Platform& p, MakeReport make, RunOptions o)
    : platform(p),
      options(std::move(o)),
      console(p, options.console),
      channels(p),
      report_(make(ReportSetup{platform, console, texts, options})) {
  channels.setReadPoll(&keyboard);
  channels.setCreatesInputFiles(options.resultFiles);
  // Set before the handlers are installed, because both abort the process when no run is active.
  active_ = this;
  installRunEnd(&memoryReserve_);
}

Run::~Run() {
  // If a later run has become the active one, its pointer and fault handler must stay.
  if (active_ == this) {
    active_ = nullptr;
    setFaultHandler(nullptr);
  }
  std::free(memoryReserve_);
}

void Run::run() {
  RunState& s = state;
  report_->runBegins(keyboard);
  poll();
  s.valueSum = 0;
  poll();
  s.arithmeticSum = 0;
  poll();
  s.results.geometricMean = 1;
  poll();
  s.reciprocalSum = 0;
  poll();
  s.positiveSum = 0;
  poll();
  s.results.trimmedMid = 0;

  const InputStage input{options, channels, s, activity, findings, *report_, keyboard, platform};
  readTotalsFile(input);
  if (options.accurate) runAccurately(input);
  if (!checkValuesFile(input) || !countValueLines(input)) {
    poll();
    end();
  }
  LevelSumWorkers workers(s.valueCount, platform.processorsAvailable());
  readValues(input);
  // Set only after the reading returns, so a run that ends in the middle of it tells no accurate
  // statistics of half-read values.
  valuesRead_ = true;
  if (!options.compareFile.empty()) readComparedValues(input);
  if (options.outliers) keepValuesAsRead(s);
  const StatisticsStage statistics{s, *report_, keyboard, activity};
  reportPlainMeans(statistics);
  sortValues(s.values, s.valueCount, s.weights, keyboard);
  prepareWeights(s.weights, s.valueCount, keyboard);
  computeTrimmedMeans(statistics, workers);
  tellAccurateStatistics(true);
  reportTrimmedMeans(statistics);
  reportMediansAndQuartiles(statistics);
  if (options.plot) binValues(statistics);
  FurtherStatistics further;
  takeFurtherStatistics(statistics, options, further);
  reportGeometricMean(statistics);
  printSumLine(*report_, s, keyboard);
  if (options.plot) reportDistribution(statistics);
  reportFurtherStatistics(statistics, further);
  // Follows the sum line because it may set the sum to 0. Without an expected total, 4 values make
  // expectedCount 5, so a mean of 2.6 projects to floor(1 * 2.6 + 0 + 0.5) = 3.
  adjustForMissingTotal(s, keyboard);
  if (options.resultFiles) writeResultFiles({channels, texts, s, keyboard, activity});
  poll();
  end();
}

void Run::runAccurately(const InputStage& input) {
  ProgressLine progress(keyboard, platform, activity);
  if (!checkValuesFile(input) || !readAccurateValues(input, accurate_, progress)) {
    poll();
    end();
  }
  reportAccurateStatistics({state, *report_, keyboard, activity}, accurate_, options, progress);
  adjustAccurateTotals(accurate_, keyboard);
  if (options.resultFiles) {
    writeResultFiles({channels, texts, state, keyboard, activity},
                     [this](const ResultFile& file) { return accurateResultText(accurate_, file); });
  }
  poll();
  end();
}

void Run::tellAccurateStatistics(bool sorted) {
  if (!valuesRead_ || accurateTold_ || !report_->wantsAccurate()) return;
  // The values stand at 1 to valueCount; element 0 is skipped.
  const std::span<const float> values(state.values.data() + 1,
                                      static_cast<size_t>(state.valueCount));
  AccurateStatistics a;
  a.stats = sorted ? accurateStatsOfSorted(values, options.percentiles, &a.percentiles)
                   : accurateStats(values, options.percentiles, &a.percentiles);
  if (sorted && state.trimmedMinLevel >= 0) {
    a.trimmed = accurateTrimmedMeans(values, state.trimmedMinLevel, state.trimmedMaxLevel);
  }
  // The deviation is taken of ascending values, so unsorted ones are sorted in a copy and the
  // state stays untouched.
  if (!values.empty()) {
    std::vector<float> ascending;
    if (!sorted) {
      ascending.assign(values.begin(), values.end());
      std::sort(ascending.begin(), ascending.end());
    }
    a.mad = medianAbsoluteDeviation(sorted ? values : std::span<const float>(ascending));
  }
  // Marked before the report is called, so that a failure inside that call does not make finish()
  // tell them again.
  accurateTold_ = true;
  report_->accurateStatistics(a);
}

}  // namespace korvanex
