// The three plain means, from the counts and sums that value reading keeps.
// Each is one Wide division stored as a Single.
#pragma once

#include "stats/numeric.h"

namespace korvanex {

// valueSum / valueCount: 10 / 4 -> 2.5.
Single arithmeticMean(Single valueSum, Single valueCount);
// nonZeroCount / reciprocalSum, the sum of 1/x over the non-zero values;
// it has the sign of that sum. 1, 2, 3, 4 (reciprocals 25/12) -> 1.92.
Single harmonicMean(Single nonZeroCount, Single reciprocalSum);
// positiveSum / positiveCount, over the values above 0: -1, 2, 4 -> 3.
Single positiveMean(Single positiveSum, Single positiveCount);

}  // namespace korvanex
