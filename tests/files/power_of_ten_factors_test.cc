#include "files/power_of_ten_factors.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <vector>

namespace korvanex {
namespace {

// A non-negative integer of any size, with just what the proof needs.
class BigInt {
 public:
  explicit BigInt(uint64_t v) : limbs_{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)} {}
  BigInt& multiplyAdd(uint32_t m, uint32_t a) {
    uint64_t carry = a;
    for (uint32_t& limb : limbs_) {
      const uint64_t t = uint64_t{limb} * m + carry;
      limb = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
    return *this;
  }
  BigInt& shiftLeft(int bits) {
    for (; bits >= 16; bits -= 16) multiplyAdd(1u << 16, 0);
    return multiplyAdd(1u << bits, 0);
  }
  BigInt& timesPowerOfTen(int n) {
    for (int i = 0; i < n; ++i) multiplyAdd(10, 0);
    return *this;
  }
  friend std::strong_ordering operator<=>(BigInt a, BigInt b) {
    a.trim();
    b.trim();
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// s * 2^e (s with its leading bit set) is the value nearest to 10^n when
// 10^n lies strictly between the midpoints to its neighbours, (s + 1/2) * 2^e
// above and (s - 1/2) * 2^e below, or (s - 1/4) * 2^e when s = 2^63, where
// the next value down is half as far. Times 2^(2 - e) the midpoints are the
// integers 4s + 2 and 4s - 2 (or 4s - 1); for n < 0 both sides are also
// multiplied by 10^-n. No tie occurs, so strict comparisons prove it.
void expectNearest(Wide w, int n) {
  ASSERT_EQ(w.signAndExponent() >> 15, 0) << "1e" << n;
  const uint64_t s = w.significand();
  ASSERT_EQ(s >> 63, 1u) << "1e" << n;
  const int e = w.signAndExponent() - 16383 - 63;
  const int m = n < 0 ? -n : 0;

  BigInt target(n < 0 ? 1 : 4);
  if (n > 0) target.timesPowerOfTen(n);
  if (n < 0) target.shiftLeft(2);
  BigInt upper = BigInt(s).multiplyAdd(4, 2);
  BigInt lower = BigInt(s - 1).multiplyAdd(4, s == uint64_t{1} << 63 ? 3 : 2);
  upper.timesPowerOfTen(m);
  lower.timesPowerOfTen(m);
  if (e < 0) {
    target.shiftLeft(-e);
  } else {
    upper.shiftLeft(e);
    lower.shiftLeft(e);
  }
  EXPECT_TRUE(lower < target) << "1e" << n << " lies below the Wide value's lower midpoint";
  EXPECT_TRUE(target < upper) << "1e" << n << " lies above the Wide value's upper midpoint";
}

TEST(PowerOfTenFactorsTest, EachFactorIsTheNearestWideValue) {
  for (int k = 0, weight = 1; k < 3; ++k, weight *= 8) {
    for (int d = 1; d <= 7; ++d) {
      expectNearest(powerOfTenFactor(false, k, d), d * weight);
      expectNearest(powerOfTenFactor(true, k, d), -d * weight);
    }
  }
}

TEST(PowerOfTenFactorsTest, TheProofRejectsANeighbour) {
  // The value one unit above 1e-1 is not nearest; the check must say so.
  const Wide tenth = powerOfTenFactor(true, 0, 1);
  const Wide above = Wide::fromBits(tenth.signAndExponent(), tenth.significand() + 1);
  EXPECT_NONFATAL_FAILURE(expectNearest(above, -1), "lower midpoint");
  const Wide big = powerOfTenFactor(false, 2, 7);
  const Wide below = Wide::fromBits(big.signAndExponent(), big.significand() - 1);
  EXPECT_NONFATAL_FAILURE(expectNearest(below, 448), "upper midpoint");
}

}  // namespace
}  // namespace korvanex
