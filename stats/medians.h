// The median with its lower and upper neighbours, and the two quartiles,
// read from the sorted values by position.
#pragma once

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

struct Medians {
  Single lower = 0;
  Single median = 0;
  Single upper = 0;
};
struct Quartiles {
  Single first = 0;
  Single third = 0;
};

// Of sorted(1..valueCount): with an even count the two middle values and
// their mean, with an odd count the middle value three times; all 0 for no
// values. 1, 2, 3, 4 -> 2, 2.5, 3.
Medians medians(const SingleArray& sorted, Single valueCount, Poll& poll);
// The first quartile at a quarter of the count, the third at three times
// that position (not at the whole part of 3n / 4). 1, 2, 3, 4 -> 1.5, 3.5.
Quartiles quartiles(const SingleArray& sorted, Single valueCount, Poll& poll);

}  // namespace korvanex
