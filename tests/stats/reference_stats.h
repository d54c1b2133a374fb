// The plain quadratic statistics, kept as the reference that the fast
// stages must match bit for bit: the exchange sort, the level loop of the
// trimmed means and the merge sweeps with their full pair loops. They
// compute and store exactly as the stages do but print nothing.
#pragma once

#include "app/run_state.h"

namespace korvanex::reference {

// Exchange sort of values(1..valueCount): every pair once, strictly
// greater exchanges.
void exchangeSort(RunState& s);
// weights(0..valueCount), 1 at every used index.
void prepareWeights(RunState& s);
// topTrimLevel, the level means one by one and the four trimmed results.
void trimmedMeans(RunState& s);
// The merge sweeps over every pair of the array; nothing when no value is
// positive.
void mergeSweeps(RunState& s);

}  // namespace korvanex::reference
