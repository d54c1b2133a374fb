// The distribution of the values in bins of equal width from the smallest
// to the largest value, for the picture of --plot and the document. Bins
// are linear whatever the spread, so values many orders of magnitude apart
// leave most of them in the first bin; the counts say so.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/numeric.h"
#include "stats/poll.h"

namespace korvanex {

inline constexpr int kFewestBins = 8;
inline constexpr int kMostBins = 20;

struct Histogram {
  Single min = 0;
  Single max = 0;
  // The lower bound of each bin, ascending; lower[0] is min. Bin i holds the
  // values from lower[i] up to (not including) lower[i + 1]; the last one
  // holds those up to max, max included.
  std::vector<Single> lower;
  std::vector<uint32_t> counts;
};

// How many bins n values get: the smallest k with k^3 >= 8n (twice the cube
// root of n, rounded up), kept between 8 and 20, and then at most room (at
// least 1).  4 -> 8, 1000 -> 20, 16383 -> 20; 300 with room 5 -> 5.
int histogramBins(long n, int room);

// The values of sorted (ascending, finite) in bins equal-width bins from
// the first value to the last. The bounds are min + (max - min) * i / bins
// in binary64, stored as Singles, so they ascend and a value is counted by
// the same Single bound that is shown. All values equal: one bin holding
// them all. No values: no bin. One poll before each bin.
//   1, 2, 3, 4 in 8 bins -> bounds 1, 1.375, ..., 3.625; counts 1 0 1 0 0 1 0 1 (the
//   value 4 in the last bin)
Histogram histogram(std::span<const Single> sorted, int bins, Poll& poll);

}  // namespace korvanex
