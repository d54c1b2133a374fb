// The statistics stages of the run: each has its statistic computed
// (stats/), keeps it for the result files and tells the report right after
// the call that produced it.
#pragma once

#include "stats/level_sums.h"

namespace korvanex {

class Run;

// The arithmetic mean, the harmonic mean and the mean of the positive
// values, each when there is something to divide by.
void reportPlainMeans(Run& r);
// The four trimmed means of the sorted values, kept with their levels;
// then told to the report.
void computeTrimmedMeans(Run& r, LevelSumWorkers& workers);
void reportTrimmedMeans(Run& r);
// The three medians and the two quartiles, of the sorted values.
void reportMediansAndQuartiles(Run& r);
// With --plot, the sorted values in bins (as many as the report has room
// for), kept until the report has been told them; nothing without --plot.
void binValues(Run& r);
// The geometric mean when there is a positive value; the values and
// weights are used up.
void reportGeometricMean(Run& r);
// With --plot, the bins told to the report after its last line.
void reportDistribution(Run& r);

}  // namespace korvanex
