// The statistics stages of the run: each has its statistic computed
// (stats/), keeps it for the result files and prints its report lines right
// after the call that produced it.
#pragma once

#include "app/run_state.h"
#include "stats/poll.h"
#include "stats/level_sums.h"

namespace korvanex {

// "Arithmetisches Mittel:", "Harmonisches Mittel:" and "Verallgemeineter
// Mittelwert:", each when there is something to divide by.
void reportPlainMeans(RunState& s);
// The four trimmed-mean lines, of the sorted values.
void reportTrimmedMeans(RunState& s, Poll& poll, LevelSumWorkers& workers);
// The five median and quartile lines, of the sorted values.
void reportMediansAndQuartiles(RunState& s, Poll& poll);
// "Geometrischer Mittelwert:" when there is a positive value; the values
// and weights are used up.
void reportGeometricMean(RunState& s, Poll& poll);

}  // namespace korvanex
