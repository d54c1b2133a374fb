// The statistics stages of the run: each has its statistic computed
// (stats/), keeps it for the result files and tells the report right after
// the call that produced it.
#pragma once

#include "app/activity.h"
#include "app/report.h"
#include "app/run_state.h"
#include "stats/level_sums.h"
#include "stats/poll.h"

namespace korvanex {

// What the statistics stages use of the run: the state they compute into,
// the report they tell, the run's keyboard poll, called before each step,
// and what the run is doing, for the words of an error.
struct StatisticsStage {
  RunState& state;
  Report& report;
  Poll& poll;
  Activity& activity;
};

// The arithmetic mean, the harmonic mean and the mean of the positive
// values, each when there is something to divide by.
void reportPlainMeans(const StatisticsStage& run);
// The four trimmed means of the sorted values, kept with their levels;
// then told to the report.
void computeTrimmedMeans(const StatisticsStage& run, LevelSumWorkers& workers);
void reportTrimmedMeans(const StatisticsStage& run);
// The three medians and the two quartiles, of the sorted values.
void reportMediansAndQuartiles(const StatisticsStage& run);
// For --plot, the sorted values in bins (as many as the report has room
// for), kept until the report has been told them.
void binValues(const StatisticsStage& run);
// The geometric mean when there is a positive value; the values and
// weights are used up.
void reportGeometricMean(const StatisticsStage& run);
// For --plot, the bins told to the report after its last line, when
// there are any.
void reportDistribution(const StatisticsStage& run);

}  // namespace korvanex
