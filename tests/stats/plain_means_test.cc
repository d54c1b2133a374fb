/*
 * Compares each mean with its expected Single by bits, so a difference in the last place or in the
 * sign of a zero fails, and checks that quotients too large for a Single end in error 6.
 */
#include "stats/plain_means.h"

#include <gtest/gtest.h>

#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

TEST(PlainMeans, OneWideDivisionStoredOnce) {
  struct Case {
    const char* name;
    Single got, want;
  };
  const Case cases[] = {
      {"arithmetic 10 / 4", arithmeticMean(10, 4), 2.5f},
      {"arithmetic 2 / 3", arithmeticMean(2, 3), 2.0f / 3.0f},
      {"arithmetic -4 / 2", arithmeticMean(-4, 2), -2},
      {"harmonic 2 / -0.25", harmonicMean(2, -0.25f), -8},
      {"harmonic 3 / 1.5", harmonicMean(3, 1.5f), 2},
      {"harmonic 2 / -1.3333334", harmonicMean(2, -1.3333334f), -1.5f},
      {"positive 4 / 1", positiveMean(4, 1), 4},
      {"positive 10 / 4", positiveMean(10, 4), 2.5f},
  };
  for (const Case& c : cases) EXPECT_EQ(bitsOf(c.got), bitsOf(c.want)) << c.name;
}

TEST(PlainMeans, QuotientBeyondTheSingleRangeIsError6) {
  // 2 / 2^-149 is beyond the Single range.
  EXPECT_EQ(faultOf([] { harmonicMean(2, 0x1p-149f); }), 6);
  // 3e38 / 0.5 is 6e38, above the largest Single of about 3.4e38, although both arguments fit.
  EXPECT_EQ(faultOf([] { arithmeticMean(3e38f, 0.5f); }), 6);
}

}  // namespace
}  // namespace korvanex
