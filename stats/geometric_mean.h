// The geometric mean by merging the values two at a time, each merge a
// weighted geometric mean stored as a Single, and the merge weights it
// starts from.
#pragma once

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

// weights sized 0..valueCount, indexes 1..valueCount set to 1.
void prepareWeights(SingleArray& weights, Single valueCount, Poll& poll);

// The merge of x and y of equal weight: minus the square root of x * y,
// stored as a Single; a product below zero ends the run with error 5, as the
// square root in Wide does. The same Single as rounding the Wide square
// root of the Wide product, found in binary64.
//   2, 8 -> -4   0, 3 -> -0   2, -8 -> error 5
Single equalWeightMerge(Single x, Single y);

// The geometric mean of the magnitudes of the non-zero values(1..count),
// which the run passes sorted ascending (any order merges as the sweeps
// do), with weights(1..count) all 1; called with at least one positive
// value. Destroys both arrays. Polls between sweeps and every 1,024
// elements of a sweep. The merges of equal weights go 8 pairs to a vector
// where the processor has AVX2; maxLanes caps the width (for the
// tests, which prove that every width gives the same bits).
//   2, 8 -> 4   1, 2, 4 -> 2   -4, 1, 4 -> 2.5198421   5 -> 5
Single geometricMean(SingleArray& values, SingleArray& weights, Single valueCount,
                     Poll& poll, int maxLanes = 8);

}  // namespace korvanex
