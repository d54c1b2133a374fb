#include "files/power_of_ten_factors.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <random>
#include <vector>

#include "files/number_parsing.h"
#include "files/plain_numbers.h"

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

// quickScaleDown's value where it gives one, and always scaleDownToDouble's,
// is the Wide steps' value rounded to binary64, bit for bit. Counts the
// products it left to the Wide steps.
int expectQuickAsWide(uint64_t mantissa, unsigned magnitude) {
  const uint64_t wide = std::bit_cast<uint64_t>(roundToDouble(scaleDown(mantissa, magnitude)));
  EXPECT_EQ(std::bit_cast<uint64_t>(scaleDownToDouble(mantissa, magnitude)), wide)
      << mantissa << " * 1e-" << magnitude;
  double quick = 0;
  if (!quickScaleDown(mantissa, magnitude, &quick)) return 1;
  EXPECT_EQ(std::bit_cast<uint64_t>(quick), wide) << mantissa << " * 1e-" << magnitude;
  return 0;
}

// The product of the two factors scaleDown takes, in long double: its
// rounding to 64 bits (x86-64), or exact (binary128).
long double factorsOf(unsigned magnitude) {
  long double f = 1;
  for (const Wide w : {powerOfTenFactor(true, 0, static_cast<int>(magnitude & 7)),
                       powerOfTenFactor(true, 1, static_cast<int>(magnitude >> 3))}) {
    f *= std::ldexp(static_cast<long double>(w.significand()), w.signAndExponent() - 16383 - 63);
  }
  return f;
}

constexpr uint64_t kLowestMantissa = uint64_t{1} << 56;
constexpr uint64_t kMantissaBound = uint64_t{1} << 60;

struct Scaling {
  uint64_t mantissa;
  unsigned magnitude;
};

// The mantissas whose products come nearest to a binary64 value v and to
// its midpoints with the neighbours, where the Wide steps and the exact
// product may round to different sides, for every magnitude: around
// random values and around the powers of two, with the mantissas beside
// them.
std::vector<Scaling> scalingsBesideMidpoints() {
  std::mt19937_64 rng(24);
  std::uniform_int_distribution<uint64_t> anyMantissa(kLowestMantissa, kMantissaBound - 1);
  std::vector<Scaling> scalings;
  for (unsigned magnitude = 0; magnitude < 64; ++magnitude) {
    const long double f = factorsOf(magnitude);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
      values.push_back(roundToDouble(scaleDown(anyMantissa(rng), magnitude)));
    }
    for (int k = -160; k <= 60; ++k) {
      const long double m = std::ldexp(1.0L, k) / f;
      if (m > 0x1p56L && m < 0x1p60L) values.push_back(std::ldexp(1.0, k));
    }
    for (const double v : values) {
      const long double unit = std::ldexp(1.0L, std::ilogb(v) - 52);
      const long double below = std::bit_cast<uint64_t>(v) << 12 == 0 ? unit / 4 : unit / 2;
      for (const long double target : {v - below, static_cast<long double>(v), v + unit / 2}) {
        const long double nearest = std::nearbyint(target / f);
        for (int step = -3; step <= 3; ++step) {
          const long double m = nearest + step;
          if (m >= 0x1p56L && m < 0x1p60L) scalings.push_back({static_cast<uint64_t>(m), magnitude});
        }
      }
    }
  }
  return scalings;
}

TEST(QuickScaleDownTest, AsTheWideStepsAtAndBesideMidpoints) {
  const std::vector<Scaling> scalings = scalingsBesideMidpoints();
  int declined = 0;
  for (const Scaling& s : scalings) {
    declined += expectQuickAsWide(s.mantissa, s.magnitude);
    if (testing::Test::HasFailure()) return;
  }
  // Where the two roundings can differ, the Wide steps decide.
  EXPECT_GT(declined, static_cast<int>(scalings.size() / 100));
}

void expectShortPlainValuesAsWide(const std::vector<Scaling>& scalings) {
  std::mt19937_64 rng(24);
  uint64_t digits[256];
  uint8_t magnitudes[256];
  double values[256];
  for (size_t next = 0; next < scalings.size();) {
    const int n = static_cast<int>(1 + rng() % 256);
    for (int i = 0; i < n; ++i) {
      const Scaling& s = scalings[next++ % scalings.size()];
      const uint64_t pick = rng();
      digits[i] = pick % 8 == 0 ? 0 : s.mantissa | (pick & 16) << 59;
      magnitudes[i] = static_cast<uint8_t>(digits[i] == 0 ? 0 : s.magnitude);
      values[i] = -static_cast<double>(i);
    }
    shortPlainValues(digits, magnitudes, n, values);
    for (int i = 0; i < n; ++i) {
      double wide = -static_cast<double>(i);
      if (digits[i] != 0) {
        wide = roundToDouble(scaleDown(digits[i] & ~(uint64_t{1} << 63), magnitudes[i]));
        if ((digits[i] >> 63) != 0) wide = -wide;
      }
      ASSERT_EQ(std::bit_cast<uint64_t>(values[i]), std::bit_cast<uint64_t>(wide))
          << (digits[i] & ~(uint64_t{1} << 63)) << " * 1e-" << unsigned{magnitudes[i]}
          << ((digits[i] >> 63) != 0 ? " negative" : "");
    }
  }
}

// shortPlainValues gives each value what the Wide steps give it, its sign too, and leaves
// the values of other lines (digits 0) as they stand: over the products
// beside midpoints, in batches of every length up to 256.
TEST(QuickScaleDownTest, ShortPlainValuesAsTheWideSteps) {
  expectShortPlainValuesAsWide(scalingsBesideMidpoints());
}

// The ends of the mantissas, the padded mantissas of short numbers, and
// millions of random mantissas at every magnitude and in the range of
// short numbers, of which quickScaleDown leaves few to the Wide steps.
TEST(QuickScaleDownTest, AsTheWideStepsOnEdgesAndRandomMantissas) {
  const uint64_t edges[] = {kLowestMantissa,          kLowestMantissa + 1,
                            kMantissaBound - 1,       kMantissaBound - 2,
                            100000000000000000u,      999999999999999999u,
                            (uint64_t{1} << 34) * ((uint64_t{1} << 22) + 1) - 1,
                            (kMantissaBound - 1) & ~((uint64_t{1} << 34) - 1),
                            123456780000000000u,      100000001000000000u};
  for (unsigned magnitude = 0; magnitude < 64; ++magnitude) {
    for (const uint64_t m : edges) expectQuickAsWide(m, magnitude);
  }
  std::mt19937_64 rng(24);
  std::uniform_int_distribution<uint64_t> anyMantissa(kLowestMantissa, kMantissaBound - 1);
  std::uniform_int_distribution<uint64_t> shortMantissa(100000000000000000u, 999999999999999999u);
  int cases = 0, declined = 0;
  for (unsigned magnitude = 0; magnitude < 64; ++magnitude) {
    const bool shortRange = magnitude >= 10 && magnitude <= 25;
    for (int i = 0; i < 100000; ++i) {
      declined += expectQuickAsWide(anyMantissa(rng), magnitude);
      if (shortRange) declined += expectQuickAsWide(shortMantissa(rng), magnitude);
      cases += shortRange ? 2 : 1;
      if (testing::Test::HasFailure()) return;
    }
  }
  EXPECT_LT(declined, cases / 100);
}

}  // namespace
}  // namespace korvanex
