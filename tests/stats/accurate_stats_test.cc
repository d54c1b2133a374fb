/*
 * Checks the statistics computed in double against values worked out from exact arithmetic.
 * Results that must be correctly rounded are compared bit for bit, while those that go through a
 * root are mostly held to a few units in the last place. Results that may not exist are optionals,
 * and their absence is checked as strictly as their value. For percentiles, percentageOf turns
 * text into digits and a scale, and percentile or accurateStats works from those. The inputs are
 * chosen so that rounding on the way, overflow in Single or a dependence on the order of the
 * values would show.
 */
#include "stats/accurate_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "stats/numeric.h"
#include "stats/plain_means.h"

namespace korvanex {
namespace {

// The expected value of a result that does not exist for the values, such as a harmonic mean whose
// reciprocals sum to 0.
const std::optional<double> kAbsent;

// Every value compared bit for bit (a NaN to a NaN), so that -0 and +0 and
// the last bit of a mean count.
void expectSame(double got, double want, const std::string& what) {
  // NaNs come with many bit patterns, so sign and payload are left out of the comparison.
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else {
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
        << what << ": " << got << " want " << want;
  }
}
// Presence is settled before the values are read. A failed ASSERT leaves only this helper, so the
// caller goes on with its other checks and an empty optional is never dereferenced.
void expectSame(std::optional<double> got, std::optional<double> want, const std::string& what) {
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (want) expectSame(*got, *want, what);
}

// The rows are filled by position, so the order of the fields must match the tables.
struct Case {
  const char* name;
  std::vector<float> values;
  double sum, mean;
  std::optional<double> harmonic, positive, geometric;
  double min, max, range, populationSd;
  // Also decides whether a standard error is expected. That one has no column, since the loop
  // derives it from this value.
  std::optional<double> sampleSd;
  double median, q1, q3;
};

TEST(AccurateStats, SmallCasesExactly) {
  const double third = 1.0 / 3;
  // For 1..4 the harmonic mean is 4 / (1 + 1/2 + 1/3 + 1/4) = 4 / (25/12) = 1.92, and the first
  // quartile lies at position 3 * 0.25 = 0.75, giving 1.75. The geometric mean works on
  // magnitudes, so the single value -5 gives 5. In the mix with zeros, 1/2 - 1/4 + 1/8 = 3/8 makes
  // the harmonic mean 3 / (3/8) = 8, the positive mean is (2 + 8) / 2 = 5, and the geometric mean
  // is the cube root of 64, 4.
  const Case cases[] = {
      {"1..4", {4, 1, 3, 2}, 10, 2.5, 1.92, 2.5, std::sqrt(std::sqrt(24.0)),
       1, 4, 3, std::sqrt(1.25), std::sqrt(5.0 / 3), 2.5, 1.75, 3.25},
      // The Single sum overflows; the exact one is 2 * 3e38f.
      {"near the Single limit", {3e38f, 3e38f, -3e38f, 3e38f}, 2 * double{3e38f}, double{3e38f} / 2,
       2 * double{3e38f}, double{3e38f}, double{3e38f}, -double{3e38f}, double{3e38f},
       2 * double{3e38f}, std::sqrt(0.75) * double{3e38f}, 1.0 * double{3e38f}, double{3e38f},
       double{3e38f} / 2, double{3e38f}},
      {"subnormals", {0x1p-149f, 0x1p-148f, 0x1p-149f}, 0x1p-147, 0x1p-147 / 3, 0.6 * 0x1p-148,
       0x1p-147 / 3, std::cbrt(2.0) * 0x1p-149, 0x1p-149, 0x1p-148, 0x1p-149,
       std::sqrt(2.0) / 3 * 0x1p-149, std::sqrt(third) * 0x1p-149, 0x1p-149, 0x1p-149, 0x1.8p-149},
      // Sorted -4, -0, 0, 0, 2, 8; the zeros take no part in the harmonic,
      // positive and geometric means.
      {"a mix with zeros", {0, 2, -0.0f, -4, 8, 0}, 6, 1, 8, 5, 4, -4, 8, 12, std::sqrt(13.0),
       std::sqrt(78.0 / 5), 0, 0, 1.5},
      {"one value", {-5}, -5, -5, -5, kAbsent, 5, -5, -5, 0, 0, kAbsent, -5, -5, -5},
      // The reciprocals cancel; the quartiles lose the 1.5 beside a quarter of
  // 1e30 in their rounding.
      {"cancelling", {1e30f, 2, -1e30f, -2}, 0, 0, kAbsent, double{1e30f} / 2,
       std::sqrt(2 * double{1e30f}), -double{1e30f}, double{1e30f}, 2 * double{1e30f},
       std::sqrt(0.5) * double{1e30f}, std::sqrt(2.0 / 3) * double{1e30f}, 0, -double{1e30f} / 4,
       double{1e30f} / 4},
      {"only zeros", {0, -0.0f}, 0, 0, kAbsent, kAbsent, kAbsent, -0.0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const AccurateStats s = accurateStats(c.values);
    const std::string n = c.name;
    expectSame(s.sum, c.sum, n + " sum");
    expectSame(s.mean, c.mean, n + " mean");
    expectSame(s.harmonicMean, c.harmonic, n + " harmonic mean");
    expectSame(s.positiveMean, c.positive, n + " positive mean");
    // ASSERT, because the value is dereferenced just below.
    ASSERT_EQ(s.geometricMean.has_value(), c.geometric.has_value()) << n;
    if (c.geometric) {
      EXPECT_NEAR(*s.geometricMean, *c.geometric, *c.geometric * 1e-15) << n;
    }
    expectSame(s.min, c.min, n + " min");
    expectSame(s.max, c.max, n + " max");
    expectSame(s.range, c.range, n + " range");
    // A relative bound of one to two units in the last place. For an expected 0 the bound is 0 as
    // well, so equality is demanded there.
    EXPECT_NEAR(s.populationSd, c.populationSd, c.populationSd * 0x1p-52) << n;
    ASSERT_EQ(s.sampleSd.has_value(), c.sampleSd.has_value()) << n;
    ASSERT_EQ(s.standardError.has_value(), c.sampleSd.has_value()) << n;
    if (c.sampleSd) {
      EXPECT_NEAR(*s.sampleSd, *c.sampleSd, *c.sampleSd * 0x1p-52) << n;
      // The count takes in all values, zeros included. The root and the division round this
      // expected value further, hence the bound twice as wide.
      const double se = *c.sampleSd / std::sqrt(static_cast<double>(c.values.size()));
      EXPECT_NEAR(*s.standardError, se, se * 0x1p-51) << n;
    }
    expectSame(s.median, c.median, n + " median");
    expectSame(s.firstQuartile, c.q1, n + " first quartile");
    expectSame(s.thirdQuartile, c.q3, n + " third quartile");
  }
}

TEST(AccurateStats, OneToTenThousandHasTheExactMean) {
  std::vector<float> values;
  Single runningSum = 0;
  for (int i = 1; i <= 10000; ++i) {
    values.push_back(static_cast<float>(i));
    // Rounds to Single after each addition. From 2^24 = 16777216 on, Singles are at least 2 apart
    // and the sum starts to lose units; by the end 50005000 - 50002896 = 2104 are missing.
    runningSum = storeSingle(widen(runningSum) + widen(values.back()));
  }
  // What the program's Single running sum gives (shown as 5000.29).
  EXPECT_EQ(runningSum, 50002896);
  // 50002896 / 10000 is 5000.2896, and the nearest Single to that is the value expected.
  EXPECT_EQ(arithmeticMean(runningSum, 10000), 5000.28955f);
  const AccurateStats s = accurateStats(values);
  // 10000 * 10001 / 2, which no running Single sum reaches here.
  expectSame(s.sum, 50005000, "sum");
  expectSame(s.mean, 5000.5, "mean");
  expectSame(*s.positiveMean, 5000.5, "positive mean");
  expectSame(s.median, 5000.5, "median");
  // Position 9999 / 4 = 2499.75, counted from 0, lies three quarters of the way from 2500 to 2501.
  expectSame(s.firstQuartile, 2500.75, "first quartile");
  expectSame(s.thirdQuartile, 7500.25, "third quartile");
  // The population variance of 1..n is (n * n - 1) / 12, here 99999999 / 12.
  const double sd = std::sqrt(99999999.0 / 12);
  EXPECT_NEAR(s.populationSd, sd, sd * 0x1p-52);
}

TEST(AccurateStats, SumsAreRoundedOnceTiesToEven) {
  struct SumCase {
    std::vector<float> values;
    double sum;
  };
  // 1 + 2^-53 lies halfway between 1 and the next double, 1 + 2^-52, and the tie goes to the even
  // 1. Adding 2^-149 puts the sum just above the tie, so it must round up. A sum rounded after
  // each step would have dropped the 2^-53 by then.
  const SumCase cases[] = {
      {{1, 0x1p-53f}, 1},                           // a tie: to even
      {{1, 0x1p-53f, 0x1p-149f}, 1 + 0x1p-52},      // just above the tie
      {{-1, -0x1p-53f, -0x1p-149f}, -1 - 0x1p-52},
      {{1 + 0x1p-23f, 0x1p-52f, 0x1p-53f}, 1 + 0x1p-23 + 0x1p-51},  // a tie up to even
      {{1e30f, 1, -1e30f}, 1},
      // The borrow runs through every limb; far below half a unit.
      {{FLT_MAX, FLT_MAX, -0x1p-149f}, 2 * double{FLT_MAX}},
  };
  for (const SumCase& c : cases) expectSame(exactSum(c.values), c.sum, "sum");

  // The largest count of the largest value: exact, and no deviation.
  const std::vector<float> limit(16383, FLT_MAX);
  const AccurateStats s = accurateStats(limit);
  // 16383 takes 14 bits and FLT_MAX 24, so the product needs at most 38 of a double's 53 bits and
  // the expected value is exact.
  expectSame(s.sum, 16383 * double{FLT_MAX}, "sum");
  expectSame(s.mean, FLT_MAX, "mean");
  expectSame(s.populationSd, 0, "sd");
  expectSame(*s.harmonicMean, FLT_MAX, "harmonic");
}

TEST(AccurateStats, MedianAndQuartilesInterpolateBetweenOrderStatistics) {
  // The position is (n - 1) times the fraction. For two values a and b the first quartile is
  // therefore a + (b - a) / 4, which for -FLT_MAX and FLT_MAX gives -FLT_MAX / 2, although the
  // difference is beyond the Single range.
  const struct {
    std::vector<float> values;
    double median, first, third;
  } cases[] = {
      {{1, 2, 3, 4}, 2.5, 1.75, 3.25},
      // Between two values of opposite sign near the limits.
      {{-FLT_MAX, FLT_MAX}, 0, -double{FLT_MAX} / 2, double{FLT_MAX} / 2},
      // Rounded once: in long double the midpoint would round twice.
      {{0x1.000002p-53f, 1}, 0x1.0000000000001p-1, 0x1.0000000000002p-2, 0x1.8p-1},
  };
  for (const auto& c : cases) {
    const AccurateStats s = accurateStats(c.values);
    expectSame(s.median, c.median, "median");
    expectSame(s.firstQuartile, c.first, "first quartile");
    expectSame(s.thirdQuartile, c.third, "third quartile");
  }
}

TEST(AccurateStats, TrimmedMeansOfTheLevelsGiven) {
  struct TrimmedCase {
    // Must be sorted, since trimming takes values off the two ends.
    std::vector<float> ascending;
    // How many values are dropped at each end for min and for max. Of 1, 2, 9, level 1 leaves 2
    // and level 0 gives 12 / 3 = 4. The names do not promise minLevel <= maxLevel: the first row
    // has 1 and 0.
    int minLevel, maxLevel;
    // mid and geo are the arithmetic and geometric means of min and max. geo ignores the sign of
    // the product, so -7/3 and 1 give the root of 7/3.
    double min, max, mid, geo;
  };
  const TrimmedCase cases[] = {
      {{1, 2, 9}, 1, 0, 2, 4, 3, std::sqrt(8.0)},
      {{-10, 1, 2}, 0, 1, -7.0 / 3, 1, -2.0 / 3, std::sqrt(7.0 / 3)},
      // 43/6 rounded once; the midpoint of the rounded means is a unit below.
      {{-14, -7, 4, 10, 21, 30}, 1, 0, 7, 22.0 / 3, 7.166666666666667, std::sqrt(154.0 / 3)},
      // The level sum beyond the Single range stays exact.
      {{3e38f, 3e38f, 3e38f}, 0, 0, double{3e38f}, double{3e38f}, double{3e38f}, double{3e38f}},
      {{0x1p-149f}, 0, 0, 0x1p-149, 0x1p-149, 0x1p-149, 0x1p-149},
  };
  for (const TrimmedCase& c : cases) {
    const AccurateTrimmed t = accurateTrimmedMeans(c.ascending, c.minLevel, c.maxLevel);
    const std::string n = testing::PrintToString(c.ascending);
    expectSame(t.min, c.min, n + " min");
    expectSame(t.max, c.max, n + " max");
    expectSame(t.mid, c.mid, n + " mid");
    EXPECT_NEAR(t.geo, c.geo, c.geo * 0x1p-52) << n;
  }
}

TEST(AccurateStats, SortedValuesGiveTheSameResultsWhateverTheOrderOfTheZeros) {
  // As the run's sort leaves them: +0 before -0.
  const std::vector<float> ascending = {-3, 0.0f, 0.0f, -0.0f, 2, 5, 5, 6, 7, 8, 9};
  const std::vector<float> shuffled = {5, 8, -0.0f, 2, 9, 0.0f, -3, 7, 5, 0.0f, 6};
  std::vector<Percentage> ps;
  // With 11 values the positions are P / 10: 10 falls on the second value and 30 on the fourth,
  // both zeros, so the sign returned shows how the zeros were ordered.
  for (const char* text : {"0", "10", "30", "50", "33.3"}) ps.push_back(*percentageOf(text));
  std::vector<double> fromSorted, fromAnyOrder;
  const AccurateStats a = accurateStatsOfSorted(ascending, ps, &fromSorted);
  const AccurateStats b = accurateStats(shuffled, ps, &fromAnyOrder);
  expectSame(a.sum, b.sum, "sum");
  expectSame(a.mean, b.mean, "mean");
  expectSame(a.harmonicMean, b.harmonicMean, "harmonic mean");
  expectSame(a.geometricMean, b.geometricMean, "geometric mean");
  expectSame(a.populationSd, b.populationSd, "sd");
  expectSame(a.min, -3, "min");
  expectSame(a.firstQuartile, b.firstQuartile, "first quartile");
  ASSERT_EQ(fromSorted.size(), ps.size());
  ASSERT_EQ(fromAnyOrder.size(), ps.size());
  // Index 1 is the percentage 10, as results come back in the order of ps. The input has +0 in
  // second place, so the -0 must have been moved ahead of it.
  expectSame(fromSorted[1], -0.0, "the second value: the -0 goes first");
  for (size_t i = 0; i < ps.size(); ++i) expectSame(fromSorted[i], fromAnyOrder[i], "percentile");
}

// count copies of x, then the values of rest.
std::vector<float> copies(size_t count, float x, std::vector<float> rest = {}) {
  std::vector<float> values(count, x);
  values.insert(values.end(), rest.begin(), rest.end());
  return values;
}

// Expected values from exact fractions: h = (n - 1) P / 100, and where it is
// not whole, x[j] + (h - j)(x[j+1] - x[j]) rounded once.
TEST(AccurateStats, PercentilesAtTheExactPosition) {
  // 50 + 10^-271 percent. As a double this is plain 50, which would give 0 for two opposite
  // values. The tiny subnormal expected below comes out only when the digits themselves are used.
  const std::string justAboveHalf = "50." + std::string(270, '0') + "1";
  // In the first row position 7 is the last of eight ones, and its neighbour is 1E30. An error of
  // 1E-15 in the position would add 1E15 to the result, so the position has to be worked out
  // exactly.
  const struct {
    const char* name;
    std::vector<float> ascending;
    std::string percent;
    double want;
  } cases[] = {
      // On an order statistic: that value, however far its neighbour.
      {"h = 25 * 0.28 = 7", copies(8, 1, copies(18, 1e30f)), "28", 1},
      {"h = 100 * 0.07 = 7", copies(8, 1, copies(93, 1e30f)), "7", 1},
      {"h = 1000 * 0.333 = 333", copies(334, 1, copies(667, 1e30f)), "33.3", 1},
      {"h = 1000 * 0.999 = 999", copies(1000, 1, {1e30f}), "99.9", 1},
      {"between two equal", copies(8, 1, copies(18, 1e30f)), "33.3", 1e30f},
      {"the first", {1, 2, 3, 4}, "0", 1},
      {"the last", {1, 2, 3, 4}, "100", 4},
      {"the last, with zeros", {1, 2, 3, 4}, "100.000", 4},
      {"one value", {-7}, "33.3", -7},
      // Between two: rounded once from the exact value.
      {"a quarter", {1, 2, 3, 4}, "25.", 1.75},
      {"-3 + 0.999 * 3", {-3, 0}, "99.9", -0.003},
      {"3 + 0.997", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "33.3", 3.997},
      {"1 + 0.01 (1E30 - 1)", {1, 1e30f}, "1", 0x1.027e733333333p+93},
      {"1 + 0.999 (1E30 - 1)", {1, 1e30f}, "99.9", 0x1.937e2e3851eb8p+99},
      {"a third of 1", {0, 1}, "33.33333333333333333333333333", 0x1.5555555555555p-2},
      {"a third across 0", {-1e30f, 3}, "33.33333333333333333333333333", -0x1.0d43b8p+99},
      {"1E-22 below 0", {-1, 0}, "99.99999999999999999999", -1e-22},
      // 1/2 + 2^-54 (1 + 2^-23): just above a midpoint, which rounding
      // the difference first would make a tie.
      {"just above a midpoint", {0x1.000002p-53f, 1}, "50", 0x1.0000000000001p-1},
      {"a subnormal double", {-0x1p-149f, 0x1p-149f}, justAboveHalf, 0x0.000000008a7d4p-1022},
      {"the limits", {-FLT_MAX, FLT_MAX}, "75", double{FLT_MAX} / 2},
      {"between -0 and -0", {-0.0f, -0.0f}, "50", -0.0},
      {"between -0 and +0", {-0.0f, 0.0f}, "50", 0.0},
      {"cancelling to 0", {-1, 1}, "50", 0.0},
      {"-0 and below", {-2, -0.0f}, "50", -1},
  };
  for (const auto& c : cases) {
    const std::optional<Percentage> p = percentageOf(c.percent);
    ASSERT_TRUE(p) << c.name;
    expectSame(percentile(c.ascending, *p), c.want, c.name);
  }
  expectSame(percentile({}, *percentageOf("50")), NAN, "no values");
  // The percentages below are put together by hand, so percentile has to check digits and scale
  // for itself.
  const std::vector<float> some = {1, 2};
  // Above 100, not digits, none, fewer digits than the scale, a scale below 0.
  for (const Percentage& p : {Percentage{"101", 0, 101}, Percentage{"1x", 0, 1},
                              Percentage{"", 0, 0}, Percentage{"5", 2, 0.05},
                              Percentage{"5", -1, 50}}) {
    expectSame(percentile(some, p), NAN, p.digits + " scale " + std::to_string(p.scale));
  }
}

TEST(AccurateStats, PercentagesArePlainDecimalsFrom0To100) {
  // digits is the text without its point, leading and trailing zeros kept, and scale counts the
  // digits behind the point: "007.50" gives "00750" and 2, that is 750 / 100 = 7.5. value is only
  // the nearest double, so 99.99999999999999999999 has the value 100 while its digits still say
  // less.
  const struct {
    const char* text;
    const char* digits;
    int scale;
    double value;
  } accepted[] = {
      {"0", "0", 0, 0},
      {"28", "28", 0, 28},
      {"33.3", "333", 1, 33.3},
      {"5.", "5", 0, 5},
      {".5", "5", 1, 0.5},
      {"007.50", "00750", 2, 7.5},
      {"100", "100", 0, 100},
      {"100.000", "100000", 3, 100},
      {"099.9", "0999", 1, 99.9},
      {"99.99999999999999999999", "9999999999999999999999", 20, 100},
      {"33.33333333333333333333333333", "3333333333333333333333333333", 26, 100.0 / 3},
  };
  for (const auto& c : accepted) {
    const std::optional<Percentage> p = percentageOf(c.text);
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(p->digits, c.digits) << c.text;
    EXPECT_EQ(p->scale, c.scale) << c.text;
    expectSame(p->value, c.value, c.text);
  }
  // 100.0000000000000000000001 is exactly 100 as a double, so the upper limit has to be judged by
  // the digits. Signs, spaces, exponents and a decimal comma are refused, and a leading zero does
  // not hide that 0100.1 is above 100.
  for (const char* text : {"", ".", " 5", "5 ", "+5", "-0", "0x10", "0x1p6", "1e1", "1E1", "inf",
                           "nan", "5,5", "1.2.3", "100.0000001", "100.0000000000000000000001",
                           "101", "1000", "0100.1"}) {
    EXPECT_FALSE(percentageOf(text)) << '"' << text << '"';
  }
}

// 1/3 - 1/2 + 1/6 = 0 and 1/5 - 1/6 - 1/30 = 0, in every order, scaled and
// with others that cancel beside them.
TEST(AccurateStats, HarmonicMeanIsAbsentWhereTheReciprocalsCancelExactly) {
  // The second set is -2, 3, 6 times 2^-100. Zeros take no part, so they neither disturb the
  // cancelling nor divide by 0.
  const std::vector<float> sets[] = {
      {-2, 3, 6},
      {-0x1p-99f, 0x1.8p-99f, 0x1.8p-98f},
      {-30, -6, 5},
      {-FLT_MAX, -2, 0, 3, 6, FLT_MAX},
      {-0x1p-149f, -0.0f, 0x1p-149f, 0x1p100f, -0x1p100f},
  };
  for (std::vector<float> values : sets) {
    // next_permutation returns false once it has passed the last order, so only a start from the
    // ascending one visits them all: 720 for the six values.
    std::sort(values.begin(), values.end());
    do {
      const AccurateStats s = accurateStats(values);
      // The message, and with it the dereference, is evaluated only when the check fails, which is
      // when the value exists.
      EXPECT_FALSE(s.harmonicMean) << testing::PrintToString(values) << ": " << *s.harmonicMean;
    } while (std::next_permutation(values.begin(), values.end()));
  }
}

TEST(AccurateStats, HarmonicMeanIsCorrectlyRounded) {
  const float tiny = 0x1.4484cp-100f;  // 1E-30
  // In the first row 1/3 - 1/2 + 1/6 is 0, so only 1/1E30 remains and the mean of the four values
  // is 4E30. Reciprocals rounded to double could leave a rest near 1E-17, which would swamp the
  // 1E-30 that counts.
  const struct {
    const char* name;
    std::vector<float> values;
    double want;
  } cases[] = {
      // Nearly cancelling; what remains is the reciprocal of the largest.
      {"1/3 - 1/2 + 1/6 + 1/1E30", {3, -2, 6, 1e30f}, 4 * double{1e30f}},
      {"the limits and 1/FLT_MAX", {FLT_MAX, -FLT_MAX, 0x1p-149f, -0x1p-149f, 3, -2, 6, FLT_MAX},
       8 * double{FLT_MAX}},
      // Neighbours: their reciprocals cancel to 2^-24 of each.
      {"1E-30 and its neighbour", {tiny, -0x1.4484c2p-100f}, 0x1.9b604d5f998p-76},
      {"the same and 1E30", {tiny, -0x1.4484c2p-100f, 1e30f}, 0x1.34883a07b32p-75},
      // 130 / (129 / a + 1 / b) with a + 129 b = 2^31 is 130 a b / 2^31, a
      // double midpoint: ties to even, up in the first, down in the second.
      {"a midpoint, to even above", copies(129, 16777103, {16517105}), 0x1.ffef3f8f0133p+23},
      {"a midpoint, to even below", copies(133, 16776965, {16020351}), 0x1.ffcfdc1547318p+23},
  };
  for (const auto& c : cases) {
    std::vector<float> values = c.values;
    // Once in the given order and once reversed: the rounding must not depend on which reciprocals
    // meet first.
    for (int order = 0; order < 2; ++order) {
      expectSame(accurateStats(values).harmonicMean, c.want, c.name);
      std::reverse(values.begin(), values.end());
    }
  }
}

TEST(AccurateStats, NoValues) {
  const AccurateStats s = accurateStats({});
  // An empty sum is 0, while the mean and the median are NaN and not absent. Only the results held
  // in optionals are empty.
  expectSame(s.sum, 0, "sum");
  expectSame(s.mean, NAN, "mean");
  expectSame(s.median, NAN, "median");
  EXPECT_FALSE(s.harmonicMean || s.positiveMean || s.geometricMean || s.sampleSd);
}

}  // namespace
}  // namespace korvanex
