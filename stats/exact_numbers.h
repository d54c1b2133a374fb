// Exact arithmetic for the accurate statistics: whole numbers of any size,
// the leading bits of their quotients and their rounding to a double, an
// exact fixed-point sum over wide ranges of binary places, and the two
// long double accumulators (a compensated sum, a product of magnitudes)
// whose errors the statistics bound.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace korvanex {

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

  // Of limbs, least significant first: {5, 1} -> 2^64 + 5.
  static Natural ofLimbs(std::vector<uint64_t> limbs) {
    Natural n;
    n.limbs_ = std::move(limbs);
    n.trim();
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
  // Drops the lowest bits; says whether any of them was 1.
  bool shiftRight(int bits) {
    const size_t whole = std::min(static_cast<size_t>(bits / 64), limbs_.size());
    const int part = bits % 64;
    bool dropped = std::any_of(limbs_.begin(), limbs_.begin() + static_cast<long>(whole),
                               [](uint64_t limb) { return limb != 0; });
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<long>(whole));
    if (part != 0 && !limbs_.empty()) {
      dropped |= (limbs_[0] & ((uint64_t{1} << part) - 1)) != 0;
      for (size_t i = 0; i < limbs_.size(); ++i) {
        const uint64_t above = i + 1 < limbs_.size() ? limbs_[i + 1] << (64 - part) : 0;
        limbs_[i] = (limbs_[i] >> part) | above;
      }
    }
    trim();
    return dropped;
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
inline std::pair<Natural, bool> difference(Natural a, Natural b) {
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
QuotientBits quotientBits(Natural dividend, Natural divisor, int count);

// (bits + f) 2^exponent rounded to the nearest double, ties to even, f a
// part below the last bit (0 < f < 1 where inexact, else 0): subnormal
// where the result is below 2^-1022 (to 0 below half of 2^-1074),
// infinite from 2^1024 - 2^970 on. Exact for at least two bits below the
// rounding place, which 55 bits of a QuotientBits give.
double nearestDouble(unsigned __int128 bits, int exponent, bool inexact);

// The magnitude of a finite double in units of 2^-1074.
Natural unitsOf(double x);

// A non-zero value x = +-odd 2^e (odd an odd whole number) as a key that
// sorts the values of one odd together: odd, 1023 - e and the sign.
using ReciprocalKey = unsigned __int128;
ReciprocalKey reciprocalKey(double x);
// count / the exact sum of the reciprocals 1/x of the values of keys,
// rounded once (infinite beyond the double range); nullopt where that sum
// is 0. 1/x = +-2^-e / odd: the values of one odd add up as a whole number
// of 2^-1023, where x and -x cancel; the groups that remain add up as
// fractions over the least common multiple of their odds, which grows by
// up to 53 bits with each: slow where many different odds remain. Sorts
// keys.
std::optional<double> exactHarmonicMean(std::vector<ReciprocalKey>& keys, uint64_t count);

// An exact sum of signed whole numbers of units of 2^UnitExponent, held as
// Lanes binary digits of 64 bits, each in a signed 128-bit lane of its own:
// an addition touches two or three lanes and carries nothing, since a lane
// takes 2^62 additions before it could overflow. The carries are made only
// when the sum is read.
template <int Lanes, int UnitExponent>
class LaneSum {
 public:
  static constexpr int kLanes = Lanes;
  static constexpr int kUnitExponent = UnitExponent;

  // Adds magnitude 2^place units, or subtracts it; 0 <= place and
  // place + 128 <= 64 Lanes.
  void add(uint64_t magnitude, int place, bool negative) {
    const int lane = place / 64;
    const int offset = place % 64;
    const uint64_t low = magnitude << offset;
    const uint64_t high = offset == 0 ? 0 : magnitude >> (64 - offset);
    if (negative) {
      lanes_[lane] -= low;
      lanes_[lane + 1] -= high;
    } else {
      lanes_[lane] += low;
      lanes_[lane + 1] += high;
    }
  }
  // The same for a magnitude of up to 128 bits; place + 192 <= 64 Lanes.
  void add(unsigned __int128 magnitude, int place, bool negative) {
    add(static_cast<uint64_t>(magnitude), place, negative);
    add(static_cast<uint64_t>(magnitude >> 64), place + 64, negative);
  }
  // Adds a finite double, a whole number of 2^-1074 (UnitExponent must be
  // at most -1074, and Lanes leave room for 2^1024 and the count).
  void add(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t significand = (bits & 0xfffffffffffff) | (field == 0 ? 0 : uint64_t{1} << 52);
    add(significand, (field == 0 ? 0 : field - 1) - 1074 - UnitExponent, (bits >> 63) != 0);
  }
  void add(const LaneSum& other) {
    for (int i = 0; i < Lanes; ++i) lanes_[i] += other.lanes_[i];
  }
  void subtract(const LaneSum& other) {
    for (int i = 0; i < Lanes; ++i) lanes_[i] -= other.lanes_[i];
  }

  // The sum as a magnitude and a sign (false for 0).
  Natural magnitude(bool& negative) const {
    std::vector<uint64_t> digits(Lanes);
    __int128 carry = 0;
    for (int i = 0; i < Lanes; ++i) {
      const __int128 total = lanes_[i] + carry;
      digits[i] = static_cast<uint64_t>(total);
      carry = total >> 64;  // 0 or -1 after the top lane
    }
    negative = carry < 0;
    if (negative) {  // two's complement: the magnitude is ~digits + 1
      uint64_t add = 1;
      for (uint64_t& d : digits) {
        d = ~d + add;
        add = (add != 0 && d == 0) ? 1 : 0;
      }
    }
    return Natural::ofLimbs(std::move(digits));
  }

 private:
  std::array<__int128, Lanes> lanes_{};
};

// The exact sum of any number of doubles (below 2^62 of them): units of
// 2^-1074, 35 lanes up to 2^1166.
using DoubleSum = LaneSum<35, -1074>;

// The magnitude rounded to a double times 2^exponent, ties to even:
// subnormal below 2^-1022, infinite from 2^1024 - 2^970 on. 0 for 0.
double nearestDoubleOf(const Natural& magnitude, int exponent);
// dividend / divisor 2^exponent rounded once to a double (dividend >= 0,
// divisor > 0); infinite beyond the double range.
double nearestQuotient(const Natural& dividend, const Natural& divisor, int exponent);
// The same truncated to 64 significant bits in a long double, for a step
// that rounds again later (relative error below 2^-63); the long double
// range takes any double times 2^+-64.
long double quotient64(const Natural& dividend, const Natural& divisor, int exponent);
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

// The product of the magnitudes of non-zero values (Singles or doubles),
// as a long double
// fraction and a whole power of two. Each value's significand, a fraction
// in [0.5, 1), multiplies the fraction (one rounding, a relative error of
// at most u = 2^-64 for an x87 long double, 2^-113 for binary128) and its
// exponent adds to the power exactly. The fraction stays at least 2^-4096
// between two of frexp's exact renormalizations, far inside the long
// double range; so the logarithm of the product is the exact one within
// n u for n values, and no logarithm is taken until the end.
class MagnitudeProduct {
 public:
  void add(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x) & 0x7fffffffffffffff;
    if ((bits >> 52) != 0) {
      // A normal double: its significand with the exponent of [0.5, 1).
      fraction_ *= std::bit_cast<double>((bits & 0xfffffffffffff) | 0x3fe0000000000000);
      power_ += static_cast<int64_t>(bits >> 52) - 1022;
    } else {
      int e = 0;
      fraction_ *= std::frexp(std::bit_cast<double>(bits), &e);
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

// The standard deviations of values about their exact mean, in long double
// (NaN where n is too small for one). Two passes about the rounded mean m:
// with d = x - m, the sum of the squared deviations about the exact mean is
// sum d^2 - (sum d)^2 / n, which removes the error of m (the second term
// is its n (mean - m)^2). A deviation of a double from a double is at most
// 2^1025 and its square fits a long double. everyBlock() is called before
// each block of 65,536 values.
struct Spread {
  long double populationSd = 0;  // sqrt(sum (x - mean)^2 / n)
  long double sampleSd = 0;      // the same with n - 1
  long double standardError = 0;  // sampleSd / sqrt(n)
};
template <typename T, typename EveryBlock>
Spread spreadOf(std::span<const T> values, double m, EveryBlock&& everyBlock) {
  CompensatedSum deviations;
  CompensatedSum squares;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % 65536 == 0) everyBlock();
    const long double d = static_cast<long double>(values[i]) - m;
    deviations.add(d);
    squares.add(d * d);
  }
  const auto dn = static_cast<long double>(values.size());
  const long double shift = deviations.value();
  long double squared = squares.value() - shift * shift / dn;
  if (squared < 0) squared = 0;
  Spread s;
  s.populationSd = std::sqrt(squared / dn);
  s.sampleSd = std::sqrt(squared / (dn - 1));
  s.standardError = std::sqrt(squared / (dn - 1) / dn);
  return s;
}

}  // namespace korvanex
