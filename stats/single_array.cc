/*
 * Sizes the zero-filled block behind SingleArray and turns Wide indexes into bounds-checked
 * positions.
 */
#include "stats/single_array.h"

#include <new>

#include "stats/allocation.h"
#include "stats/fault.h"

namespace korvanex {

void SingleArray::allocate(int16_t upper) {
  // An element takes 4 bytes: upper = 16383 gives exactly 65,536 and passes, 16384 gives 65,540
  // and fails. The kRoom elements are not counted.
  if (upper < 0 || (static_cast<long>(upper) + 1) * 4 > kMaxBytes) failRun(9);
  try {
    elements_.assign(static_cast<size_t>(upper) + 1 + kRoom, 0.0f);
  } catch (const std::bad_alloc&) {
    failRun(7);
  }
}

bool SingleArray::allocateIfRoom(int16_t upper) {
  if (upper < 0 || (static_cast<long>(upper) + 1) * 4 > kMaxBytes) failRun(9);
  try {
    const AllocationMayFail anotherWayExists;
    elements_.assign(static_cast<size_t>(upper) + 1 + kRoom, 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

size_t SingleArray::checkedIndex(Wide index) const {
  const int16_t i = roundToInt16(index);
  if (i < 0 || i > upper()) failRun(9);
  return static_cast<size_t>(i);
}

}  // namespace korvanex
