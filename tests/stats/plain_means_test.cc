#include <gtest/gtest.h>

#include "stats/plain_means.h"
#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

using PlainMeansTest = StatsTest;

// The state as value reading leaves it: the counts and the three running
// sums (all values, reciprocals of the non-zero ones, positive values).
struct Case {
  const char* name;
  Single count, nonZero, positive;
  Single sum, reciprocalSum, positiveSum;
  Single arithmetic, harmonic, positiveMean;
  std::vector<std::string> labels;
};

TEST_F(PlainMeansTest, MeansAndTheirLinesByCondition) {
  const Case cases[] = {
      {"4, 0, -2", 3, 2, 1, 2, -0.25f, 4, 2.0f / 3.0f, -8, 4,
       {"Arithmetisches Mittel:", "Harmonisches Mittel:", "Verallgemeineter Mittelwert:"}},
      // Reciprocals that cancel: no harmonic mean although nonZeroCount is 2.
      {"2, -2", 2, 2, 1, 0, 0, 2, 0, 0, 2,
       {"Arithmetisches Mittel:", "Verallgemeineter Mittelwert:"}},
      {"zeros only", 3, 0, 0, 0, 0, 0, 0, 0, 0, {"Arithmetisches Mittel:"}},
      {"-1, -3", 2, 2, 0, -4, -1.3333334f, 0, -2, -1.5f, 0,
       {"Arithmetisches Mittel:", "Harmonisches Mittel:"}},
      {"no values", 0, 0, 0, 0, 0, 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.stdoutBytes.clear();
    RunState s;
    s.valueCount = c.count;
    s.nonZeroCount = c.nonZero;
    s.positiveCount = c.positive;
    s.arithmeticMean = c.sum;
    s.harmonicMean = c.reciprocalSum;
    s.positiveMean = c.positiveSum;
    computePlainMeans(s);
    EXPECT_EQ(bitsOf(s.arithmeticMean), bitsOf(c.arithmetic));
    EXPECT_EQ(bitsOf(s.harmonicMean), bitsOf(c.harmonic));
    EXPECT_EQ(bitsOf(s.positiveMean), bitsOf(c.positiveMean));
    EXPECT_EQ(printedLabels(), c.labels);
  }
}

TEST_F(PlainMeansTest, LineFollowsEachMeanAtOnce) {
  // With no totals file each parenthesis shows valueSum - n * mean.
  RunState s;
  s.valueCount = 4;
  s.nonZeroCount = 4;
  s.positiveCount = 4;
  s.valueSum = 10;
  s.arithmeticMean = 10;
  s.harmonicMean = 2.0833333f;
  s.positiveMean = 10;
  computePlainMeans(s);
  ASSERT_EQ(printedLines().size(), 3u);
  EXPECT_EQ(printedLines()[0], "Arithmetisches Mittel: 2.5 (0)");
}

TEST_F(PlainMeansTest, HarmonicOverflowEndsRunAfterArithmeticLine) {
  RunState s;
  s.valueCount = 2;
  s.nonZeroCount = 2;
  s.arithmeticMean = 1;
  s.harmonicMean = 0x1p-149f;  // 2 / 2^-149 is beyond the Single range
  EXPECT_EQ(errorOf([&] { computePlainMeans(s); }), 6);
  EXPECT_EQ(printedLabels().front(), "Arithmetisches Mittel:");
  for (const std::string& label : printedLabels()) EXPECT_NE(label, "Harmonisches Mittel:");
}

}  // namespace
}  // namespace korvanex
