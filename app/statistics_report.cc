/*
 * Turns the running sums and the sorted values of the run into the statistics of the report. Each
 * stage stores its numbers in run.state.results and then hands them to tell, which reports the
 * value and its projected total. The plain means need just the sums and counts; the trimmed means,
 * medians, quartiles and bins read the values array, so they must run before reportGeometricMean,
 * which uses that array up. activity.step is set ahead of each computation so that an error can
 * say what was being computed.
 */
#include "app/statistics_report.h"

#include <span>

#include "app/projected_total.h"
#include "stats/geometric_mean.h"
#include "stats/histogram.h"
#include "stats/medians.h"
#include "stats/plain_means.h"
#include "stats/trimmed_means.h"

namespace korvanex {
namespace {

// The statistic in words, for the message of an error in it.
const char* computing(Statistic s) { return rowOf(s).words; }

// Tells the report the statistic, then computes its projected total and
// tells that: whatever the report, a total that cannot be computed ends
// the run here, and an error in it names it.
void tell(const StatisticsStage& run, Statistic which, Single value) {
  // From here an error is put down to the projected total, no longer to the statistic itself. The
  // step is cleared once the total is known.
  run.activity.step = rowOf(which).totalWords;
  run.report.statistic(which, value, run.poll);
  run.poll();
  const Single total = projectedTotal(run.state, value);
  run.activity.step = nullptr;
  run.report.projectedTotal(which, total);
}

}  // namespace

void reportPlainMeans(const StatisticsStage& run) {
  RunState& s = run.state;
  const Wide zero = widen(0.0f);
  Results& r = s.results;
  run.poll();
  // With a count of 0 the division is skipped, the result keeps its starting value and the report
  // gets no line.
  if (widen(s.valueCount) > zero) {
    run.poll();
    run.activity.step = computing(Statistic::kArithmeticMean);
    r.arithmeticMean = arithmeticMean(s.arithmeticSum, s.valueCount);
    tell(run, Statistic::kArithmeticMean, r.arithmeticMean);
  }
  // The test is on the sum of reciprocals: reciprocals that cancel exactly
  // give no harmonic mean although there are non-zero values.
  run.poll();
  // For example, 2 and -2 give 0.5 - 0.5 = 0, so the stage is skipped although nonZeroCount is 2.
  if (!(widen(s.reciprocalSum) == zero)) {
    run.poll();
    run.activity.step = computing(Statistic::kHarmonicMean);
    r.harmonicMean = harmonicMean(s.nonZeroCount, s.reciprocalSum);
    tell(run, Statistic::kHarmonicMean, r.harmonicMean);
  }
  run.poll();
  if (widen(s.positiveCount) > zero) {
    run.poll();
    run.activity.step = computing(Statistic::kPositiveMean);
    r.positiveMean = positiveMean(s.positiveSum, s.positiveCount);
    tell(run, Statistic::kPositiveMean, r.positiveMean);
  }
}

// Must run before reportTrimmedMeans, which just reads the stored results and would otherwise tell
// their starting zeros.
void computeTrimmedMeans(const StatisticsStage& run, LevelSumWorkers& workers) {
  RunState& s = run.state;
  run.activity.step = "the trimmed means";
  const TrimmedMeans t = trimmedMeans(s.values, s.valueCount, run.poll, workers);
  Results& r = s.results;
  r.trimmedMin = t.min;
  r.trimmedMax = t.max;
  r.trimmedMid = t.mid;
  r.trimmedGeo = t.geo;
  s.trimmedMinLevel = t.minLevel;
  s.trimmedMaxLevel = t.maxLevel;
}

void reportTrimmedMeans(const StatisticsStage& run) {
  const Results& r = run.state.results;
  tell(run, Statistic::kTrimmedMin, r.trimmedMin);
  tell(run, Statistic::kTrimmedMax, r.trimmedMax);
  tell(run, Statistic::kTrimmedMid, r.trimmedMid);
  tell(run, Statistic::kTrimmedGeo, r.trimmedGeo);
}

void reportMediansAndQuartiles(const StatisticsStage& run) {
  RunState& s = run.state;
  run.activity.step = "the medians and quartiles";
  // Both calls finish before the first tell, so an error in the quartiles comes before any of
  // these five lines is told.
  const Medians m = medians(s.values, s.valueCount, run.poll);
  const Quartiles q = quartiles(s.values, s.valueCount, run.poll);
  Results& r = s.results;
  r.lowerMedian = m.lower;
  r.median = m.median;
  r.upperMedian = m.upper;
  r.firstQuartile = q.first;
  r.thirdQuartile = q.third;
  tell(run, Statistic::kLowerMedian, r.lowerMedian);
  tell(run, Statistic::kMedian, r.median);
  tell(run, Statistic::kUpperMedian, r.upperMedian);
  tell(run, Statistic::kFirstQuartile, r.firstQuartile);
  tell(run, Statistic::kThirdQuartile, r.thirdQuartile);
}

void binValues(const StatisticsStage& run) {
  RunState& s = run.state;
  run.activity.step = "the bins of the values";
  const int n = elementCount(s.valueCount);
  // The values stand at 1..n, so the span skips element 0: with n = 3 it covers elements 1, 2 and
  // 3.
  s.histogram = histogram(std::span<const Single>(s.values.data() + 1, static_cast<size_t>(n)),
                          histogramBins(n, run.report.binsRoom()), run.poll);
  run.activity.step = nullptr;
}

void reportDistribution(const StatisticsStage& run) {
  // The counts stay empty unless binValues has filled them.
  if (run.state.histogram.counts.empty()) return;
  run.report.distribution(run.state.histogram, run.state.results, run.poll);
}

void reportGeometricMean(const StatisticsStage& run) {
  RunState& s = run.state;
  run.poll();
  // Without a positive value, results.geometricMean keeps what it held before and nothing is told.
  if (!(widen(s.positiveCount) > widen(0.0f))) return;
  run.activity.step = computing(Statistic::kGeometricMean);
  s.results.geometricMean = geometricMean(s.values, s.weights, s.valueCount, run.poll);
  tell(run, Statistic::kGeometricMean, s.results.geometricMean);
}

}  // namespace korvanex
