// Shared by the statistics tests, which need no platform: values as the
// arrays hold them, bits to compare, and polls that count or break.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"
#include "tests/test_support.h"

namespace korvanex {

inline uint32_t bitsOf(Single x) { return std::bit_cast<uint32_t>(x); }

// An array holding vals at 1..n, as value reading leaves it.
inline SingleArray arrayOf(const std::vector<Single>& vals) {
  SingleArray a;
  a.allocate(static_cast<int16_t>(vals.size()));
  for (size_t i = 0; i < vals.size(); ++i) a[static_cast<int>(i) + 1] = vals[i];
  return a;
}

inline Single countOf(const std::vector<Single>& vals) {
  return static_cast<Single>(vals.size());
}

// The bits of a(1..upper).
inline std::vector<uint32_t> bitsOf(const SingleArray& a) {
  std::vector<uint32_t> bits;
  for (int i = 1; i <= a.upper(); ++i) bits.push_back(bitsOf(a.data()[i]));
  return bits;
}

class CountingPoll : public Poll {
 public:
  void operator()() override { ++polls; }
  long polls = 0;
};

// Ends the computation at its n-th poll, as a break does.
class BreakingPoll : public Poll {
 public:
  struct Broken {};
  explicit BreakingPoll(long at) : at_(at) {}
  void operator()() override {
    if (++polls_ == at_) throw Broken{};
  }

 private:
  long at_;
  long polls_ = 0;
};

}  // namespace korvanex
