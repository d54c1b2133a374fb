#include "app/statistics_report.h"

#include "app/report_lines.h"
#include "app/run_end.h"
#include "stats/geometric_mean.h"
#include "stats/medians.h"
#include "stats/plain_means.h"
#include "stats/trimmed_means.h"

namespace korvanex {

void reportPlainMeans(RunState& s) {
  const Wide zero = widen(0.0f);
  Results& r = s.results;
  keyboardPoll();
  if (widen(s.valueCount) > zero) {
    keyboardPoll();
    r.arithmeticMean = arithmeticMean(s.arithmeticSum, s.valueCount);
    printReportLine(s, "Arithmetisches Mittel:", r.arithmeticMean);
  }
  // The test is on the sum of reciprocals: reciprocals that cancel exactly
  // give no harmonic mean although there are non-zero values.
  keyboardPoll();
  if (!(widen(s.reciprocalSum) == zero)) {
    keyboardPoll();
    r.harmonicMean = harmonicMean(s.nonZeroCount, s.reciprocalSum);
    printReportLine(s, "Harmonisches Mittel:", r.harmonicMean);
  }
  keyboardPoll();
  if (widen(s.positiveCount) > zero) {
    keyboardPoll();
    r.positiveMean = positiveMean(s.positiveSum, s.positiveCount);
    printReportLine(s, "Verallgemeineter Mittelwert:", r.positiveMean);
  }
}

void reportTrimmedMeans(RunState& s, Poll& poll, LevelSumWorkers& workers) {
  const TrimmedMeans t = trimmedMeans(s.values, s.valueCount, poll, workers);
  Results& r = s.results;
  r.trimmedMin = t.min;
  r.trimmedMax = t.max;
  r.trimmedMid = t.mid;
  r.trimmedGeo = t.geo;
  printReportLine(s, "Minimaler Stutzwert:", r.trimmedMin);
  printReportLine(s, "Maximaler Stutzwert:", r.trimmedMax);
  printReportLine(s, "Mittlerer Stutzwert:", r.trimmedMid);
  printReportLine(s, "Geometrischer Stutzwert:", r.trimmedGeo);
}

void reportMediansAndQuartiles(RunState& s, Poll& poll) {
  const Medians m = medians(s.values, s.valueCount, poll);
  const Quartiles q = quartiles(s.values, s.valueCount, poll);
  Results& r = s.results;
  r.lowerMedian = m.lower;
  r.median = m.median;
  r.upperMedian = m.upper;
  r.firstQuartile = q.first;
  r.thirdQuartile = q.third;
  printReportLine(s, "Unterer Median:", r.lowerMedian);
  printReportLine(s, "Medianwert:", r.median);
  printReportLine(s, "Oberer Median:", r.upperMedian);
  printReportLine(s, "1. Quartil:", r.firstQuartile);
  printReportLine(s, "3. Quartil:", r.thirdQuartile);
}

void reportGeometricMean(RunState& s, Poll& poll) {
  keyboardPoll();
  if (!(widen(s.positiveCount) > widen(0.0f))) return;
  s.results.geometricMean = geometricMean(s.values, s.weights, s.valueCount, poll);
  printReportLine(s, "Geometrischer Mittelwert:", s.results.geometricMean);
}

}  // namespace korvanex
