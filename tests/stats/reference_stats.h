// The plain quadratic statistics, kept as the reference that the fast
// stages must match bit for bit: the exchange sort, the level loop of the
// trimmed means and the merge sweeps with their full pair loops, and for
// counts where those take too long, the sweeps in one pass each. They
// compute and store exactly as the stages do.
#pragma once

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"
#include "stats/trimmed_means.h"

namespace korvanex::reference {

// Exchange sort of values(1..valueCount): every pair once, strictly
// greater exchanges.
void exchangeSort(SingleArray& values, Single valueCount);
// weights(0..valueCount), 1 at every used index.
void prepareWeights(SingleArray& weights, Single valueCount);
// The level means one by one, the four trimmed results and the levels of
// the extremes.
TrimmedMeans trimmedMeans(const SingleArray& sorted, Single valueCount);
// The merge sweeps over every pair of the array; called with at least one
// positive value.
Single mergeSweeps(SingleArray& values, SingleArray& weights, Single valueCount);
// The same sweeps in one pass each: the elements greater than 0 when a
// sweep starts merge in index order, the first with the second, the third
// with the fourth, and so on, which is what the pair loops come to, as a
// merged element is negative and its partner 0 for the rest of the sweep.
// Polls where the run polls: at the start of every sweep, and after every
// 1,024th element of those that are not 0 when it starts.
Single mergeSweepsInOnePass(SingleArray& values, SingleArray& weights, Single valueCount,
                            Poll& poll);

}  // namespace korvanex::reference
