// The 80-bit extended format in software: 1 sign bit, 15-bit exponent with
// bias 16383, 64-bit significand with an explicit leading bit, every result
// rounded to nearest with ties to even, results below the normal range
// denormalised and rounded once. It gives the same bits as the x87 unit with
// its precision set to 64 bits, on any processor.
//
// The operations know nothing of the program's faults: they return the IEEE
// result (infinity, NaN, zero) and raise flags in a SoftFlags that the caller
// inspects.
#pragma once

#include <compare>
#include <cstdint>

namespace korvanex {

struct SoftFlags {
  bool invalid = false;       // 0/0, 0 * inf, inf - inf, sqrt(-1), NaN operand
  bool overflow = false;      // finite operands, result beyond the range
  bool divideByZero = false;  // non-zero finite value divided by zero
};

class SoftExtended {
 public:
  static constexpr uint16_t kSignBit = 0x8000;
  static constexpr uint16_t kExponentMask = 0x7FFF;
  static constexpr int kBias = 16383;
  static constexpr uint64_t kLeadingBit = uint64_t{1} << 63;

  constexpr SoftExtended() = default;  // +0
  constexpr SoftExtended(uint16_t signExp, uint64_t significand)
      : signExp_(signExp), significand_(significand) {}

  constexpr uint16_t signExp() const { return signExp_; }
  constexpr uint64_t significand() const { return significand_; }

  constexpr bool isNegative() const { return (signExp_ & kSignBit) != 0; }
  constexpr int biasedExponent() const { return signExp_ & kExponentMask; }
  // A NaN, or an encoding the x87 unit refuses as an operand (an unnormal:
  // exponent not 0 and leading bit clear).
  constexpr bool isNaN() const {
    const int e = biasedExponent();
    if (e == kExponentMask) return significand_ != kLeadingBit;
    return e != 0 && (significand_ & kLeadingBit) == 0;
  }
  constexpr bool isInfinite() const {
    return biasedExponent() == kExponentMask && significand_ == kLeadingBit;
  }
  constexpr bool isZero() const { return biasedExponent() == 0 && significand_ == 0; }
  constexpr bool isFinite() const { return !isNaN() && !isInfinite(); }

  static constexpr SoftExtended infinity(bool negative) {
    return SoftExtended(static_cast<uint16_t>(negative ? 0xFFFF : 0x7FFF), kLeadingBit);
  }
  // The x87 default NaN ("real indefinite").
  static constexpr SoftExtended defaultNaN() {
    return SoftExtended(0xFFFF, 0xC000000000000000);
  }

 private:
  uint16_t signExp_ = 0;
  uint64_t significand_ = 0;
};

// Exact conversions.
SoftExtended softFromFloat(float x);
SoftExtended softFromDouble(double x);
SoftExtended softFromInt32(int32_t x);
SoftExtended softFromUint64(uint64_t x);

// Arithmetic rounded to the 64-bit significand.
SoftExtended softAdd(SoftExtended a, SoftExtended b, SoftFlags& flags);
SoftExtended softSub(SoftExtended a, SoftExtended b, SoftFlags& flags);
SoftExtended softMul(SoftExtended a, SoftExtended b, SoftFlags& flags);
SoftExtended softDiv(SoftExtended a, SoftExtended b, SoftFlags& flags);
SoftExtended softNeg(SoftExtended a);  // flips the sign bit, NaN included
SoftExtended softSqrt(SoftExtended a, SoftFlags& flags);  // sqrt(-0) = -0

// Ordered comparison; -0 equals 0; a NaN is unordered with everything.
std::partial_ordering softCompare(SoftExtended a, SoftExtended b);

// The largest whole number not above x (floor(-0) = -0, floor(-0.5) = -1).
SoftExtended softFloor(SoftExtended x);
// x rounded to a whole number, ties to even, stored in out. False for a NaN,
// an infinity or a whole number outside the int64_t range.
bool softRoundToInt64(SoftExtended x, int64_t& out);

// Rounding to binary32 and binary64 with ties to even; beyond the range the
// result is infinity and flags.overflow is set, below it subnormal or zero.
float softToFloat(SoftExtended x, SoftFlags& flags);
double softToDouble(SoftExtended x, SoftFlags& flags);

// Base-2 logarithm rounded to the 64-bit significand (within an ulp); of 0
// it is -inf with flags.divideByZero, below 0 NaN with flags.invalid.
SoftExtended softLog2(SoftExtended x, SoftFlags& flags);
// base^exponent for base >= 0, computed as 2^(exponent * log2(base)) with
// about 110 bits inside, so the result is within an ulp of the 64-bit
// significand (almost always the correctly rounded one). Infinity beyond
// the range (flags.overflow), subnormal or zero below it.
SoftExtended softPower(SoftExtended base, SoftExtended exponent, SoftFlags& flags);

}  // namespace korvanex
