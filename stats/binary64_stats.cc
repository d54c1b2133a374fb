#include "stats/binary64_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace korvanex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr size_t kBlock = 65536;  // values between two polls

// The unit of rounding of a long double: 2^-64 (x87), 2^-113 (binary128).
constexpr long double kLongUnit = LDBL_EPSILON / 2;

// A signed exact number: a magnitude and its sign (false for 0).
struct Signed {
  Natural magnitude;
  bool negative = false;
};

template <typename Lanes>
Signed signedOf(const Lanes& sum) {
  Signed s;
  s.magnitude = sum.magnitude(s.negative);
  return s;
}

// a + b, exactly.
Signed plus(Signed a, Signed b) {
  if (a.negative == b.negative) {
    a.magnitude.add(b.magnitude);
    return a;
  }
  auto [magnitude, below] = difference(std::move(a.magnitude), std::move(b.magnitude));
  const bool negative = !magnitude.isZero() && (below ? b.negative : a.negative);
  return {std::move(magnitude), negative};
}

// x 2^exponent rounded once, or beyond the range.
Binary64Value rounded(const Signed& x, const Natural& divisor, int exponent) {
  const double magnitude = nearestQuotient(x.magnitude, divisor, exponent);
  if (std::isinf(magnitude)) return {0, Binary64Fault::kBeyondRange};
  return {x.negative ? -magnitude : magnitude, Binary64Fault::kNone};
}

double quotientOf(const Signed& sum, uint64_t count) {
  return rounded(sum, Natural(count), -1074).value;  // a mean is in the range
}

// (a + b) / 2 of two doubles, rounded once.
double meanOfTwo(double a, double b) {
  DoubleSum sum;
  sum.add(a);
  sum.add(b);
  return quotientOf(signedOf(sum), 2);
}

// Sorts values ascending with a poll every 2^20 comparisons (a few
// milliseconds), so that a break or a pause is answered at any count: the
// literal sort, which the radix sort below must match.
void sortPolling(std::span<double> values, Poll& poll) {
  uint32_t comparisons = 0;
  std::sort(values.begin(), values.end(), [&](double a, double b) {
    if (++comparisons == uint32_t{1} << 20) {
      comparisons = 0;
      poll();
    }
    return a < b;
  });
}

// The bits of a double as a whole number in the order of the doubles (-0
// just before +0): the sign bit set for a positive one, every bit flipped
// for a negative one. Its own inverse but for that flip.
uint64_t orderedBits(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  return (bits >> 63) != 0 ? ~bits : bits | uint64_t{1} << 63;
}
double ofOrderedBits(uint64_t key) {
  return std::bit_cast<double>((key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key);
}

// Keys ascending by their byte at shift and below, in place: each byte a
// pass that counts the keys of its 256 values and then moves every key to
// the place of its value (American flag sort); a run of at most 64 keys
// by insertion. A poll every 65,536 keys of a pass.
void radixSort(uint64_t* keys, size_t n, int shift, Poll& poll) {
  if (n <= 64) {
    for (size_t i = 1; i < n; ++i) {
      const uint64_t key = keys[i];
      size_t j = i;
      for (; j > 0 && keys[j - 1] > key; --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
    return;
  }
  std::array<size_t, 256> next{};
  for (size_t i = 0; i < n; ++i) {
    if (i % kBlock == 0) poll();
    ++next[(keys[i] >> shift) & 0xff];
  }
  std::array<size_t, 256> end{};
  size_t at = 0;
  for (size_t b = 0; b < 256; ++b) {
    const size_t count = next[b];
    next[b] = at;
    at += count;
    end[b] = at;
  }
  size_t placed = 0;
  for (size_t b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      if (++placed % kBlock == 0) poll();
      uint64_t key = keys[next[b]];
      // A cycle can move most keys of the pass: each one counts.
      for (size_t d = (key >> shift) & 0xff; d != b; d = (key >> shift) & 0xff) {
        std::swap(key, keys[next[d]++]);
        if (++placed % kBlock == 0) poll();
      }
      keys[next[b]++] = key;
    }
  }
  if (shift == 0) return;
  size_t from = 0;
  for (size_t b = 0; b < 256; ++b) {
    radixSort(keys + from, end[b] - from, shift - 8, poll);
    from = end[b];
  }
}

// -0 before +0: the zeros of ascending values, which std::sort leaves in
// any order among themselves, ordered by their sign.
void zerosInOrder(std::span<double> ascending) {
  const auto zeros = std::equal_range(ascending.begin(), ascending.end(), 0.0);
  std::partition(zeros.first, zeros.second, [](double z) { return std::signbit(z); });
}

// The sum of the reciprocals of non-zero doubles, each 1/x taken as r + t
// in whole numbers: |x| = M 2^e with M of 53 bits, r = R 2^k the double
// nearest to 1/|x| (R of 53 bits), and t = rho r exactly, with
// rho = 1 - r |x| = q 2^-s, q = 2^s - R M and |q| <= M / 2 (r being
// correctly rounded), so t = q R 2^(k - s), below 2^105 times its unit.
// Since 1/x = r + rho r + rho^2 / x and |rho| <= 2^-53, r + t is 1/x
// within 2^-106 |1/x|. Both parts add up exactly in a lane sum from
// 2^-1184 (the unit of the smallest t) up to 2^1184 (the largest r,
// 2^1075, times 2^62 values). Beside the sum, a bound of sum |1/x|:
// sum 2^(-e - 52), kept as a count for each e.
class ReciprocalSum {
 public:
  using Lanes = LaneSum<37, -1184>;

  void add(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = (bits & 0xfffffffffffff) | (field == 0 ? 0 : uint64_t{1} << 52);
    int e = (field == 0 ? 1 : field) - 1075;
    const int up = std::countl_zero(m) - 11;  // a subnormal's zeros on top
    m <<= up;
    e -= up;
    // 1 / (M 2^-52), in (0.5, 1]: r = R 2^(kr - e - 52).
    const double r = 1.0 / std::bit_cast<double>((m & 0xfffffffffffff) | 0x3ff0000000000000);
    const uint64_t rBits = std::bit_cast<uint64_t>(r);
    const uint64_t R = (rBits & 0xfffffffffffff) | uint64_t{1} << 52;
    const int kr = static_cast<int>(rBits >> 52) - 1075;
    const int s = 52 - kr;  // 105 below 1, 104 at 1
    const auto q = static_cast<__int128>((static_cast<unsigned __int128>(1) << s) -
                                         static_cast<unsigned __int128>(R) * m);
    const bool negative = (bits >> 63) != 0;
    const int k = kr - e - 52;
    sum_.add(R, k - Lanes::kUnitExponent, negative);
    if (q != 0) {
      const unsigned __int128 qr =
          static_cast<unsigned __int128>(q < 0 ? -q : q) * static_cast<unsigned __int128>(R);
      sum_.add(qr, k - s - Lanes::kUnitExponent, negative != (q < 0));
    }
    ++bound_[static_cast<size_t>(-e - 52 + kBoundOffset)];
  }

  // count / the sum, correctly rounded, where the error bound of the sum
  // settles it; nullopt where it does not (the sum is 0, or so close to 0
  // or to a rounding boundary of the mean that only exact arithmetic can
  // tell), and where the mean is subnormal.
  //
  // The error E of the sum S is at most 2^-106 sum |1/x| <= 2^-105 B, B
  // the bound. The quotient count / S, taken to 64 bits below its 53rd, is
  // h and a part g of a unit of that place beyond it; the exact mean lies
  // within 2 E / |S| of count / S relatively, which is b = 2^54 E / |S|
  // units of that place. Where b <= 1/8 and g is farther than b from 1/2,
  // the exact mean rounds as count / S does.
  std::optional<Binary64Value> harmonicMean(uint64_t count) const {
    const Signed sum = signedOf(sum_);
    if (sum.magnitude.isZero()) return std::nullopt;
    const QuotientBits q = quotientBits(Natural(count), sum.magnitude, 53 + 64);
    const int exponent = q.exponent - Lanes::kUnitExponent;
    long double b = 0;
    for (size_t i = 0; i < bound_.size(); ++i) {
      if (bound_[i] != 0) {
        b += std::ldexp(static_cast<long double>(bound_[i]),
                        static_cast<int>(i) - kBoundOffset);
      }
    }
    const long double magnitude = quotient64(sum.magnitude, Natural(1), Lanes::kUnitExponent);
    const long double units = b * 0x1p-105L / magnitude * 0x1p54L;
    if (!(units <= 0.125L)) return std::nullopt;
    // The mean's top bit stands at 2^(exponent + 116).
    const int top = exponent + 116;
    if (top < -1022) return std::nullopt;  // subnormal: another rounding place
    if (top >= 1024) return Binary64Value{0, Binary64Fault::kBeyondRange};
    const long double g =
        static_cast<long double>(static_cast<uint64_t>(q.bits)) * 0x1p-64L;
    if (std::fabs(g - 0.5L) <= units + 0x1p-50L) return std::nullopt;
    const double h = nearestDouble(q.bits, exponent, q.inexact);
    if (std::isinf(h)) return Binary64Value{0, Binary64Fault::kBeyondRange};
    return Binary64Value{sum.negative ? -h : h, Binary64Fault::kNone};
  }

 private:
  // -e - 52 lies in -1023 .. 1074.
  static constexpr int kBoundOffset = 1023;
  Lanes sum_;
  std::array<uint64_t, 1023 + 1074 + 1> bound_{};
};

// The harmonic mean of the non-zero values of ascending, exactly where the
// bounded sum cannot tell.
std::optional<Binary64Value> harmonicMeanOf(std::span<const double> ascending,
                                            uint64_t nonZeroCount, const ReciprocalSum& sum) {
  if (nonZeroCount == 0) return std::nullopt;
  if (std::optional<Binary64Value> h = sum.harmonicMean(nonZeroCount)) return h;
  std::vector<ReciprocalKey> keys;
  keys.reserve(nonZeroCount);
  for (const double x : ascending) {
    if (x != 0) keys.push_back(reciprocalKey(x));
  }
  const std::optional<double> h = exactHarmonicMean(keys, nonZeroCount);
  if (!h) return std::nullopt;
  if (std::isinf(*h)) return Binary64Value{0, Binary64Fault::kBeyondRange};
  return Binary64Value{*h, Binary64Fault::kNone};
}

// The level sums of sorted values from the top level outwards, in long
// double with the error of every addition kept (TwoSum): after m values of
// total magnitude T the sum s + c is the exact one within 2 (m u)^2 T (u
// the long double unit: each error is below u T, and their m-term sum
// errs by at most m u of their total). The level mean (s + c) / m then
// lies within 4 m u^2 T + 4 u |mean| of the exact one; the long double
// range holds every sum of doubles.
class LevelWalk {
 public:
  void add(double x) {
    const long double y = x;
    const long double sum = sum_ + y;
    const long double back = sum - sum_;
    error_ += (sum_ - (sum - back)) + (y - back);
    sum_ = sum;
    magnitudes_ += std::fabs(y);
    ++count_;
  }
  // The level mean lies in [low, high].
  void bounds(long double& low, long double& high) const {
    const auto m = static_cast<long double>(count_);
    const long double mean = (sum_ + error_) / m;
    const long double slack =
        4 * m * kLongUnit * kLongUnit * magnitudes_ + 4 * kLongUnit * std::fabs(mean);
    low = mean - slack;
    high = mean + slack;
  }
  uint64_t count() const { return count_; }

 private:
  long double sum_ = 0;
  long double error_ = 0;
  long double magnitudes_ = 0;
  uint64_t count_ = 0;
};

// Walks the levels of n >= 1 ascending values from the top level (the
// middle one or two values) to level 0, adding the two values of each
// level to add(x); at(level) after each level is complete.
template <typename Add, typename At>
void walkLevels(std::span<const double> ascending, Poll& poll, Add&& add, At&& at) {
  const size_t n = ascending.size();
  const size_t top = (n - 1) / 2;
  add(ascending[top]);
  if (n % 2 == 0) add(ascending[top + 1]);
  at(top);
  for (size_t level = top; level-- > 0;) {
    if (level % kBlock == 0) poll();
    add(ascending[level]);
    add(ascending[n - 1 - level]);
    at(level);
  }
}

// The bounds of the smallest and the largest level mean: the smallest lies
// in [minLow, minHigh], the largest in [maxLow, maxHigh].
struct LevelBounds {
  long double minLow = 0;
  long double minHigh = 0;
  long double maxLow = 0;
  long double maxHigh = 0;
};

LevelBounds levelBounds(std::span<const double> ascending, Poll& poll) {
  LevelWalk walk;
  LevelBounds b;
  bool first = true;
  walkLevels(ascending, poll, [&](double x) { walk.add(x); },
             [&](size_t) {
               long double low = 0;
               long double high = 0;
               walk.bounds(low, high);
               if (first) {
                 b = {low, high, low, high};
                 first = false;
               }
               b.minLow = std::min(b.minLow, low);
               b.minHigh = std::min(b.minHigh, high);
               b.maxLow = std::max(b.maxLow, low);
               b.maxHigh = std::max(b.maxHigh, high);
             });
  return b;
}

// An exact level mean: its exact sum over its count.
struct LevelMean {
  Signed sum;
  uint64_t count = 0;
};

// a < b, exactly.
bool below(const LevelMean& a, const LevelMean& b) {
  if (a.sum.negative != b.sum.negative) return a.sum.negative;
  Natural left = a.sum.magnitude;
  left.multiply(b.count);
  Natural right = b.sum.magnitude;
  right.multiply(a.count);
  return a.sum.negative ? right < left : left < right;
}

// The smallest and largest level means exactly: one walk with the exact
// level sums beside the bounded ones, comparing exactly only the levels
// whose bounds reach those of the extremes.
std::pair<LevelMean, LevelMean> exactExtremes(std::span<const double> ascending,
                                              const LevelBounds& b, Poll& poll) {
  LevelWalk walk;
  DoubleSum exact;
  std::optional<LevelMean> smallest;
  std::optional<LevelMean> largest;
  walkLevels(ascending, poll,
             [&](double x) {
               walk.add(x);
               exact.add(x);
             },
             [&](size_t) {
               long double low = 0;
               long double high = 0;
               walk.bounds(low, high);
               if (low > b.minHigh && high < b.maxLow) return;
               const LevelMean mean{signedOf(exact), walk.count()};
               if (low <= b.minHigh && (!smallest || below(mean, *smallest))) smallest = mean;
               if (high >= b.maxLow && (!largest || below(*largest, mean))) largest = mean;
             });
  return {*smallest, *largest};
}

// The trimmed family from the bounds where they settle every result,
// else from the exact extremes.
void trimmedMeans(std::span<const double> ascending, Poll& poll, Binary64Stats& s) {
  const LevelBounds b = levelBounds(ascending, poll);
  // Every number between the bounds rounds to the same double, its sign
  // included (bounds about 0 round to -0 and +0).
  const auto settled = [](long double low, long double high, double& out) {
    out = static_cast<double>(low);
    return std::bit_cast<uint64_t>(out) == std::bit_cast<uint64_t>(static_cast<double>(high));
  };
  // The midpoint's bounds, widened by its own roundings.
  const long double spread = 2 * kLongUnit * (std::fabs(b.minLow) + std::fabs(b.maxHigh));
  const long double midLow = (b.minLow + b.maxLow) / 2 - spread;
  const long double midHigh = (b.minHigh + b.maxHigh) / 2 + spread;
  // The root from the bounds wants them within 2^-60 of their means.
  const auto narrow = [](long double low, long double high) {
    return high - low <= std::fabs(low) * 0x1p-60L;
  };
  const bool sameSign = (b.minLow > 0 || b.maxHigh < 0) && narrow(b.minLow, b.minHigh) &&
                        narrow(b.maxLow, b.maxHigh);
  const bool oppositeSigns = b.minHigh < 0 && b.maxLow > 0;
  if (settled(b.minLow, b.minHigh, s.trimmedMin) && settled(b.maxLow, b.maxHigh, s.trimmedMax) &&
      settled(midLow, midHigh, s.trimmedMid) && (sameSign || oppositeSigns)) {
    if (oppositeSigns) {
      s.trimmedGeo = {0, Binary64Fault::kNegativeRoot};
    } else {
      // The middles within 2^-61 of their means relatively: the root of
      // their product within 2^-60.
      const long double product = (b.minLow + b.minHigh) / 2 * ((b.maxLow + b.maxHigh) / 2);
      s.trimmedGeo = {static_cast<double>(std::sqrt(product)), Binary64Fault::kNone};
    }
    return;
  }
  const auto [smallest, largest] = exactExtremes(ascending, b, poll);
  s.trimmedMin = quotientOf(smallest.sum, smallest.count);
  s.trimmedMax = quotientOf(largest.sum, largest.count);
  // (a / p + c / r) / 2 = (a r + c p) / (2 p r).
  Signed low = smallest.sum;
  low.magnitude.multiply(largest.count);
  Signed high = largest.sum;
  high.magnitude.multiply(smallest.count);
  Natural both(static_cast<unsigned __int128>(smallest.count) * largest.count);
  both.multiply(2);
  s.trimmedMid = rounded(plus(std::move(low), std::move(high)), both, -1074).value;
  if (smallest.sum.negative != largest.sum.negative && !smallest.sum.magnitude.isZero() &&
      !largest.sum.magnitude.isZero()) {
    s.trimmedGeo = {0, Binary64Fault::kNegativeRoot};
    return;
  }
  // Each mean within 2^-63 relatively, the root within 2^-62.
  const long double product =
      quotient64(smallest.sum.magnitude, Natural(smallest.count), -1074) *
      quotient64(largest.sum.magnitude, Natural(largest.count), -1074);
  s.trimmedGeo = {static_cast<double>(std::sqrt(product)), Binary64Fault::kNone};
}

// The program's medians and quartiles of n >= 1 ascending values, with
// v(i) the i-th smallest (from 1).
void medians(std::span<const double> ascending, Binary64Stats& s) {
  const size_t n = ascending.size();
  const auto v = [&](size_t i) { return ascending[i - 1]; };
  const size_t h = n / 2;
  if (n % 2 == 0) {
    s.lowerMedian = v(h);
    s.upperMedian = v(h + 1);
    s.median = meanOfTwo(v(h), v(h + 1));
  } else {
    s.lowerMedian = s.median = s.upperMedian = v(h + 1);
  }
  if (n <= 3) {
    s.firstQuartile = v(1);
    s.thirdQuartile = v(n == 1 ? 1 : 2);
    return;
  }
  const size_t q = n / 4;
  s.firstQuartile = meanOfTwo(v(q), v(q + 1));
  s.thirdQuartile = meanOfTwo(v(3 * q), v(3 * q + 1));
}

// A long double result rounded to binary64, or beyond its range.
Binary64Value inRange(long double x) {
  const auto d = static_cast<double>(x);
  if (std::isinf(d)) return {0, Binary64Fault::kBeyondRange};
  return {d, Binary64Fault::kNone};
}

}  // namespace

void sortAscending(std::span<double> values, Poll& poll, SortForm form) {
  if (form == SortForm::kComparisons) {
    sortPolling(values, poll);
    zerosInOrder(values);
    return;
  }
  auto* keys = reinterpret_cast<uint64_t*>(values.data());
  static_assert(sizeof(double) == sizeof(uint64_t));
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % kBlock == 0) poll();
    keys[i] = orderedBits(values[i]);
  }
  radixSort(keys, values.size(), 56, poll);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % kBlock == 0) poll();
    values[i] = ofOrderedBits(keys[i]);
  }
}

Binary64Stats binary64Stats(std::span<double> values, Poll& poll, std::span<const Percentage> ps,
                            std::vector<double>* percentiles) {
  Binary64Stats s;
  s.count = values.size();
  if (values.empty()) {
    s.min = s.max = kNaN;
    s.populationSd = {kNaN, Binary64Fault::kNone};
    s.typeSevenFirstQuartile = s.typeSevenMedian = s.typeSevenThirdQuartile = kNaN;
    return s;
  }
  sortAscending(values, poll);
  const std::span<const double> ascending(values);
  const uint64_t n = s.count;

  // The sums, the reciprocals and the product of the magnitudes.
  DoubleSum positiveSum;
  ReciprocalSum reciprocals;
  MagnitudeProduct product;
  for (size_t i = 0; i < n; ++i) {
    if (i % kBlock == 0) poll();
    const double x = ascending[i];
    s.exactSum.add(x);
    if (x != 0) {
      ++s.nonZeroCount;
      reciprocals.add(x);
      product.add(x);
    }
    if (x > 0) {
      positiveSum.add(x);
      ++s.positiveCount;
    }
  }
  const Signed sum = signedOf(s.exactSum);
  s.sum = rounded(sum, Natural(1), -1074);
  s.mean = quotientOf(sum, n);
  if (s.positiveCount > 0) {
    s.positiveMean = quotientOf(signedOf(positiveSum), s.positiveCount);
    s.geometricMean =
        static_cast<double>(product.meanRoot(static_cast<int64_t>(s.nonZeroCount)));
  }
  s.harmonicMean = harmonicMeanOf(ascending, s.nonZeroCount, reciprocals);

  trimmedMeans(ascending, poll, s);
  medians(ascending, s);

  const Spread spread = spreadOf(ascending, s.mean, poll);
  s.populationSd = inRange(spread.populationSd);
  if (n >= 2) {
    s.sampleSd = inRange(spread.sampleSd);
    s.standardError = static_cast<double>(spread.standardError);
  }
  s.min = ascending.front();
  s.max = ascending.back();
  s.typeSevenFirstQuartile = percentileOfDoubles(ascending, Percentage{"25", 0, 25});
  s.typeSevenMedian = percentileOfDoubles(ascending, Percentage{"50", 0, 50});
  s.typeSevenThirdQuartile = percentileOfDoubles(ascending, Percentage{"75", 0, 75});
  if (percentiles != nullptr) {
    for (const Percentage& p : ps) percentiles->push_back(percentileOfDoubles(ascending, p));
  }
  return s;
}

Binary64Value projectedTotal(double expectedCount, uint64_t count, const DoubleSum& sum,
                             double statistic) {
  // (expectedCount - count) in units of 2^-1074, times the statistic's
  // significand: units of 2^(e - 1074) for statistic = M 2^e.
  DoubleSum missing;
  missing.add(expectedCount);
  missing.add(count, 1074, true);
  Signed total = signedOf(missing);
  const uint64_t bits = std::bit_cast<uint64_t>(statistic);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  total.magnitude.multiply((bits & 0xfffffffffffff) | (field == 0 ? 0 : uint64_t{1} << 52));
  total.negative = total.negative != ((bits >> 63) != 0);
  int e = (field == 0 ? 1 : field) - 1075;
  // The sum and 1/2 in the same units 2^(low - 1074), low = min(e, 0).
  const int low = std::min(e, 0);
  total.magnitude.shiftLeft(e - low);
  Signed rest = signedOf(sum);
  rest.magnitude.shiftLeft(-low);
  Natural half(1);
  half.shiftLeft(1073 - low);
  total = plus(plus(std::move(total), std::move(rest)), Signed{std::move(half), false});
  if (total.magnitude.isZero()) return {0, Binary64Fault::kNone};
  // floor: the whole part, one more for a negative number with a fraction.
  const bool fraction = total.magnitude.shiftRight(1074 - low);
  if (total.negative && fraction) total.magnitude.add(Natural(1));
  if (total.magnitude.isZero()) return {0, Binary64Fault::kNone};
  return rounded(total, Natural(1), 0);
}

}  // namespace korvanex
