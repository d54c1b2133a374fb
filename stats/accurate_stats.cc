#include "stats/accurate_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace korvanex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A signed fixed-point number in units of 2^-149, the smallest subnormal
// Single, held as 320 bits of two's complement in 64-bit limbs (least
// significant first). Every Single is a whole number of units below 2^278
// (the largest is (2^24 - 1) 2^104 = (2^24 - 1) 2^253 units), so a sum of up
// to 2^40 of them stays below 2^318 and is held exactly.
class FixedSum {
 public:
  static constexpr int kLimbs = 5;
  static constexpr int kUnitExponent = -149;

  void add(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t field = (bits >> 23) & 0xff;
    const uint64_t fraction = bits & 0x7fffff;
    // x = significand 2^shift units: a subnormal has no hidden bit and the
    // exponent of the smallest normal.
    const uint64_t significand = field == 0 ? fraction : (fraction | 0x800000);
    const int shift = field == 0 ? 0 : static_cast<int>(field) - 1;
    if (significand == 0) return;
    const int limb = shift / 64;
    const int offset = shift % 64;
    const uint64_t low = significand << offset;
    const uint64_t high = offset == 0 ? 0 : significand >> (64 - offset);
    if (bits >> 31) {
      subtractAt(limb, low, high);
    } else {
      addAt(limb, low, high);
    }
  }

  bool negative() const { return limbs_[kLimbs - 1] >> 63; }

  // The magnitude, with Extra limbs of zeros below it (times 2^(64 Extra),
  // so that a division keeps that many more bits).
  template <int Extra>
  std::array<uint64_t, kLimbs + Extra> magnitude() const {
    std::array<uint64_t, kLimbs + Extra> m{};
    uint64_t carry = negative() ? 1 : 0;
    for (int i = 0; i < kLimbs; ++i) {
      const uint64_t limb = negative() ? ~limbs_[i] : limbs_[i];
      m[Extra + i] = limb + carry;
      carry = (carry && m[Extra + i] == 0) ? 1 : 0;
    }
    return m;
  }

 private:
  // Adds or subtracts low 2^(64 limb) + high 2^(64 (limb + 1)), carrying
  // through the limbs above.
  void addAt(int limb, uint64_t low, uint64_t high) {
    unsigned __int128 carry = 0;
    for (int i = limb; i < kLimbs; ++i) {
      const uint64_t term = i == limb ? low : i == limb + 1 ? high : 0;
      const unsigned __int128 total = carry + limbs_[i] + term;
      limbs_[i] = static_cast<uint64_t>(total);
      carry = total >> 64;
    }
  }
  void subtractAt(int limb, uint64_t low, uint64_t high) {
    uint64_t borrow = 0;
    for (int i = limb; i < kLimbs; ++i) {
      const uint64_t term = i == limb ? low : i == limb + 1 ? high : 0;
      const unsigned __int128 taken = static_cast<unsigned __int128>(term) + borrow;
      borrow = taken > limbs_[i] ? 1 : 0;
      limbs_[i] = static_cast<uint64_t>(limbs_[i] - taken);
    }
  }

  std::array<uint64_t, kLimbs> limbs_{};
};

// The whole number held in limbs (least significant first) times
// 2^exponent, rounded once to the nearest double, ties to even; inexact
// says that a non-zero part below the last limb was dropped before (the
// remainder of a division). The results here lie between 2^-300 and
// 2^400, so the double is normal and ldexp of a 53-bit whole number is
// exact.
template <size_t N>
double roundToNearestDouble(const std::array<uint64_t, N>& limbs, int exponent,
                            bool inexact) {
  int top = -1;
  for (int i = static_cast<int>(N) - 1; i >= 0 && top < 0; --i) {
    if (limbs[i] != 0) top = i * 64 + 63 - std::countl_zero(limbs[i]);
  }
  if (top < 0) return 0;  // only reached without a remainder
  auto bit = [&](int i) { return (limbs[i / 64] >> (i % 64)) & 1; };
  const int lowest = top - 52;  // the last bit a double keeps
  uint64_t kept = 0;
  for (int i = top; i >= std::max(lowest, 0); --i) kept = (kept << 1) | bit(i);
  if (lowest <= 0) {
    // At most 53 bits: exact. (A quotient with a remainder always has more
    // than 53 bits, see quotient.)
    return std::ldexp(static_cast<double>(kept), exponent + std::max(lowest, 0));
  }
  const bool half = bit(lowest - 1);
  bool below = inexact;
  for (int i = lowest - 2; i >= 0 && !below; --i) below = bit(i);
  if (half && (below || (kept & 1))) ++kept;  // 2^53 is still exact
  return std::ldexp(static_cast<double>(kept), exponent + lowest);
}

double rounded(const FixedSum& sum) {
  const double magnitude =
      roundToNearestDouble(sum.magnitude<0>(), FixedSum::kUnitExponent, false);
  return sum.negative() ? -magnitude : magnitude;
}

// sum / divisor rounded once: the magnitude times 2^128 divided as a whole
// number (at least 114 bits of quotient for any divisor below 2^14, 74 for
// any below 2^54), the remainder kept as the sticky part of the rounding.
double quotient(const FixedSum& sum, uint64_t divisor) {
  std::array<uint64_t, FixedSum::kLimbs + 2> digits = sum.magnitude<2>();
  unsigned __int128 remainder = 0;
  for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
    const unsigned __int128 dividend = (remainder << 64) | digits[i];
    digits[i] = static_cast<uint64_t>(dividend / divisor);
    remainder = dividend % divisor;
  }
  const double magnitude =
      roundToNearestDouble(digits, FixedSum::kUnitExponent - 128, remainder != 0);
  return sum.negative() ? -magnitude : magnitude;
}

// Compensated (Neumaier) summation in long double: the rounding error of
// every addition is kept in a second sum and added at the end, so that the
// result is the exact sum of the terms within about 2^-63 of it (plus n
// times 2^-126 of the sum of the magnitudes).
class CompensatedSum {
 public:
  void add(long double x) {
    const long double t = sum_ + x;
    if (std::fabs(sum_) >= std::fabs(x)) {
      error_ += (sum_ - t) + x;
    } else {
      error_ += (x - t) + sum_;
    }
    sum_ = t;
  }
  long double value() const { return sum_ + error_; }

 private:
  long double sum_ = 0;
  long double error_ = 0;
};

// -0 before +0, so that the order (and with it the minimum, the maximum
// and the quantiles) does not depend on the sort.
bool before(float a, float b) {
  if (a < b) return true;
  return a == b && std::signbit(a) && !std::signbit(b);
}

}  // namespace

double exactSum(std::span<const float> values) {
  FixedSum sum;
  for (float x : values) sum.add(x);
  return rounded(sum);
}

double quantile(std::span<const float> sorted, double p) {
  if (sorted.empty() || !(p >= 0 && p <= 1)) return kNaN;
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const double whole = std::floor(h);
  const size_t j = static_cast<size_t>(whole);
  const double fraction = h - whole;
  if (fraction == 0 || j + 1 >= sorted.size()) return sorted[j];
  // In long double: the difference, the product and the sum each have a
  // relative error of at most 2^-64 (binary128: 2^-113), then one rounding
  // to double.
  const long double a = sorted[j];
  const long double b = sorted[j + 1];
  return static_cast<double>(a + static_cast<long double>(fraction) * (b - a));
}

AccurateStats accurateStats(std::span<const float> values, std::span<const double> ps,
                            std::vector<double>* quantiles) {
  AccurateStats s;
  if (values.empty()) {
    s.mean = s.min = s.max = s.range = s.populationSd = kNaN;
    s.median = s.firstQuartile = s.thirdQuartile = kNaN;
    return s;
  }
  const uint64_t n = values.size();

  // The sum and the means: exact sums, one rounding each.
  FixedSum sum;
  FixedSum positiveSum;
  uint64_t positiveCount = 0;
  uint64_t nonZeroCount = 0;
  CompensatedSum reciprocals;
  CompensatedSum logarithms;
  for (float x : values) {
    sum.add(x);
    if (x > 0) {
      positiveSum.add(x);
      ++positiveCount;
    }
    if (x != 0) {
      ++nonZeroCount;
      // 1/x of a Single is within 2^-149 .. 2^149: no overflow.
      reciprocals.add(1.0L / static_cast<long double>(x));
      logarithms.add(std::log(std::fabs(static_cast<long double>(x))));
    }
  }
  s.sum = rounded(sum);
  s.mean = quotient(sum, n);
  if (positiveCount > 0) s.positiveMean = quotient(positiveSum, positiveCount);
  if (nonZeroCount > 0) {
    // The long double quotient is rounded to double once more: within half
    // a binary64 unit plus 2^-64 of the reciprocal sum's own error.
    const long double reciprocalSum = reciprocals.value();
    if (reciprocalSum != 0) {
      s.harmonicMean = static_cast<double>(static_cast<long double>(nonZeroCount) / reciprocalSum);
    }
    // |log x| <= 103.3 for a Single: the mean of the logarithms is within
    // about 2^-56 absolutely, which exp turns into the same relative error.
    const long double meanLog = logarithms.value() / static_cast<long double>(nonZeroCount);
    s.geometricMean = static_cast<double>(std::exp(meanLog));
  }

  // Two passes about the rounded mean m: with d = x - m, the sum of the
  // squared deviations about the exact mean is sum d^2 - (sum d)^2 / n,
  // which removes the error of m (the second term is its n (mean - m)^2).
  // A deviation of a Single from a double is at most 2^129 and its square
  // fits a long double (and a double).
  CompensatedSum deviations;
  CompensatedSum squares;
  const long double m = s.mean;
  for (float x : values) {
    const long double d = static_cast<long double>(x) - m;
    deviations.add(d);
    squares.add(d * d);
  }
  const long double dn = static_cast<long double>(n);
  const long double shift = deviations.value();
  long double squared = squares.value() - shift * shift / dn;
  if (squared < 0) squared = 0;
  s.populationSd = static_cast<double>(std::sqrt(squared / dn));
  if (n >= 2) {
    s.sampleSd = static_cast<double>(std::sqrt(squared / (dn - 1)));
    s.standardError = static_cast<double>(std::sqrt(squared / (dn - 1) / dn));
  }

  // The order statistics, from a sorted copy.
  std::vector<float> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end(), before);
  s.min = sorted.front();
  s.max = sorted.back();
  s.range = s.max - s.min;
  s.median = quantile(sorted, 0.5);
  s.firstQuartile = quantile(sorted, 0.25);
  s.thirdQuartile = quantile(sorted, 0.75);
  if (quantiles != nullptr) {
    for (const double p : ps) quantiles->push_back(quantile(sorted, p));
  }
  return s;
}

}  // namespace korvanex
