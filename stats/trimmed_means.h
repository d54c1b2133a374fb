// Sorting and the family of trimmed means: the mean of the values left
// when the k smallest and k largest are dropped, for every level k.
#pragma once

#include "app/run_state.h"

namespace korvanex {

// values(1..valueCount) ascending, in place.
void sortValues(RunState& s);
// weights(0..valueCount), indexes 1..valueCount set to 1.
void prepareWeights(RunState& s);
// trimmedMin, trimmedMax, trimmedMid, trimmedGeo, then their four lines.
void computeTrimmedMeans(RunState& s);

}  // namespace korvanex
