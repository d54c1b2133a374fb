// What the run carries from stage to stage: the counts and running sums of
// value reading, the values themselves, and the statistics that the result
// files take. The numbers of the statistics are Singles and start at 0.
#pragma once

#include <vector>

#include "files/value_selection.h"
#include "stats/histogram.h"
#include "stats/numeric.h"
#include "stats/single_array.h"

namespace korvanex {

// The statistics of the report, as the result files take them. One that
// has no line in the report keeps the value it starts with.
struct Results {
  Single arithmeticMean = 0;
  Single harmonicMean = 0;
  Single positiveMean = 0;
  Single trimmedMin = 0;
  Single trimmedMax = 0;
  Single trimmedMid = 0;
  Single trimmedGeo = 0;
  Single lowerMedian = 0;
  Single median = 0;
  Single upperMedian = 0;
  Single firstQuartile = 0;
  Single thirdQuartile = 0;
  Single geometricMean = 0;  // 1 from the start of the run
};

// The second set of values of --compare, with the counts and running sums
// that the reading keeps of it.
struct ComparedValues {
  Single valueCount = 0;
  Single nonZeroCount = 0;
  Single positiveCount = 0;
  Single valueSum = 0;
  Single arithmeticSum = 0;
  Single reciprocalSum = 0;
  Single positiveSum = 0;
  SingleArray values;  // 1..valueCount
};

struct RunState {
  Single expectedCount = 0;  // from the totals file; 0: none known
  double expectedCountRead = 0;  // the same as read, before it was stored
  Single valueCount = 0;     // the values file's length, then its lines
  Single nonZeroCount = 0;
  Single positiveCount = 0;
  // The running sums of value reading. valueSum and arithmeticSum add the
  // same values; valueSum is cleared for the result files when no total is
  // expected.
  Single valueSum = 0;
  Single arithmeticSum = 0;
  Single reciprocalSum = 0;  // of 1/x over the non-zero values
  Single positiveSum = 0;
  SingleArray values;   // 1..valueCount; sorted, then merged away
  // With a selection of the values (RunOptions::selection): the line of
  // each value, the count of the lines read and of those left out.
  SelectedValues selected;
  SingleArray weights;  // of the geometric mean's merges
  Results results;
  Histogram histogram;  // with --plot, of the sorted values
  // The trim levels (values dropped at each end) whose means are
  // results.trimmedMin and trimmedMax; -1 until they are known.
  int trimmedMinLevel = -1;
  int trimmedMaxLevel = -1;
  // With --outliers: the values in the order read, before the sort.
  std::vector<Single> valuesAsRead;
  // With --compare: the second set of values.
  ComparedValues compared;
};

}  // namespace korvanex
