#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include "stats/geometric_mean.h"
#include "stats/sort.h"
#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

Single sortAndMerge(const std::vector<Single>& values) {
  SingleArray v = arrayOf(values), w;
  CountingPoll poll;
  sortValues(v, countOf(values), poll);
  prepareWeights(w, countOf(values), poll);
  return geometricMean(v, w, countOf(values), poll);
}

TEST(GeometricMean, MergedMeanOfTheNonZeroMagnitudes) {
  struct Case {
    std::vector<Single> values;
    Single mean;
  };
  const Case cases[] = {
      {{2, 8}, 4},
      {{1, 2, 4}, 2},               // sqrt 2 of weight 2, then with 4
      {{0, 1, 4, 16}, 4},           // the 0 never takes part
      {{-4, 1, 4}, 2.5198421f},     // cube root of 16
      {{-1, -2, 3, 4}, 2.2133639f}, // fourth root of 24
      {{3, 3, 3, 3}, 3},
      {{1, 2, 3, 4, 5, 6, 7}, 3.3800151f},  // seventh root of 5040
      // One value that is not 0 is its own mean; a negative value next to a
      // single positive one is merged after the sign pass made it positive.
      {{5}, 5},
      {{0, 5, 0}, 5},
      {{-4, 5}, 4.472136f},  // sqrt 20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    EXPECT_EQ(bitsOf(sortAndMerge(c.values)), bitsOf(c.mean));
  }
}

// The merge of two values of equal weight as the merges define it: the
// Wide square root of the Wide product, negated and stored.
Single wideEqualWeightMerge(Single x, Single y) {
  return storeSingle(-sqrtWide(widen(x) * widen(y)));
}

// The two merges give the same Single, or end the run with the same error,
// for x and y; false after the first pair where they do not.
bool sameMerge(Single x, Single y) {
  Single wide = 0, fast = 0;
  const int wideError = faultOf([&] { wide = wideEqualWeightMerge(x, y); });
  const int fastError = faultOf([&] { fast = equalWeightMerge(x, y); });
  EXPECT_EQ(fastError, wideError) << x << " * " << y;
  if (wideError == 0) {
    EXPECT_EQ(bitsOf(fast), bitsOf(wide)) << x << " * " << y;
  }
  return !::testing::Test::HasFailure();
}

TEST(GeometricMean, EqualWeightMergeIsTheWideSquareRoot) {
  const Single tiny = std::bit_cast<Single>(1u);  // the smallest subnormal
  const Single largest = std::numeric_limits<Single>::max();
  const Single smallestNormal = std::numeric_limits<Single>::min();
  struct Pair {
    Single x, y;
  };
  // Zeros of both signs, the ends of the range, squares, and products below
  // zero, where both end the run with error 5.
  const Pair edges[] = {
      {0.0f, 3},          {-0.0f, 3},     {0.0f, -3},      {-0.0f, -0.0f},
      {tiny, tiny},       {tiny, largest}, {largest, largest}, {smallestNormal, smallestNormal},
      {smallestNormal, tiny}, {2, 8},     {-2, -8},        {3, 3},
      {0x1.fffffep-1f, 0x1.fffffep-1f},  {-1, 2},        {3, -0.5f},      {-tiny, largest},
  };
  for (const Pair& p : edges) {
    if (!sameMerge(p.x, p.y)) return;
  }
  std::mt19937 rng(2024);
  auto anySingle = [&] {
    for (;;) {
      const Single x = std::bit_cast<Single>(static_cast<uint32_t>(rng()));
      if (std::isfinite(x)) return x;
    }
  };
  // Products whose root lies as near a midpoint between two Singles as two
  // Singles allow: y the Single nearest to m * m / x for a midpoint m of
  // the normal or of the subnormal grid, and its neighbours.
  for (int round = 0; round < 200000; ++round) {
    const int exponent = round % 4 == 0 ? -150 : static_cast<int>(rng() % 250) - 150 - 24;
    const long double m = std::ldexp(static_cast<long double>(2 * (rng() % (1u << 24)) + 1),
                                     exponent);
    const long double square = m * m;
    const Single x = std::fabs(anySingle());
    const long double quotient = square / x;
    if (x == 0.0f || !(quotient < largest) || !(quotient > 0)) continue;
    const Single y = static_cast<Single>(quotient);
    for (Single near : {std::nextafter(y, 0.0f), y, std::nextafter(y, largest)}) {
      if (!sameMerge(x, near) || !sameMerge(-near, -x)) return;
    }
  }
  // Any two Singles of the same sign, and some of opposite signs.
  for (int round = 0; round < 1000000; ++round) {
    const Single x = anySingle();
    Single y = anySingle();
    if (round % 1000 != 0 && std::signbit(x) != std::signbit(y)) y = -y;
    if (!sameMerge(x, y)) return;
  }
}

// The powers of the last merges leave the extended range here, although
// the mean is the value: the product 10000^1024 * 10000^276 overflows,
// 0.0001^1024 * 0.0001^276 underflows to 0, 1E30^256 is infinite,
// 1E-30^256 is 0; at 16,383 values 2.5^8192 * 2.5^8191 overflows,
// 10000^8192 lies beyond the threshold of the power and 1E-20^8192 below it.
TEST(GeometricMean, EqualValuesWhosePowersLeaveTheExtendedRange) {
  struct Case {
    int count;
    Single value;
  };
  const Case cases[] = {{1300, 1e4f},   {1300, 1e-4f},  {257, 1e30f},     {257, 1e-30f},
                        {16383, 2.5f}, {16383, 1e4f}, {16383, 1e-20f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " values of " << c.value);
    Single mean = 0;
    EXPECT_EQ(faultOf([&] {
                mean = sortAndMerge(std::vector<Single>(static_cast<size_t>(c.count), c.value));
              }),
              0);
    EXPECT_EQ(bitsOf(mean), bitsOf(c.value));
  }
}

// The geometric mean of the magnitudes of the values that are not 0,
// computed apart from the merges: the exponential of the mean of the
// natural logarithms, summed with compensation in long double and rounded
// to Single once.
Single meanOfLogarithms(const std::vector<Single>& values) {
  long double sum = 0, lost = 0;
  int count = 0;
  for (Single v : values) {
    if (v == 0.0f) continue;
    const long double term = std::log(std::fabs(static_cast<long double>(v))) - lost;
    const long double next = sum + term;
    lost = (next - sum) - term;
    sum = next;
    ++count;
  }
  return static_cast<Single>(std::exp(sum / count));
}

// How many Singles lie between two positive finite Singles.
int ulpsApart(Single a, Single b) {
  return std::abs(static_cast<int>(bitsOf(a)) - static_cast<int>(bitsOf(b)));
}

// Every merge rounds its mean to a Single, and a merged mean carries the
// rounding errors of its parts on, weighted by their shares; over the
// sweeps of up to 16,383 values they stayed within 2 units in the last
// place on thousands of such inputs, so 4 leaves room for any other draw.
// Values below the normal Single range are left out: a merged mean stored
// as a subnormal keeps fewer bits, which no later merge can give back.
TEST(GeometricMean, MatchesTheMeanOfTheLogarithmsOnLargeInputs) {
  constexpr int kBound = 4;
  std::mt19937 rng(20070719);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // The natural logarithms of the magnitudes of one kind of data.
  const struct {
    const char* kind;
    double lo, hi;
  } kinds[] = {
      {"near 1", std::log(0.5), std::log(4.0)},
      {"above 2", std::log(2.0), std::log(1e4)},
      {"large", std::log(1e10), std::log(3e38)},
      {"tiny", std::log(1.2e-38), std::log(1e-10)},
      {"the whole normal range", std::log(1.2e-38), std::log(3e38)},
  };
  const int counts[] = {257, 1300, 1800, 8191, 8192, 16383};
  for (int round = 0; round < 60; ++round) {
    const auto& kind = kinds[round % 5];
    const int n = round < 30 ? counts[round % 6]
                             : 2 + static_cast<int>(rng() % 16382);
    // Some rounds hold negative values and zeros too, which take part with
    // their magnitude and not at all.
    const bool signs = round % 3 == 2;
    std::vector<Single> values;
    for (int i = 0; i < n; ++i) {
      if (signs && rng() % 10 == 0) {
        values.push_back(0);
        continue;
      }
      const Single v = static_cast<Single>(std::exp(uniform(kind.lo, kind.hi)));
      values.push_back(signs && rng() % 4 == 0 ? -v : v);
    }
    if (signs) values.back() = 1;  // one positive value at least
    SCOPED_TRACE(testing::Message() << values.size() << " values " << kind.kind
                                    << (signs ? " with signs and zeros" : ""));
    const Single expected = meanOfLogarithms(values);
    Single mean = 0;
    EXPECT_EQ(faultOf([&] { mean = sortAndMerge(values); }), 0);
    EXPECT_LE(ulpsApart(mean, expected), kBound) << mean << " against " << expected;
  }
  // The numbers 1 to 1,800.
  std::vector<Single> whole;
  for (int i = 1; i <= 1800; ++i) whole.push_back(static_cast<Single>(i));
  Single mean = 0;
  EXPECT_EQ(faultOf([&] { mean = sortAndMerge(whole); }), 0);
  EXPECT_LE(ulpsApart(mean, meanOfLogarithms(whole)), kBound);
}

}  // namespace
}  // namespace korvanex
