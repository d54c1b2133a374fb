#include <gtest/gtest.h>

#include "app/run_end.h"
#include "stats/trimmed_means.h"
#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

using TrimmedMeansTest = StatsTest;

const std::vector<std::string> kTrimmedLabels = {
    "Minimaler Stutzwert:", "Maximaler Stutzwert:", "Mittlerer Stutzwert:",
    "Geometrischer Stutzwert:"};

void sortAndTrim(RunState& s) {
  sortValues(s);
  prepareWeights(s);
  computeTrimmedMeans(s);
}

TEST_F(TrimmedMeansTest, ExtremesMidpointAndGeometricValue) {
  struct Case {
    std::vector<Single> values;
    Single min, max, mid, geo;
  };
  const Case cases[] = {
      {{}, 0, 0, 0, 0},
      {{5}, 5, 5, 5, 5},
      {{1, 3}, 2, 2, 2, 2},
      {{9, 1, 2}, 2, 4, 3, 2.828427f},       // levels 4 and 2
      {{1, 2, 3, 10}, 2.5f, 4, 3.25f, 3.1622777f},
      {{3, 3, 3}, 3, 3, 3, 3},
      {{-4, -9}, -6.5f, -6.5f, -6.5f, 6.5f},  // root of the positive product
      {{0, 0, 6}, 0, 2, 1, 0},
      // The extremes are level means even beyond 1E34 and -1E33.
      {{2e34f, 2e34f, 2e34f}, 2e34f, 2e34f, 2e34f, 2e34f},
      {{-5e33f, -5e33f, -5e33f}, -5e33f, -5e33f, -5e33f, 5e33f},
      // Extremes on both sides of 0: the root of the product's magnitude.
      {{-10, 1, 2}, -2.3333333f, 1, -0.6666666f, 1.5275252f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    fake.stdoutBytes.clear();
    RunState s = stateWith(c.values);
    sortAndTrim(s);
    EXPECT_EQ(bitsOf(s.trimmedMin), bitsOf(c.min));
    EXPECT_EQ(bitsOf(s.trimmedMax), bitsOf(c.max));
    EXPECT_EQ(bitsOf(s.trimmedMid), bitsOf(c.mid));
    EXPECT_EQ(bitsOf(s.trimmedGeo), bitsOf(c.geo));
    EXPECT_EQ(printedLabels(), kTrimmedLabels);
  }
}

TEST_F(TrimmedMeansTest, TopLevelByCount) {
  const Single tops[] = {-1, 0, 0, 1, 1, 2, 2, 3};
  for (int n = 0; n < 8; ++n) {
    RunState s = stateWith(std::vector<Single>(static_cast<size_t>(n), 1.0f));
    sortAndTrim(s);
    EXPECT_EQ(s.topTrimLevel, tops[n]) << n;
  }
}

TEST_F(TrimmedMeansTest, SortedLevelSumOverflowEndsRunWithoutLines) {
  // Read in this order the plain sums stay finite; sorted, the level-0 sum
  // reaches -6E38 at its second value.
  RunState s = stateWith({-3e38f, 3e38f, -3e38f, 1});
  EXPECT_EQ(errorOf([&] { sortAndTrim(s); }), 6);
  for (const std::string& label : printedLabels()) EXPECT_NE(label, kTrimmedLabels[0]);
}

TEST_F(TrimmedMeansTest, SortLeavesAscendingValuesAndZerosInExchangeOrder) {
  // +0 and -0 compare equal; the exchange sort moves the front zero behind
  // the zeros before the next negative value.
  RunState s = stateWith({0.0f, 7, -0.0f, -1, 0.0f, -0.0f, -2, 3});
  sortValues(s);
  const std::vector<Single> sorted = valuesOf(s);
  const std::vector<uint32_t> expected = {
      bitsOf(-2), bitsOf(-1), bitsOf(0.0f), bitsOf(0.0f),
      bitsOf(-0.0f), bitsOf(-0.0f), bitsOf(3), bitsOf(7)};
  std::vector<uint32_t> bits;
  for (Single x : sorted) bits.push_back(bitsOf(x));
  EXPECT_EQ(bits, expected);
}

TEST_F(TrimmedMeansTest, BreakDuringSharedLevelSumsEndsRun) {
  // At the largest count other threads add level sums while the keyboard
  // is polled; a break must end the run and leave no thread behind.
  std::vector<Single> values;
  for (int i = 0; i < 16383; ++i) values.push_back(static_cast<Single>(i % 97));
  RunState s = stateWith(values);
  sortValues(s);
  prepareWeights(s);
  fake.keysAtTake[fake.keyTakes + 4].breakRequest = true;
  EXPECT_EQ(errorOf([&] { computeTrimmedMeans(s); }), kExitBreak);
  for (const std::string& label : printedLabels()) EXPECT_NE(label, kTrimmedLabels[0]);
}

TEST_F(TrimmedMeansTest, WeightsAreOneAtEveryUsedIndex) {
  RunState s = stateWith({4, 1, 2});
  prepareWeights(s);
  ASSERT_EQ(s.weights.upper(), 3);
  EXPECT_EQ(s.weights[0], 0.0f);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.weights[i], 1.0f);
}

}  // namespace
}  // namespace korvanex
