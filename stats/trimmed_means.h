// The family of trimmed means: the mean of the values left when the k
// smallest and k largest are dropped, for every level k.
#pragma once

#include "stats/level_sums.h"
#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

struct TrimmedMeans {
  Single min = 0;  // the smallest level mean
  Single max = 0;  // the largest level mean
  Single mid = 0;  // (min + max) / 2
  Single geo = 0;  // the square root of the magnitude of min * max
  // The levels whose means min and max are (the first where several
  // levels share the extreme); -1 without values.
  int minLevel = -1;
  int maxLevel = -1;
};

// The level means of sorted(1..valueCount), levels 0 up to the highest
// that leaves a value, the level sums shared with the workers; a level sum
// beyond the Single range: error 6.
//   1, 2, 3, 4 -> 2.5, 2.5, 2.5, 2.5   1, 2, 10 -> 2, 4.333333, 3.166667, 2.94392
TrimmedMeans trimmedMeans(SingleArray& sorted, Single valueCount, Poll& poll,
                          LevelSumWorkers& workers);

}  // namespace korvanex
