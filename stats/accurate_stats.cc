#include "stats/accurate_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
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

  // Adds term 2^shift units; |term| < 2^63, shift + 64 <= 320.
  void add(int64_t term, int shift) {
    if (term == 0) return;
    const uint64_t size = term < 0 ? 0 - static_cast<uint64_t>(term) : static_cast<uint64_t>(term);
    const int limb = shift / 64;
    const int offset = shift % 64;
    const uint64_t low = size << offset;
    const uint64_t high = offset == 0 ? 0 : size >> (64 - offset);
    if (term < 0) {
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

// The exact sum of Singles, a few instructions a value: a Single is its
// signed significand (below 2^24) times the unit of its exponent field, and
// the significands of one field add up in a 64-bit number of their own
// (2^39 values fit). The fields' sums go into a FixedSum only when the sum
// is asked for, 255 additions however many values there were.
class SingleSum {
 public:
  void add(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t field = (bits >> 23) & 0xff;
    // A subnormal has no hidden bit and the unit of the smallest normal.
    const int64_t significand = (bits & 0x7fffff) | (field == 0 ? 0 : 0x800000);
    const int64_t sign = -static_cast<int64_t>(bits >> 31);  // 0 or -1
    fields_[field] += (significand ^ sign) - sign;
  }
  // times * the sum, exactly while every field's sum times times stays
  // below 2^63 (times below 2^24 for up to 2^14 values).
  void addTo(FixedSum& sum, int64_t times = 1) const {
    for (int field = 0; field < 255; ++field) {
      sum.add(fields_[field] * times, field == 0 ? 0 : field - 1);
    }
  }
  FixedSum sum() const {
    FixedSum s;
    addTo(s);
    return s;
  }

 private:
  std::array<int64_t, 256> fields_{};  // 255, infinity and NaN, stays 0
};

// The whole number held in limbs (least significant first) times
// 2^exponent, rounded once to Bits significant bits (53: a double; 64: what
// a long double holds exactly, x87 or binary128), ties to even; inexact
// says that a non-zero part below the last limb was dropped before (the
// remainder of a division). The results here lie between 2^-300 and
// 2^400, so they are normal and ldexp of a whole number of Bits bits is
// exact.
template <int Bits, size_t N>
long double roundToNearest(const std::array<uint64_t, N>& limbs, int exponent, bool inexact) {
  static_assert(Bits <= 64);
  int top = -1;
  for (int i = static_cast<int>(N) - 1; i >= 0 && top < 0; --i) {
    if (limbs[i] != 0) top = i * 64 + 63 - std::countl_zero(limbs[i]);
  }
  if (top < 0) return 0;  // only reached without a remainder
  auto bit = [&](int i) { return (limbs[i / 64] >> (i % 64)) & 1; };
  int lowest = top - (Bits - 1);  // the last bit kept
  uint64_t kept = 0;
  for (int i = top; i >= std::max(lowest, 0); --i) kept = (kept << 1) | bit(i);
  if (lowest <= 0) {
    // At most Bits bits: exact. (A quotient with a remainder always has
    // more, see quotient.)
    return std::ldexp(static_cast<long double>(kept), exponent + std::max(lowest, 0));
  }
  const bool half = bit(lowest - 1);
  bool below = inexact;
  for (int i = lowest - 2; i >= 0 && !below; --i) below = bit(i);
  if (half && (below || (kept & 1))) {
    ++kept;  // 2^Bits when every bit was 1: exact, but not in 64 bits
    if (kept == 0) {
      kept = uint64_t{1} << 63;
      ++lowest;
    }
  }
  return std::ldexp(static_cast<long double>(kept), exponent + lowest);
}

double rounded(const FixedSum& sum) {
  const double magnitude = static_cast<double>(
      roundToNearest<53>(sum.magnitude<0>(), FixedSum::kUnitExponent, false));
  return sum.negative() ? -magnitude : magnitude;
}

// sum / divisor rounded once to Bits bits: the magnitude times 2^128
// divided as a whole number (at least 98 bits of quotient for any divisor
// below 2^30, 74 for any below 2^54), the remainder kept as the sticky part
// of the rounding.
template <int Bits = 53>
long double quotient(const FixedSum& sum, uint64_t divisor) {
  std::array<uint64_t, FixedSum::kLimbs + 2> digits = sum.magnitude<2>();
  unsigned __int128 remainder = 0;
  for (int i = static_cast<int>(digits.size()) - 1; i >= 0; --i) {
    const unsigned __int128 dividend = (remainder << 64) | digits[i];
    digits[i] = static_cast<uint64_t>(dividend / divisor);
    remainder = dividend % divisor;
  }
  const long double magnitude =
      roundToNearest<Bits>(digits, FixedSum::kUnitExponent - 128, remainder != 0);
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

// The product of the magnitudes of non-zero Singles, as a long double
// fraction and a whole power of two. Each value's significand, a fraction
// in [0.5, 1), multiplies the fraction (one rounding, a relative error of
// at most u = 2^-64 for an x87 long double, 2^-113 for binary128) and its
// exponent adds to the power exactly. The fraction stays at least 2^-4096
// between two of frexp's exact renormalizations, far inside the long
// double range; so the logarithm of the product is the exact one within
// n u for n values, and no logarithm is taken until the end.
class MagnitudeProduct {
 public:
  void add(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x) & 0x7fffffff;
    if ((bits >> 23) != 0) {
      // A normal Single: its significand with the exponent of [0.5, 1).
      fraction_ *= std::bit_cast<float>((bits & 0x7fffff) | 0x3f000000);
      power_ += static_cast<int64_t>(bits >> 23) - 126;
    } else {
      int e = 0;
      fraction_ *= std::frexp(std::bit_cast<float>(bits), &e);
      power_ += e;
    }
    if (++sinceNormalized_ == kValuesBetweenNormalizing) normalize();
  }

  // exp(log(product) / count): with power = q count + r, 0 <= r < count,
  // 2^q exp(t), t = (log fraction + r log 2) / count in (-log 2, log 2).
  // The error of t, in units of u = 2^-64 (x87; far less in binary128):
  //   the product's roundings           count u / count          1
  //   log of a fraction in [0.5, 1)     a few u, / count          <= 4
  //   log 2 and r log 2, each rounded   r (u/2 + u) / count     <= 1.5
  //   the sum, below count log 2        count u / count          <= 0.7
  //   the division                      |t| u                    <= 0.7
  // so |error of t| < 8 u = 2^-61, which exp turns into the same relative
  // error; exp itself adds a few u more, and the power of two is exact:
  // relative error below 2^-60 before the rounding to double.
  long double meanRoot(int64_t count) {
    normalize();
    int64_t q = power_ / count;
    int64_t r = power_ % count;
    if (r < 0) {
      --q;
      r += count;
    }
    const long double t =
        (std::log(fraction_) + static_cast<long double>(r) * std::numbers::ln2_v<long double>) /
        static_cast<long double>(count);
    return std::ldexp(std::exp(t), static_cast<int>(q));
  }

 private:
  static constexpr int kValuesBetweenNormalizing = 4096;
  void normalize() {
    int e = 0;
    fraction_ = std::frexp(fraction_, &e);
    power_ += e;
    sinceNormalized_ = 0;
  }

  long double fraction_ = 1;
  int64_t power_ = 0;
  int sinceNormalized_ = 0;
};

// -0 before +0, so that the order (and with it the minimum, the maximum
// and the quantiles) does not depend on the sort.
bool before(float a, float b) {
  if (a < b) return true;
  return a == b && std::signbit(a) && !std::signbit(b);
}

}  // namespace

double exactSum(std::span<const float> values) {
  SingleSum sum;
  for (float x : values) sum.add(x);
  return rounded(sum.sum());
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
  std::vector<float> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end(), before);
  return accurateStatsOfSorted(sorted, ps, quantiles);
}

AccurateStats accurateStatsOfSorted(std::span<const float> ascending, std::span<const double> ps,
                                    std::vector<double>* quantiles) {
  AccurateStats s;
  if (ascending.empty()) {
    s.mean = s.min = s.max = s.range = s.populationSd = kNaN;
    s.median = s.firstQuartile = s.thirdQuartile = kNaN;
    return s;
  }
  const uint64_t n = ascending.size();

  // The sum and the means: exact sums, one rounding each.
  SingleSum sum;
  SingleSum positiveSum;
  uint64_t positiveCount = 0;
  uint64_t nonZeroCount = 0;
  CompensatedSum reciprocals;
  MagnitudeProduct product;
  for (float x : ascending) {
    sum.add(x);
    if (x != 0) {
      ++nonZeroCount;
      // 1/x of a Single is within 2^-149 .. 2^149: no overflow.
      reciprocals.add(1.0L / static_cast<long double>(x));
      product.add(x);
    }
  }
  // The values are ascending: the positive ones are the last.
  for (size_t i = n; i > 0 && ascending[i - 1] > 0; --i) {
    positiveSum.add(ascending[i - 1]);
    ++positiveCount;
  }
  const FixedSum exact = sum.sum();
  s.sum = rounded(exact);
  s.mean = static_cast<double>(quotient(exact, n));
  if (positiveCount > 0) {
    s.positiveMean = static_cast<double>(quotient(positiveSum.sum(), positiveCount));
  }
  if (nonZeroCount > 0) {
    // The long double quotient is rounded to double once more: within half
    // a binary64 unit plus 2^-64 of the reciprocal sum's own error.
    const long double reciprocalSum = reciprocals.value();
    if (reciprocalSum != 0) {
      s.harmonicMean = static_cast<double>(static_cast<long double>(nonZeroCount) / reciprocalSum);
    }
    s.geometricMean = static_cast<double>(product.meanRoot(static_cast<int64_t>(nonZeroCount)));
  }

  // Two passes about the rounded mean m: with d = x - m, the sum of the
  // squared deviations about the exact mean is sum d^2 - (sum d)^2 / n,
  // which removes the error of m (the second term is its n (mean - m)^2).
  // A deviation of a Single from a double is at most 2^129 and its square
  // fits a long double (and a double).
  CompensatedSum deviations;
  CompensatedSum squares;
  const long double m = s.mean;
  for (float x : ascending) {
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

  // The order statistics. Equal values are the same Single except the
  // zeros, which a caller's sort may leave in either order; -0 goes first.
  const auto zeros = std::equal_range(ascending.begin(), ascending.end(), 0.0f);
  std::vector<float> reordered;
  std::span<const float> sorted = ascending;
  if (!std::is_sorted(zeros.first, zeros.second, before)) {
    reordered.assign(ascending.begin(), ascending.end());
    const auto first = reordered.begin() + (zeros.first - ascending.begin());
    const auto last = reordered.begin() + (zeros.second - ascending.begin());
    std::sort(first, last, before);
    sorted = reordered;
  }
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

AccurateTrimmed accurateTrimmedMeans(std::span<const float> ascending, int minLevel,
                                     int maxLevel) {
  const auto n = static_cast<int64_t>(ascending.size());
  const auto levelSum = [&](int64_t k) {
    SingleSum sum;
    for (int64_t i = k; i < n - k; ++i) sum.add(ascending[static_cast<size_t>(i)]);
    return sum;
  };
  const SingleSum low = levelSum(minLevel);
  const SingleSum high = levelSum(maxLevel);
  const int64_t lowCount = n - 2 * int64_t{minLevel};
  const int64_t highCount = n - 2 * int64_t{maxLevel};
  AccurateTrimmed t;
  t.min = static_cast<double>(quotient(low.sum(), static_cast<uint64_t>(lowCount)));
  t.max = static_cast<double>(quotient(high.sum(), static_cast<uint64_t>(highCount)));
  // (low / lowCount + high / highCount) / 2 as one fraction: every field's
  // sum times the other count stays below 2^38 2^14.
  FixedSum both;
  low.addTo(both, highCount);
  high.addTo(both, lowCount);
  t.mid = static_cast<double>(quotient(both, static_cast<uint64_t>(2 * lowCount * highCount)));
  // From the two means in 64 bits (each within 2^-64 relatively): the
  // product within 3 2^-64, its root within 2.5 2^-64.
  const long double product = quotient<64>(low.sum(), static_cast<uint64_t>(lowCount)) *
                              quotient<64>(high.sum(), static_cast<uint64_t>(highCount));
  t.geo = static_cast<double>(std::sqrt(std::fabs(product)));
  return t;
}

}  // namespace korvanex
