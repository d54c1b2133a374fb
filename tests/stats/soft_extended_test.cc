// The software extended format against fixed bit patterns (on every
// processor) and, where long double is the x87 format, against the hardware
// on millions of random operands.
#include "stats/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace korvanex {
namespace {

// The 64 digits single out the x87 format: binary64 has 53, and binary128, which shares the
// maximum exponent 16384, has 113.
constexpr bool kNativeExtended = std::numeric_limits<long double>::digits == 64 &&
                                 std::numeric_limits<long double>::max_exponent == 16384;

// Writes the sign and exponent word, then the significand, in hex: 1 becomes
// 3fff:8000000000000000. That takes 22 bytes with the terminator, so the buffer has room.
std::string show(SoftExtended x) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.signExp(),
                static_cast<unsigned long long>(x.significand()));
  return text;
}

// Same bits, or both NaN (the NaN payload rules are not part of the model).
::testing::AssertionResult sameValue(SoftExtended expected, SoftExtended actual) {
  if (expected.isNaN() && actual.isNaN()) return ::testing::AssertionSuccess();
  // Compares the encodings and not the values, so +0 and -0 differ here, and so do two encodings
  // of one number that softCompare calls equivalent.
  if (expected.signExp() == actual.signExp() &&
      expected.significand() == actual.significand()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << show(expected) << ", got " << show(actual);
}

// The first argument holds the sign in bit 15 and the exponent with a bias of 0x3FFF; the second
// holds the significand with its leading bit written out. The value is significand / 2^63 *
// 2^(exponent - 0x3FFF), so (0x4000, 0xA000000000000000) is 1.25 * 2 = 2.5.
const SoftExtended kOne(0x3FFF, 0x8000000000000000);
const SoftExtended kTwo(0x4000, 0x8000000000000000);
const SoftExtended kMaxFinite(0x7FFE, 0xFFFFFFFFFFFFFFFF);
// This is 2^-16382. An exponent field of 0 uses the same scale without the leading bit, so the
// smallest denormal below is 2^-16382 / 2^63 = 2^-16445.
const SoftExtended kMinNormal(0x0001, 0x8000000000000000);
const SoftExtended kMinDenormal(0x0000, 0x0000000000000001);
const SoftExtended kInf = SoftExtended::infinity(false);
const SoftExtended kNegInf = SoftExtended::infinity(true);
const SoftExtended kZero;
const SoftExtended kNegZero(0x8000, 0);

enum class Op { kAdd, kSub, kMul, kDiv, kSqrt, kFloor };

// Gives all operations one signature, so that a table or a loop can drive them. Square root and
// floor ignore b, and floor leaves f untouched.
SoftExtended applySoft(Op op, SoftExtended a, SoftExtended b, SoftFlags& f) {
  switch (op) {
    case Op::kAdd:
      return softAdd(a, b, f);
    case Op::kSub:
      return softSub(a, b, f);
    case Op::kMul:
      return softMul(a, b, f);
    case Op::kDiv:
      return softDiv(a, b, f);
    case Op::kSqrt:
      return softSqrt(a, f);
    case Op::kFloor:
      return softFloor(a);
  }
  return SoftExtended();
}

TEST(SoftExtendedTest, ArithmeticEdgeCases) {
  struct Case {
    const char* what;
    Op op;
    SoftExtended a, b, expected;
    bool invalid, overflow, divideByZero;
  };
  // The operands sit on rounding boundaries. One ulp of 1 is 2^-63, so exponent 0x3FBF, which is
  // 64 below that of 1, gives exactly half an ulp with significand 0x8000000000000000 and three
  // quarters with 0xC000000000000000. Among the denormals the unit is 2^-16445: the smallest
  // normal times 1.5 * 2^-63 is 1.5 units and goes to the even 2.
  const Case cases[] = {
      {"1 + 2^-64 is a tie, to even", Op::kAdd, kOne,
       SoftExtended(0x3FBF, 0x8000000000000000), kOne, false, false, false},
      {"1 + 3/4 ulp rounds up", Op::kAdd, kOne, SoftExtended(0x3FBF, 0xC000000000000000),
       SoftExtended(0x3FFF, 0x8000000000000001), false, false, false},
      {"odd + half ulp rounds to even above", Op::kAdd,
       SoftExtended(0x3FFF, 0x8000000000000001), SoftExtended(0x3FBF, 0x8000000000000000),
       SoftExtended(0x3FFF, 0x8000000000000002), false, false, false},
      {"x - x is +0", Op::kSub, kTwo, kTwo, kZero, false, false, false},
      {"-0 + -0 is -0", Op::kAdd, kNegZero, kNegZero, kNegZero, false, false, false},
      {"max + max overflows", Op::kAdd, kMaxFinite, kMaxFinite, kInf, false, true, false},
      {"inf - inf is invalid", Op::kSub, kInf, kInf, SoftExtended::defaultNaN(), true,
       false, false},
      {"min normal - min denormal is the largest denormal", Op::kSub, kMinNormal,
       kMinDenormal, SoftExtended(0x0000, 0x7FFFFFFFFFFFFFFF), false, false, false},
      {"denormal + denormal carries into the normal range", Op::kAdd,
       SoftExtended(0x0000, 0x4000000000000000), SoftExtended(0x0000, 0x4000000000000000),
       kMinNormal, false, false, false},
      {"a pseudo-denormal counts as exponent 1", Op::kAdd,
       SoftExtended(0x0000, 0x8000000000000000), kZero, kMinNormal, false, false, false},
      {"min normal / 2^64 rounds to the denormal 0 (tie to even)", Op::kMul, kMinNormal,
       SoftExtended(0x3FBF, 0x8000000000000000), SoftExtended(0x0000, 0x0000000000000000),
       false, false, false},
      {"min normal * 1.5 * 2^-63 is a denormal tie, to even 2", Op::kMul, kMinNormal,
       SoftExtended(0x3FC0, 0xC000000000000000), SoftExtended(0x0000, 0x0000000000000002),
       false, false, false},
      {"max * 2 overflows", Op::kMul, kMaxFinite, kTwo, kInf, false, true, false},
      {"0 * inf is invalid", Op::kMul, kZero, kNegInf, SoftExtended::defaultNaN(), true,
       false, false},
      {"inf * -2 is -inf without a flag", Op::kMul, kInf, softNeg(kTwo), kNegInf, false,
       false, false},
      {"1 / 3", Op::kDiv, kOne, SoftExtended(0x4000, 0xC000000000000000),
       SoftExtended(0x3FFD, 0xAAAAAAAAAAAAAAAB), false, false, false},
      {"-1 / 0 divides by zero", Op::kDiv, softNeg(kOne), kZero, kNegInf, false, false,
       true},
      {"0 / 0 is invalid", Op::kDiv, kZero, kNegZero, SoftExtended::defaultNaN(), true,
       false, false},
      {"max / min denormal overflows", Op::kDiv, kMaxFinite, kMinDenormal, kInf, false,
       true, false},
      {"sqrt 2", Op::kSqrt, kTwo, kZero, SoftExtended(0x3FFF, 0xB504F333F9DE6484), false,
       false, false},
      {"sqrt -0 is -0", Op::kSqrt, kNegZero, kZero, kNegZero, false, false, false},
      {"sqrt of the smallest denormal", Op::kSqrt, kMinDenormal, kZero,
       SoftExtended(0x1FE0, 0xB504F333F9DE6484), false, false, false},
      {"sqrt -1 is invalid", Op::kSqrt, softNeg(kOne), kZero, SoftExtended::defaultNaN(),
       true, false, false},
      {"floor -0.5 is -1", Op::kFloor, SoftExtended(0xBFFE, 0x8000000000000000), kZero,
       softNeg(kOne), false, false, false},
      {"floor 0.5 is +0", Op::kFloor, SoftExtended(0x3FFE, 0x8000000000000000), kZero,
       kZero, false, false, false},
      {"floor -0 is -0", Op::kFloor, kNegZero, kZero, kNegZero, false, false, false},
      {"floor -2.5 is -3", Op::kFloor, SoftExtended(0xC000, 0xA000000000000000), kZero,
       SoftExtended(0xC000, 0xC000000000000000), false, false, false},
      {"floor of a negative denormal is -1", Op::kFloor, softNeg(kMinDenormal), kZero,
       softNeg(kOne), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own flags, so one raised by an earlier case cannot satisfy or spoil the
    // checks below.
    SoftFlags f;
    EXPECT_TRUE(sameValue(c.expected, applySoft(c.op, c.a, c.b, f)));
    EXPECT_EQ(f.invalid, c.invalid);
    EXPECT_EQ(f.overflow, c.overflow);
    EXPECT_EQ(f.divideByZero, c.divideByZero);
  }
}

TEST(SoftExtendedTest, ComparisonOrdersZerosInfinitiesAndDenormals) {
  EXPECT_EQ(softCompare(kZero, kNegZero), std::partial_ordering::equivalent);
  EXPECT_EQ(softCompare(kMinDenormal, kZero), std::partial_ordering::greater);
  EXPECT_EQ(softCompare(softNeg(kMinDenormal), kNegZero), std::partial_ordering::less);
  // With exponent field 0 and the leading bit set, the value is 2^-16382, the same as the smallest
  // normal's. The comparison has to go by value here, although the bits differ.
  EXPECT_EQ(softCompare(SoftExtended(0x0000, 0x8000000000000000), kMinNormal),
            std::partial_ordering::equivalent);
  EXPECT_EQ(softCompare(kNegInf, softNeg(kMaxFinite)), std::partial_ordering::less);
  EXPECT_EQ(softCompare(softNeg(kTwo), softNeg(kOne)), std::partial_ordering::less);
  EXPECT_EQ(softCompare(SoftExtended::defaultNaN(), SoftExtended::defaultNaN()),
            std::partial_ordering::unordered);
}

TEST(SoftExtendedTest, ConversionsRoundOnceToNearestEven) {
  SoftFlags f;
  // 1 + 2^-24 is a binary32 tie: to even (1); 1 + 2^-24 + 2^-63 rounds up.
  EXPECT_EQ(
      std::bit_cast<uint32_t>(softToFloat(SoftExtended(0x3FFF, 0x8000008000000000), f)),
      0x3F800000u);
  // The last significand bit decides this one. Rounding to binary64 first would drop the 2^-63,
  // leave the tie of the case above and end at 1.
  EXPECT_EQ(
      std::bit_cast<uint32_t>(softToFloat(SoftExtended(0x3FFF, 0x8000008000000001), f)),
      0x3F800001u);
  // Half of the smallest binary32 subnormal is a tie to 0; a little more is
  // the subnormal; just below 2^-126 rounds up to the smallest normal.
  EXPECT_EQ(
      std::bit_cast<uint32_t>(softToFloat(SoftExtended(0x3F69, 0x8000000000000000), f)),
      0x00000000u);
  // Exponent 0x3F69 stands for 2^-150, half of the smallest subnormal 2^-149, so a single extra
  // bit at the far end tips the result from 0 to 1 unit.
  EXPECT_EQ(
      std::bit_cast<uint32_t>(softToFloat(SoftExtended(0x3F69, 0x8000000000000001), f)),
      0x00000001u);
  EXPECT_EQ(
      std::bit_cast<uint32_t>(softToFloat(SoftExtended(0x3F80, 0xFFFFFFFFFFFFFFFF), f)),
      0x00800000u);
  // The conversions above share f, so this one check covers them all. It has to stand before the
  // next conversion, which does raise the flag.
  EXPECT_FALSE(f.overflow);
  // The largest binary32 plus half an ulp is a tie that goes to 2^128.
  EXPECT_EQ(
      std::bit_cast<uint32_t>(softToFloat(SoftExtended(0xC07E, 0xFFFFFF8000000000), f)),
      0xFF800000u);
  // The operand is negative with 25 one bits, one more than binary32 holds. The tie carries the
  // magnitude to 2^128, so the result is -infinity and counts as an overflow.
  EXPECT_TRUE(f.overflow);
  // f already holds an overflow, so the binary64 checks need flags of their own.
  SoftFlags g;
  // One third loses its low 11 bits, 0x2AB, which is less than the half at 0x400, so the result is
  // rounded down.
  EXPECT_EQ(
      std::bit_cast<uint64_t>(softToDouble(SoftExtended(0x3FFD, 0xAAAAAAAAAAAAAAAB), g)),
      0x3FD5555555555555u);
  EXPECT_EQ(std::bit_cast<uint64_t>(softToDouble(kMinDenormal, g)), 0u);
  EXPECT_FALSE(g.overflow);

  // Subnormal inputs are normal numbers in the wider format: 2^-149 gets exponent 0x3FFF - 149 =
  // 0x3F6A and a set leading bit, and 2^-1074 below gets 0x3BCD plus the sign bit.
  EXPECT_TRUE(sameValue(SoftExtended(0x3F6A, 0x8000000000000000),
                        softFromFloat(std::bit_cast<float>(0x00000001u))));
  EXPECT_TRUE(sameValue(SoftExtended(0xBBCD, 0x8000000000000000),
                        softFromDouble(-std::numeric_limits<double>::denorm_min())));
  // The magnitude 2^31 does not fit an int32_t, so this input catches a conversion that negates in
  // 32 bits.
  EXPECT_TRUE(
      sameValue(SoftExtended(0xC01E, 0x8000000000000000), softFromInt32(INT32_MIN)));
  // 2^64 - 1 fills all 64 significand bits, so it has to come through without rounding.
  EXPECT_TRUE(sameValue(SoftExtended(0x403E, 0xFFFFFFFFFFFFFFFF), softFromUint64(~0ull)));
}

TEST(SoftExtendedTest, RoundingToIntegersTiesToEven) {
  struct Case {
    SoftExtended x;
    bool ok;
    int64_t value;
  };
  // The range is judged after rounding and is not symmetric: -2^63 is accepted and 2^63 refused.
  // Exponent 0x403D has a last place of 1/2, so all ones is 2^63 - 1/2, a tie that rounds out of
  // the range, while the neighbour below is exactly 2^63 - 1.
  const Case cases[] = {
      {SoftExtended(0x4000, 0xA000000000000000), true, 2},   // 2.5
      {SoftExtended(0x4000, 0xE000000000000000), true, 4},   // 3.5
      {SoftExtended(0xBFFE, 0x8000000000000000), true, 0},   // -0.5
      {SoftExtended(0xBFFE, 0x8000000000000001), true, -1},  // just beyond -0.5
      {SoftExtended(0x3FBE, 0x8000000000000000), true, 0},   // 2^-65
      {SoftExtended(0xC03E, 0x8000000000000000), true, INT64_MIN},
      {SoftExtended(0x403E, 0x8000000000000000), false, 0},  // 2^63
      {SoftExtended(0x403D, 0xFFFFFFFFFFFFFFFF), false, 0},  // 2^63 - 1/2, to even 2^63
      {SoftExtended(0x403D, 0xFFFFFFFFFFFFFFFE), true, INT64_MAX},
      {kInf, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.x));
    int64_t value = 0;
    ASSERT_EQ(softRoundToInt64(c.x, value), c.ok);
    // After a refusal the content of value is not checked, so the 0 in those rows is only a
    // filler.
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(SoftExtendedTest, PowerAndLogarithm) {
  SoftFlags f;
  const SoftExtended half(0x3FFE, 0x8000000000000000);
  const SoftExtended three = softFromInt32(3);
  // These results are exactly representable, and the bits must match, so being off by one ulp is a
  // failure even though power goes through a logarithm mathematically.
  EXPECT_TRUE(sameValue(kTwo, softPower(softFromInt32(4), half, f)));
  EXPECT_TRUE(sameValue(softFromInt32(27), softPower(three, three, f)));
  EXPECT_TRUE(sameValue(softFromInt32(-3), softLog2(softFromFloat(0.125f), f)));
  // log2(3) rounded to 64 bits.
  EXPECT_TRUE(sameValue(SoftExtended(0x3FFF, 0xCAE00D1CFDEB43D0), softLog2(three, f)));
  // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 exactly.
  EXPECT_TRUE(sameValue(SoftExtended(0x3FFF, 0x8010008000000000),
                        softPower(SoftExtended(0x3FFF, 0x8008000000000000), kTwo, f)));
  // Covers every call so far through the shared f, and must come before the overflowing power
  // below.
  EXPECT_FALSE(f.invalid || f.overflow || f.divideByZero);
  // 2^16384.5 is beyond the range; 2^-16445 is the smallest denormal.
  EXPECT_TRUE(
      sameValue(kInf, softPower(kTwo, SoftExtended(0x400D, 0x8001000000000000), f)));
  // The exponent operand is 2^14 * (1 + 2^-15) = 16384.5, and finite values end just below
  // 2^16384.
  EXPECT_TRUE(f.overflow);
  EXPECT_TRUE(sameValue(kMinDenormal, softPower(half, softFromInt32(16445), f)));
  // 2^-16447 is a quarter of the smallest denormal, less than half a unit, so it rounds to 0.
  EXPECT_TRUE(sameValue(kZero, softPower(half, softFromInt32(16447), f)));
}

// ---- Against the hardware --------------------------------------------------

long double toNative(SoftExtended x) {
  // The x87 format uses ten bytes, the significand in the first eight and the sign and exponent
  // word in the next two, while long double is usually padded to 12 or 16. Starting from zeros
  // gives the padding a fixed content. This layout holds only where kNativeExtended does, which
  // the fixture below checks before a test body runs.
  unsigned char raw[sizeof(long double)] = {};
  const uint64_t sig = x.significand();
  const uint16_t se = x.signExp();
  std::memcpy(raw, &sig, 8);
  std::memcpy(raw + 8, &se, 2);
  long double v;
  std::memcpy(&v, raw, sizeof v);
  return v;
}

SoftExtended fromNative(long double v) {
  // The inverse of toNative. Only the first ten bytes are read, so whatever the padding holds has
  // no influence on a comparison.
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, &v, sizeof raw);
  uint64_t sig;
  uint16_t se;
  std::memcpy(&sig, raw, 8);
  std::memcpy(&se, raw + 8, 2);
  return SoftExtended(se, sig);
}

// Random extended numbers with a bias towards the places where rounding is
// hard: denormals, the edges of the range, significands with few bits set
// (exact results and ties) or all bits set.
class OperandSource {
 public:
  explicit OperandSource(uint64_t seed) : rng_(seed) {}

  uint64_t next() { return rng_(); }

  // Every branch sets the leading bit, which withExponent relies on. In turn: random bits; random
  // bits with 0 to 63 low ones cleared, so a shift of 60 leaves just the top four; all ones except
  // perhaps in the last four; and the leading bit with at most the last three set.
  uint64_t significand() {
    switch (next() % 4) {
      case 0:
        return next() | SoftExtended::kLeadingBit;
      case 1:
        return (next() & ~((uint64_t{1} << (next() % 64)) - 1)) |
               SoftExtended::kLeadingBit;
      case 2:
        return ~(next() % 16);
      default:
        return SoftExtended::kLeadingBit | (next() % 8);
    }
  }

  // Returns a biased exponent from 0 to 0x7FFE, so infinity and NaN come only from special(). The
  // full range has two of the five branches and is therefore drawn twice as often as each edge.
  int exponent() {
    switch (next() % 5) {
      case 0:
        return static_cast<int>(next() % 0x7FFF);  // anywhere
      case 1:
        return static_cast<int>(next() % 80);  // denormal edge
      case 2:
        return 0x7FFE - static_cast<int>(next() % 80);  // overflow edge
      case 3:
        return 0x3FFF + static_cast<int>(next() % 200) - 100;
      default:
        return static_cast<int>(next() % 0x7FFF);
    }
  }

  // Accepts any exponent, which lets partner() compute one without caring about the limits. The
  // result is finite and not 0: too large an exponent becomes 0x7FFE, and one of 0 or less becomes
  // a denormal.
  SoftExtended withExponent(int e) {
    uint64_t sig = significand();
    if (e <= 0) {
      e = 0;
      // The shift of 1 to 63 clears the leading bit, as a denormal needs, yet leaves at least one
      // bit set, since the leading bit moves at most to bit 0.
      sig >>= 1 + next() % 63;  // a denormal
    } else if (e >= 0x7FFF) {
      e = 0x7FFE;
    }
    // The sign is random, so a caller that needs a positive number has to clear it.
    const uint16_t sign = (next() & 1) != 0 ? SoftExtended::kSignBit : 0;
    return SoftExtended(static_cast<uint16_t>(sign | e), sig);
  }

  SoftExtended operand() {
    // About one operand in 64 is a special value; more would crowd out the cases where rounding
    // matters.
    if (next() % 64 == 0) return special();
    return withExponent(exponent());
  }

  // A second operand whose exponent makes the operation interesting for
  // the first: close for add and sub, near the range edges for mul and div.
  SoftExtended partner(Op op, SoftExtended a) {
    // A quarter of the partners are independent of a, so that pairs far apart in size occur as
    // well.
    if (next() % 4 == 0) return operand();
    const int ea = a.biasedExponent();
    const int delta = static_cast<int>(next() % 140) - 70;
    switch (op) {
      case Op::kMul:
        // The exponent of a product is about ea + eb - 0x3FFF. The first choice brings it to
        // 0x7FFE + delta, around overflow, the second to delta, around the denormals. With delta
        // from -70 to 69, results fall on both sides of each edge.
        return withExponent((next() & 1) ? 0x7FFE + 0x3FFF - ea + delta
                                         : 0x3FFF - ea + delta);
      case Op::kDiv:
        // The exponent of a quotient is about ea - eb + 0x3FFF, so these two choices lead to
        // 0x7FFE - delta and -delta, again the two ends of the range.
        return withExponent((next() & 1) ? ea - 0x3FFF + delta : ea + 0x3FFF + delta);
      default:
        // At most 35 places apart, the two 64-bit significands overlap, which brings out
        // cancellation, carries and sticky bits. Square root and floor also come here, but ignore
        // the partner.
        return withExponent(ea + static_cast<int>(next() % 70) - 35);
    }
  }

  SoftExtended special() {
    // The last three are unusual encodings: exponent field 0 with the leading bit set, a
    // signalling NaN, and a nonzero exponent without the leading bit, which the x87 treats as an
    // invalid operand.
    static const SoftExtended kSpecials[] = {kZero,
                                             kNegZero,
                                             kInf,
                                             kNegInf,
                                             kOne,
                                             kMaxFinite,
                                             kMinNormal,
                                             kMinDenormal,
                                             SoftExtended::defaultNaN(),
                                             SoftExtended(0x0000, 0x8000000000000000),
                                             SoftExtended(0x7FFF, 0x8000000000000001),
                                             SoftExtended(0x3FFF, 0x0000000000000001)};
    return kSpecials[next() % std::size(kSpecials)];
  }

 private:
  std::mt19937_64 rng_;
};

struct NativeFlags {
  bool invalid, overflow, divideByZero;
};

// The processor's exception flags are sticky, so this reports everything since the last
// std::feclearexcept, not just the latest operation.
NativeFlags nativeFlags() {
  return {std::fetestexcept(FE_INVALID) != 0, std::fetestexcept(FE_OVERFLOW) != 0,
          std::fetestexcept(FE_DIVBYZERO) != 0};
}

long double applyNative(Op op, long double a, long double b) {
  // Without volatile the compiler could compute the result in advance or move the operation past
  // the flag calls, and the flags would say nothing about it.
  volatile long double x = a, y = b;  // keeps the operation between the flag calls
  volatile long double r = 0;
  switch (op) {
    case Op::kAdd:
      r = x + y;
      break;
    case Op::kSub:
      r = x - y;
      break;
    case Op::kMul:
      r = x * y;
      break;
    case Op::kDiv:
      r = x / y;
      break;
    case Op::kSqrt:
      r = std::sqrt(x);
      break;
    case Op::kFloor:
      r = std::floor(x);
      break;
  }
  return r;
}

class SoftExtendedAgainstHardware : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so toNative and fromNative are not called
    // where their byte layout does not apply.
    if (!kNativeExtended) GTEST_SKIP() << "long double is not the x87 format here";
  }
};

TEST_F(SoftExtendedAgainstHardware, ArithmeticIsBitIdentical) {
  struct Named {
    Op op;
    const char* name;
  };
  const Named ops[] = {{Op::kAdd, "add"}, {Op::kSub, "sub"},   {Op::kMul, "mul"},
                       {Op::kDiv, "div"}, {Op::kSqrt, "sqrt"}, {Op::kFloor, "floor"}};
  constexpr int kCount = 1'000'000;
  for (const Named& named : ops) {
    // Each operation has a fixed seed of its own, so its operands do not depend on the other
    // operations or on their order in the table.
    OperandSource source(0x5EED0000 + static_cast<int>(named.op));
    int failures = 0;
    // Stops an operation after five failures, as one mistake in rounding could otherwise print
    // many thousands of lines.
    for (int i = 0; i < kCount && failures < 5; ++i) {
      SoftExtended a = source.operand();
      // Three times out of four the sign is cleared for the square root. Otherwise about half of
      // the operands would be negative and test only the invalid case.
      if (named.op == Op::kSqrt && (source.next() & 3) != 0)
        a = SoftExtended(a.signExp() & 0x7FFF, a.significand());
      const SoftExtended b = source.partner(named.op, a);
      SoftFlags flags;
      const SoftExtended mine = applySoft(named.op, a, b, flags);
      // Cleared after the software operation and directly before the native one, so only the
      // native operation and the copies around it can set what nativeFlags reads.
      std::feclearexcept(FE_ALL_EXCEPT);
      const SoftExtended theirs =
          fromNative(applyNative(named.op, toNative(a), toNative(b)));
      const NativeFlags native = nativeFlags();
      // Floor is left out because softFloor reports no flags, while the native one may raise some,
      // for example for a signalling NaN.
      const bool flagsDiffer =
          named.op != Op::kFloor &&
          (flags.invalid != native.invalid || flags.overflow != native.overflow ||
           flags.divideByZero != native.divideByZero);
      const auto same = sameValue(theirs, mine);
      if (!same || flagsDiffer) {
        ++failures;
        ADD_FAILURE() << named.name << "(" << show(a) << ", " << show(b)
                      << "): " << same.message() << " flags i/o/z soft " << flags.invalid
                      << flags.overflow << flags.divideByZero << " native "
                      << native.invalid << native.overflow << native.divideByZero;
      }
    }
  }
}

TEST_F(SoftExtendedAgainstHardware, ComparisonAndConversionsAreBitIdentical) {
  OperandSource source(0xC0DE);
  constexpr int kCount = 1'000'000;
  int failures = 0;
  for (int i = 0; i < kCount && failures < 10; ++i) {
    const SoftExtended a = source.operand();
    // A partner chosen as for an addition has a similar exponent, so the comparison often has to
    // look at the significands.
    const SoftExtended b = source.partner(Op::kAdd, a);
    const long double na = toNative(a), nb = toNative(b);
    const auto order = softCompare(a, b);
    // When all three comparisons are false, at least one operand is NaN, which leaves unordered.
    const auto nativeOrder = na < nb    ? std::partial_ordering::less
                             : na > nb  ? std::partial_ordering::greater
                             : na == nb ? std::partial_ordering::equivalent
                                        : std::partial_ordering::unordered;
    SoftFlags flags;
    const uint32_t f = std::bit_cast<uint32_t>(softToFloat(a, flags));
    const uint64_t d = std::bit_cast<uint64_t>(softToDouble(a, flags));
    const uint32_t nf = std::bit_cast<uint32_t>(static_cast<float>(na));
    const uint64_t nd = std::bit_cast<uint64_t>(static_cast<double>(na));
    int64_t whole = 0;
    const bool inRange = softRoundToInt64(a, whole);
    // Rounds by the current mode, which is to nearest even by default and so matches the ties of
    // softRoundToInt64.
    const long double r = std::nearbyint(na);
    // Both bounds are exact powers of two, the upper one excluded because 2^63 does not fit. NaN
    // fails both comparisons and infinity one of them, so they count as out of range without a
    // separate test.
    const bool nativeInRange = r >= -0x1p63L && r < 0x1p63L;
    const bool nan = a.isNaN();
    // The cast to int64_t is evaluated only when both sides agree that the value is in range,
    // since converting a larger one is undefined.
    bool ok = order == nativeOrder && inRange == nativeInRange &&
              (!inRange || whole == static_cast<int64_t>(r));
    // For a NaN it is enough that both results are NaN, as payloads are not modelled; all other
    // results must have equal bits.
    ok = ok && (nan ? std::isnan(std::bit_cast<float>(f)) &&
                          std::isnan(std::bit_cast<double>(d))
                    : f == nf && d == nd);
    if (!ok) {
      ++failures;
      ADD_FAILURE() << show(a) << " vs " << show(b) << ": float " << std::hex << f << "/"
                    << nf << " double " << d << "/" << nd << std::dec << " int "
                    << inRange << ":" << whole << "/" << nativeInRange << ":"
                    << static_cast<int64_t>(r);
    }
  }

  // From binary32, binary64 and the integers: random bit patterns.
  for (int i = 0; i < kCount && failures < 10; ++i) {
    const uint64_t bits = source.next();
    const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const double d = std::bit_cast<double>(bits);
    const int32_t n = static_cast<int32_t>(bits >> 17);
    // Shifting by the word's own low six bits, 0 to 63 places, yields integers of every length and
    // not almost only ones near 2^64.
    const uint64_t u = bits >> (bits % 64);
    // The x87 format holds every binary32, binary64, int32_t and uint64_t value exactly, so the
    // implicit conversions to long double give a reference free of rounding.
    const bool ok = sameValue(fromNative(f), softFromFloat(f)) &&
                    sameValue(fromNative(d), softFromDouble(d)) &&
                    sameValue(fromNative(n), softFromInt32(n)) &&
                    sameValue(fromNative(u), softFromUint64(u));
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "conversion of " << std::hex << bits;
    }
  }
}

// Distance in 64-bit ulps between two positive finite results.
uint64_t ulpDistance(SoftExtended a, SoftExtended b) {
  auto key = [](SoftExtended x) {
    // Puts the exponent above the 63 fraction bits, so neighbouring values have neighbouring keys
    // even across a power of two: 3ffe:ffffffffffffffff and 3fff:8000000000000000 differ by 1. The
    // leading bit is dropped because it would overlap the exponent, and 15 + 63 bits need more
    // than a uint64_t.
    return (static_cast<unsigned __int128>(x.biasedExponent()) << 63) |
           (x.significand() & ~SoftExtended::kLeadingBit);
  };
  const auto ka = key(a), kb = key(b);
  return static_cast<uint64_t>(ka > kb ? ka - kb : kb - ka);
}

TEST_F(SoftExtendedAgainstHardware, PowerGivesTheSameSingle) {
  OperandSource source(0xB0B);
  constexpr int kCount = 300'000;
  const long double threshold = 32767.5L;
  int failures = 0;
  uint64_t worst = 0;
  for (int i = 0; i < kCount && failures < 10; ++i) {
    SoftExtended base;
    // The first branch draws bit patterns 1 to 0x7F7FFFFF, from the smallest binary32 subnormal to
    // the largest finite value. The second clears the random sign, as the logarithm needs a
    // positive base.
    if (source.next() % 2 == 0) {
      // A stored value: any positive binary32.
      base = softFromFloat(
          std::bit_cast<float>(static_cast<uint32_t>(1 + source.next() % 0x7F7FFFFF)));
    } else {
      // A product of two powers: any positive extended number.
      const SoftExtended any = source.withExponent(source.exponent());
      base = SoftExtended(any.signExp() & 0x7FFF, any.significand());
      if (base.isZero()) continue;
    }
    // The exponent is either a whole number from 1 to 16383 or the reciprocal of one from 2 to
    // 16384; the added 1 avoids 1 / 1, which the whole numbers already cover.
    const int32_t whole = 1 + static_cast<int32_t>(source.next() % 16383);
    SoftFlags flags;
    const SoftExtended exponent = source.next() % 2 == 0
                                      ? softFromInt32(whole)
                                      : softDiv(kOne, softFromInt32(whole + 1), flags);

    const long double nb = toNative(base), ne = toNative(exponent);
    const long double nt = ne * std::log2(nb);
    const SoftExtended t = softMul(exponent, softLog2(base, flags), flags);
    const SoftExtended softThreshold = softFromDouble(32767.5);
    // Sorts exponent * log2(base) into too large, too small or in between, with the thresholds
    // themselves counted as outside. For 2^16383 the product is 16383 and the power is compared.
    const int nativeClass = nt >= threshold ? 1 : (nt <= -threshold ? -1 : 0);
    const int softClass = softCompare(t, softThreshold) >= 0            ? 1
                          : softCompare(t, softNeg(softThreshold)) <= 0 ? -1
                                                                        : 0;
    // A different class is a failure in itself, and comparing powers after it would count the same
    // operand twice.
    if (nativeClass != softClass) {
      ++failures;
      ADD_FAILURE() << "threshold for " << show(base) << "^" << show(exponent);
      continue;
    }
    // Outside the thresholds agreement on the class is all that is asked; neither power is
    // computed.
    if (nativeClass != 0) continue;
    const SoftExtended mine = softPower(base, exponent, flags);
    const SoftExtended theirs = fromNative(std::pow(nb, ne));
    const uint32_t mineSingle = std::bit_cast<uint32_t>(softToFloat(mine, flags));
    const uint32_t theirSingle =
        std::bit_cast<uint32_t>(static_cast<float>(toNative(theirs)));
    // An infinity has no meaningful distance in ulps, so it is kept out of the maximum; the Single
    // comparison below still covers it.
    if (mine.isFinite() && theirs.isFinite())
      worst = std::max(worst, ulpDistance(mine, theirs));
    // The Single must match exactly although the extended results may differ slightly. A normal
    // binary32 keeps 24 of the 64 bits, so a few ulps disappear in the rounding unless the value
    // lies right at a boundary between two Singles.
    if (mineSingle != theirSingle) {
      ++failures;
      ADD_FAILURE() << show(base) << "^" << show(exponent) << ": " << show(mine) << " vs "
                    << show(theirs);
    }
  }
  // The native power is not always correctly rounded, but close.
  EXPECT_LE(worst, 4u);
  // Stores the largest distance in the test report, so that a drift towards the limit of 4 can be
  // seen while the test still passes.
  RecordProperty("worst_ulp_distance", std::to_string(worst));
}

}  // namespace
}  // namespace korvanex
