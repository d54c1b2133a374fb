#include "stats/trimmed_means.h"

#include <gtest/gtest.h>

#include <limits>

#include "stats/geometric_mean.h"
#include "stats/sort.h"

#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

// maxLanes caps the vector width of the level sums.
TrimmedMeans sortAndTrim(const std::vector<Single>& values, int maxLanes = 16) {
  SingleArray a = arrayOf(values);
  CountingPoll poll;
  sortValues(a, countOf(values), poll);
  LevelSumWorkers workers(countOf(values), 4, maxLanes);
  return trimmedMeans(a, countOf(values), poll, workers);
}

TEST(TrimmedMeans, ExtremesMidpointAndGeometricValue) {
  // minLevel and maxLevel: the levels of the extremes, the first of equal
  // ones.
  struct Case {
    std::vector<Single> values;
    Single min, max, mid, geo;
    int minLevel, maxLevel;
  };
  const Case cases[] = {
      {{}, 0, 0, 0, 0, -1, -1},
      {{5}, 5, 5, 5, 5, 0, 0},
      {{1, 3}, 2, 2, 2, 2, 0, 0},
      {{9, 1, 2}, 2, 4, 3, 2.828427f, 1, 0},  // levels 4 and 2
      {{1, 2, 3, 10}, 2.5f, 4, 3.25f, 3.1622777f, 1, 0},
      {{3, 3, 3}, 3, 3, 3, 3, 0, 0},
      {{-4, -9}, -6.5f, -6.5f, -6.5f, 6.5f, 0, 0},  // root of the positive product
      {{0, 0, 6}, 0, 2, 1, 0, 1, 0},
      // The extremes are level means even beyond 1E34 and -1E33.
      {{2e34f, 2e34f, 2e34f}, 2e34f, 2e34f, 2e34f, 2e34f, 0, 0},
      {{-5e33f, -5e33f, -5e33f}, -5e33f, -5e33f, -5e33f, 5e33f, 0, 0},
      // Extremes on both sides of 0: the root of the product's magnitude.
      {{-10, 1, 2}, -2.3333333f, 1, -0.6666666f, 1.5275252f, 0, 1},
      // Level means 3, 4, 3: the minimum stays at level 0.
      {{12, -10, 4, 1, 9, 2}, 3, 4, 3.5f, 3.4641016f, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    const TrimmedMeans t = sortAndTrim(c.values);
    EXPECT_EQ(bitsOf(t.min), bitsOf(c.min));
    EXPECT_EQ(bitsOf(t.max), bitsOf(c.max));
    EXPECT_EQ(bitsOf(t.mid), bitsOf(c.mid));
    EXPECT_EQ(bitsOf(t.geo), bitsOf(c.geo));
    EXPECT_EQ(t.minLevel, c.minLevel);
    EXPECT_EQ(t.maxLevel, c.maxLevel);
  }
}

TEST(TrimmedMeans, TopLevelIsTheHighestThatLeavesAValue) {
  // Values k * k: the level means fall from level to level, so the smallest
  // is that of the top level, the middle value or the mean of the two.
  const Single smallest[] = {1, 2.5f, 4, 6.5f, 9, 12.5f, 16};
  for (int n = 1; n <= 7; ++n) {
    std::vector<Single> values;
    for (int k = 1; k <= n; ++k) values.push_back(static_cast<Single>(k * k));
    EXPECT_EQ(sortAndTrim(values).min, smallest[n - 1]) << n;
  }
}

TEST(TrimmedMeans, SortedLevelSumOverflowIsError6) {
  // Read in this order the plain sums stay finite; sorted, the level-0 sum
  // reaches -6E38 at its second value.
  EXPECT_EQ(faultOf([] { sortAndTrim({-3e38f, 3e38f, -3e38f, 1}); }), 6);
  // 400 values -x and 850 values p, x a little above p: level k adds
  // 850 - k times p and 400 - k times -x, which grows with k, up to about
  // 450 p, just beyond the largest Single. The first sum to leave the range
  // is that of level 399: past the first batch of levels of every vector
  // width, and in a group that adds by fused multiply-adds where the batch
  // has them.
  const Single p = std::numeric_limits<Single>::max() / 450 * 1.0001f;
  const Single x = p + 2.5e34f;
  std::vector<Single> values(400, -x);
  values.resize(1250, p);
  for (int lanes : {4, 8, 16}) {
    EXPECT_EQ(faultOf([&] { sortAndTrim(values, lanes); }), 6) << "at most " << lanes << " lanes";
    std::vector<Single> fewer = values;
    fewer.pop_back();  // one p fewer: every sum stays in the range
    EXPECT_EQ(faultOf([&] { sortAndTrim(fewer, lanes); }), 0) << "at most " << lanes << " lanes";
  }
}

TEST(TrimmedMeans, SortLeavesAscendingValuesAndZerosInExchangeOrder) {
  // +0 and -0 compare equal; the exchange sort moves the front zero behind
  // the zeros before the next negative value.
  const std::vector<Single> values = {0.0f, 7, -0.0f, -1, 0.0f, -0.0f, -2, 3};
  SingleArray a = arrayOf(values);
  CountingPoll poll;
  sortValues(a, countOf(values), poll);
  const std::vector<uint32_t> expected = {bitsOf(-2),   bitsOf(-1),    bitsOf(0.0f),
                                          bitsOf(0.0f), bitsOf(-0.0f), bitsOf(-0.0f),
                                          bitsOf(3),    bitsOf(7)};
  EXPECT_EQ(bitsOf(a), expected);
}

TEST(TrimmedMeans, BreakDuringSharedLevelSumsLeavesNoThreadBehind) {
  // At the largest count other threads add level sums while the calling
  // thread polls; a break there must end the computation with them joined.
  std::vector<Single> values;
  for (int i = 0; i < 16383; ++i) values.push_back(static_cast<Single>(i % 97));
  SingleArray a = arrayOf(values);
  CountingPoll counting;
  sortValues(a, countOf(values), counting);
  BreakingPoll poll(8);
  LevelSumWorkers workers(countOf(values), 4);
  EXPECT_THROW(trimmedMeans(a, countOf(values), poll, workers), BreakingPoll::Broken);
}

TEST(TrimmedMeans, WeightsAreOneAtEveryUsedIndex) {
  SingleArray w;
  CountingPoll poll;
  prepareWeights(w, 3, poll);
  ASSERT_EQ(w.upper(), 3);
  EXPECT_EQ(w[0], 0.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(w[i], 1.0f);
}

}  // namespace
}  // namespace korvanex
