// A Single array with indexes 0 to an upper bound, in one block of at most
// 65,536 bytes. Every access through at() converts its Wide index with
// roundToInt16 and checks it against the bounds (error 9).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stats/numeric.h"

namespace korvanex {

class SingleArray {
 public:
  static constexpr int kMaxBytes = 65536;
  // Elements of room beyond the upper bound, zero and never indexed: vector
  // loads of the last elements may reach into them.
  static constexpr int kRoom = 16;

  // Indexes 0 to upper. More than 65,536 bytes or a negative bound: error 9;
  // no memory: error 7.
  void allocate(int16_t upper);
  // The same for a caller that has a way without the memory: when there is
  // none, the array stays as it was and the result is false.
  bool allocateIfRoom(int16_t upper);
  int upper() const {
    return elements_.empty() ? -1 : static_cast<int>(elements_.size()) - 1 - kRoom;
  }

  // Checked access by an index evaluated in Wide.
  Single& at(Wide index) { return elements_[checkedIndex(index)]; }
  // A whole index within the bounds, the common case, is taken as it is;
  // any other goes the Wide way and its fault.
  Single& at(Single index) {
    if (index >= 0.0f && index <= static_cast<Single>(upper())) {
      const int i = static_cast<int>(index);
      if (static_cast<Single>(i) == index) return elements_[static_cast<size_t>(i)];
    }
    return at(widen(index));
  }
  Single at(Wide index) const { return elements_[checkedIndex(index)]; }

  // Unchecked access for the fast paths, which check their range once.
  Single* data() { return elements_.data(); }
  const Single* data() const { return elements_.data(); }
  Single& operator[](int i) { return elements_[static_cast<size_t>(i)]; }

 private:
  // The index as a position, or error 9 outside the bounds.
  size_t checkedIndex(Wide index) const;

  std::vector<Single> elements_;
};

// The values as a whole number of elements; every count the values array
// can hold is exact in a Single.
inline int elementCount(Single valueCount) { return roundToInt32(widen(valueCount)); }

}  // namespace korvanex
