/*
 * Holds binary64Stats, sortAscending and projectedTotal to known answers. Tables of small sets
 * give the wanted statistics, among them absent results and faults; further tests take no values,
 * a million values and seeded random sets for the two forms of the sort. Results wanted exactly go
 * through a comparison of bits, while the geometric mean gets a small tolerance. binary64Stats
 * sorts the vector it is given, so a test that still needs its input hands over a copy.
 */
#include "stats/binary64_stats.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

// The fault is what these two wants are about: a result past the largest double, and a root of a
// negative product.
constexpr Binary64Value kBeyond{0, Binary64Fault::kBeyondRange};
constexpr Binary64Value kNegativeRoot{0, Binary64Fault::kNegativeRoot};

// Compares bits, because == takes 0.0 and -0.0 for equal: a mean of -0.0 fails where 0.0 is
// wanted, as for the set 2, -2.
void expectSame(double got, double want, const std::string& what) {
  EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
      << what << ": " << got << " want " << want;
}

// The program's definitions on the small sets that show them; the random
// sets against exact fractions are binary64_stats_check.py's.
TEST(Binary64Stats, TheDefinitionsOnSmallSets) {
  // An optional stands for a statistic that may be absent, a Binary64Value for one that may end in
  // a fault; harmonic can do either, so it is both.
  struct Case {
    const char* name;
    std::vector<double> values;
    Binary64Value sum;
    double mean;
    std::optional<Binary64Value> harmonic;
    std::optional<double> positive;
    // The least and the greatest of the means left as one value after another is cut from both
    // ends, and their midpoint. For 1, 2, 3, 10 the means are 4 and, without 1 and 10, 2.5, so
    // these are 2.5, 4 and 3.25; trimmedGeo is the root of their product, the root of 10.
    double trimmedMin, trimmedMax, trimmedMid;
    Binary64Value trimmedGeo;
    // The quartiles are medians of two neighbouring blocks of n / 2 values, rounded down, from the
    // smallest up. With an odd count the largest value is in neither block: 1, 2, 9 gives 1 and 2,
    // not 9.
    double lowerMedian, median, upperMedian, firstQuartile, thirdQuartile;
    std::optional<double> geometric;
  };
  // Zeros are left out of the harmonic mean: 4, 0, -2 gives 2 / (1/4 - 1/2) = -8. The geometric
  // mean takes magnitudes, there the root of 4 * 2, and is absent when no value is positive. The
  // last sets need more than double arithmetic inside: 1.5e308 twice has a sum beyond the range
  // but a mean within it, and the reciprocal of 0x1p-1074 is itself too large although the
  // harmonic mean is not.
  const std::vector<Case> cases = {
      {"1 to 4", {4, 2, 3, 1}, {10}, 2.5, Binary64Value{1.92}, 2.5, 2.5, 2.5, 2.5,
       Binary64Value{2.5}, 2, 2.5, 3, 1.5, 3.5, std::pow(24.0, 0.25)},
      {"9, 1, 2", {9, 1, 2}, {12}, 4, Binary64Value{54.0 / 29}, 4, 2, 4, 3,
       Binary64Value{std::sqrt(8.0)}, 2, 2, 2, 1, 2, std::cbrt(18.0)},
      {"1, 2, 3, 10", {1, 2, 3, 10}, {16}, 4, Binary64Value{60.0 / 29}, 4, 2.5, 4, 3.25,
       Binary64Value{std::sqrt(10.0)}, 2, 2.5, 3, 1.5, 6.5, std::pow(60.0, 0.25)},
      {"4, 0, -2", {4, 0, -2}, {2}, 2.0 / 3, Binary64Value{-8}, 4, 0, 2.0 / 3, 1.0 / 3,
       Binary64Value{0}, 0, 0, 0, -2, 0, std::sqrt(8.0)},
      {"trimmed means of opposite signs", {-10, 1, 2}, {-7}, -7.0 / 3, Binary64Value{15.0 / 7}, 1.5,
       -7.0 / 3, 1, -2.0 / 3, kNegativeRoot, 1, 1, 1, -10, 1, std::cbrt(20.0)},
      {"reciprocals that cancel", {2, -2}, {0}, 0, std::nullopt, 2, 0, 0, 0, Binary64Value{0}, -2,
       0, 2, -2, 2, 2},
      {"one positive value", {-4, 5}, {1}, 0.5, Binary64Value{-40}, 5, 0.5, 0.5, 0.5,
       Binary64Value{0.5}, -4, 0.5, 5, -4, 5, std::sqrt(20.0)},
      {"both negative", {-4, -9}, {-13}, -6.5, Binary64Value{-72.0 / 13}, std::nullopt, -6.5, -6.5,
       -6.5, Binary64Value{6.5}, -9, -6.5, -4, -9, -4, std::nullopt},
      {"beyond 1E34", {2e34, 2e34, 2e34}, {3 * 2e34}, 2e34, Binary64Value{2e34}, 2e34, 2e34, 2e34, 2e34,
       Binary64Value{2e34}, 2e34, 2e34, 2e34, 2e34, 2e34, 2e34},
      {"a sum beyond the range", {1.5e308, 1.5e308}, kBeyond, 1.5e308, Binary64Value{1.5e308}, 1.5e308,
       1.5e308, 1.5e308, 1.5e308, Binary64Value{1.5e308}, 1.5e308, 1.5e308, 1.5e308, 1.5e308,
       1.5e308, 1.5e308},
      {"reciprocals beyond the range", {0x1p-1074, 0x1p-1074}, {0x1p-1073}, 0x1p-1074,
       Binary64Value{0x1p-1074}, 0x1p-1074, 0x1p-1074, 0x1p-1074, 0x1p-1074,
       Binary64Value{0x1p-1074}, 0x1p-1074, 0x1p-1074, 0x1p-1074, 0x1p-1074, 0x1p-1074,
       0x1p-1074},
      {"a harmonic mean beyond the range", {0x1p1000, -0x1.0000000000001p1000}, {-0x1p948},
       -0x1p947, kBeyond, 0x1p1000, -0x1p947, -0x1p947, -0x1p947, Binary64Value{0x1p947},
       -0x1.0000000000001p1000, -0x1p947, 0x1p1000, -0x1.0000000000001p1000, 0x1p1000, 0x1p1000},
  };
  for (const Case& c : cases) {
    // A copy, since the call reorders its argument and the table is const.
    std::vector<double> values = c.values;
    CountingPoll poll;
    const Binary64Stats s = binary64Stats(values, poll);
    const std::string n = c.name;
    EXPECT_EQ(s.count, c.values.size()) << n;
    EXPECT_EQ(s.sum, c.sum) << n;
    EXPECT_EQ(s.harmonicMean, c.harmonic) << n;
    EXPECT_EQ(s.positiveMean, c.positive) << n;
    EXPECT_EQ(s.trimmedGeo, c.trimmedGeo) << n;
    const std::pair<const char*, std::pair<double, double>> exact[] = {
        {"mean", {s.mean, c.mean}},
        {"trimmedMin", {s.trimmedMin, c.trimmedMin}},
        {"trimmedMax", {s.trimmedMax, c.trimmedMax}},
        {"trimmedMid", {s.trimmedMid, c.trimmedMid}},
        {"lowerMedian", {s.lowerMedian, c.lowerMedian}},
        {"median", {s.median, c.median}},
        {"upperMedian", {s.upperMedian, c.upperMedian}},
        {"firstQuartile", {s.firstQuartile, c.firstQuartile}},
        {"thirdQuartile", {s.thirdQuartile, c.thirdQuartile}},
    };
    for (const auto& [what, gotAndWant] : exact) {
      expectSame(gotAndWant.first, gotAndWant.second, n + " " + what);
    }
    // Ends the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(s.geometricMean.has_value(), c.geometric.has_value()) << n;
    if (c.geometric) {
      // Within a unit, against a want within a unit of the exact one.
      const double unit = std::nextafter(*c.geometric, INFINITY) - *c.geometric;
      EXPECT_NEAR(*s.geometricMean, *c.geometric, 2 * unit) << n;
    }
  }
}

TEST(Binary64Stats, NoValuesGiveTheStartValues) {
  std::vector<double> none;
  CountingPoll poll;
  const Binary64Stats s = binary64Stats(none, poll);
  EXPECT_EQ(s.sum, Binary64Value{0});
  EXPECT_EQ(s.mean, 0);
  // With nothing to average, these are absent rather than 0.
  EXPECT_FALSE(s.harmonicMean || s.positiveMean || s.geometricMean || s.sampleSd);
  EXPECT_EQ(s.trimmedGeo, Binary64Value{0});
  for (const double x : {s.trimmedMin, s.trimmedMax, s.median, s.firstQuartile}) EXPECT_EQ(x, 0);
  // isnan is needed here, as a NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(s.min) && std::isnan(s.typeSevenMedian));
}

// 1 to n: every level mean is (n + 1) / 2, and the sums of a single
// precision would have lost it long before.
TEST(Binary64Stats, ManyValuesAndThePolls) {
  const uint64_t n = 1'000'001;
  std::vector<double> values;
  // Descending, so that the sort has to move the values; the check of front() below relies on it.
  for (uint64_t i = n; i >= 1; --i) values.push_back(static_cast<double>(i));
  CountingPoll poll;
  const Binary64Stats s = binary64Stats(values, poll);
  // n(n + 1) / 2 = 1,000,001 * 500,001, far below 2^53 and so exact in a double.
  EXPECT_EQ(s.sum, Binary64Value{500'001'500'001.0});
  expectSame(s.mean, 500'001, "mean");
  expectSame(s.trimmedMin, 500'001, "trimmedMin");
  expectSame(s.trimmedMax, 500'001, "trimmedMax");
  // The blocks are 1 to 500,000 and 500,001 to 1,000,000, whose medians are these; 1,000,001 is
  // left over.
  expectSame(s.firstQuartile, 250'000.5, "firstQuartile");
  expectSame(s.thirdQuartile, 750'000.5, "thirdQuartile");
  EXPECT_EQ(values.front(), 1);  // sorted in place
  // A poll before every 65,536 values of the passes over them, and every
  // 65,536 levels.
  EXPECT_GE(poll.polls, 2 * static_cast<long>(n / 65536));
}

// The radix sort leaves the values as std::sort with the zeros in order
// does, bit for bit: values of every exponent and both signs, few distinct
// ones (long runs of equal keys), zeros of both signs, and values that
// differ only in their lowest byte.
TEST(Binary64Stats, RadixSortAsTheComparisons) {
  // A fixed seed gives the same sets on every run, so a failure can be repeated.
  std::mt19937_64 rng(34);
  // Draws again on infinities and NaNs; a NaN has no place in the order that std::sort requires.
  const auto anyFinite = [&] {
    for (;;) {
      const double x = std::bit_cast<double>(rng());
      if (std::isfinite(x)) return x;
    }
  };
  // "few" draws whole numbers from -3 to 3. "zeros" gives 0.0 half the time, -0.0 a sixth and any
  // finite value otherwise. "low byte" gives 1.0 plus 0 to 255 units in the last place.
  const std::vector<std::pair<const char*, std::function<double()>>> kinds = {
      {"any", anyFinite},
      {"few", [&] { return static_cast<double>(static_cast<int>(rng() % 7) - 3); }},
      {"zeros", [&] { return rng() % 2 == 0 ? 0.0 : rng() % 3 == 0 ? -0.0 : anyFinite(); }},
      {"low byte", [&] { return std::bit_cast<double>(0x3ff0000000000000 | (rng() & 0xff)); }},
  };
  for (const auto& [kind, next] : kinds) {
    for (const size_t n : {0, 1, 2, 64, 65, 300, 100'000}) {
      std::vector<double> radix(n);
      for (double& x : radix) x = next();
      // Both forms must start from the same draw, so the copy is taken before either sort.
      std::vector<double> comparisons = radix;
      CountingPoll poll;
      sortAscending(radix, poll, SortForm::kRadix);
      sortAscending(comparisons, poll, SortForm::kComparisons);
      for (size_t i = 0; i < n; ++i) {
        // As numbers, a 0.0 and a -0.0 in swapped places would pass.
        ASSERT_EQ(std::bit_cast<uint64_t>(radix[i]), std::bit_cast<uint64_t>(comparisons[i]))
            << kind << " " << n << " at " << i;
      }
    }
  }
}

// The wanted total is (expected - count) * statistic + sum, plus 1/2 and rounded down.
TEST(Binary64Stats, ProjectedTotals) {
  struct Case {
    double expected;
    std::vector<double> values;
    double statistic;
    Binary64Value total;
  };
  // For 10 expected and 1 to 4 at hand with the statistic 2.5, 6 * 2.5 + 10 = 25. An expected
  // count below the actual one takes away: 0 with 3 gives -4 * 3 + 10 = -2, where cutting -1.5
  // towards zero would give -1.
  const Case cases[] = {
      {10, {1, 2, 3, 4}, 2.5, {25}},
      {10, {1, 2, 3, 4}, 3, {28}},
      {0, {1, 2, 3, 4}, 2.5, {0}},
      {0, {1, 2, 3, 4}, 2, {2}},
      {0, {1, 2, 3, 4}, 3, {-2}},
      {0, {-1, -2}, -1.5, {0}},
      {2, {1, 2, 3, 4}, 2.5, {5}},
      {5, {}, 0.1, {1}},            // 0.1 is above a tenth: 1.0000000000000000277
      {3, {}, -0x1p-1074, {0}},     // just below 1/2
      {1e300, {}, 1e300, kBeyond},  // 1e600
      {0, {1.5e308, 1.5e308}, 0, kBeyond},
      {1, {0x1p60, 1}, 0x1p60, {1}},  // -2^60 + 2^60 + 1 + 1/2: the exact sum counts
  };
  for (const Case& c : cases) {
    // Keeps what a plain double would drop: 0x1p60 + 1 does not fit in 53 bits, and the last case
    // depends on that 1.
    DoubleSum sum;
    for (const double x : c.values) sum.add(x);
    EXPECT_EQ(projectedTotal(c.expected, c.values.size(), sum, c.statistic), c.total)
        << c.expected << " " << c.statistic;
  }
}

}  // namespace
}  // namespace korvanex
