/*
 * Checks the outlier and spread statistics on small hand-worked samples. Fences and the median
 * absolute deviation are computed from values already in ascending order, while the outlier search
 * takes the values as given together with fences made beforehand from a sorted copy. Results are
 * compared for exact equality, not within a tolerance.
 */
#include "stats/outliers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvanex {
namespace {

// A quartile lies at position p * (n - 1) counted from 0: for 1 to 8 the first is at 1.75, giving
// 2.75. Inner fences lie 1.5 iqr outside the quartiles, outer ones 3 iqr.
TEST(Fences, FromTheInterpolatedQuartiles) {
  struct Case {
    std::vector<float> ascending;
    Fences fences;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8}, {2.75, 6.25, 3.5, -2.5, 11.5, -7.75, 16.75}},
      {{-20, 1, 2, 3, 4, 5, 100}, {1.5, 4.5, 3, -3, 9, -7.5, 13.5}},
      {{7}, {7, 7, 0, 7, 7, 7, 7}},
      // Ties: the quartiles fall between equal values.
      {{1, 1, 1, 1, 2, 9}, {1, 1.75, 0.75, -0.125, 2.875, -1.25, 4}},
  };
  for (const Case& c : cases) {
    const Fences f = fencesOf(c.ascending);
    // Must keep the order of want, since the loop pairs them by index; a failure naming field 3
    // means lowerInner.
    const double got[] = {f.firstQuartile, f.thirdQuartile, f.iqr,       f.lowerInner,
                          f.upperInner,    f.lowerOuter,    f.upperOuter};
    const double want[] = {c.fences.firstQuartile, c.fences.thirdQuartile, c.fences.iqr,
                           c.fences.lowerInner,    c.fences.upperInner,    c.fences.lowerOuter,
                           c.fences.upperOuter};
    for (size_t i = 0; i < std::size(got); ++i) {
      EXPECT_EQ(got[i], want[i]) << "field " << i << " of " << c.ascending.size() << " values";
    }
  }
}

TEST(Outliers, BeyondTheInnerFencesInTheOrderGiven) {
  // q1 2, q3 8, iqr 6: inner fences -7 and 17, outer -16 and 26. A value
  // on a fence is none.
  const std::vector<float> values = {40, 1, 2, 17, 3, 4, 5, -7, 6, 20, 7, -25, 8};
  // Sort a copy, because the indexes expected below refer to the unsorted values.
  std::vector<float> ascending = values;
  std::sort(ascending.begin(), ascending.end());
  const Fences f = fencesOf(ascending);
  ASSERT_EQ(f.lowerInner, -7);
  ASSERT_EQ(f.upperInner, 17);
  ASSERT_EQ(f.lowerOuter, -16);
  ASSERT_EQ(f.upperOuter, 26);
  const std::vector<Outlier> found = outliersOf(values, f);
  // Stops the test on a wrong count, before found is indexed.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].index, 0u);
  EXPECT_EQ(found[0].value, 40);
  EXPECT_TRUE(found[0].far);
  EXPECT_EQ(found[1].index, 9u);
  // 20 is above 17 but not above 26, so it is an outlier but not far.
  EXPECT_FALSE(found[1].far);
  EXPECT_EQ(found[2].index, 11u);
  EXPECT_TRUE(found[2].far);
  // With iqr 0 every fence is 5, so each value sits on a fence.
  EXPECT_TRUE(outliersOf(std::vector<float>{5, 5, 5}, fencesOf(std::vector<float>{5, 5, 5})).empty());
}

TEST(MedianAbsoluteDeviation, RawAndScaled) {
  struct Case {
    std::vector<float> ascending;
    double raw;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 100}, 1},       // distances 2 1 0 1 97
      {{1, 2, 3, 4}, 1},            // median 2.5, distances 1.5 .5 .5 1.5
      {{-8, -1, 0, 0, 0, 3}, 0.5},  // median 0, distances 8 1 0 0 0 3
      {{4, 4, 4}, 0},
      {{-3.5f}, 0},
      {{1, 1, 2, 2, 4, 6, 9}, 1},  // median 2, distances 1 1 0 0 2 4 7
  };
  for (const Case& c : cases) {
    const Mad m = medianAbsoluteDeviation(c.ascending);
    EXPECT_EQ(m.raw, c.raw) << c.ascending.size() << " values";
    EXPECT_EQ(m.scaled, c.raw * 1.4826) << c.ascending.size() << " values";
  }
}

}  // namespace
}  // namespace korvanex
