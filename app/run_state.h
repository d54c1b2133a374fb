// The run state: every variable of the run, alive from start to end. All
// numbers are Singles and start at 0; the stages read and write them in
// the order of the run.
#pragma once

#include <string>

#include "stats/numeric.h"
#include "stats/single_array.h"

namespace korvanex {

struct RunState {
  std::string versionText;
  std::string totalsLine;
  std::string valueLine;

  Single expectedCount = 0;
  Single valueCount = 0;
  Single nonZeroCount = 0;
  Single positiveCount = 0;
  Single currentValue = 0;
  Single valueSum = 0;

  Single arithmeticMean = 0;
  Single harmonicMean = 0;
  Single positiveMean = 0;
  Single geometricMean = 0;

  Single indexI = 0;
  Single indexJ = 0;
  Single topTrimLevel = 0;
  Single trimLevel = 0;
  Single trimmedMid = 0;
  Single trimmedMin = 0;
  Single trimmedMax = 0;
  Single trimmedGeo = 0;

  Single median = 0;
  Single lowerMedian = 0;
  Single upperMedian = 0;
  Single firstQuartile = 0;
  Single thirdQuartile = 0;

  Single mergeCount = 0;

  SingleArray values;
  SingleArray weights;
};

}  // namespace korvanex
