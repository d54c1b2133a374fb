#include "app/statistics_report.h"

#include "app/run.h"
#include "stats/geometric_mean.h"
#include "stats/medians.h"
#include "stats/plain_means.h"
#include "stats/trimmed_means.h"

namespace korvanex {

void reportPlainMeans(Run& run) {
  RunState& s = run.state;
  Report& report = run.report();
  const Wide zero = widen(0.0f);
  Results& r = s.results;
  run.poll();
  if (widen(s.valueCount) > zero) {
    run.poll();
    r.arithmeticMean = arithmeticMean(s.arithmeticSum, s.valueCount);
    report.statistic(Statistic::kArithmeticMean, r.arithmeticMean, s, run.keyboard);
  }
  // The test is on the sum of reciprocals: reciprocals that cancel exactly
  // give no harmonic mean although there are non-zero values.
  run.poll();
  if (!(widen(s.reciprocalSum) == zero)) {
    run.poll();
    r.harmonicMean = harmonicMean(s.nonZeroCount, s.reciprocalSum);
    report.statistic(Statistic::kHarmonicMean, r.harmonicMean, s, run.keyboard);
  }
  run.poll();
  if (widen(s.positiveCount) > zero) {
    run.poll();
    r.positiveMean = positiveMean(s.positiveSum, s.positiveCount);
    report.statistic(Statistic::kPositiveMean, r.positiveMean, s, run.keyboard);
  }
}

void reportTrimmedMeans(Run& run, LevelSumWorkers& workers) {
  RunState& s = run.state;
  Report& report = run.report();
  const TrimmedMeans t = trimmedMeans(s.values, s.valueCount, run.keyboard, workers);
  Results& r = s.results;
  r.trimmedMin = t.min;
  r.trimmedMax = t.max;
  r.trimmedMid = t.mid;
  r.trimmedGeo = t.geo;
  report.statistic(Statistic::kTrimmedMin, r.trimmedMin, s, run.keyboard);
  report.statistic(Statistic::kTrimmedMax, r.trimmedMax, s, run.keyboard);
  report.statistic(Statistic::kTrimmedMid, r.trimmedMid, s, run.keyboard);
  report.statistic(Statistic::kTrimmedGeo, r.trimmedGeo, s, run.keyboard);
}

void reportMediansAndQuartiles(Run& run) {
  RunState& s = run.state;
  Report& report = run.report();
  const Medians m = medians(s.values, s.valueCount, run.keyboard);
  const Quartiles q = quartiles(s.values, s.valueCount, run.keyboard);
  Results& r = s.results;
  r.lowerMedian = m.lower;
  r.median = m.median;
  r.upperMedian = m.upper;
  r.firstQuartile = q.first;
  r.thirdQuartile = q.third;
  report.statistic(Statistic::kLowerMedian, r.lowerMedian, s, run.keyboard);
  report.statistic(Statistic::kMedian, r.median, s, run.keyboard);
  report.statistic(Statistic::kUpperMedian, r.upperMedian, s, run.keyboard);
  report.statistic(Statistic::kFirstQuartile, r.firstQuartile, s, run.keyboard);
  report.statistic(Statistic::kThirdQuartile, r.thirdQuartile, s, run.keyboard);
}

void reportGeometricMean(Run& run) {
  RunState& s = run.state;
  run.poll();
  if (!(widen(s.positiveCount) > widen(0.0f))) return;
  s.results.geometricMean = geometricMean(s.values, s.weights, s.valueCount, run.keyboard);
  run.report().statistic(Statistic::kGeometricMean, s.results.geometricMean, s, run.keyboard);
}

}  // namespace korvanex
