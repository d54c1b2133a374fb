#include "stats/accurate_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "stats/exact_numbers.h"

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

// The sum of the reciprocals of non-zero Singles, each 1/x taken as
// r + t: r = 1/x rounded to a double, and t = rho r exactly, where
// rho = 1 - r x (|rho| <= u = 2^-53, r being correctly rounded). In whole
// numbers, |x| = m 2^e and r = R 2^k, R of 53 bits; r |x| = R m 2^-s is
// within u of 1, so s is 52 .. 77, rho = q 2^-s with q = 2^s - R m,
// |q| <= m / 2, and t = q R 2^(k - s), a product of below 2^76.
// Since 1/x = r + rho r + rho^2 / x, r + t is 1/x within u^2 |1/x|.
//
// Both parts add up exactly: the R and the q R of values whose Single and
// r have the same exponent fields (and sign) add up in 128-bit sums of
// their own, 2^40 values or more, and go to the sums of their places only
// when the fields change, which in ascending values is seldom. Beside the
// sum, the sum of |r| rounded in double, for the bound of the error.
class ReciprocalSum {
 public:
  // The places: r = R 2^k with k = -180 .. 97 (r in (2^-128, 2^149]), t
  // at 2^(k - s) = 2^(-2s - e) with -2s - e = -258 .. 45.
  static constexpr int kLowestR = -180;
  static constexpr int kLowestT = -258;
  static constexpr int kUnitExponent = kLowestT;

  // Adds the reciprocals of values one at a time (finite and non-zero,
  // best ascending: one run of fields after the other), and the last run
  // to the sum when it goes. The run's sums are its own, apart from the
  // sum's places, so that they can stay in registers.
  class Adder {
   public:
    explicit Adder(ReciprocalSum& sum) : sum_(sum) {}
    Adder(const Adder&) = delete;
    Adder& operator=(const Adder&) = delete;
    ~Adder() { sum_.flush(run_, rSum_, tSum_); }

    void add(float x) {
      const uint32_t bits = std::bit_cast<uint32_t>(x);
      const uint32_t field = (bits >> 23) & 0xff;
      const uint64_t m = (bits & 0x7fffff) | (field == 0 ? 0 : 0x800000);
      const double r = 1.0 / std::fabs(static_cast<double>(x));
      const uint64_t rBits = std::bit_cast<uint64_t>(r);
      const uint64_t rWhole = (rBits & 0xfffffffffffff) | (uint64_t{1} << 52);  // R
      const uint32_t fields = (bits >> 23) << 11 | static_cast<uint32_t>(rBits >> 52);
      if (fields != run_) {
        sum_.flush(run_, rSum_, tSum_);
        run_ = fields;
        rSum_ = 0;
        tSum_ = 0;
        const int s = shift(run_);
        power_ = s < 64 ? uint64_t{1} << s : 0;
      }
      // |q| < 2^23: the low 64 bits of 2^s - R m are enough.
      const auto q = static_cast<int64_t>(power_ - rWhole * m);
      rSum_ += rWhole;
      tSum_ += static_cast<__int128>(q) * static_cast<int64_t>(rWhole);
    }

   private:
    ReciprocalSum& sum_;
    uint32_t run_ = 0;    // x's sign and exponent field and r's: none yet
    uint64_t power_ = 0;  // 2^s, modulo 2^64
    unsigned __int128 rSum_ = 0;
    __int128 tSum_ = 0;
  };

  // The exact sum of the r + t as positive - negative, whole numbers of
  // 2^kUnitExponent.
  void parts(Natural& positive, Natural& negative) const {
    for (size_t i = 0; i < rSums_.size(); ++i) {
      addSigned(rSums_[i], static_cast<int>(i) + kLowestR - kUnitExponent, positive, negative);
    }
    for (size_t i = 0; i < tSums_.size(); ++i) {
      addSigned(tSums_[i], static_cast<int>(i) + kLowestT - kUnitExponent, positive, negative);
    }
  }
  // The sum of |r| in double: at least (1 - 2^-13) of the exact one.
  double magnitudes() const { return magnitudes_; }

 private:
  static void addSigned(__int128 v, int shift, Natural& positive, Natural& negative) {
    if (v > 0) positive.addShifted(static_cast<unsigned __int128>(v), shift);
    if (v < 0) negative.addShifted(-static_cast<unsigned __int128>(v), shift);
  }
  // Of a run of values whose Single and r have the same sign and exponent
  // fields: r = R 2^k, r x = R m 2^-s.
  static int exponentOfR(uint32_t run) { return static_cast<int>(run & 0x7ff) - 1075; }
  static int shift(uint32_t run) {
    const int field = static_cast<int>((run >> 11) & 0xff);
    return -((field == 0 ? 1 : field) - 150 + exponentOfR(run));
  }
  // rSum the sum of R, tSum of q R.
  void flush(uint32_t run, unsigned __int128 rSum, __int128 tSum) {
    if (rSum == 0) return;
    const int k = exponentOfR(run);
    const bool negative = (run >> 19) != 0;
    const auto r = static_cast<__int128>(rSum);
    rSums_[static_cast<size_t>(k - kLowestR)] += negative ? -r : r;
    tSums_[static_cast<size_t>(k - shift(run) - kLowestT)] += negative ? -tSum : tSum;
    magnitudes_ += std::ldexp(static_cast<double>(rSum), k);
  }

  std::array<__int128, 97 - kLowestR + 1> rSums_{};  // at 2^k, k from kLowestR
  std::array<__int128, 45 - kLowestT + 1> tSums_{};  // at 2^(k - s), from kLowestT
  double magnitudes_ = 0;
};

// count / sum 1/x of the count non-zero values, correctly rounded; nullopt
// where the exact sum is 0. From ReciprocalSum's sum S where its error
// bound settles the rounding, else exactly.
//
// The error E of S is at most 2^-106 sum |1/x|, below 2^-105.99 M with M
// its sum of |r| in double. The quotient count / S, taken to 64 bits below
// its last place, is h and a part g of a unit of that place beyond it. The
// exact mean lies within 2 E / |S| of count / S relatively where |S| >= 2 E,
// which is b = 2^54 E / |S| <= 2^-51.99 M h / count units of that place.
// Where b <= 1/8 (so |S| > 2 E: S has the sign of the exact sum and is not
// 0) and g is farther than b from 1/2, the exact mean rounds to h as well
// (b <= 1/8 also keeps it within a quarter unit of a power of two beside).
// About one sum in 2^50 / C takes the exact way, C = sum |1/x| /
// |sum 1/x|: in practice only sums that cancel.
std::optional<double> harmonicMean(const ReciprocalSum& sum, uint64_t count,
                                   std::span<const float> values) {
  Natural positive;
  Natural negative;
  sum.parts(positive, negative);
  if (positive != negative) {
    const auto [magnitude, below] = difference(std::move(positive), std::move(negative));
    const QuotientBits q = quotientBits(Natural(count), magnitude, 53 + 64);
    const int exponent = q.exponent - ReciprocalSum::kUnitExponent;
    if (exponent + 116 < 1000) {  // far below the double limit
      const double h = nearestDouble(q.bits, exponent, q.inexact);
      const double bound = sum.magnitudes() * h / static_cast<double>(count) * 0x1p-51;
      // Within 2^-53 of g; the margin takes that and the rounding of bound.
      const double g = static_cast<double>(static_cast<uint64_t>(q.bits)) * 0x1p-64;
      if (bound <= 0.125 && std::fabs(g - 0.5) > bound + 0x1p-50) return below ? -h : h;
    }
  }
  std::vector<ReciprocalKey> keys;
  for (const float x : values) {
    if (x != 0) keys.push_back(reciprocalKey(x));
  }
  return exactHarmonicMean(keys, count);
}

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

std::optional<Percentage> percentageOf(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digitsOnly = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if ((whole.empty() && fraction.empty()) || !digitsOnly(whole) || !digitsOnly(fraction) ||
      text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  // Above 100: more than 100 before the point, or 100 and a fraction that
  // is not 0.
  const std::string_view leading =
      whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
  if (leading.size() > 3 || (leading.size() == 3 && leading > "100") ||
      (leading == "100" && fraction.find_first_not_of('0') != std::string_view::npos)) {
    return std::nullopt;
  }
  Percentage p;
  p.digits.assign(whole);
  p.digits.append(fraction);
  p.scale = static_cast<int>(fraction.size());
  const Natural digits = Natural::ofDigits(p.digits);
  if (!digits.isZero()) {
    const QuotientBits q = quotientBits(digits, Natural::powerOfTen(p.scale), 55);
    p.value = nearestDouble(q.bits, q.exponent, q.inexact);
  }
  return p;
}

namespace {

template <typename T>
double percentileOf(std::span<const T> ascending, const Percentage& p) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (ascending.empty() || p.digits.empty() || p.scale < 0 ||
      static_cast<size_t>(p.scale) > p.digits.size() ||
      !std::all_of(p.digits.begin(), p.digits.end(), digit)) {
    return kNaN;
  }
  // h = position / whole, whole = 10^(scale + 2); position <= (n - 1) whole.
  const Natural whole = Natural::powerOfTen(p.scale + 2);
  Natural rest = Natural::ofDigits(p.digits);
  if (rest > whole) return kNaN;
  const uint64_t n = ascending.size();
  rest.multiply(n - 1);
  // j = floor h, below n <= 2^40: binary long division, leaving the
  // remainder r = position - j whole in rest.
  uint64_t j = 0;
  for (int bit = rest.bitLength() - whole.bitLength(); bit >= 0; --bit) {
    Natural part = whole;
    part.shiftLeft(bit);
    if (part <= rest) {
      rest.subtract(part);
      j |= uint64_t{1} << bit;
    }
  }
  const double a = ascending[j];
  if (rest.isZero()) return a;
  const double b = ascending[j + 1];  // h < n - 1 here
  if (std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b)) return a;
  // a + f (b - a) = (a (whole - r) + b r) / whole, in units of 2^-1074.
  Natural weight = whole;
  weight.subtract(rest);
  Natural low = unitsOf(a) * weight;
  Natural high = unitsOf(b) * rest;
  bool negative = std::signbit(a);
  if (std::signbit(a) == std::signbit(b)) {
    low.add(high);
  } else {  // a < 0 <= b
    auto [magnitude, above] = difference(std::move(low), std::move(high));
    low = std::move(magnitude);
    negative = !above;
  }
  if (low.isZero()) return 0;
  const double magnitude = nearestQuotient(low, whole, -1074);
  return negative ? -magnitude : magnitude;
}

}  // namespace

double percentile(std::span<const float> ascending, const Percentage& p) {
  return percentileOf(ascending, p);
}
double percentileOfDoubles(std::span<const double> ascending, const Percentage& p) {
  return percentileOf(ascending, p);
}

namespace {

// The statistics but the further quantiles, of the values in ascending
// order with -0 before +0.
AccurateStats statsOfOrdered(std::span<const float> ascending) {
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
  ReciprocalSum reciprocals;
  MagnitudeProduct product;
  {
    ReciprocalSum::Adder reciprocal(reciprocals);
    for (float x : ascending) {
      sum.add(x);
      if (x != 0) {
        ++nonZeroCount;
        reciprocal.add(x);
        product.add(x);
      }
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
    s.harmonicMean = harmonicMean(reciprocals, nonZeroCount, ascending);
    s.geometricMean = static_cast<double>(product.meanRoot(static_cast<int64_t>(nonZeroCount)));
  }

  const Spread spread = spreadOf(ascending, s.mean, [] {});
  s.populationSd = static_cast<double>(spread.populationSd);
  if (n >= 2) {
    s.sampleSd = static_cast<double>(spread.sampleSd);
    s.standardError = static_cast<double>(spread.standardError);
  }

  s.min = ascending.front();
  s.max = ascending.back();
  s.range = s.max - s.min;
  const Percentage half{"50", 0, 50};
  const Percentage quarter{"25", 0, 25};
  const Percentage threeQuarters{"75", 0, 75};
  s.median = percentile(ascending, half);
  s.firstQuartile = percentile(ascending, quarter);
  s.thirdQuartile = percentile(ascending, threeQuarters);
  return s;
}

// The statistics with the further percentiles (none for no values).
AccurateStats withQuantiles(std::span<const float> sorted, std::span<const Percentage> ps,
                            std::vector<double>* quantiles) {
  const AccurateStats s = statsOfOrdered(sorted);
  if (quantiles != nullptr && !sorted.empty()) {
    for (const Percentage& p : ps) quantiles->push_back(percentile(sorted, p));
  }
  return s;
}

AccurateStats ofAnyOrder(std::span<const float> values, std::span<const Percentage> ps,
                         std::vector<double>* quantiles) {
  std::vector<float> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end(), before);
  return withQuantiles(std::span<const float>(sorted), ps, quantiles);
}

AccurateStats ofSorted(std::span<const float> ascending, std::span<const Percentage> ps,
                       std::vector<double>* quantiles) {
  // Equal values are the same Single except the zeros, which a caller's
  // sort may leave in either order; -0 goes first.
  const auto zeros = std::equal_range(ascending.begin(), ascending.end(), 0.0f);
  if (std::is_sorted(zeros.first, zeros.second, before)) {
    return withQuantiles(ascending, ps, quantiles);
  }
  std::vector<float> reordered(ascending.begin(), ascending.end());
  const auto first = reordered.begin() + (zeros.first - ascending.begin());
  const auto last = reordered.begin() + (zeros.second - ascending.begin());
  std::sort(first, last, before);
  return withQuantiles(std::span<const float>(reordered), ps, quantiles);
}

}  // namespace

AccurateStats accurateStats(std::span<const float> values, std::span<const Percentage> ps,
                            std::vector<double>* quantiles) {
  return ofAnyOrder(values, ps, quantiles);
}
AccurateStats accurateStatsOfSorted(std::span<const float> ascending,
                                    std::span<const Percentage> ps,
                                    std::vector<double>* quantiles) {
  return ofSorted(ascending, ps, quantiles);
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
