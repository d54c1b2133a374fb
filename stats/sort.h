// Sorting the values ascending, with +0 and -0 in the order the exchange
// sort leaves them: a radix sort of the non-zero values, the zeros placed
// apart.
#pragma once

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

// values(1..valueCount) ascending, in place; +0 and -0 stand in the order
// the exchange sort leaves them.
void sortValues(SingleArray& values, Single valueCount, Poll& poll);

}  // namespace korvanex
