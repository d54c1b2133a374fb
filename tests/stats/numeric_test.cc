#include "stats/numeric.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace korvanex {
namespace {

// Extended values by their bits: sign and exponent, then the significand.
const Wide kWideMax = Wide::fromBits(0x7FFE, 0xFFFFFFFFFFFFFFFF);
const Wide kWideInf = Wide::fromBits(0x7FFF, 0x8000000000000000);
const Wide kWideMinNormal = Wide::fromBits(0x0001, 0x8000000000000000);
const Wide kWideMinSubnormal = Wide::fromBits(0x0000, 0x0000000000000001);
const Wide kWideNaN = Wide::fromBits(0x7FFF, 0xC000000000000000);

Wide w(double x) { return widenDouble(x); }

uint32_t bitsOf(Single x) { return std::bit_cast<uint32_t>(x); }

::testing::AssertionResult sameWide(Wide actual, Wide expected) {
  if (actual.signAndExponent() == expected.signAndExponent() &&
      actual.significand() == expected.significand()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::hex << "got " << actual.signAndExponent() << ":" << actual.significand()
         << ", want " << expected.signAndExponent() << ":" << expected.significand();
}

class NumericFaults : public ::testing::Test {
 protected:
  // The error of the fault fn raised, -1 when it returned.
  static int errorOf(const std::function<void()>& fn) {
    const int error = faultOf(fn);
    return error == 0 ? -1 : error;
  }
};

// Which operation with which operands ends the run with which error; -1:
// the operation returns.
TEST_F(NumericFaults, EachOperationEndsTheRunWithItsError) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int error;
  };
  const Case cases[] = {
      {"max + max", [] { (void)(kWideMax + kWideMax); }, 6},
      {"-max - max", [] { (void)(-kWideMax - kWideMax); }, 6},
      {"max * 2", [] { (void)(kWideMax * w(2)); }, 6},
      {"max / 0.5", [] { (void)(kWideMax / w(0.5)); }, 6},
      {"0 / 0", [] { (void)(w(0) / w(0)); }, 6},
      {"-0 / 0", [] { (void)(w(-0.0) / w(0)); }, 6},
      {"0 * inf", [] { (void)(w(0) * kWideInf); }, 6},
      {"inf - inf", [] { (void)(kWideInf - kWideInf); }, 6},
      {"inf / inf", [] { (void)(kWideInf / kWideInf); }, 6},
      {"1 / 0", [] { (void)(w(1) / w(0)); }, 11},
      {"-1 / -0", [] { (void)(w(-1) / w(-0.0)); }, 11},
      {"min subnormal / 0", [] { (void)(kWideMinSubnormal / w(0)); }, 11},
      {"inf / 0", [] { (void)(kWideInf / w(0)); }, 11},
      {"inf * 2", [] { (void)(kWideInf * w(2)); }, -1},
      {"inf + 1", [] { (void)(kWideInf + w(1)); }, -1},
      {"1 / inf", [] { (void)(w(1) / kWideInf); }, -1},
      {"max + 1", [] { (void)(kWideMax + w(1)); }, -1},
      {"min normal * 2^-70", [] { (void)(kWideMinNormal * w(0x1p-70)); }, -1},
      {"store 2^128 - 2^103", [] { storeSingle(w(0x1p128 - 0x1p103)); }, 6},
      {"store -1E39", [] { storeSingle(w(-1e39)); }, 6},
      {"store inf", [] { storeSingle(kWideInf); }, 6},
      {"store NaN", [] { storeSingle(kWideNaN); }, 6},
      {"store largest below the tie", [] { storeSingle(w(0x1p128 - 0x1p103 - 0x1p75)); }, -1},
      {"store 2^-200", [] { storeSingle(w(0x1p-200)); }, -1},
      {"sqrt -1", [] { sqrtWide(w(-1)); }, 5},
      {"sqrt -min subnormal", [] { sqrtWide(-kWideMinSubnormal); }, 5},
      {"sqrt -0", [] { sqrtWide(w(-0.0)); }, -1},
      {"power inf ^ 0.5", [] { powerWide(kWideInf, w(0.5)); }, 6},
      {"power 2 ^ 32767.5", [] { powerWide(w(2), w(32767.5)); }, 6},
      {"power 4 ^ 16383.75", [] { powerWide(w(4), w(16383.75)); }, 6},
      {"power 2 ^ 32767.49", [] { powerWide(w(2), w(32767.49)); }, -1},
      {"power 0.5 ^ 32767.5", [] { powerWide(w(0.5), w(32767.5)); }, -1},
      {"power 0 ^ 3", [] { powerWide(w(0), w(3)); }, -1},
      {"power -2 ^ 0.5", [] { powerWide(w(-2), w(0.5)); }, 5},
      {"power 2 ^ 0", [] { powerWide(w(2), w(0)); }, 5},
      {"power in range -2 ^ 0.5", [] { powerInRange(w(-2), w(0.5)); }, 5},
      {"power in range 2 ^ -1", [] { powerInRange(w(2), w(-1)); }, 5},
      {"int16 32767.5", [] { roundToInt16(w(32767.5)); }, 6},
      {"int16 32767.49", [] { roundToInt16(w(32767.49)); }, -1},
      {"int16 -32768.5", [] { roundToInt16(w(-32768.5)); }, -1},
      {"int16 -32768.51", [] { roundToInt16(w(-32768.51)); }, 6},
      {"int16 inf", [] { roundToInt16(kWideInf); }, 6},
      {"int16 NaN", [] { roundToInt16(kWideNaN); }, 6},
      {"int16 1E30", [] { roundToInt16(w(1e30)); }, 6},
      {"int32 2147483647.5", [] { roundToInt32(w(2147483647.5)); }, 6},
      {"int32 2147483646.5", [] { roundToInt32(w(2147483646.5)); }, -1},
      {"int32 -2147483648.5", [] { roundToInt32(w(-2147483648.5)); }, -1},
      {"int32 -2147483649", [] { roundToInt32(w(-2147483649.0)); }, 6},
      {"int32 -inf", [] { roundToInt32(-kWideInf); }, 6},
      {"div 7 / 0", [] { divInt32(7, 0); }, 11},
      {"div INT32_MIN / -1", [] { divInt32(INT32_MIN, -1); }, 6},
      {"mod 7 % 0", [] { modInt32(7, 0); }, 11},
      {"mod INT32_MIN % -1", [] { modInt32(INT32_MIN, -1); }, -1},
      {"mul 2^16 * 2^16", [] { mulInt32(65536, 65536); }, -1},
      {"narrow 32768", [] { narrowToInt16(32768); }, 6},
      {"narrow -32769", [] { narrowToInt16(-32769); }, 6},
      {"narrow -32768", [] { narrowToInt16(-32768); }, -1},
      {"+1 INT32_MAX", [] { addOneInt32(INT32_MAX); }, 6},
      {"+1 -1", [] { addOneInt32(-1); }, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.what;
}

// The power and the product that leave the choice to the caller: a finite
// non-zero result as the plain operation gives it, nothing for infinity,
// 0 and each error 6 of the plain operation, and never a fault.
TEST_F(NumericFaults, InRangePowerAndProductGiveNothingInsteadOfError6) {
  struct Case {
    const char* what;
    std::function<std::optional<Wide>()> call;
    std::optional<Wide> result;
  };
  const Wide maxPowerOfTwo = Wide::fromBits(0x7FFE, 0x8000000000000000);
  const Wide halfMinNormal = Wide::fromBits(0x0000, 0x4000000000000000);
  const Case cases[] = {
      {"2 ^ 10", [] { return powerInRange(w(2), w(10)); }, w(1024)},
      {"16 ^ 0.25", [] { return powerInRange(w(16), w(0.25)); }, w(2)},
      {"2 ^ 16383", [] { return powerInRange(w(2), w(16383)); }, maxPowerOfTwo},
      {"2 ^ 16384 (infinity)", [] { return powerInRange(w(2), w(16384)); }, {}},
      {"2 ^ 32767.5 (error 6)", [] { return powerInRange(w(2), w(32767.5)); }, {}},
      {"inf ^ 0.5 (error 6)", [] { return powerInRange(kWideInf, w(0.5)); }, {}},
      {"0.5 ^ 16382", [] { return powerInRange(w(0.5), w(16382)); }, kWideMinNormal},
      {"0.5 ^ 16383 (subnormal)", [] { return powerInRange(w(0.5), w(16383)); },
       halfMinNormal},
      {"0.5 ^ 32767.5 (0)", [] { return powerInRange(w(0.5), w(32767.5)); }, {}},
      {"0 ^ 3", [] { return powerInRange(w(0), w(3)); }, {}},
      {"3 * 4", [] { return productInRange(w(3), w(4)); }, w(12)},
      {"-max * 0.5", [] { return productInRange(-kWideMax, w(0.5)); },
       Wide::fromBits(0xFFFD, 0xFFFFFFFFFFFFFFFF)},
      {"min normal * 1", [] { return productInRange(kWideMinNormal, w(1)); },
       kWideMinNormal},
      {"max * 2 (error 6)", [] { return productInRange(kWideMax, w(2)); }, {}},
      {"inf * 2", [] { return productInRange(kWideInf, w(2)); }, {}},
      {"0 * inf (error 6)", [] { return productInRange(w(0), kWideInf); }, {}},
      {"min normal * 0.5 (subnormal)",
       [] { return productInRange(kWideMinNormal, w(0.5)); }, halfMinNormal},
      {"min subnormal * 0.5 (0)",
       [] { return productInRange(kWideMinSubnormal, w(0.5)); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Wide> got;
    EXPECT_EQ(errorOf([&] { got = c.call(); }), -1);
    ASSERT_EQ(got.has_value(), c.result.has_value());
    if (got) {
      EXPECT_TRUE(sameWide(*got, *c.result));
    }
  }
}

// The results that come without a fault: infinity, subnormal, zero.
TEST(WideArithmetic, GivesInfinitySubnormalOrZeroWithoutFault) {
  const Wide minusInf = -kWideInf;
  EXPECT_TRUE(sameWide(kWideInf * w(-2), minusInf));
  EXPECT_TRUE(sameWide(kWideInf / w(3), kWideInf));
  EXPECT_TRUE(sameWide(kWideInf + w(-1e300), kWideInf));
  EXPECT_TRUE(sameWide(w(-1) / kWideInf, w(-0.0)));
  EXPECT_TRUE(sameWide(kWideMinNormal * w(0.5), Wide::fromBits(0, 0x4000000000000000)));
  EXPECT_TRUE(sameWide(kWideMinNormal - Wide::fromBits(0x0001, 0x8000000000000001),
                       Wide::fromBits(0x8000, 1)));
  EXPECT_TRUE(sameWide(kWideMinSubnormal * w(0.75), kWideMinSubnormal));
  EXPECT_TRUE(sameWide(kWideMinSubnormal / w(2), w(0)));  // tie to even: 0
  EXPECT_TRUE(sameWide(-kWideMinSubnormal / w(4), w(-0.0)));
}

// 1 + 2^-64 is a tie between 1 and 1 + 2^-63 and goes to the even 1; from
// 1 + 2^-63 the same step goes up to 1 + 2^-62. Fails under double or
// single precision and under any rounding other than nearest-even.
TEST(WideArithmetic, RoundsToTheSixtyFourBitSignificand) {
  const Wide one = w(1);
  EXPECT_TRUE(sameWide(one + w(0x1p-64), one));
  EXPECT_TRUE(sameWide(one + w(0x1p-63), Wide::fromBits(0x3FFF, 0x8000000000000001)));
  EXPECT_TRUE(sameWide(one + w(0x1p-63) + w(0x1p-64),
                       Wide::fromBits(0x3FFF, 0x8000000000000002)));
  EXPECT_TRUE(sameWide(one + w(0x1.8p-64), Wide::fromBits(0x3FFF, 0x8000000000000001)));
  EXPECT_TRUE(sameWide(one - w(0x1p-65), one));
  EXPECT_TRUE(sameWide(w(1) / w(3), Wide::fromBits(0x3FFD, 0xAAAAAAAAAAAAAAAB)));
  EXPECT_TRUE(sameWide(sqrtWide(w(2)), Wide::fromBits(0x3FFF, 0xB504F333F9DE6484)));
  // No intermediate is rounded to Single: 1E30 * 1E30 is far beyond it.
  const Single big = 1e30f;
  EXPECT_EQ(bitsOf(storeSingle(widen(big) * widen(big) / widen(big))), bitsOf(big));
}

TEST(WideArithmetic, ChangeOfSignAndComparison) {
  EXPECT_EQ((-w(0)).signAndExponent(), 0x8000);
  EXPECT_EQ((-w(-0.0)).signAndExponent(), 0x0000);
  EXPECT_TRUE(sameWide(-w(-2.5), w(2.5)));
  EXPECT_EQ(compareWide(w(-0.0), w(0)), 0);
  EXPECT_EQ(compareWide(w(1), w(2)), -1);
  EXPECT_EQ(compareWide(kWideInf, kWideMax), 1);
  EXPECT_EQ(compareWide(kWideMinSubnormal, w(0)), 1);
  EXPECT_EQ(compareWide(Wide::fromBits(0x3FFF, 0x8000000000000001), w(1)), 1);
}

TEST(StoreSingle, RoundsOnceToNearestEvenAndKeepsSubnormals) {
  struct Case {
    double wide;  // every value here is a binary64 value
    uint32_t bits;
  };
  const Case cases[] = {
      {1 + 0x1p-24, 0x3F800000},               // tie, down to even
      {1 + 0x1.8p-23, 0x3F800002},             // tie, up to even
      {1 + 0x1p-24 + 0x1p-50, 0x3F800001},     // above the tie
      {0x1p128 - 0x1p103 - 0x1p75, 0x7F7FFFFF},  // largest finite Single
      {0x1p-149, 0x00000001},
      {0x1p-150, 0x00000000},                  // tie, down to 0
      {0x1p-150 + 0x1p-170, 0x00000001},
      {-0x1.8p-149, 0x80000002},               // tie, up to even
      {-0x1p-160, 0x80000000},                 // -0 keeps its sign
      {0x1p-127, 0x00400000},
      {16777217, 0x4B800000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(storeSingle(w(c.wide))), c.bits) << std::hexfloat << c.wide;
  }
  // 1 + 2^-24 + 2^-63 exists only in Wide; it lies above the tie and must
  // not pass through binary64, where it would become the tie itself.
  EXPECT_EQ(bitsOf(storeSingle(w(1) + w(0x1p-24) + w(0x1p-63))), 0x3F800001u);
}

TEST(Functions, SqrtPowerAndFloor) {
  EXPECT_EQ(sqrtWide(w(-0.0)).signAndExponent(), 0x8000);
  EXPECT_TRUE(sameWide(sqrtWide(w(6.25)), w(2.5)));
  EXPECT_TRUE(sameWide(sqrtWide(kWideInf), kWideInf));

  EXPECT_TRUE(sameWide(powerWide(w(0), w(0.25)), w(0)));
  EXPECT_TRUE(sameWide(powerWide(w(2), w(10)), w(1024)));
  EXPECT_TRUE(sameWide(powerWide(w(16), w(0.25)), w(2)));
  EXPECT_TRUE(sameWide(powerWide(w(2), w(20000)), kWideInf));      // beyond the range
  EXPECT_TRUE(sameWide(powerWide(w(2), w(-0.5) + w(32767)), kWideInf));
  EXPECT_TRUE(sameWide(powerWide(w(0.5), w(16445)), kWideMinSubnormal));
  EXPECT_TRUE(sameWide(powerWide(w(0.5), w(20000)), w(0)));
  EXPECT_TRUE(sameWide(powerWide(w(0.5), w(32767.5)), w(0)));      // t at the threshold
  // 1000^(1/3): within an ulp of 10.
  const Wide cubeRoot = powerWide(w(1000), w(1) / w(3));
  EXPECT_EQ(cubeRoot.signAndExponent(), 0x4002);
  EXPECT_NEAR(static_cast<double>(cubeRoot.significand() - 0xA000000000000000 + 2), 2, 2);

  EXPECT_TRUE(sameWide(floorWhole(w(2.5)), w(2)));
  EXPECT_TRUE(sameWide(floorWhole(w(-2.5)), w(-3)));
  EXPECT_TRUE(sameWide(floorWhole(w(-0.5)), w(-1)));
  EXPECT_TRUE(sameWide(floorWhole(w(-0.0)), w(-0.0)));
  EXPECT_TRUE(sameWide(floorWhole(w(1e20)), w(1e20)));
  EXPECT_TRUE(sameWide(floorWhole(w(1) - w(0x1p-64)), w(0)));
}

// Ties to even in every rounding mode the hardware may be left in.
TEST(RoundToInteger, TiesToEvenWhateverTheRoundingMode) {
  struct Case {
    double x;
    int32_t rounded;
  };
  const Case cases[] = {{2.5, 2},    {3.5, 4},   {-2.5, -2}, {-3.5, -4},
                        {0.5, 0},    {-0.5, 0},  {1.5, 2},   {2.4999999, 2},
                        {2.5000001, 3}, {-7.75, -8}, {32767, 32767}, {-1e-300, 0}};
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Case& c : cases) {
      EXPECT_EQ(roundToInt16(w(c.x)), c.rounded) << c.x << " mode " << mode;
      EXPECT_EQ(roundToInt32(w(c.x)), c.rounded) << c.x << " mode " << mode;
    }
    EXPECT_EQ(roundToInt32(w(2147483646.5)), 2147483646);
    EXPECT_EQ(roundToInt32(w(-2147483647.5)), INT32_MIN);
  }
  std::fesetround(FE_TONEAREST);
}

TEST(IntegerArithmetic, TruncatesAndWraps) {
  EXPECT_EQ(divInt32(-7, 2), -3);
  EXPECT_EQ(modInt32(-7, 2), -1);
  EXPECT_EQ(divInt32(7, -2), -3);
  EXPECT_EQ(modInt32(7, -2), 1);
  EXPECT_EQ(modInt32(INT32_MIN, -1), 0);
  EXPECT_EQ(mulInt32(65536, 65536), 0);
  EXPECT_EQ(mulInt32(0x10000, 0x8000), INT32_MIN);
  EXPECT_EQ(mulInt32(-3, 5), -15);
  EXPECT_EQ(narrowToInt16(-32768), -32768);
  EXPECT_EQ(addOneInt32(-1), 0);
  EXPECT_TRUE(sameWide(widen(INT32_MIN), w(-2147483648.0)));
}


// What a Single operation leaves: its bits, or the error and the place of
// the fault that ended it.
struct SingleOutcome {
  uint32_t bits = 0;
  FaultPlace fault;
  bool operator==(const SingleOutcome&) const = default;
};
SingleOutcome outcomeOf(const std::function<Single()>& fn) {
  SingleOutcome o;
  o.fault = faultPlaceOf([&] { o.bits = bitsOf(fn()); });
  return o;
}
std::string describe(Single a, Single b, const SingleOutcome& o) {
  std::ostringstream text;
  text << std::hexfloat << a << " + " << b << ": ";
  if (o.fault.error != 0) {
    return text.str() + "error " + std::to_string(o.fault.error) + " at " + o.fault.place;
  }
  text << std::hex << "bits " << o.bits;
  return text.str();
}

// The literal sum of two stored Singles, as the running sums were written.
Single wideSumOfSingles(Single a, Single b) { return storeSingle(widen(a) + widen(b)); }

// The Singles where sums round, overflow, cancel or go subnormal.
std::vector<Single> hardSingles() {
  const Single max = std::numeric_limits<Single>::max();
  const Single magnitudes[] = {
      0.0f, 0x1p-149f, 0x2p-149f, 0x3p-149f, 0x1.fffffcp-127f, 0x1p-126f, 0x1.000002p-126f,
      0x1p-125f, 0x1p-24f, 0x1.8p-24f, 0x1.000002p-24f, 0x1p-23f, 0x1.8p-23f, 0x1p-25f,
      0.5f, 1.0f, 0x1.000002p0f, 0x1.fffffep0f, 1.5f, 2.0f, 3.0f, 1e-30f, 1e30f, 16777216.0f,
      16777215.0f, 16777217.0f, 0x1p103f, 0x1p104f, 0x1.8p103f, 0x1p102f, 0x1p127f,
      0x1.fffffcp127f, max, max - 0x1p104f, 0x1p126f, 0x1.800002p126f};
  std::vector<Single> all;
  for (const Single m : magnitudes) {
    all.push_back(m);
    all.push_back(-m);
  }
  return all;
}

// Pairs drawn to meet the roundings: any bits, exponents a few apart,
// exponents so far apart that only the rounding of the larger one is left,
// the top of the range, and subnormals.
std::pair<Single, Single> randomPair(std::mt19937& rng) {
  const auto anyFinite = [&rng] {
    for (;;) {
      const Single x = std::bit_cast<Single>(static_cast<uint32_t>(rng()));
      if (std::isfinite(x)) return x;
    }
  };
  // A Single of the biased exponent e (clamped to 0..254), sign and
  // significand random; a few significands are one bit, so that sums meet
  // their midpoints.
  const auto withExponent = [&rng](int e) {
    e = std::clamp(e, 0, 254);
    uint32_t significand = static_cast<uint32_t>(rng()) & 0x7FFFFF;
    if (rng() % 4 == 0) significand &= 0x400000u >> (rng() % 23);
    return std::bit_cast<Single>((static_cast<uint32_t>(rng() % 2) << 31) |
                                 (static_cast<uint32_t>(e) << 23) | significand);
  };
  const int e = static_cast<int>(rng() % 255);
  switch (rng() % 5) {
    case 0: return {anyFinite(), anyFinite()};
    case 1: return {withExponent(e), withExponent(e - static_cast<int>(rng() % 4))};
    case 2: return {withExponent(e), withExponent(e - 20 - static_cast<int>(rng() % 12))};
    case 3: return {withExponent(250 + static_cast<int>(rng() % 5)),
                    withExponent(224 + static_cast<int>(rng() % 31))};
    default: return {withExponent(static_cast<int>(rng() % 3)),
                     withExponent(static_cast<int>(rng() % 3))};
  }
}

// A binary32 addition gives the Single of the Wide sum, and where that
// overflows, the same error at the same place.
TEST(AddSingles, IsTheWideSumRoundedToSingle) {
  const auto check = [](Single a, Single b) {
    const SingleOutcome fast = outcomeOf([=] { return addSingles(a, b); });
    const SingleOutcome wide = outcomeOf([=] { return wideSumOfSingles(a, b); });
    if (fast == wide) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(a, b, fast) << ", Wide: " << describe(a, b, wide);
  };
  const std::vector<Single> hard = hardSingles();
  int overflows = 0;
  for (const Single a : hard) {
    for (const Single b : hard) {
      ASSERT_TRUE(check(a, b));
      overflows += std::isinf(a + b) ? 1 : 0;
    }
  }
  EXPECT_GT(overflows, 0);  // the hard cases reach error 6
  std::mt19937 rng(1603);
  for (int i = 0; i < 2000000; ++i) {
    const auto [a, b] = randomPair(rng);
    ASSERT_TRUE(check(a, b));
  }
}

// The step of the sum of reciprocals leaves the Single, or the error at the
// place, of the literal Wide step, on every pair of the hard cases (the
// reciprocals of subnormals reach beyond the Single range, of zero divide
// by it) and on random pairs.
TEST(AddSingles, ReciprocalStepIsTheWideStep) {
  const auto check = [](Single sum, Single x) {
    const SingleOutcome fast = outcomeOf([=] { return addReciprocal(sum, x); });
    const SingleOutcome wide =
        outcomeOf([=] { return storeSingle(widen(sum) + widen(1.0f) / widen(x)); });
    if (fast == wide) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "1/x: " << describe(sum, x, fast) << ", Wide: " << describe(sum, x, wide);
  };
  std::vector<Single> hard = hardSingles();
  hard.push_back(std::numeric_limits<Single>::infinity());
  hard.push_back(-std::numeric_limits<Single>::infinity());
  int faults = 0;
  for (const Single sum : hard) {
    for (const Single x : hard) {
      ASSERT_TRUE(check(sum, x));
      faults += faultOf([=] { (void)addReciprocal(sum, x); }) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(faults, 0);  // the hard cases reach errors 6 and 11
  std::mt19937 rng(1604);
  for (int i = 0; i < 1000000; ++i) {
    const auto [sum, x] = randomPair(rng);
    ASSERT_TRUE(check(sum, x));
    ASSERT_TRUE(check(x, sum));
  }
}

// The quick reciprocal step against the literal one, for a finite sum and
// a finite x not zero: where quickReciprocalAdded answers, its Single is the
// Wide step's, which stores; finiteReciprocalAdded, the way the reading of
// plain lines takes, answers as storesAsSingle of the Wide step always.
struct QuickReciprocal {
  int answered = 0;
  int refused = 0;
  int wrongBinary32 = 0;  // refused where sum + 1/x in binary32 is not the Single

  // Pairs outside the contract (x zero, either not finite) pass untried.
  ::testing::AssertionResult check(Single sum, Single x) {
    if (x == 0.0f || !std::isfinite(x) || !std::isfinite(sum)) {
      return ::testing::AssertionSuccess();
    }
    Single wide = 0;
    const bool stores = storesAsSingle(widen(sum) + widen(1.0f) / widen(x), &wide);
    const auto failure = [&](const char* what, Single got) {
      std::ostringstream text;
      text << std::hexfloat << what << ": " << sum << " + 1/" << x << " gives " << got
           << ", the Wide step " << (stores ? "" : "does not store, ") << wide;
      return ::testing::AssertionFailure() << text.str();
    };
    Single quick = 0;
    if (quickReciprocalAdded(sum, x, &quick)) {
      ++answered;
      if (!stores || bitsOf(quick) != bitsOf(wide)) return failure("quick", quick);
    } else {
      ++refused;
      const Single binary32 = sum + static_cast<Single>(std::clamp(
                                        1.0 / x, -static_cast<double>(FLT_MAX),
                                        static_cast<double>(FLT_MAX)));
      if (stores && bitsOf(binary32) != bitsOf(wide)) ++wrongBinary32;
    }
    Single step = 0;
    const bool added = finiteReciprocalAdded(sum, x, &step);
    if (added != stores || (added && bitsOf(step) != bitsOf(wide))) {
      return failure("step", added ? step : std::numeric_limits<Single>::quiet_NaN());
    }
    return ::testing::AssertionSuccess();
  }
};

// The Wide quotient 1/x as sign, exponent and significand: its value is
// significand * 2^(exponent - 63).
struct WideQuotient {
  bool negative;
  int exponent;
  uint64_t significand;
};
WideQuotient wideQuotient(Single x) {
  const Wide r = widen(1.0f) / widen(x);
  return {(r.signAndExponent() & 0x8000) != 0, (r.signAndExponent() & 0x7FFF) - 16383,
          r.significand()};
}

// Sums that bring sum + 1/x to the midpoint of the two Singles around 1/x,
// or within a rounding of sum of it: the Single nearest to the midpoint less
// 1/x, and the Singles on either side of that.
std::vector<Single> sumsToTheMidpoint(Single x) {
  const WideQuotient r = wideQuotient(x);
  // The significand's bits below the Singles' spacing at 1/x: 40, more
  // where 1/x is below the normal range.
  const int below = std::max(40, -86 - r.exponent);
  const uint64_t part = r.significand & ((uint64_t{1} << below) - 1);
  const int64_t toMidpoint = static_cast<int64_t>(uint64_t{1} << (below - 1)) -
                             static_cast<int64_t>(part);
  const double exact = std::ldexp(static_cast<double>(toMidpoint), r.exponent - 63);
  const Single sum = static_cast<Single>(r.negative ? -exact : exact);
  const Single inf = std::numeric_limits<Single>::infinity();
  return {sum, std::nextafter(sum, inf), std::nextafter(sum, -inf)};
}

// Significands m of x (2^23 < m < 2^24) with m * k within 64 of 2^48, not
// equal, for an odd k of 25 bits: 1/m is then within 2^-41 of k / 2^48,
// relatively, a midpoint between two Singles. With the sums of
// sumsToTheMidpoint, sum + 1/x rounds to that midpoint in the 64-bit
// significand without being it, so that rounding it to 64 bits and then
// to 24 differs from rounding it to 24 at once.
std::vector<uint32_t> significandsNearAMidpoint() {
  std::vector<uint32_t> found;
  for (uint64_t k = (uint64_t{1} << 24) + 1; k < (uint64_t{1} << 25); k += 2) {
    const uint64_t m = ((uint64_t{1} << 48) + k / 2) / k;
    const int64_t off = static_cast<int64_t>(m * k) - static_cast<int64_t>(uint64_t{1} << 48);
    if (m < (uint64_t{1} << 24) && off != 0 && off > -64 && off < 64) {
      found.push_back(static_cast<uint32_t>(m));
    }
  }
  return found;
}

TEST(AddSingles, QuickReciprocalStepIsTheWideStep) {
  QuickReciprocal quick;
  const std::vector<Single> hard = hardSingles();
  for (const Single sum : hard) {
    for (const Single x : hard) {
      ASSERT_TRUE(quick.check(sum, x));
    }
  }
  // Sums that bring sum + 1/x to a midpoint of Singles or near it, for x
  // of both signs: x whose 1/x lies within 2^-41 of a midpoint, from the
  // bottom of the normal range to the top, and any x.
  std::vector<Single> xs;
  for (const uint32_t m : significandsNearAMidpoint()) {
    for (int e = -149; e <= 104; e += 9) xs.push_back(std::ldexp(static_cast<Single>(m), e));
  }
  ASSERT_GT(xs.size(), 200u);
  std::mt19937 rng(1605);
  const auto anyNonZero = [&rng] {
    for (;;) {
      const Single x = std::bit_cast<Single>(static_cast<uint32_t>(rng()));
      if (std::isfinite(x) && x != 0.0f) return x;
    }
  };
  for (int i = 0; i < 200000; ++i) xs.push_back(anyNonZero());
  for (const Single x : xs) {
    for (const Single sign : {1.0f, -1.0f}) {
      for (const Single sum : sumsToTheMidpoint(sign * x)) ASSERT_TRUE(quick.check(sum, sign * x));
    }
  }
  for (int e = -103; e <= 127; ++e) {
    // 1/x is 2^-e, half the spacing of the Singles from 2^(24 - e) on and
    // the whole spacing below it: ties, and beside them where x is the
    // Single beside a power of two.
    const Single x = std::ldexp(1.0f, e);
    const Single spaced = std::ldexp(1.0f, 24 - e);
    for (const Single near : {x, std::nextafter(x, 0.0f), std::nextafter(x, 2 * x)}) {
      for (int k = -8; k <= 8; ++k) {
        const Single sum = spaced + static_cast<Single>(k) * std::ldexp(1.0f, 1 - e);
        ASSERT_TRUE(quick.check(sum, near));
        ASSERT_TRUE(quick.check(-sum, -near));
      }
    }
  }
  EXPECT_GT(quick.wrongBinary32, 0);  // the midpoints reach sums the check must refuse
  // Random pairs: any bits, the roundings of randomPair, cancellation (sum
  // a few spacings from -1/x), and running sums, where 1/x is 2^0 to 2^-40
  // of the sum.
  for (int i = 0; i < 4000000; ++i) {
    const auto [a, b] = randomPair(rng);
    ASSERT_TRUE(quick.check(a, b));
    ASSERT_TRUE(quick.check(b, a));
    const Single x = anyNonZero();
    const Single r = static_cast<Single>(std::clamp(1.0 / x, -static_cast<double>(FLT_MAX),
                                                    static_cast<double>(FLT_MAX)));
    const Single cancelling = -r + static_cast<Single>(static_cast<int>(rng() % 17) - 8) *
                                       std::ldexp(std::fabs(r), -23 - static_cast<int>(rng() % 3));
    ASSERT_TRUE(quick.check(cancelling, x));
    const Single running = std::ldexp(r, static_cast<int>(rng() % 41));
    ASSERT_TRUE(quick.check(rng() % 4 == 0 ? -running : running, x));
  }
  EXPECT_GT(quick.answered, quick.refused);  // the quick way is the common one
}

// singleIsZero is the Wide comparison with zero, NaN and both zeros too.
TEST(AddSingles, ZeroTestIsTheWideComparison) {
  std::vector<Single> values = hardSingles();
  values.push_back(std::numeric_limits<Single>::infinity());
  values.push_back(-std::numeric_limits<Single>::infinity());
  values.push_back(std::numeric_limits<Single>::quiet_NaN());
  for (const Single x : values) {
    EXPECT_EQ(singleIsZero(x), compareWide(widen(x), widen(0.0f)) == 0) << x;
  }
}
}  // namespace
}  // namespace korvanex
