/*
 * Checks the exact statistics against expected values worked out by hand. Results that must be
 * correctly rounded go through expectSame, which compares their bits; those whose expected value
 * is itself rounded by a root or division, such as the deviations and the geometric mean, mostly
 * get a small relative tolerance. A table of small cases covers the full set of results, and
 * further tests take on long sums, ties, quantiles, trimmed means, the order of signed zeros and
 * empty input.
 */
#include "stats/accurate_stats.h"

#include <gtest/gtest.h>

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

// Marks a statistic that must have no value at all, as opposed to a value of 0 or NaN.
const std::optional<double> kAbsent;

// Every value compared bit for bit (a NaN to a NaN), so that -0 and +0 and
// the last bit of a mean count.
void expectSame(double got, double want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
  } else {
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
        << what << ": " << got << " want " << want;
  }
}
// Presence has to agree before either side is read. The ASSERT leaves only this helper, so the
// calling test goes on. The inner call passes plain doubles and so picks the overload above.
void expectSame(std::optional<double> got, std::optional<double> want, const std::string& what) {
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (want) expectSame(*got, *want, what);
}

// The rows below fill the fields by position, so a reordered or inserted field shifts the expected
// numbers that follow it. There is no field for the standard error, which the loop derives from
// sampleSd.
struct Case {
  const char* name;
  std::vector<float> values;
  double sum, mean;
  std::optional<double> harmonic, positive, geometric;
  double min, max, range, populationSd;
  std::optional<double> sampleSd;
  double median, q1, q3;
};

TEST(AccurateStats, SmallCasesExactly) {
  const double third = 1.0 / 3;
  // In the first row the reciprocals add up to 25/12, so the harmonic mean is 4 / (25/12) = 1.92.
  // The squared deviations from 2.5 add up to 5, divided by 4 for the population and by 3 for the
  // sample. The first quartile lies at position 0.25 * 3 = 0.75 from the first value, hence 1.75.
  const Case cases[] = {
      {"1..4", {4, 1, 3, 2}, 10, 2.5, 1.92, 2.5, std::sqrt(std::sqrt(24.0)),
       1, 4, 3, std::sqrt(1.25), std::sqrt(5.0 / 3), 2.5, 1.75, 3.25},
      // The Single sum overflows; the exact one is 2 * 3e38f.
      {"near the Single limit", {3e38f, 3e38f, -3e38f, 3e38f}, 2 * double{3e38f}, double{3e38f} / 2,
       4 / (2 / double{3e38f}), double{3e38f}, double{3e38f}, -double{3e38f}, double{3e38f},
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
    // Within tolerance only if both are present; otherwise the else branch fails when just one is.
    // The tolerance takes the absolute value because this mean can be negative, as for the single
    // value -5.
    if (c.harmonic && s.harmonicMean) {
      EXPECT_NEAR(*s.harmonicMean, *c.harmonic, std::fabs(*c.harmonic) * 0x1p-52) << n;
    } else {
      EXPECT_EQ(s.harmonicMean.has_value(), c.harmonic.has_value()) << n << " harmonic";
    }
    expectSame(s.positiveMean, c.positive, n + " positive mean");
    ASSERT_EQ(s.geometricMean.has_value(), c.geometric.has_value()) << n;
    if (c.geometric) {
      EXPECT_NEAR(*s.geometricMean, *c.geometric, *c.geometric * 1e-15) << n;
    }
    expectSame(s.min, c.min, n + " min");
    expectSame(s.max, c.max, n + " max");
    expectSame(s.range, c.range, n + " range");
    // An expected deviation of 0 makes the tolerance 0 too, so equal values must give exactly 0.
    EXPECT_NEAR(s.populationSd, c.populationSd, c.populationSd * 0x1p-52) << n;
    ASSERT_EQ(s.sampleSd.has_value(), c.sampleSd.has_value()) << n;
    ASSERT_EQ(s.standardError.has_value(), c.sampleSd.has_value()) << n;
    if (c.sampleSd) {
      EXPECT_NEAR(*s.sampleSd, *c.sampleSd, *c.sampleSd * 0x1p-52) << n;
      // The sample deviation over the root of the count: for 1..4 that is sqrt(5/3) / 2. The
      // further root and division round again, hence the doubled tolerance.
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
    // Each partial sum is stored as a Single. Beyond 2^24 = 16,777,216, passed at i = 5793, not
    // all whole numbers fit and the additions start to round; the total ends 2,104 below the exact
    // 50,005,000.
    runningSum = storeSingle(widen(runningSum) + widen(values.back()));
  }
  // What the program's Single running sum gives (shown as 5000.29).
  EXPECT_EQ(runningSum, 50002896);
  EXPECT_EQ(arithmeticMean(runningSum, 10000), 5000.28955f);
  const AccurateStats s = accurateStats(values);
  expectSame(s.sum, 50005000, "sum");
  expectSame(s.mean, 5000.5, "mean");
  expectSame(*s.positiveMean, 5000.5, "positive mean");
  expectSame(s.median, 5000.5, "median");
  // Position 0.25 * 9999 = 2499.75 counted from the value 1 gives 2500.75.
  expectSame(s.firstQuartile, 2500.75, "first quartile");
  expectSame(s.thirdQuartile, 7500.25, "third quartile");
  // The numbers 1 to n have the population variance (n * n - 1) / 12.
  const double sd = std::sqrt(99999999.0 / 12);
  EXPECT_NEAR(s.populationSd, sd, sd * 0x1p-52);
}

// A unit in the last place of 1 is 2^-52, so 2^-53 is a tie that even 2^-149 must tip. A running
// double sum would lose that last term, and would give 0 instead of 1 for 1e30, 1, -1e30.
TEST(AccurateStats, SumsAreRoundedOnceTiesToEven) {
  struct SumCase {
    std::vector<float> values;
    double sum;
  };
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
  // The expected product is exact in a double: 14 bits times 24 bits need at most 38.
  expectSame(s.sum, 16383 * double{FLT_MAX}, "sum");
  expectSame(s.mean, FLT_MAX, "mean");
  expectSame(s.populationSd, 0, "sd");
  expectSame(*s.harmonicMean, FLT_MAX, "harmonic");
}

TEST(AccurateStats, QuantilesInterpolateBetweenOrderStatistics) {
  const std::vector<float> sorted = {1, 2, 3, 4};
  // With four values, p = 0.9 lies at position 0.9 * 3 = 2.7, so the result is 3 + 0.7 * (4 - 3) =
  // 3.7. A p outside 0 to 1 gives NaN.
  const struct {
    double p, q;
  } cases[] = {{0, 1}, {1, 4}, {0.25, 1.75}, {0.5, 2.5}, {0.9, 3.7}, {-0.1, NAN}, {1.1, NAN}};
  for (const auto& c : cases) expectSame(quantile(sorted, c.p), c.q, "p " + std::to_string(c.p));
  expectSame(quantile({}, 0.5), NAN, "no values");
  // Between two values of opposite sign near the limits.
  const std::vector<float> wide = {-FLT_MAX, FLT_MAX};
  // The two values lie 2 * FLT_MAX apart, more than a Single can hold, so the interpolation has to
  // be done in a wider type.
  expectSame(quantile(wide, 0.5), 0, "midpoint");
  expectSame(quantile(wide, 0.75), double{FLT_MAX} / 2, "three quarters");
}

TEST(AccurateStats, TrimmedMeansOfTheLevelsGiven) {
  struct TrimmedCase {
    std::vector<float> ascending;
    int minLevel, maxLevel;
    double min, max, mid, geo;
  };
  // A level is the number of values dropped at each end. In the third row level 1 leaves -7, 4,
  // 10, 21 with mean 7, and level 0 keeps all six with mean 44/6 = 22/3. The second row has means
  // of opposite sign, and its geo is the root of the absolute product.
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
  const std::vector<float> ascending = {-3, 0.0f, 0.0f, -0.0f, 2, 5, 5};
  const std::vector<float> shuffled = {5, -0.0f, 2, 0.0f, -3, 5, 0.0f};
  // With seven values, p = 1/6 lies at position 1, the second value, which is where the order of
  // the zeros shows.
  const std::vector<double> ps = {0, 1.0 / 6, 0.3, 0.5};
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
  // The input has +0 in this place, so the zeros must be put in order even for values passed as
  // sorted.
  expectSame(fromSorted[1], -0.0, "the second value: the -0 goes first");
  for (size_t i = 0; i < ps.size(); ++i) expectSame(fromSorted[i], fromAnyOrder[i], "quantile");
}

TEST(AccurateStats, NoValues) {
  const AccurateStats s = accurateStats({});
  expectSame(s.sum, 0, "sum");
  expectSame(s.mean, NAN, "mean");
  expectSame(s.median, NAN, "median");
  // Each operand tests presence, not value, so a mean of 0 would fail here as well.
  EXPECT_FALSE(s.harmonicMean || s.positiveMean || s.geometricMean || s.sampleSd);
}

}  // namespace
}  // namespace korvanex
