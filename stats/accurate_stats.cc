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

// A whole number of any size, for the few exact steps that no fixed width
// holds: a percentage of many digits, and a sum of reciprocals over the
// least common multiple of their odd significands. 64-bit limbs, least
// significant first, no zero limb on top (zero has none).
class Natural {
 public:
  Natural() = default;
  explicit Natural(unsigned __int128 value) {
    for (; value != 0; value >>= 64) limbs_.push_back(static_cast<uint64_t>(value));
  }

  // Of decimal digits only: "0042" -> 42.
  static Natural ofDigits(std::string_view digits) {
    Natural n;
    while (!digits.empty()) {
      const size_t length = std::min<size_t>(digits.size(), 19);
      uint64_t chunk = 0;
      for (const char c : digits.substr(0, length)) {
        chunk = chunk * 10 + static_cast<uint64_t>(c - '0');
      }
      n.multiply(powerOfTen64(static_cast<int>(length)));
      n.add(Natural(chunk));
      digits.remove_prefix(length);
    }
    return n;
  }
  static Natural powerOfTen(int k) {
    Natural n(1);
    for (; k >= 19; k -= 19) n.multiply(powerOfTen64(19));
    n.multiply(powerOfTen64(k));
    return n;
  }

  bool isZero() const { return limbs_.empty(); }
  int bitLength() const {
    return isZero() ? 0 : static_cast<int>(64 * limbs_.size()) - std::countl_zero(limbs_.back());
  }

  void multiply(uint64_t factor) {
    unsigned __int128 carry = 0;
    for (uint64_t& limb : limbs_) {
      carry += static_cast<unsigned __int128>(limb) * factor;
      limb = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint64_t>(carry));
    trim();  // a factor of 0
  }
  void add(const Natural& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size());
    unsigned __int128 carry = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      carry += limbs_[i];
      if (i < other.limbs_.size()) carry += other.limbs_[i];
      limbs_[i] = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint64_t>(carry));
  }
  // term 2^shift.
  void addShifted(unsigned __int128 term, int shift) {
    Natural t(term);
    t.shiftLeft(shift);
    add(t);
  }
  // other <= *this.
  void subtract(const Natural& other) {
    uint64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
      const unsigned __int128 taken =
          static_cast<unsigned __int128>(i < other.limbs_.size() ? other.limbs_[i] : 0) + borrow;
      borrow = taken > limbs_[i] ? 1 : 0;
      limbs_[i] = static_cast<uint64_t>(limbs_[i] - taken);
    }
    trim();
  }
  void shiftLeft(int bits) {
    if (isZero() || bits == 0) return;
    const size_t whole = static_cast<size_t>(bits / 64);
    const int part = bits % 64;
    limbs_.insert(limbs_.begin(), whole, 0);
    if (part != 0) {
      uint64_t carry = 0;
      for (size_t i = whole; i < limbs_.size(); ++i) {
        const uint64_t limb = limbs_[i];
        limbs_[i] = (limb << part) | carry;
        carry = limb >> (64 - part);
      }
      if (carry != 0) limbs_.push_back(carry);
    }
  }
  // The remainder of a division by divisor > 0; divide keeps the quotient.
  uint64_t remainder(uint64_t divisor) const {
    unsigned __int128 rest = 0;
    for (size_t i = limbs_.size(); i-- > 0;) rest = ((rest << 64) | limbs_[i]) % divisor;
    return static_cast<uint64_t>(rest);
  }
  void divide(uint64_t divisor) {
    unsigned __int128 rest = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      const unsigned __int128 dividend = (rest << 64) | limbs_[i];
      limbs_[i] = static_cast<uint64_t>(dividend / divisor);
      rest = dividend % divisor;
    }
    trim();
  }

  friend Natural operator*(const Natural& a, const Natural& b) {
    Natural p;
    if (a.isZero() || b.isZero()) return p;
    p.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (size_t i = 0; i < a.limbs_.size(); ++i) {
      unsigned __int128 carry = 0;
      for (size_t j = 0; j < b.limbs_.size(); ++j) {
        carry += static_cast<unsigned __int128>(a.limbs_[i]) * b.limbs_[j] + p.limbs_[i + j];
        p.limbs_[i + j] = static_cast<uint64_t>(carry);
        carry >>= 64;
      }
      p.limbs_[i + b.limbs_.size()] = static_cast<uint64_t>(carry);
    }
    p.trim();
    return p;
  }
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const Natural& a, const Natural& b) = default;

 private:
  static uint64_t powerOfTen64(int k) {
    uint64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
  }
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint64_t> limbs_;
};

// |a - b| and whether b is the larger.
std::pair<Natural, bool> difference(Natural a, Natural b) {
  if (a < b) {
    b.subtract(a);
    return {std::move(b), true};
  }
  a.subtract(b);
  return {std::move(a), false};
}

// The leading bits of a quotient of whole numbers: dividend / divisor =
// (bits + f) 2^exponent with 0 <= f < 1, bits a whole number of exactly
// Count binary digits (the top one set), inexact when f > 0.
struct QuotientBits {
  unsigned __int128 bits = 0;
  int exponent = 0;
  bool inexact = false;
};
// dividend, divisor > 0; count <= 127. Binary long division, one bit a
// step: 55 steps are enough for a double, whatever the sizes.
QuotientBits quotientBits(Natural dividend, Natural divisor, int count) {
  // Aligned to the same length, then 1 <= dividend / divisor < 2.
  int exponent = dividend.bitLength() - divisor.bitLength();
  if (exponent > 0) {
    divisor.shiftLeft(exponent);
  } else {
    dividend.shiftLeft(-exponent);
  }
  if (dividend < divisor) {
    dividend.shiftLeft(1);
    --exponent;
  }
  QuotientBits q;
  for (int i = 0; i < count; ++i) {
    q.bits <<= 1;
    if (dividend >= divisor) {
      dividend.subtract(divisor);
      q.bits |= 1;
    }
    dividend.shiftLeft(1);
  }
  q.exponent = exponent - (count - 1);
  q.inexact = !dividend.isZero();
  return q;
}

// (bits + f) 2^exponent rounded to the nearest double, ties to even, f a
// part below the last bit (0 < f < 1 where inexact, else 0): subnormal
// where the result is below 2^-1022 (to 0 below half of 2^-1074),
// infinite from 2^1024 - 2^970 on. Exact for at least two bits below the
// rounding place, which 55 bits of a QuotientBits give.
double nearestDouble(unsigned __int128 bits, int exponent, bool inexact) {
  if (bits == 0) return 0;
  const uint64_t high = static_cast<uint64_t>(bits >> 64);
  const int length = high != 0 ? 128 - std::countl_zero(high)
                               : 64 - std::countl_zero(static_cast<uint64_t>(bits));
  const int top = exponent + length - 1;
  const int lowest = std::max(top - 52, -1074);  // the place of the last bit kept
  const int dropped = lowest - exponent;
  if (dropped <= 0) {
    // At most 53 bits from 2^-1074 on: exact (or beyond the range).
    return std::ldexp(static_cast<double>(static_cast<uint64_t>(bits)), exponent);
  }
  uint64_t kept = dropped >= 128 ? 0 : static_cast<uint64_t>(bits >> dropped);
  const int halfPlace = dropped - 1;
  const bool half = halfPlace < 128 && ((bits >> halfPlace) & 1) != 0;
  const bool below =
      inexact ||
      (halfPlace >= 128 ? bits != 0
                        : (bits & ((static_cast<unsigned __int128>(1) << halfPlace) - 1)) != 0);
  if (half && (below || (kept & 1) != 0)) ++kept;  // 2^53 at most: still exact
  return std::ldexp(static_cast<double>(kept), lowest);
}

// The magnitude of a Single in units of 2^-149.
Natural singleUnits(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t field = (bits >> 23) & 0xff;
  Natural n((bits & 0x7fffff) | (field == 0 ? 0 : 0x800000));
  n.shiftLeft(field == 0 ? 0 : static_cast<int>(field) - 1);
  return n;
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

// count / the exact sum of the reciprocals of the non-zero values, rounded
// once; nullopt where that sum is 0. Every x = +-m 2^e with m odd, so
// 1/x = +-2^-e / m: the values of one m add up as a whole number of
// 2^-127 (-e is -127 .. 149), where x and -x cancel; the groups that remain
// add up as fractions over the least common multiple of their m. Slow where
// many different m remain (the multiple grows by up to 24 bits with each),
// which only a sum that ReciprocalSum cannot tell from 0 comes to.
std::optional<double> exactHarmonicMean(std::span<const float> values, uint64_t count) {
  // m, 127 - e and the sign in one key, so that a sort groups them.
  std::vector<uint64_t> keys;
  for (const float x : values) {
    if (x == 0) continue;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint32_t field = (bits >> 23) & 0xff;
    const uint32_t significand = (bits & 0x7fffff) | (field == 0 ? 0 : 0x800000);
    const int zeros = std::countr_zero(significand);
    const int exponent = static_cast<int>(field == 0 ? 1 : field) - 150 + zeros;
    keys.push_back(uint64_t{significand >> zeros} << 10 |
                   static_cast<uint64_t>(127 - exponent) << 1 | (bits >> 31));
  }
  std::sort(keys.begin(), keys.end());
  // The sum is (positive - negative) / (multiple 2^127).
  Natural multiple(1);
  Natural positive;
  Natural negative;
  for (size_t i = 0; i < keys.size();) {
    const uint64_t odd = keys[i] >> 10;
    Natural up;
    Natural down;
    while (i < keys.size() && keys[i] >> 10 == odd) {
      size_t end = i;
      while (end < keys.size() && keys[end] == keys[i]) ++end;
      ((keys[i] & 1) != 0 ? down : up).addShifted(end - i, static_cast<int>((keys[i] >> 1) & 511));
      i = end;
    }
    if (up == down) continue;
    const auto [coefficient, below] = difference(std::move(up), std::move(down));
    // a / multiple + c / odd = (a grow + c multiple / g) / (multiple grow)
    // with g = gcd(multiple, odd), grow = odd / g.
    const uint64_t g = std::gcd(multiple.remainder(odd), odd);
    const uint64_t grow = odd / g;
    Natural share = multiple;
    share.divide(g);
    positive.multiply(grow);
    negative.multiply(grow);
    (below ? negative : positive).add(coefficient * share);
    multiple.multiply(grow);
  }
  if (positive == negative) return std::nullopt;
  const auto [rest, below] = difference(std::move(positive), std::move(negative));
  multiple.multiply(count);
  const QuotientBits q = quotientBits(std::move(multiple), rest, 55);
  const double h = nearestDouble(q.bits, q.exponent + 127, q.inexact);
  return below ? -h : h;
}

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
  return exactHarmonicMean(values, count);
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

double percentile(std::span<const float> ascending, const Percentage& p) {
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
  const float a = ascending[j];
  if (rest.isZero()) return a;
  const float b = ascending[j + 1];  // h < n - 1 here
  if (std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b)) return a;
  // a + f (b - a) = (a (whole - r) + b r) / whole, in units of 2^-149.
  Natural weight = whole;
  weight.subtract(rest);
  Natural low = singleUnits(a) * weight;
  Natural high = singleUnits(b) * rest;
  bool negative = std::signbit(a);
  if (std::signbit(a) == std::signbit(b)) {
    low.add(high);
  } else {  // a < 0 <= b
    auto [magnitude, above] = difference(std::move(low), std::move(high));
    low = std::move(magnitude);
    negative = !above;
  }
  if (low.isZero()) return 0;
  const QuotientBits q = quotientBits(std::move(low), whole, 55);
  const double magnitude = nearestDouble(q.bits, q.exponent - 149, q.inexact);
  return negative ? -magnitude : magnitude;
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
