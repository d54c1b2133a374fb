// Sorting the values ascending, with +0 and -0 in the order the exchange
// sort leaves them: a radix sort of the values, the zeros placed apart.
#pragma once

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

// values(1..valueCount) ascending, in place; +0 and -0 stand in the order
// the exchange sort leaves them. room is an array the sort may size to the
// values and use as it likes: the run hands it the weights array, which is
// sized to the values anyway after the sort, so that both use the same
// memory. The second form uses memory of its own.
void sortValues(SingleArray& values, Single valueCount, SingleArray& room, Poll& poll);
void sortValues(SingleArray& values, Single valueCount, Poll& poll);

}  // namespace korvanex
